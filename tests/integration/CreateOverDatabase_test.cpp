// A Create at a location where a database lies is refused before anything is written
// or removed, on every path that creates a database on disk: the host that wants a
// new database there throws the old one out first. The old database opens as before.
#include <filesystem>
#include <functional>
#include <string>

#include "tests/integration/CrashKit.h"

namespace zk_host
{
namespace test
{
namespace
{

constexpr uint32_t kErrDatabaseAlreadyExists = 0x51506;

struct CreatePath
{
    const char* name;
    std::function<void(const std::string& path)> create;
};

const CreatePath kCreatePaths[] = {
    {"Create of a database object",
     [](const std::string& path) { NewShopDatabase(qmx::kStorage_Disk, path)->get_BaseDatabase()->Create(); }},
    {"CREATE DATABASE",
     [](const std::string& path)
     {
         const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> host = CreateShopDatabase(qmx::kStorage_RAM, path + "-host");
         Execute(*host, "CREATE DATABASE \"" + path + "\"");
     }},
    {"CloneDB to the location",
     [](const std::string& path)
     {
         const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> source =
             CreateShopDatabase(qmx::kStorage_RAM, path + "-source");
         CreateShopTables(*source);
         source->get_BaseDatabase()->CloneDB(DiskLocation(path), true);
     }},
};

qmx::smart_ptr<qmx::zsql::I_SqlDatabase> MakeClosedShop(const std::string& path)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateShopDatabase(qmx::kStorage_Disk, path);
    CreateShopTables(*database);
    LoadCustomers(*database, 1, 20);
    Close(*database);
    return database;
}

void ExpectShopOpensWithItsRows(const std::string& path)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenShopDatabase(path);
    ExpectCustomers(SelectCustomers(*database, "ORDER BY id"), Ascending(ModelOfRows(1, 20)));
    Close(*database);
}

TEST(CreateOverDatabaseTest, ACreateWhereAClosedDatabaseLiesIsRefusedAndChangesNoFile)
{
    for (const CreatePath& create : kCreatePaths)
    {
        SCOPED_TRACE(create.name);
        ScratchFolder folder;
        const std::string path = folder.path() + "/shop.db";
        MakeClosedShop(path);
        const Files before = FilesOf(folder);
        const Failure failure = FailureOf([&] { create.create(path); });
        EXPECT_EQ(kErrDatabaseAlreadyExists, failure.code);
        EXPECT_EQ(0u, failure.params[0].rfind(path, 0)) << "names the path: " << failure.params[0];
        EXPECT_TRUE(FilesOf(folder) == before) << "no file written, removed or made";
        ExpectShopOpensWithItsRows(path);
    }
}

// Without its description file a database cannot be opened, but its data are still
// in the data file, which Create would have replaced.
TEST(CreateOverDatabaseTest, ACreateOverTheOtherFilesOfADatabaseWhoseDescriptionFileIsAsideIsRefused)
{
    for (const CreatePath& create : kCreatePaths)
    {
        SCOPED_TRACE(create.name);
        ScratchFolder folder;
        const std::string path = folder.path() + "/shop.db";
        MakeClosedShop(path);
        std::filesystem::rename(path + ".zdb", folder.path() + "/aside");
        const Files before = FilesOf(folder);
        const Failure failure = FailureOf([&] { create.create(path); });
        EXPECT_EQ(kErrDatabaseAlreadyExists, failure.code);
        EXPECT_EQ(path + ".dat", failure.params[0]);
        EXPECT_TRUE(FilesOf(folder) == before) << "no file written, removed or made";
        std::filesystem::rename(folder.path() + "/aside", path + ".zdb");
        ExpectShopOpensWithItsRows(path);
    }
}

TEST(CreateOverDatabaseTest, AfterThrowOutCreateMakesANewDatabaseAndARamDatabaseLeavesTheFilesAlone)
{
    ScratchFolder folder;
    const std::string path = folder.path() + "/shop.db";
    MakeClosedShop(path);
    const Files before = FilesOf(folder);
    {
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> inMemory = CreateShopDatabase(qmx::kStorage_RAM, path);
        CreateShopTables(*inMemory);
        LoadCustomers(*inMemory, 1, 5);
        Close(*inMemory);
    }
    EXPECT_TRUE(FilesOf(folder) == before) << "a RAM database named by the path writes no file";
    ExpectShopOpensWithItsRows(path);

    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> fresh = NewShopDatabase(qmx::kStorage_Disk, path);
    fresh->get_BaseDatabase()->ThrowOut();
    fresh->get_BaseDatabase()->Create();
    EXPECT_EQ(0u, fresh->get_BaseDatabase()->get_TableCount());
    Close(*fresh);
}

// The journal is the first file a Create makes, but a missing folder is what the
// message names. (CloneDB refuses a target in a missing folder itself, naming it.)
TEST(CreateOverDatabaseTest, ACreateInAMissingFolderNamesTheFolder)
{
    ScratchFolder folder;
    const std::string missing = folder.path() + "/no/such";
    for (const CreatePath& create : {kCreatePaths[0], kCreatePaths[1]})
    {
        SCOPED_TRACE(create.name);
        const Failure failure = FailureOf([&] { create.create(missing + "/shop.db"); });
        EXPECT_EQ(2u, failure.code); // ENOENT
        EXPECT_EQ("No such file or directory: the folder " + missing + "/ of the new database " + missing +
                      "/shop.db.zdb does not exist",
                  failure.message);
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "/no"));
    }
}

} // namespace
} // namespace test
} // namespace zk_host
