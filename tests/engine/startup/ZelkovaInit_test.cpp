/*
 * Starts and stops the engine and checks the process-wide state that this fills and empties: page
 * caches, string factory, registries, variables, components folder, error messages and ICU's data
 * directory. The fixture saves the application location and the ICU directory, points the
 * application at an empty folder and undoes all this after each test. Shut-down leaves
 * String::sFactory null, so a test that starts the engine several times binds the test services
 * again after each stop. The components folder comes either from the application's own folder or
 * from the one the host names, and the later tests settle which of them wins.
 */
#include "engine/startup/ZelkovaInit.h"

#include "engine/diagnostics/WarningLog.h"

#include <sys/stat.h>
#include <unicode/putil.h>

#include <string>

#include <gtest/gtest.h>

#include "base/io/I_Location.h"
#include "base/loader/DatabaseManager.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "base/values/ValueFactory.h"
#include "engine/exchange/ExchangeRegistry.h"
#include "engine/expr/ClientID.h"
#include "engine/expr/FuncFactory.h"
#include "engine/expr/Log10.h"
#include "engine/expr/Variables.h"
#include "engine/startup/ErrorResource.h"
#include "engine/storage/pages/Cache.h"
#include "tests/engine/startup/ResourceTestKit.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

constexpr uint32_t kFileNotFound = 0x59502;

// stat succeeds for folders as well as files, and any failure of it counts as absence.
bool Exists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

// Keeps the low byte of each UTF-16 unit, which is enough for ASCII paths; other characters would
// be mangled. A null path gives an empty string.
std::string Narrow(const String* path)
{
    std::string text;
    for (const UChar* unit = path ? path->c_str() : u""; *unit; ++unit)
        text += static_cast<char>(*unit);
    return text;
}

// Every test starts with the engine stopped, an application folder without
// "zresources" and no components folder, and ends with the engine stopped and the
// test doubles bound again.
class ZelkovaInitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* folder : {ZK_INSTALLED_COMPONENTS, "/usr/lib/zcomponents", "/usr/local/lib/zcomponents"})
            ASSERT_FALSE(Exists(folder)) << folder << ": an installed components folder would take precedence";
        test::InstallTestServices();
        mPreviousApp = I_Disk_Location::GetAppLocation();
        // Copied into a string, because the text behind ICU's pointer need not outlive a later
        // u_setDataDirectory.
        mIcuDirectory = u_getDataDirectory();
        SetApp(mEmptyApp.path() + "/");
        gComponentsPath = nullptr;
    }
    void TearDown() override
    {
        // Shut-down comes first because it sets String::sFactory to null; the doubles are bound
        // after it so that they stay in place for the next test. If the test has already stopped
        // the engine, this call does nothing.
        ZelkovaShutDown();
        test::InstallTestServices();
        gComponentsPath = nullptr;
        FreeErrorResource();
        I_Disk_Location::SetAppLocation(smart_ptr<I_Location>(mPreviousApp.get()));
        u_setDataDirectory(mIcuDirectory.c_str());
    }
    static void SetApp(const std::string& folder)
    {
        I_Disk_Location::SetAppLocation(smart_ptr<I_Location>(CreateDiskLocation(folder.c_str())));
    }

    test::TempFolder mEmptyApp;
    smart_ptr<I_Disk_Location> mPreviousApp;
    std::string mIcuDirectory;
};

