// Rolling back a hot journal as a crash leaves it: cut at every record boundary
// and inside records, with a damaged checksum, beside another database's files,
// and opened read-only. That journal is taken from a database that crashed right
// after its journal synced a group of saved blocks and before its header counted
// them, so that every cut of it is one a crash can leave. A journal damaged where
// a crash cannot reach, in its header or in the records its header counts (taken
// from a database that crashed inside a flush, its volumes holding new pages), is
// left with the files as they are, and Open fails until it is whole again.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/storage/journal/JournalFormat.h"
#include "engine/storage/journal/RollbackJournal.h"
#include "tests/integration/CrashKit.h"

namespace zk_host
{
namespace test
{
namespace
{

constexpr uint32_t kErrJournalReadOnly = 0x59511;
constexpr uint32_t kErrJournalForeign = 0x59512;
constexpr uint32_t kErrJournalDamaged = 0x59513;

const char* const kJournalName = "shop.db.zdb-journal";

// The files the crash left, the journal among them, and the flushed state.
struct HotJournal
{
    Files files;
    uint32_t headerLength = 0;
    std::vector<uint64_t> recordStarts; // and the journal's length last
};

// The workload's writes, each as the file and position it went to, and the count of
// writes at the end of each flush.
struct WriteLog
{
    std::vector<std::pair<std::string, uint64_t>> writes;
    std::vector<uint64_t> atFlush;

    bool IsJournalWrite(uint64_t index) const
    {
        return std::filesystem::path(writes[index].first).filename() == kJournalName;
    }
};

const WriteLog& TheWriteLog()
{
    static const WriteLog log = []
    {
        WriteLog made;
        ScratchFolder folder;
        PowerLossIo probe(0, PowerLossIo::Loss::kNothing, 0);
        {
            IoScope scope(&probe);
            RunWorkload(folder.path() + "/shop.db", [&](size_t) { made.atFlush.push_back(probe.get_Writes()); });
        }
        made.writes = probe.get_WriteLog();
        return made;
    }();
    return log;
}

// The files of the workload killed just before write `cut` (from 1), and where the
// journal's records begin.
HotJournal FilesAtCut(uint64_t cut)
{
    HotJournal made;
    ScratchFolder folder;
    PowerLossIo io(cut, PowerLossIo::Loss::kNothing, 0);
    {
        IoScope scope(&io);
        RunWorkload(folder.path() + "/shop.db", nullptr);
    }
    made.files = FilesOf(folder);
    const std::string& journal = made.files[kJournalName];
    qmx::journal::Header header;
    made.headerLength = qmx::journal::DecodeHeader(journal.data(), journal.size(), header);
    for (uint64_t at = made.headerLength; at + qmx::journal::kRecordOverhead <= journal.size();)
    {
        qmx::journal::Record record;
        if (!qmx::journal::DecodeRecordHead(journal.data() + at, record))
            break;
        made.recordStarts.push_back(at);
        at += qmx::journal::kRecordOverhead + record.count;
    }
    made.recordStarts.push_back(journal.size());
    return made;
}

// Killed right after the first group of records that the journal writes after the
// first flush reached it: the volumes are untouched.
const HotJournal& TheHotJournal()
{
    static const HotJournal hot = []
    {
        const WriteLog& log = TheWriteLog();
        for (uint64_t n = log.atFlush[0]; n < log.writes.size(); ++n)
            if (log.IsJournalWrite(n) && log.writes[n].second != 0)
                return FilesAtCut(n + 2);
        return HotJournal();
    }();
    return hot;
}

// Killed inside the second flush just before its commit point, the new header: the
// volumes hold the flush's new pages, and the journal the old ones.
const HotJournal& TheInterruptedFlush()
{
    static const HotJournal hot = []
    {
        const WriteLog& log = TheWriteLog();
        const uint64_t commit = log.atFlush[1];
        if (!log.IsJournalWrite(commit - 1) || log.writes[commit - 1].second != 0)
            return HotJournal();
        return FilesAtCut(commit);
    }();
    return hot;
}

class JournalRecoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const HotJournal* hot : {&TheHotJournal(), &TheInterruptedFlush()})
        {
            ASSERT_NE(0u, hot->headerLength) << "the crash left a hot journal";
            ASSERT_GE(hot->recordStarts.size(), 3u) << "with records";
        }
        ASSERT_FALSE(TheInterruptedFlush().files == TheHotJournal().files);
    }

    std::string Path() const { return mFolder.path() + "/shop.db"; }
    std::string Journal() const { return mFolder.path() + "/" + kJournalName; }

