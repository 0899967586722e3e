// The files of an open disk database are its own: a second open of them, from the
// same process or another, fails at once and changes nothing, so that the first
// keeps its journal and still survives a crash; so does a ThrowOut of them; files
// removed from under it make its next Flush and Close fail instead of writing to
// files that no longer have a name. It holds one descriptor of each file, and its
// open and first query read no byte of them twice.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/integration/CrashKit.h"

namespace zk_host
{
namespace test
{
namespace
{

constexpr uint32_t kErrFileBusy = 0x59501;
constexpr uint32_t kErrFileNotFound = 0x59502;
constexpr uint32_t kErrFileOpen = 0x59504;

void Send(int channel, uint32_t value)
{
    (void)!write(channel, &value, sizeof value);
}

bool Receive(int channel, uint32_t& value)
{
    return read(channel, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

// A forked child and the two pipes between it and this process; a child still
// running when the test gives up is killed.
class Child
{
public:
    Child()
    {
        if (pipe(mToParent) != 0 || pipe(mToChild) != 0)
            return;
        mPid = fork();
        if (mPid == 0)
        {
            close(mToParent[0]);
            close(mToChild[1]);
        }
        else
        {
            close(mToParent[1]);
            close(mToChild[0]);
        }
    }
    ~Child()
    {
        if (mPid > 0)
        {
            close(mToParent[0]);
            close(mToChild[1]);
            if (!mReaped)
            {
                kill(mPid, SIGKILL);
                waitpid(mPid, nullptr, 0);
            }
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool get_IsChild() const { return mPid == 0; }
    bool get_Started() const { return mPid != -1; }
    // For the child.
    void Tell(uint32_t value) const { Send(mToParent[1], value); }
    void Await() const
    {
        uint32_t ignored;
        Receive(mToChild[0], ignored);
    }
    // For the parent.
    bool Hear(uint32_t& value) const { return Receive(mToParent[0], value); }
    void Resume() const { Send(mToChild[1], 0); }
    int Wait()
    {
        int status = 0;
        waitpid(mPid, &status, 0);
        mReaped = true;
        return status;
    }

private:
    int mToParent[2] = {-1, -1};
    int mToChild[2] = {-1, -1};
    pid_t mPid = -1;
    bool mReaped = false;
};

struct SecondOpen
{
    const char* name;
    bool sameProcess;   // else the reader program, a process of its own
    int64_t killBefore; // the kill point, in writes before the end of the second flush
};

// The first process runs the workload, is opened a second time after its first
// flush, and is killed inside its second flush.
TEST(OpenDatabaseFilesTest, ASecondOpenFailsAndTheFirstStillSurvivesACrashInItsNextFlush)
{
    const SecondOpen cases[] = {
        {"from the same process, killed at the commit", true, 0},
        {"from the same process, killed before the commit", true, 1},
        {"from another process, killed at the commit", false, 0},
        {"from another process, killed before the commit", false, 1},
    };
    std::vector<uint64_t> atFlush;
    {
        ScratchFolder folder;
        KillingIo counter(0);
        IoScope scope(&counter);
        RunWorkload(folder.path() + "/shop.db", [&](size_t) { atFlush.push_back(counter.get_Writes()); });
    }
    ASSERT_GE(atFlush.size(), 2u);
    for (const SecondOpen& open : cases)
    {
        SCOPED_TRACE(open.name);
        ScratchFolder folder;
        const std::string path = folder.path() + "/shop.db";
        Child child;
        ASSERT_TRUE(child.get_Started());
        if (child.get_IsChild())
        {
            KillingIo io(atFlush[1] - open.killBefore);
            IoScope scope(&io);
            try
            {
                RunWorkload(path,
                            [&](size_t k)
                            {
                                child.Tell(static_cast<uint32_t>(k));
                                if (k != 1)
                                    return;
                                child.Await();
                                if (open.sameProcess)
                                    child.Tell(FailureOf([&] { OpenShopDatabase(path); }).code);
                                child.Await();
                            });
            }
            catch (...)
            {
                _exit(2);
            }
            _exit(0);
        }
        uint32_t flushed = 0;
        ASSERT_TRUE(child.Hear(flushed));
        ASSERT_EQ(1u, flushed);
        const Files before = FilesOf(folder);
        ASSERT_EQ(1u, before.count("shop.db.zdb-journal")) << "the first open has its journal";
        child.Resume();
        if (open.sameProcess)
        {
            uint32_t code = 0;
            ASSERT_TRUE(child.Hear(code));
            EXPECT_EQ(kErrFileBusy, code);
        }
        else
        {
            int status = 0;
            const std::string output = ReadInAnotherProcess(path, "SELECT COUNT(*) FROM customer", status);
            EXPECT_NE(0, status);
            EXPECT_NE(std::string::npos, output.find("error 0x59501: ")) << output;
            EXPECT_NE(std::string::npos, output.find(path + ".zdb")) << output;
        }
        EXPECT_TRUE(FilesOf(folder) == before) << "the second open changed no file";
        child.Resume();
        for (uint32_t k; child.Hear(k);)
            flushed = k;
        const int status = child.Wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        ASSERT_EQ(1u, flushed) << "killed inside the second flush";
        ExpectDatabaseState(path, WorkloadStates()[0]);
    }
}

// The lock goes with a Close, and with an Open that fails for another reason, while
// the database object that failed lives on; an Open or a Create of the open object
// itself fails and leaves its journal and its lock alone.
TEST(OpenDatabaseFilesTest, TheLockGoesWithTheCloseAndWithAFailedOpen)
{
    ScratchFolder folder;
    const std::string path = folder.path() + "/shop.db";
    {
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateShopDatabase(qmx::kStorage_Disk, path);
        CreateShopTables(*database);
        LoadCustomers(*database, 1, 20);
        EXPECT_EQ(kErrFileBusy, FailureOf([&] { OpenShopDatabase(path); }).code) << "beside the Create";
        Close(*database);
    }
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> failed = NewShopDatabase(qmx::kStorage_Disk, path);
    std::filesystem::rename(path + ".dat", path + ".moved");
    EXPECT_EQ(kErrFileNotFound, FailureOf([&] { failed->get_BaseDatabase()->Open(); }).code);
    std::filesystem::rename(path + ".moved", path + ".dat");
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> first = OpenShopDatabase(path);
    EXPECT_EQ(kErrFileBusy, FailureOf([&] { failed->get_BaseDatabase()->Open(); }).code);
    // Its journal is made with its first change.
    LoadCustomers(*first, 21, 22);
    first->get_BaseDatabase()->Flush();
    EXPECT_EQ(kErrFileOpen, FailureOf([&] { first->get_BaseDatabase()->Open(); }).code) << "opened again";
    EXPECT_EQ(kErrFileOpen, FailureOf([&] { first->get_BaseDatabase()->Create(); }).code) << "created again";
    EXPECT_TRUE(std::filesystem::exists(JournalPath(path))) << "the open database keeps its journal";
    EXPECT_EQ(kErrFileBusy, FailureOf([&] { OpenShopDatabase(path); }).code) << "and its lock";
    Close(*first);
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> again = OpenShopDatabase(path);
    ExpectCustomers(SelectCustomers(*again, "ORDER BY id"), Ascending(ModelOfRows(1, 22)));
    Close(*again);
}

// Both ways of throwing the database out fail while another open holds its files,
// and delete nothing: neither the files nor the holder's journal.
void ExpectEveryThrowOutRefused(const ScratchFolder& folder, const std::string& path)
{
    const Files before = FilesOf(folder);
    ASSERT_EQ(1u, before.count("shop.db.zdb-journal")) << "the holder has its journal";
    const Failure object =
        FailureOf([&] { NewShopDatabase(qmx::kStorage_Disk, path)->get_BaseDatabase()->ThrowOut(); });
    EXPECT_EQ(kErrFileBusy, object.code);
    EXPECT_EQ(path + ".zdb", object.params[0]);
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> host = CreateShopDatabase(qmx::kStorage_RAM, path + "-host");
    EXPECT_EQ(kErrFileBusy, FailureOf([&] { Execute(*host, "DROP DATABASE \"" + path + "\""); }).code);
    EXPECT_TRUE(FilesOf(folder) == before) << "nothing deleted";
}

void MakeClosedShop(const std::string& path)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateShopDatabase(qmx::kStorage_Disk, path);
    CreateShopTables(*database);
    LoadCustomers(*database, 1, 20);
    Close(*database);
}

// The holder changes the database before and after the attempts: 21 to 30 flushed
// before, 31 to 40 closed after.
void ExpectTheHoldersChanges(const std::string& path)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenShopDatabase(path);
    ExpectCustomers(SelectCustomers(*database, "ORDER BY id"), Ascending(ModelOfRows(1, 40)));
    Close(*database);
}

TEST(OpenDatabaseFilesTest, ThrowOutOfFilesThatAnotherObjectOfTheProcessHoldsFailsAndDeletesNothing)
{
    ScratchFolder folder;
    const std::string path = folder.path() + "/shop.db";
    MakeClosedShop(path);
    {
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> holder = OpenShopDatabase(path);
        LoadCustomers(*holder, 21, 30);
        holder->get_BaseDatabase()->Flush();
        ExpectEveryThrowOutRefused(folder, path);
        LoadCustomers(*holder, 31, 40);
        EXPECT_EQ(0u, FailureOf([&] { Close(*holder); }).code);
    }
    ExpectTheHoldersChanges(path);
    NewShopDatabase(qmx::kStorage_Disk, path)->get_BaseDatabase()->ThrowOut();
    EXPECT_TRUE(folder.Names().empty()) << "thrown out once nothing holds it";
}

TEST(OpenDatabaseFilesTest, ThrowOutOfFilesThatAnotherProcessHoldsFailsAndDeletesNothing)
{
    ScratchFolder folder;
    const std::string path = folder.path() + "/shop.db";
    MakeClosedShop(path);
    Child child;
    ASSERT_TRUE(child.get_Started());
    if (child.get_IsChild())
    {
        try
        {
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> holder = OpenShopDatabase(path);
            LoadCustomers(*holder, 21, 30);
            holder->get_BaseDatabase()->Flush();
            child.Tell(1);
            child.Await();
            LoadCustomers(*holder, 31, 40);
            Close(*holder);
        }
        catch (...)
        {
            _exit(2);
        }
        _exit(0);
    }
    uint32_t flushed = 0;
    ASSERT_TRUE(child.Hear(flushed));
    ExpectEveryThrowOutRefused(folder, path);
    child.Resume();
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ExpectTheHoldersChanges(path);
}

struct Removal
{
    const char* name;
    std::vector<std::string> extensions; // of the files removed
};

TEST(OpenDatabaseFilesTest, FilesRemovedWhileOpenMakeFlushAndCloseFail)
{
    const Removal cases[] = {
        {"the description file", {".zdb"}},
        {"every file and the journal", {".zdb", ".dat", ".blb", ".ind", ".zdb-journal"}},
    };
    for (const Removal& removal : cases)
    {
        SCOPED_TRACE(removal.name);
        ScratchFolder folder;
        const std::string path = folder.path() + "/shop.db";
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateShopDatabase(qmx::kStorage_Disk, path);
        CreateShopTables(*database);
        LoadCustomers(*database, 1, 200);
        database->get_BaseDatabase()->Flush();
        for (const std::string& extension : removal.extensions)
            ASSERT_TRUE(std::filesystem::remove(path + extension)) << extension;
        LoadCustomers(*database, 201, 400);
        const Failure flush = FailureOf([&] { database->get_BaseDatabase()->Flush(); });
        EXPECT_EQ(kErrFileNotFound, flush.code);
        EXPECT_EQ(path + ".zdb", flush.params[0]);
        EXPECT_EQ(kErrFileNotFound, FailureOf([&] { Close(*database); }).code);
        EXPECT_FALSE(std::filesystem::exists(path + ".zdb")) << "nothing made again";
    }
}

// How many of this process's descriptors are open on the file at `path`.
int DescriptorsOf(const std::string& path)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        std::error_code failed;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), failed);
        count += !failed && target == path;
    }
    return count;
}

TEST(OpenDatabaseFilesTest, TheLockAndTheVolumeShareTheDescriptionFilesDescriptorUntilTheClose)
{
    ScratchFolder folder;
    const std::string path = folder.path() + "/shop.db";
    MakeClosedShop(path);
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenShopDatabase(path);
    for (const std::string& volume : VolumePaths(path))
        EXPECT_EQ(1, DescriptorsOf(volume)) << volume;
    EXPECT_EQ(kErrFileBusy, FailureOf([&] { OpenShopDatabase(path); }).code);
    ExpectCustomers(SelectCustomers(*database, "ORDER BY id"), Ascending(ModelOfRows(1, 20)));
    Close(*database);
    EXPECT_EQ(0, DescriptorsOf(path + ".zdb"));
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> again = OpenShopDatabase(path);
    Close(*again);
}

// Every read of a volume file, by descriptor: (position, count).
class ReadLog : public qmx::DiskIo
{
public:
    uint32_t Read(int descriptor, char* buffer, uint32_t count, uint64_t position) override
    {
        reads[descriptor].emplace_back(position, count);
        return DiskIo::Read(descriptor, buffer, count, position);
    }
    std::map<int, std::vector<std::pair<uint64_t, uint32_t>>> reads;
};

TEST(OpenDatabaseFilesTest, AnOpenAndItsFirstQueryReadNoByteOfAFileTwice)
{
    ScratchFolder folder;
    const std::string path = folder.path() + "/shop.db";
    MakeClosedShop(path);
    ReadLog log;
    qmx::DiskIo::Install(&log);
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenShopDatabase(path);
    const Rows rows = SelectCustomers(*database, "WHERE id = 7");
    qmx::DiskIo::Install(nullptr);
    ExpectCustomers(rows, {ModelOfRows(7, 7).at(7)});
    Close(*database);
    ASSERT_FALSE(log.reads.empty());
    for (auto& file : log.reads)
    {
        std::sort(file.second.begin(), file.second.end());
        for (size_t i = 1; i < file.second.size(); ++i)
            EXPECT_LE(file.second[i - 1].first + file.second[i - 1].second, file.second[i].first)
                << "descriptor " << file.first << ": " << file.second[i - 1].second << " bytes at "
                << file.second[i - 1].first << ", then " << file.second[i].second << " at " << file.second[i].first;
    }
}

} // namespace
} // namespace test
} // namespace zk_host
