/*
 * Checks the counted start-up and shut-down of the client library. The first ZelkovaInitC binds
 * the string factory and text routines, registers the standard values and records the cache size;
 * later calls only raise the count. The shut-down that brings the count back to zero closes the
 * remote databases and drops the factory. All of this is process-wide state, so every test has to
 * balance its start-ups with shut-downs.
 */
#include "remote/core/ClientStartup.h"

#include <gtest/gtest.h>

#include "base/io/I_Location.h"
#include "base/loader/DatabaseManager.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/proxies/ZC_Database.h"
#include "remote/text/ClientTextRoutines.h"
#include "remote/text/ZC_String_Custom.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// Key of the one entry the tests use as a marker: present in gValueFactory means that registration
// has run.
constexpr uint32_t kTypeBooleanCode = 2;

// Each test starts stopped, with nothing bound (the loader binds the client only
// while no string factory is installed), and leaves the test doubles installed.
class ClientStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleanup runs before the factory pointer is cleared, because strings are released through
        // the factory.
        String::Cleanup();
        String::sFactory = nullptr;
        pzu_strlen = nullptr;
        internal::RegisterStandardValues();
        // The other standard values stay registered; only the marker goes, so its return shows
        // that a start-up registered them.
        gValueFactory.erase(kTypeBooleanCode);
    }
    void TearDown() override
    {
        internal::RegisterStandardValues();
        test::InstallTestServices();
    }

    static bool BooleanRegistered() { return gValueFactory.count(kTypeBooleanCode) == 1; }
};

TEST_F(ClientStartupTest, OnlyTheFirstStartUpBindsAndRegisters)
{
    EXPECT_EQ(1u, ZelkovaInitC(1 << 20));
    EXPECT_EQ(GetStringFactory(), String::sFactory);
    EXPECT_EQ(&zu_strlen_wchar, pzu_strlen);
    EXPECT_TRUE(BooleanRegistered());
    EXPECT_EQ(uint32_t(1 << 20), GetRecordedCacheSize());

    // Undoes by hand what the first start-up did. If the second one bound or registered again, the
    // pointer and the marker would come back.
    String::sFactory = nullptr;
    gValueFactory.erase(kTypeBooleanCode);
    EXPECT_EQ(2u, ZelkovaInitC(5));
    EXPECT_EQ(nullptr, String::sFactory);
    EXPECT_FALSE(BooleanRegistered());
    EXPECT_EQ(uint32_t(1 << 20), GetRecordedCacheSize());

    String::sFactory = GetStringFactory();
    // Two shut-downs for two start-ups; a count left over would make the next test's first
    // start-up return more than 1.
    ZelkovaShutDownC();
    ZelkovaShutDownC();
}

TEST_F(ClientStartupTest, TheLastShutDownClosesRemoteDatabasesAndDropsTheFactory)
{
    ASSERT_EQ(1u, ZelkovaInitC(0));
    ASSERT_EQ(2u, ZelkovaInitC(0));
    const smart_ptr<test::FakeDatabase> remote(new test::FakeDatabase(u"far", true));
    const smart_ptr<test::FakeDatabase> local(new test::FakeDatabase(u"near", false));
    remote->Register();
    local->Register();

    // Brings the count from 2 to 1, so the factory must stay, strings must still work and no
    // database may be closed yet.
    ZelkovaShutDownC();
    EXPECT_EQ(GetStringFactory(), String::sFactory);
    EXPECT_EQ(0, String("still usable").compare("still usable"));
    EXPECT_EQ(0, remote->get_CloseCalls());

    ZelkovaShutDownC();
    EXPECT_EQ(nullptr, String::sFactory);
    EXPECT_EQ(1, remote->get_CloseCalls());
    EXPECT_EQ(0, local->get_CloseCalls());
    EXPECT_EQ(0u, DatabaseManager::get_DatabaseManager()->FindIndex(remote.get()));
    // The doubles' names were made by the client's factory: a string freed while no
    // factory is installed is left alone, so the factory comes back for them to go.
    String::sFactory = GetStringFactory();
}

// The count must not drop below zero: after the stray shut-down the next start-up still returns 1
// and binds. The factory is set by hand first so that a wrong drop would show.
TEST_F(ClientStartupTest, AShutDownWithoutAStartUpChangesNothing)
{
    String::sFactory = GetStringFactory();
    ZelkovaShutDownC();
    EXPECT_EQ(GetStringFactory(), String::sFactory);
    String::sFactory = nullptr;
    EXPECT_EQ(1u, ZelkovaInitC(0));
    EXPECT_EQ(GetStringFactory(), String::sFactory);
    ZelkovaShutDownC();
    EXPECT_EQ(nullptr, String::sFactory);
}

// A host of the client library names files by 8-bit paths as well as by UTF-16
// ones: a report that a served database sends lands in the file either names.
TEST_F(ClientStartupTest, ALocationFromAnEightBitPathNamesItsFileInAHostOfTheClient)
{
    test::Watchdog watchdog("ClientStartupTest");
    ASSERT_EQ(1u, ZelkovaInitC(0));
    {
        // The inner block ends before the shut-down, so the locations, the proxy and their strings
        // are released while the factory is still installed.
        test::ScratchFolder folder("zk_client_location_");
        ASSERT_TRUE(folder.ok());
        const std::string path = folder.get_Path() + "/report-8.txt";
        const smart_ptr<I_Disk_Location> narrow(CreateDiskLocation(path.c_str()));
        // Widens byte by byte, which gives the same path only for ASCII characters.
        const std::u16string widePath(path.begin(), path.end());
        const smart_ptr<I_Disk_Location> wide(CreateDiskLocation(reinterpret_cast<const UChar*>(widePath.c_str())));
        ASSERT_NE(nullptr, narrow->get_Path());
        ASSERT_NE(nullptr, wide->get_Path());
        EXPECT_TRUE(*narrow->get_Path() == *wide->get_Path());

        test::StubSession session("3.5.2");
        smart_ptr<ZC_Database> proxy(new ZC_Database);
        proxy->put_RemoteID(7);
        proxy->put_Connection(session.connection.get());
        // Queued before the call, since Diagnose waits for its answer: first the result true, then
        // the report's bytes 6F 6B, which are "ok" in the file.
        session.server->QueueReply(test::ReplyWriter().Bool(true).File(test::Hex("6F6B")).Packet());
        EXPECT_TRUE(proxy->Diagnose(smart_ptr<I_Location>(narrow.get()), kVerbose_Normal));
        EXPECT_EQ("ok", folder.ReadFile("report-8.txt"));
    }
    ZelkovaShutDownC();
}

// Runs without the fixture, as it needs no start-up. The last error is set back to 0 so that no
// later test finds 0x82000 there.
TEST(ClientExports, ConstantsAndTheLastError)
{
    EXPECT_TRUE(ZelkovaInitC_win());
    EXPECT_EQ(nullptr, GetDefaultCodepage());
    EXPECT_EQ(1, GetByteOrder());
    SetLastClientError(0x82000);
    EXPECT_EQ(0x82000u, GetLastClientError());
    SetLastClientError(0);
    EXPECT_EQ(0u, GetLastClientError());
}

} // namespace
} // namespace qmx
