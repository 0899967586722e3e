#include "remote/core/ClientStartup.h"

#include <gtest/gtest.h>

#include "base/loader/DatabaseManager.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/text/ClientTextRoutines.h"
#include "remote/text/ZC_String_Custom.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

constexpr uint32_t kTypeBooleanCode = 2;

// Each test starts stopped, with nothing bound (the loader binds the client only
// while no string factory is installed), and leaves the test doubles installed.
class ClientStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        String::Cleanup();
        String::sFactory = nullptr;
        pzu_strlen = nullptr;
        internal::RegisterStandardValues();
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

    String::sFactory = nullptr;
    gValueFactory.erase(kTypeBooleanCode);
    EXPECT_EQ(2u, ZelkovaInitC(5));
    EXPECT_EQ(nullptr, String::sFactory);
    EXPECT_FALSE(BooleanRegistered());
    EXPECT_EQ(uint32_t(1 << 20), GetRecordedCacheSize());

    String::sFactory = GetStringFactory();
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
