// A data file that reaches its volume's segment limit (0x1FFFFE segments: 512 MiB
// with the smallest segments of 256 bytes) refuses the change that needs one more,
// naming the file. The change may already have written part of itself, so the
// database stops committing as after a failed write: every Flush and Close after it
// fails with the refusal, letting the database go writes nothing and leaves the
// journal, and the next Open rolls back to the last completed flush.
#include <cstring>
#include <filesystem>
#include <string>

#include "base/io/I_Stream.h"
#include "engine/storage/journal/DiskIo.h"
#include "tests/integration/CrashKit.h"

namespace zk_host
{
namespace test
{
namespace
{

constexpr uint32_t kErrDiskSpace = 0x53501;
constexpr uint32_t kSegmentSize = 256;
constexpr uint32_t kLastSegment = 0x1FFFFE;
// Map segments of 32 nodes each for nodes 1 to 0x200000; the files table follows.
constexpr uint32_t kMapSize = 65536;
constexpr uint32_t kTableSegment = kMapSize + 1;
// Free segments after the table, room for the table's files and a few flushes.
constexpr uint32_t kFreeSegments = 2048;

void PutWord(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Turns the data volume of a database that Create has just made (its map and its
// files table, nothing else) into one whose map is full up to the segment limit but
// for kFreeSegments after the files table: every other segment holds a file of one
// segment (a one-node tree that no record names). The file is sparse past the table.
void FillToTheLimit(const std::string& path)
{
    const std::string made = ReadAll(path);
    ASSERT_EQ(4096u + 2 * kSegmentSize, made.size()) << "the data volume holds its files table only";
    const uint64_t tableAt = 4096 + uint64_t(kMapSize) * kSegmentSize;
    std::string bytes = made.substr(0, 4096);
    PutWord(bytes, 8, kMapSize);
    PutWord(bytes, 16, kTableSegment);
    bytes.resize(tableAt + kSegmentSize, '\0');
    const auto putNode = [&](uint32_t node, bool red)
    {
        // Key 1, no children.
        std::memcpy(&bytes[4096 + size_t(node - 1) * 8],
                    red ? "\xFF\xFF\xFF\xFF\xFF\x07\x00\x80" : "\xFF\xFF\xFF\xFF\xFF\x07\x00\x00", 8);
    };
    putNode(kTableSegment, true);
    for (uint32_t node = kTableSegment + kFreeSegments + 1; node <= kLastSegment; ++node)
        putNode(node, false);
    // Record 0, the table's own: head node, one segment, 24 bytes, name kind 1.
    PutWord(bytes, tableAt, kTableSegment);
    PutWord(bytes, tableAt + 4, 1);
    PutWord(bytes, tableAt + 8, 24);
    PutWord(bytes, tableAt + 20, 1);
    WriteAll(path, bytes);
    std::filesystem::resize_file(path, 4096 + uint64_t(kLastSegment) * kSegmentSize);
}

// Counts the calls that change a file: writes, length changes and removals.
class ChangeCountingIo : public qmx::DiskIo
{
public:
    void Write(int descriptor, const char* buffer, uint32_t count, uint64_t position) override
    {
        ++mChanges;
        DiskIo::Write(descriptor, buffer, count, position);
    }
    void Truncate(int descriptor, uint64_t length) override
    {
        ++mChanges;
        DiskIo::Truncate(descriptor, length);
    }
    void Remove(const std::string& path) override
    {
        ++mChanges;
        DiskIo::Remove(path);
    }
    uint64_t get_Changes() const { return mChanges; }

private:
    uint64_t mChanges = 0;
};

void ExpectRefusal(const Failure& failure, const std::string& data)
{
    EXPECT_EQ(kErrDiskSpace, failure.code) << std::hex << failure.code << " " << failure.message;
    EXPECT_EQ(data, failure.params[0]);
    EXPECT_NE(std::string::npos, failure.params[1].find("segment limit is reached")) << failure.params[1];
    EXPECT_NE(std::string::npos, failure.message.find(data)) << failure.message;
}

TEST(SegmentLimitTest, AChangePastTheLimitStopsTheCommitsAndTheFilesOpenAtTheLastFlush)
{
    ScratchFolder folder;
    const std::string path = folder.path() + "/full.db";
    const std::string data = VolumePaths(path)[1];
    {
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = NewShopDatabase(qmx::kStorage_Disk, path);
        database->get_BaseDatabase()->put_SegmentSize(kSegmentSize);
        database->get_BaseDatabase()->Create();
        Close(*database);
    }
    FillToTheLimit(data);

    ChangeCountingIo counter;
    IoScope scope(&counter);
    int32_t flushed = 0;
    uint64_t changesAtRefusal = 0;
    {
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenShopDatabase(path);
        Execute(*database, "CREATE TABLE t (id INTEGER, name VARCHAR(60))");
        database->get_BaseDatabase()->Flush();
        Failure refusal;
        for (int32_t id = 1; refusal.code == 0 && id < 100000; id += 250)
        {
            refusal = FailureOf(
                [&]
                {
                    for (int32_t row = id; row < id + 250; ++row)
                        Execute(*database, "INSERT INTO t VALUES (" + std::to_string(row) + ", 'row " +
                                               std::to_string(row) + " of the table that fills the volume')");
                    database->get_BaseDatabase()->Flush();
                });
            if (refusal.code == 0)
                flushed = id + 249;
        }
        ASSERT_GT(flushed, 0) << "a flush before the limit";
        ExpectRefusal(refusal, data);
        changesAtRefusal = counter.get_Changes();
        ExpectRefusal(FailureOf([&] { database->get_BaseDatabase()->Flush(); }), data);
        ExpectRefusal(FailureOf([&] { Execute(*database, "INSERT INTO t VALUES (0, 'after')"); }), data);
        ExpectRefusal(FailureOf([&] { Close(*database); }), data);
    }
    EXPECT_EQ(changesAtRefusal, counter.get_Changes()) << "nothing written after the refusal";
    EXPECT_TRUE(std::filesystem::exists(JournalPath(path)));

    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenShopDatabase(path);
    const Rows rows = Select(*database, "SELECT COUNT(*), MIN(id), MAX(id) FROM t");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(std::to_string(flushed), rows.text(0, 0));
    EXPECT_EQ("1", rows.text(0, 1));
    EXPECT_EQ(std::to_string(flushed), rows.text(0, 2));
    EXPECT_TRUE(database->get_BaseDatabase()->Diagnose(qmx::smart_ptr<qmx::I_OStream>(), qmx::kVerbose_Normal));
    Close(*database);
    EXPECT_FALSE(std::filesystem::exists(JournalPath(path)));
}

} // namespace
} // namespace test
} // namespace zk_host
