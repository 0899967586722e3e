// Rolling back a hot journal as a crash leaves it: cut at every record boundary
// and inside records, with a damaged checksum, beside another database's files,
// and opened read-only. The journal is taken from a database that crashed right
// after its journal synced a group of saved blocks and before the volumes were
// given their new bytes, so that every cut of it is one a crash can leave.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void PutFiles(const ScratchFolder& folder, const Files& files)
{
    for (const auto& [name, bytes] : files)
        WriteAll(folder.path() + "/" + name, bytes);
}

const char* const kJournalName = "shop.db.zdb-journal";

// The files the crash left, the journal among them, and the flushed state.
struct HotJournal
{
    Files files;
    uint32_t headerLength = 0;
    std::vector<uint64_t> recordStarts; // and the journal's length last
};

const HotJournal& TheHotJournal()
{
    static const HotJournal hot = []
    {
        // The first group of records that the journal writes after the first flush.
        uint64_t batch = 0;
        {
            ScratchFolder folder;
            PowerLossIo probe(0, PowerLossIo::Loss::kNothing, 0);
            uint64_t firstFlush = 0;
            {
                IoScope scope(&probe);
                RunWorkload(folder.path() + "/shop.db",
                            [&](size_t k) { firstFlush = k == 1 ? probe.get_Writes() : firstFlush; });
            }
            const auto& log = probe.get_WriteLog();
            for (uint64_t n = firstFlush; n < log.size() && batch == 0; ++n)
                if (std::filesystem::path(log[n].first).filename() == kJournalName && log[n].second != 0)
                    batch = n + 1;
        }
        HotJournal made;
        if (batch == 0)
            return made;
        ScratchFolder folder;
        PowerLossIo io(batch + 1, PowerLossIo::Loss::kNothing, 0);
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
    }();
    return hot;
}

class JournalRecoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const HotJournal& hot = TheHotJournal();
        ASSERT_NE(0u, hot.headerLength) << "the crash left a hot journal";
        ASSERT_GE(hot.recordStarts.size(), 3u) << "with records";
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

TEST_F(JournalRecoveryTest, AJournalWhoseHeaderChecksumFailsIsNotHotAndChangesNoVolume)
{
    Files files = TheHotJournal().files;
    files[kJournalName][20] ^= 1; // in the salt
    PutFiles(mFolder, files);
    Recover(false);
    EXPECT_FALSE(std::filesystem::exists(Journal()));
    Files left = FilesOf(mFolder);
    files.erase(kJournalName);
    EXPECT_TRUE(left == files);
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
