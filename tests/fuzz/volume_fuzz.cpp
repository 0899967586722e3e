// A storage volume opened from an image: diagnosed, its embedded files listed and
// each one opened and read through, then closed.
//
// Input: the whole volume file as it lies on disk. Seeds: volumes made by the
// volume's own code (FuzzVolumes.h).
#include "base/errors/xException.h"
#include "base/io/I_File.h"
#include "base/object/Enumerations.h"
#include "tests/fuzz/FuzzStorage.h"
#include "tests/fuzz/FuzzVolumes.h"

namespace
{

using qmx::smart_ptr;

// The most bytes read of one embedded file.
constexpr uint64_t kReadLimit = 1 << 20;

void ReadEmbedded(const smart_ptr<qmx::I_Volume>&, const smart_ptr<qmx::I_File>& file)
{
    qmx::fuzz::ReadFile(*file, kReadLimit);
}

void WalkVolume(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    qmx::fuzz::CacheScope caches;
    try
    {
        const smart_ptr<qmx::I_Volume> volume = qmx::fuzz::OpenVolume(data, size);
        qmx::String report;
        (void)volume->Diagnose(qmx::fuzz::ReportTo(report), qmx::kVerbose_VeryHigh);
        volume->DumpEmbeddedFiles(qmx::fuzz::ReportTo(report));
        volume->ForEachEmbeddedFile(ReadEmbedded);
        volume->Close();
    }
    catch (const qmx::xException&)
    {
    }
}

} // namespace

ZK_FUZZ_HARNESS(volume, WalkVolume, qmx::fuzz::SeedVolumes)
