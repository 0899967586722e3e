/*
 * Tests the locale layer that remote objects share, with a minimal class standing in for a full
 * proxy. Reading the locale name sends one request and keeps the answer in a text buffer common to
 * all objects, and a failed request returns whatever that buffer holds instead of throwing.
 * Because the buffer outlives a test, the case where nothing has been read yet runs in a process
 * of its own. The remaining methods answer null or do nothing, without a request.
 */
#include "remote/proxies/ZC_Localizable_Imp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "remote/connection/ProtocolVersion.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::ReplyWriter;
using test::ServerAnswer;
using test::StubSession;

constexpr uint32_t kGetLocaleName = 0x69F3E0B1;

// The layer as a carrier would hold it.
class LocalizableProxy final : public ZC_Localizable_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    LocalizableProxy(uint32_t id, const smart_ptr<ZC_Connection>& connection)
    {
        mRemoteID = id;
        put_Connection(connection);
    }
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // One table serves all objects, since the offsets depend on the class and not on the
        // instance. The entry with two zeros ends it.
        static const INTERFACE_ITEM table[] = {{IID_I_Localizable, OffsetOf<I_Localizable>(this)},
                                               {IID_I_Connectable, OffsetOf<I_Connectable>(this)},
                                               {0, 0}};
        return table;
    }
};

Bytes LocaleAnswer(const std::string& name)
{
    return ReplyWriter().Text8(name).Packet();
}

class LocalizableLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // The code is global, and the test of failed requests reads it at its end.
        gLastClientError = 0;
        // Made here and not as a plain member, so that the services are installed before the
        // session starts.
        mSessionHolder = std::make_unique<StubSession>();
    }

    // Proxies made in one test share one connection, so their requests land in one list and differ
    // by remote id.
    smart_ptr<LocalizableProxy> Proxy(uint32_t id)
    {
        return smart_ptr<LocalizableProxy>(new LocalizableProxy(id, mSessionHolder->connection));
    }

    test::Watchdog mWatchdog{"LocalizableLayerTest"};
    std::unique_ptr<StubSession> mSessionHolder;
};

TEST_F(LocalizableLayerTest, LocaleNameIsOneRequestToTheCarriersObject)
{
    const smart_ptr<LocalizableProxy> database = Proxy(7);
    mSessionHolder->server->QueueReply(LocaleAnswer("de_DE"));
    EXPECT_EQ(std::string("de_DE"), database->get_LocaleName());

    const auto requests = mSessionHolder->CallRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(kGetLocaleName, requests[0].command);
    EXPECT_EQ(7u, requests[0].remoteID);
    EXPECT_EQ(0x300, requests[0].version);
    EXPECT_EQ(0, requests[0].count);
}

// The table is never given a name of its own: what it returns is the text the database read before
// it, which shows that the buffer is shared between objects.
TEST_F(LocalizableLayerTest, AFailedRequestAnswersTheLastTextAndThrowsNothing)
{
    const smart_ptr<LocalizableProxy> database = Proxy(7);
    const smart_ptr<LocalizableProxy> table = Proxy(8);
    struct Failure
    {
        const char* label;
        ServerAnswer answer;
    };
    const Failure failures[] = {
        {"an error answer", ServerAnswer{test::ErrorReply(0x2C000, "no such object")}},
        {"79 without its string", ServerAnswer{ReplyWriter().Packet()}},
        {"a close part-way", ServerAnswer{LocaleAnswer("fr_FR"), 30}},
    };
    for (const Failure& f : failures)
    {
        SCOPED_TRACE(f.label);
        // A failure can cost the connection, so each round opens it again if needed and hands it
        // to both proxies before using them.
        if (!mSessionHolder->connection->get_IsConnected())
            mSessionHolder->connection->Open();
        table->put_Connection(mSessionHolder->connection);
        database->put_Connection(mSessionHolder->connection);
        // Puts a known text into the buffer; after the failure the answer must be this one, and
        // not the "fr_FR" of the broken-off reply.
        mSessionHolder->server->QueueReply(LocaleAnswer("de_DE"));
        EXPECT_EQ(std::string("de_DE"), database->get_LocaleName());
        mSessionHolder->server->QueueReply(f.answer);
        const char* answered = nullptr;
        EXPECT_NO_THROW(answered = table->get_LocaleName());
        EXPECT_EQ(std::string("de_DE"), answered);
    }
    // The code from the first row's error answer is still there, so the two failures after it did
    // not replace it.
    EXPECT_EQ(0x2C000u, GetLastClientError());
}

// An empty name is a valid answer and replaces the text. The failure after it therefore returns
// the empty text and not the older "de_DE".
TEST_F(LocalizableLayerTest, AnEmptyAnswerEmptiesTheSharedText)
{
    const smart_ptr<LocalizableProxy> database = Proxy(7);
    mSessionHolder->server->QueueReply(LocaleAnswer("de_DE"));
    database->get_LocaleName();
    mSessionHolder->server->QueueReply(LocaleAnswer(""));
    EXPECT_EQ(std::string(), database->get_LocaleName());
    mSessionHolder->server->QueueReply(test::ErrorReply(0x2C000));
    EXPECT_EQ(std::string(), database->get_LocaleName());
}

// In a fresh process, where no layer has asked yet: the empty text.
void FirstRequestFails()
{
    test::InstallTestServices();
    StubSession session;
    const smart_ptr<LocalizableProxy> proxy(new LocalizableProxy(7, session.connection));
    session.server->QueueReply(test::ErrorReply(0x2C000, "no"));
    const char* name = proxy->get_LocaleName();
    // The exit code is the whole result the parent sees: 0 needs a pointer that is not null and an
    // empty string behind it.
    std::exit(name && name[0] == 0 ? 0 : 1);
}

TEST(LocalizableLayerFirstCall, AFailingFirstRequestGivesTheEmptyText)
{
    // In this style the child starts the test program afresh instead of continuing from a fork, so
    // it does not inherit a text that earlier tests left in the buffer.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FirstRequestFails(), ::testing::ExitedWithCode(0), "");
}

TEST_F(LocalizableLayerTest, LocalAnswersSendNothingAndTouchNoBuffer)
{
    const smart_ptr<LocalizableProxy> proxy = Proxy(7);
    // The marks show whether a conversion wrote anything: both must return null and leave the
    // three units and three bytes as they are.
    UChar units[3] = {u'#', u'#', u'#'};
    char bytes[3] = {'#', '#', '#'};
    EXPECT_EQ(nullptr, proxy->ConvertToUnicode("abc", 3, units, 3, nullptr));
    EXPECT_EQ(nullptr, proxy->ConvertFromUnicode(u"abc", 3, bytes, 3, nullptr));
    EXPECT_EQ(std::u16string(u"###"), std::u16string(units, 3));
    EXPECT_EQ(std::string("###"), std::string(bytes, 3));
    EXPECT_EQ(nullptr, proxy->get_Locale());
    EXPECT_EQ(nullptr, proxy->get_Collator());
    EXPECT_EQ(nullptr, proxy->get_StorageConverter());
    EXPECT_EQ(nullptr, proxy->get_IOConverter());
    // The proxy passes itself, as any object will do here; the calls just have to stay off the
    // wire.
    proxy->AddLocalizable(proxy.get());
    proxy->RemoveLocalizable(proxy.get());
    EXPECT_TRUE(mSessionHolder->CallRequests().empty());
}

} // namespace
} // namespace qmx
