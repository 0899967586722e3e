// A VarChar file opened from an image: diagnosed with its reference file, every
// record read, a record replaced and one appended, the count changed, diagnosed
// again.
//
// Input: the whole VarChar file as it lies on disk. Its reference file is the one
// of the seed, made with it (entries that do not fit a mutated file are damage the
// file must see). Seeds: a VarChar file over two pages made by its own code.
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/object/Enumerations.h"
#include "engine/storage/files/LogicalFile_Imp.h"
#include "engine/storage/files/VarCharFile.h"
#include "tests/fuzz/FuzzStorage.h"

namespace
{

using qmx::smart_ptr;

constexpr uint32_t kMaxLength = 4089;
constexpr uint32_t kSeedRecords = 150;
// The logical file's iterator kind for a file in memory.
constexpr uint32_t kIteratorKind = 1;

struct Images
{
    qmx::fuzz::Bytes varchar;
    qmx::fuzz::Bytes ref;
};

smart_ptr<qmx::LogicalFile_Imp> RefFile(const smart_ptr<qmx::File_RAM>& file)
{
    return smart_ptr<qmx::LogicalFile_Imp>(new qmx::LogicalFile_Imp(smart_ptr<qmx::I_File>(file.get()), kIteratorKind));
}

// Records 1..150 of 0 to 60 bytes, the file over two pages.
Images MakeSeed()
{
    const smart_ptr<qmx::File_RAM> file = qmx::fuzz::MemoryFile();
    const smart_ptr<qmx::File_RAM> refFile = qmx::fuzz::MemoryFile();
    {
        const smart_ptr<qmx::LogicalFile_Imp> ref = RefFile(refFile);
        ref->Create();
        smart_ptr<qmx::VarCharFile> varchar(new qmx::VarCharFile(smart_ptr<qmx::I_File>(file.get()), kMaxLength));
        varchar->put_RefFile(smart_ptr<qmx::I_LogicalFile>(ref.get()));
        varchar->Create();
        for (uint32_t id = 1; id <= kSeedRecords; ++id)
        {
            const std::string value(id % 61, static_cast<char>('A' + id % 26));
            varchar->WriteRecord(id, value.data(), static_cast<uint32_t>(value.size()));
        }
        varchar->Close();
        ref->Close();
    }
    return {qmx::fuzz::ImageOf(file), qmx::fuzz::ImageOf(refFile)};
}

const Images& Seed()
{
    static const Images seed = MakeSeed();
    return seed;
}

void Walk(qmx::VarCharFile& varchar)
{
    qmx::String report;
    (void)varchar.Diagnose(qmx::fuzz::ReportTo(report), qmx::kVerbose_VeryHigh, nullptr, kMaxLength);
    (void)varchar.Diagnose_RefFile();
    std::vector<char> buffer(kMaxLength);
    for (uint32_t id = 1; id <= kSeedRecords + 2; ++id)
    {
        try
        {
            (void)varchar.ReadRecord(id, buffer.data(), kMaxLength);
        }
        catch (const qmx::xException&)
        {
        }
    }
    const std::string value(200, 'v');
    varchar.WriteRecord(1, value.data(), static_cast<uint32_t>(value.size()));
    varchar.WriteRecord(kSeedRecords + 1, value.data(), static_cast<uint32_t>(value.size()));
    varchar.SetRecordCount(kSeedRecords / 2);
    (void)varchar.Diagnose(qmx::fuzz::ReportTo(report), qmx::kVerbose_VeryHigh, nullptr, kMaxLength);
}

void WalkVarChar(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    const qmx::fuzz::Bytes& refImage = Seed().ref;
    const smart_ptr<qmx::File_RAM> refFile = qmx::fuzz::RamFile(refImage.data(), refImage.size());
    const smart_ptr<qmx::File_RAM> file = qmx::fuzz::RamFile(data, size);
    try
    {
        const smart_ptr<qmx::LogicalFile_Imp> ref = RefFile(refFile);
        ref->Open();
        smart_ptr<qmx::VarCharFile> varchar(new qmx::VarCharFile(smart_ptr<qmx::I_File>(file.get()), kMaxLength));
        varchar->put_RefFile(smart_ptr<qmx::I_LogicalFile>(ref.get()));
        varchar->Open();
        Walk(*varchar);
        varchar->Close();
        ref->Close();
    }
    catch (const qmx::xException&)
    {
    }
}

std::vector<qmx::fuzz::Bytes> VarCharFiles()
{
    return {Seed().varchar};
}

} // namespace

ZK_FUZZ_HARNESS(varchar_file, WalkVarChar, VarCharFiles)