// ZelkovaInit returns the size in bytes of the main cache, or 0 when a stopped engine is asked for
// size 0.
TEST_F(ZelkovaInitTest, MainCacheSizes)
{
    EXPECT_EQ(0u, ZelkovaInit(0));
    EXPECT_EQ(nullptr, gCache) << "size 0 starts nothing";

    struct Case
    {
        uint32_t request;
        uint32_t size;
    };
    // The size is the request in whole pages plus one: 0x200000 / 4096 is 512, giving 513 pages. A
    // request of 1 gets the same 257 pages as 0x100000, so small requests are raised to that
    // minimum.
    const Case cases[] = {{1, 4096u * 257}, {0x100000, 4096u * 257}, {0x200000, 4096u * 513}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.size, ZelkovaInit(c.request)) << c.request;
        ASSERT_NE(nullptr, gCache);
        EXPECT_EQ(1u, gCache->get_ID());
        EXPECT_EQ(4096u * 17, gCache2->get_BufferSize());
        EXPECT_EQ(2u, gCache2->get_ID());
        // 0x560000 / 4096 is 1376, so this cache has 1377 pages whatever size was requested for
        // the main one.
        EXPECT_EQ(4096u * (0x560000 / 4096 + 1), gCache3->get_BufferSize());
        EXPECT_EQ(3u, gCache3->get_ID());
        // Kept to show that a repeated start-up leaves the same cache object in place, and not
        // merely one of equal size. Once the engine runs, even a request of 0 returns the running
        // size.
        Cache* const main = gCache;
        EXPECT_EQ(c.size, ZelkovaInit(0x400000)) << "a second start-up keeps the first size";
        EXPECT_EQ(c.size, ZelkovaInit(0));
        EXPECT_EQ(main, gCache);
        ZelkovaShutDown();
        EXPECT_EQ(nullptr, gCache);
        EXPECT_EQ(nullptr, gCache2);
        EXPECT_EQ(nullptr, gCache3);
        test::InstallTestServices();
    }
}

// Round one uses ZelkovaInit and ZelkovaShutDown, round two the variants ending in L, and both
// pairs must leave the same state. The second round also shows that the engine can start again
// after a full stop.
TEST_F(ZelkovaInitTest, StartUpFillsWhatShutDownEmpties)
{
    I_StringFactory* const doubles = String::sFactory;
    ZelkovaShutDown();
    EXPECT_EQ(doubles, String::sFactory) << "shut-down without a start-up does nothing";

    for (int round = 1; round <= 2; ++round)
    {
        // A leftover value that start-up must reset; it is compared with 0 below.
        gClientID = 7;
        ASSERT_NE(0u, round == 1 ? ZelkovaInit(1) : ZelkovaInitL(1)) << "round " << round;
        EXPECT_NE(doubles, String::sFactory) << "the engine's strings are bound";
        EXPECT_EQ(105u, gFuncFactory.size());
        EXPECT_EQ(3u, gExporterFactory.size()) << "kinds 0, 1 and 2";
        EXPECT_EQ(3u, gImporterFactory.size());
        EXPECT_FALSE(gValueFactory.empty());
        EXPECT_EQ(1.0, Log10[0]);
        // 1e22 is the largest power of ten that a double holds exactly, so comparing for equality
        // is sound here.
        EXPECT_EQ(1e22, Log10[22]);
        EXPECT_EQ(0u, gClientID);
        ASSERT_TRUE(gUserVariables);
        ASSERT_TRUE(gSysVariables);
        EXPECT_EQ(0u, gUserVariables->get_Count());
        EXPECT_EQ(10u, gUserVariables->get_Capacity());
        EXPECT_NE(gUserVariables.get(), gSysVariables.get());

        // The test's own pointer keeps the double alive past shut-down, so its close calls can
        // still be counted.
        smart_ptr<test::FakeDatabase> open(new test::FakeDatabase(u"open.zdb"));
        open->Register();
        // The warnings log holds a path made by the engine's strings, so shut-down
        // closes it: the first warning after the next start-up opens a new log in the
        // folder current then.
        test::ScratchFolder logFolder("zk_shutdown_log_");
        ASSERT_TRUE(logFolder.ok());
        const int32_t savedMode = gWarningsMode;
        gWarningsMode = 1;
        LogWarning("Round", round == 1 ? "one" : "two", true);
        gWarningsMode = savedMode;
        if (round == 1)
            ZelkovaShutDown();
        else
        {
            const std::string log = logFolder.FindFile("Warnings_");
            ASSERT_FALSE(log.empty()) << "the first shut-down left the log of an earlier folder open";
            EXPECT_EQ("Round : two\n", test::ReadUtf16TextFile(logFolder.get_Path() + "/" + log));
            ZelkovaShutDownL();
        }
        EXPECT_EQ(1, open->get_CloseCalls()) << "open databases are closed";
        EXPECT_EQ(0u, DatabaseManager::get_DatabaseManager()->get_DatabaseCount());
        EXPECT_EQ(nullptr, String::sFactory);
        EXPECT_TRUE(gFuncFactory.empty());
        EXPECT_TRUE(gExporterFactory.empty());
        EXPECT_TRUE(gImporterFactory.empty());
        EXPECT_FALSE(gUserVariables);
        EXPECT_FALSE(gSysVariables);
        EXPECT_EQ(nullptr, I_Disk_Location::spAppLocation) << "its path would outlive the strings";
        ZelkovaShutDown();
        EXPECT_EQ(nullptr, String::sFactory) << "a second shut-down does nothing";
        test::InstallTestServices();
    }
}