    // The journal of the files as they lie, rolled back by itself.
    void Recover(bool readOnly)
    {
        const std::vector<std::string> volumes = VolumePaths(Path());
        const std::string paths[] = {volumes[0], volumes[1], volumes[2], volumes[3]};
        qmx::RollbackJournal journal;
        journal.put_Paths(paths);
        journal.Recover(readOnly);
    }

    ScratchFolder mFolder;
};

TEST_F(JournalRecoveryTest, AJournalCutAtAnyRecordBoundaryOrInsideARecordRollsBackToTheFlush)
{
    const HotJournal& hot = TheHotJournal();
    std::vector<uint64_t> cuts = {hot.headerLength};
    for (size_t r = 0; r + 1 < hot.recordStarts.size(); ++r)
    {
        const uint64_t start = hot.recordStarts[r], next = hot.recordStarts[r + 1];
        cuts.push_back(start + 7);                         // inside the record's head
        cuts.push_back(start + (next - start) / 2);        // inside its bytes
        cuts.push_back(next - 1);                          // its checksum short by a byte
        cuts.push_back(next);                              // the next boundary
    }
    for (const uint64_t cut : cuts)
    {
        SCOPED_TRACE("journal cut at byte " + std::to_string(cut));
        Files files = hot.files;
        files[kJournalName].resize(cut);
        PutFiles(mFolder, files);
        ExpectDatabaseState(Path(), WorkloadStates()[0]);
    }
}

TEST_F(JournalRecoveryTest, ARecordWhoseChecksumFailsIsNotWrittenBack)
{
    const HotJournal& hot = TheHotJournal();
    Files files = hot.files;
    std::string& journal = files[kJournalName];
    qmx::journal::Header header;
    qmx::journal::DecodeHeader(journal.data(), journal.size(), header);
    qmx::journal::Record record;
    const uint64_t start = hot.recordStarts[0];
    ASSERT_TRUE(qmx::journal::DecodeRecordHead(journal.data() + start, record));
    for (uint32_t i = 0; i < record.count; ++i)
        journal[start + qmx::journal::kRecordHeadLength + i] ^= 0x5A;
    PutFiles(mFolder, files);
    Recover(false);

    const std::string volume = header.Find(record.slot)->name;
    const std::string after = ReadAll(mFolder.path() + "/" + volume);
    EXPECT_EQ(hot.files.at(volume).substr(record.position, record.count), after.substr(record.position, record.count))
        << "the damaged bytes stayed out of " << volume;
    EXPECT_FALSE(std::filesystem::exists(Journal()));
    ExpectDatabaseState(Path(), WorkloadStates()[0]);
}

TEST_F(JournalRecoveryTest, AJournalHoldingNothingButATornHeaderIsNotHotAndChangesNoVolume)
{
    const HotJournal& hot = TheHotJournal();
    const struct
    {
        const char* name;
        uint64_t length;
        uint64_t changed; // a byte changed there, none when past the length
    } tears[] = {
        {"empty", 0, 0},
        {"cut before the header's length", 11, 11},
        {"cut inside the entries", hot.headerLength / 2, hot.headerLength},
        {"cut inside the checksum", hot.headerLength - 1, hot.headerLength},
        {"whole but for a byte of the salt", hot.headerLength, 20},
    };
    for (const auto& tear : tears)
    {
        SCOPED_TRACE(tear.name);
        Files files = hot.files;
        std::string& journal = files[kJournalName];
        journal.resize(tear.length);
        if (tear.changed < journal.size())
            journal[tear.changed] ^= 1;
        PutFiles(mFolder, files);
        Recover(false);
        EXPECT_FALSE(std::filesystem::exists(Journal()));
        files.erase(kJournalName);
        EXPECT_TRUE(FilesOf(mFolder) == files);
    }
}

// A change of the journal of the interrupted flush.
struct Damage
{
    std::string name;
    std::function<void(std::string&)> apply;
};

