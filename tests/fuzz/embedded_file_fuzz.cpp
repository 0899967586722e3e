// The embedded files of a volume opened from an image: each file of the seed
// volumes opened by name, read through, written past its end, cut and grown again,
// read and closed; then the volume is diagnosed and closed.
//
// Input: the whole volume file as it lies on disk. Seeds: volumes made by the
// volume's own code (FuzzVolumes.h).
#include <algorithm>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_File.h"
#include "base/object/Enumerations.h"
#include "tests/fuzz/FuzzStorage.h"
#include "tests/fuzz/FuzzVolumes.h"

namespace
{

using qmx::smart_ptr;

constexpr uint64_t kReadLimit = 1 << 20;

void Exercise(qmx::I_Volume& volume, uint64_t name)
{
    try
    {
        const smart_ptr<qmx::I_File> file = volume.MakeEmbeddedFile(name);
        file->Open();
        qmx::fuzz::ReadFile(*file, kReadLimit);
        const uint64_t length = std::min<uint64_t>(file->get_Length(), kReadLimit);
        const std::vector<char> tail(700, 'x');
        file->Write(tail.data(), length, static_cast<uint32_t>(tail.size()));
        file->put_Length(length / 2, true);
        file->put_Length(length + 100, true);
        qmx::fuzz::ReadFile(*file, kReadLimit);
        file->Close();
    }
    catch (const qmx::xException&)
    {
    }
}

void ExerciseFiles(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    qmx::fuzz::CacheScope caches;
    try
    {
        const smart_ptr<qmx::I_Volume> volume = qmx::fuzz::OpenVolume(data, size);
        for (const qmx::fuzz::SeedFile& seed : qmx::fuzz::kSeedFiles)
            Exercise(*volume, seed.name);
        qmx::String report;
        (void)volume->Diagnose(qmx::fuzz::ReportTo(report), qmx::kVerbose_VeryHigh);
        volume->Close();
    }
    catch (const qmx::xException&)
    {
    }
}

} // namespace

ZK_FUZZ_HARNESS(embedded_file, ExerciseFiles, qmx::fuzz::SeedVolumes)