// Clearing both bindings imitates a host that calls in before any start-up. The call has to bind
// the engine's strings itself, because it stores the folder as a path made of them.
TEST_F(ZelkovaInitTest, AHostNamesTheFolderBeforeAnythingIsBound)
{
    String::sFactory = nullptr;
    internal::pGetLocalizableSys = nullptr;
    Zelkova_SetZComponents(test::FixtureComponents().c_str());
    ASSERT_TRUE(gComponentsPath);
    EXPECT_EQ(test::FixtureComponents(), Narrow(gComponentsPath->get_Path()));
    EXPECT_NE(nullptr, String::sFactory) << "the engine's strings are bound";
}

// The application folder is empty, so the host's folder supplies both the messages and ICU's data
// directory.
TEST_F(ZelkovaInitTest, FolderSetByTheHostIsUsedWhenTheApplicationHasNoResources)
{
    Zelkova_SetZComponents(test::FixtureComponents().c_str());
    ZelkovaInit(1);
    ASSERT_TRUE(gComponentsPath);
    EXPECT_EQ(test::FixtureComponents(), Narrow(gComponentsPath->get_Path()));
    EXPECT_EQ(u"Fixture: no file at %S", test::KernelMessage(kFileNotFound));
    EXPECT_EQ(test::FixtureComponents(), std::string(u_getDataDirectory()));
    ZelkovaShutDown();
    EXPECT_FALSE(gComponentsPath);
    EXPECT_EQ(0u, test::MessageCount()) << "shut-down frees the messages";
}

TEST_F(ZelkovaInitTest, ApplicationFolderHoldingResourcesIsTheComponentsFolder)
{
    test::ScratchComponents app;
    // The code attribute carries the hexadecimal digits of kFileNotFound, so 59502 is looked up as
    // 0x59502.
    app.Write("kernel_errors.xml", "<GROUP><SQLSTATE code=\"59502\"><MESSAGE>app</MESSAGE></SQLSTATE></GROUP>");
    SetApp(app.Root());
    // Names a second valid folder, so that the test shows the application's own folder taking
    // precedence over the host's.
    Zelkova_SetZComponents(test::FixtureComponents().c_str());
    ZelkovaInit(1);
    ASSERT_TRUE(gComponentsPath);
    EXPECT_EQ(app.Root(), Narrow(gComponentsPath->get_Path())) << "the folder itself, not its child";
    EXPECT_EQ(u"app", test::KernelMessage(kFileNotFound));
}

// Missing components do not stop the engine: start-up still returns a cache size, with no messages
// loaded.
TEST_F(ZelkovaInitTest, WithoutComponentsNothingIsLoadedAndIcuKeepsItsDirectory)
{
    const std::string icuDirectory = u_getDataDirectory();
    EXPECT_NE(0u, ZelkovaInit(1));
    EXPECT_FALSE(gComponentsPath);
    EXPECT_EQ(0u, test::MessageCount());
    EXPECT_EQ(icuDirectory, std::string(u_getDataDirectory()));
}

// CheckComponentsFolder sets the global path only for a folder that exists, whereas
// Zelkova_SetZComponents replaces it unchecked.
TEST_F(ZelkovaInitTest, CheckComponentsFolderTakesOnlyWhatExists)
{
    EXPECT_FALSE(CheckComponentsFolder((mEmptyApp.path() + "/nothing").c_str()));
    EXPECT_FALSE(gComponentsPath);
    EXPECT_TRUE(CheckComponentsFolder(mEmptyApp.path().c_str()));
    ASSERT_TRUE(gComponentsPath);
    Zelkova_SetZComponents((mEmptyApp.path() + "/nothing").c_str());
    EXPECT_EQ(mEmptyApp.path() + "/nothing", Narrow(gComponentsPath->get_Path())) << "kept whether it exists or not";
}

} // namespace
} // namespace qmx