std::vector<Damage> DamagesOf(const HotJournal& hot)
{
    const uint64_t header = hot.headerLength;
    const std::vector<uint64_t>& starts = hot.recordStarts;
    const uint64_t first = starts[0], last = starts[starts.size() - 2], end = starts.back();
    const auto flip = [](uint64_t at) { return [at](std::string& journal) { journal[at] ^= 0x10; }; };
    const auto cut = [](uint64_t at) { return [at](std::string& journal) { journal.resize(at); }; };
    std::vector<Damage> damages = {
        {"a byte of the magic changed", flip(1)},
        {"a byte of the salt changed", flip(20)},
        {"a byte of the count of synced records changed", flip(30)},
        {"a byte of a file's name changed", flip(header - 6)},
        {"a byte of the header's checksum changed", flip(header - 2)},
        {"the first 512 bytes zeroed", [](std::string& journal) { journal.replace(0, 512, 512, '\0'); }},
        {"cut where the header ends", cut(header)},
        {"cut inside the first record's head", cut(first + 7)},
        {"cut inside the last record's bytes", cut(last + (end - last) / 2)},
        {"the last record's checksum short by a byte", cut(end - 1)},
        {"a byte of the first record's head changed", flip(first + 9)},
        {"a byte of the last record's bytes changed", flip(last + qmx::journal::kRecordHeadLength + 3)},
        {"a byte of the last record's checksum changed", flip(end - 1)},
        {"a 512-byte block among the records zeroed",
         [=](std::string& journal) { journal.replace((first + end) / 1024 * 512, 512, 512, '\0'); }},
    };
    for (size_t r = 1; r + 1 < starts.size(); ++r)
        damages.push_back({"cut at the start of record " + std::to_string(r), cut(starts[r])});
    return damages;
}

TEST_F(JournalRecoveryTest, AJournalDamagedWhereNoCrashCutsItIsLeftWithTheFilesAndOpenFails)
{
    const HotJournal& hot = TheInterruptedFlush();
    for (const Damage& damage : DamagesOf(hot))
    {
        SCOPED_TRACE(damage.name);
        Files files = hot.files;
        damage.apply(files[kJournalName]);
        PutFiles(mFolder, files);
        const Failure failure = FailureOf([&] { OpenShopDatabase(Path()); });
        EXPECT_EQ(kErrJournalDamaged, failure.code);
        EXPECT_EQ(Journal(), failure.params[0]);
        EXPECT_TRUE(FilesOf(mFolder) == files) << "the journal and the files are left as they were";
    }
    // What the failing opens left is still what the whole journal rolls back.
    PutFiles(mFolder, hot.files);
    ExpectDatabaseState(Path(), WorkloadStates()[0]);
}

TEST_F(JournalRecoveryTest, ATornTailAfterTheRecordsTheHeaderCountsIsIgnored)
{
    const HotJournal& hot = TheInterruptedFlush();
    const std::string& journal = hot.files.at(kJournalName);
    const uint64_t first = hot.recordStarts[0], second = hot.recordStarts[1];
    const struct
    {
        const char* name;
        std::string tail;
    } tails[] = {
        {"half a record", journal.substr(first, (second - first) / 2)},
        {"a whole record but its last byte", journal.substr(first, second - first - 1)},
        {"a record that fails its checksum", journal.substr(first, second - first - 1) + '\x5A'},
        {"zeros", std::string(3000, '\0')},
    };
    for (const auto& tail : tails)
    {
        SCOPED_TRACE(tail.name);
        Files files = hot.files;
        files[kJournalName] += tail.tail;
        PutFiles(mFolder, files);
        ExpectDatabaseState(Path(), WorkloadStates()[0]);
    }
}

TEST_F(JournalRecoveryTest, AnotherDatabasesJournalIsLeftAloneWithAClearError)
{
    const std::string other = mFolder.path() + "/other.db";
    {
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateShopDatabase(qmx::kStorage_Disk, other);
        CreateShopTables(*database);
        LoadCustomers(*database, 1, 50);
        Close(*database);
    }
    WriteAll(JournalPath(other), TheHotJournal().files.at(kJournalName));
    const Files before = FilesOf(mFolder);
    const Failure failure = FailureOf([&] { OpenShopDatabase(other); });
    EXPECT_EQ(kErrJournalForeign, failure.code);
    EXPECT_EQ(JournalPath(other), failure.params[0]);
    EXPECT_TRUE(FilesOf(mFolder) == before) << "nothing changed";
}

TEST_F(JournalRecoveryTest, AReadOnlyOpenOfAHotJournalFailsAndChangesNothing)
{
    const Files files = TheHotJournal().files;
    PutFiles(mFolder, files);
    const Failure failure = FailureOf([&] { Recover(true); });
    EXPECT_EQ(kErrJournalReadOnly, failure.code);
    EXPECT_TRUE(FilesOf(mFolder) == files) << "nothing changed";
    // A description file that this process cannot write makes the open read-only
    // (root writes any file, so the check needs another user).
    if (geteuid() != 0)
    {
        ASSERT_EQ(0, chmod((Path() + ".zdb").c_str(), 0444));
        EXPECT_EQ(kErrJournalReadOnly, FailureOf([&] { OpenShopDatabase(Path()); }).code);
        EXPECT_TRUE(std::filesystem::exists(Journal()));
    }
}

} // namespace
} // namespace test
} // namespace zk_host
