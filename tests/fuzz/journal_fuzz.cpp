// A rollback journal rolled back over a database's four volume files: the header's
// lengths, names and slots, and the records' lengths and positions, against the
// bytes there.
//
// Input layout:
//   byte 0  bit 0 set: the header's and every record's checksum are computed anew
//           before the journal is written, so that mutations reach the checks behind
//           them
//   rest    the journal file
// Seeds: journals made by the journal's own encoder, with and without records,
// which the header counts as synced, and with a record after those.
//
// The volume files (".zdb", ".dat", ".blb", ".ind" of "fuzz" in a folder of the
// process) are written anew for each input, 8 KiB each with a segment size of 32768.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "base/errors/xException.h"
#include "engine/storage/journal/JournalFormat.h"
#include "engine/storage/journal/RollbackJournal.h"
#include "tests/fuzz/FuzzHarness.h"

namespace
{

namespace journal = qmx::journal;

constexpr uint32_t kVolumeLength = 8192;
constexpr uint32_t kSegmentSize = 0x8000;
const char* const kNames[journal::kSlotCount] = {"fuzz.zdb", "fuzz.dat", "fuzz.blb", "fuzz.ind"};

const std::string& Folder()
{
    static const std::string folder = []
    {
        char pattern[] = "/tmp/zk_journal_fuzz_XXXXXX";
        return std::string(mkdtemp(pattern) ? pattern : "/tmp");
    }();
    return folder;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Volume()
{
    std::string bytes(kVolumeLength, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<char>((kSegmentSize >> (8 * i)) & 0xFF);
    return bytes;
}

void PutLittle(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Computes the checksums the header and the records declare, as far as their
// declared lengths reach.
void Seal(std::string& bytes)
{
    const uint32_t length = journal::DeclaredHeaderLength(bytes.data(), bytes.size());
    if (length < 4 || length > bytes.size())
        return;
    PutLittle(bytes, length - 4, journal::Crc32(0, bytes.data(), length - 4));
    journal::Header header;
    if (journal::DecodeHeader(bytes.data(), bytes.size(), header) == 0)
        return;
    char salt[8];
    for (int i = 0; i < 8; ++i)
        salt[i] = static_cast<char>((header.salt >> (8 * i)) & 0xFF);
    for (size_t at = length; bytes.size() - at >= journal::kRecordOverhead;)
    {
        journal::Record record;
        if (!journal::DecodeRecordHead(bytes.data() + at, record) ||
            bytes.size() - at - journal::kRecordOverhead < record.count)
            return;
        const size_t body = journal::kRecordHeadLength + record.count;
        PutLittle(bytes, at + body, journal::Crc32(journal::Crc32(0, salt, 8), bytes.data() + at, body));
        at += body + 4;
    }
}

void RollBack(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    if (size < 1)
        return;
    std::string paths[journal::kSlotCount];
    for (uint16_t slot = 0; slot < journal::kSlotCount; ++slot)
    {
        paths[slot] = Folder() + "/" + kNames[slot];
        WriteFile(paths[slot], Volume());
    }
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        Seal(bytes);
    qmx::RollbackJournal rollback;
    rollback.put_Paths(paths);
    WriteFile(rollback.get_Path(), bytes);
    try
    {
        rollback.Recover(false);
        if (access(rollback.get_Path().c_str(), F_OK) == 0)
            qmx::fuzz::Finding("a journal rolled back without an error is still there");
    }
    catch (const qmx::xException&)
    {
    }
    unlink(rollback.get_Path().c_str());
}

std::vector<qmx::fuzz::Bytes> Journals()
{
    std::vector<qmx::fuzz::Bytes> seeds;
    for (int records = 0; records <= 3; ++records)
    {
        journal::Header header;
        header.salt = 0x0123456789ABCDEFull + records;
        for (uint16_t slot = 0; slot < journal::kSlotCount; ++slot)
        {
            journal::Entry entry;
            entry.slot = slot;
            entry.present = slot != 2;
            entry.segmentField = entry.present ? kSegmentSize : 0;
            entry.length = entry.present ? kVolumeLength - 100 * slot : 0;
            entry.name = kNames[slot];
            header.entries.push_back(entry);
        }
        std::string bytes;
        const std::string old(journal::kBlockSize, 'o');
        for (int r = 0; r < records; ++r)
            journal::AppendRecord(bytes, header.salt, journal::kRecordOldBytes, static_cast<uint16_t>(r == 2 ? 3 : r),
                                  uint64_t(r % 2) * journal::kBlockSize, old.data(), r == 1 ? 100 : journal::kBlockSize);
        if (records >= 2)
        {
            // A page with free space in the middle: a record that leaves the zeros out.
            std::string page = old;
            page.replace(100, journal::kBlockSize - 200, journal::kBlockSize - 200, '\0');
            journal::AppendOldBytes(bytes, header.salt, 0, journal::kBlockSize, page.data(), journal::kBlockSize);
        }
        // Some records counted as synced, and a tail after them that is not.
        header.syncedRecords = bytes.size();
        if (records == 3)
            journal::AppendRecord(bytes, header.salt, journal::kRecordCreated, 2, 0, nullptr, 0);
        bytes = journal::EncodeHeader(header) + bytes;
        qmx::fuzz::Bytes seed{static_cast<uint8_t>(records % 2)};
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds.push_back(seed);
    }
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(journal, RollBack, Journals)
