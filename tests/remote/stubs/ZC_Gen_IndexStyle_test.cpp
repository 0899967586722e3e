/*
 * Runs an index-style proxy against a scripted test server. Replies are queued first, the stub
 * calls use them up in order, and the recorded requests are checked at the end. Replies are
 * matched to calls by position alone, so the queue and the calls must keep the same order.
 */
#include "remote/stubs/ZC_Gen_IndexStyle.h"

#include <gtest/gtest.h>

#include "base/errors/EngineErrors.h"
#include "remote/core/ClientErrors.h"
#include "tests/remote/support/FieldStubProxies.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Hex;
using test::IndexStyleProxy;
using test::ReplyWriter;
using test::StubSession;

class IndexStyleStubTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }

    test::Watchdog mWatchdog{"IndexStyleStubTest"};
};

TEST_F(IndexStyleStubTest, TheNameIsOneSharedStringThatOnlySuccessfulCallsChange)
{
    StubSession session;
    auto a = test::Attach<IndexStyleProxy>(session, 1);
    auto b = test::Attach<IndexStyleProxy>(session, 2);
    session.server->QueueReply(ReplyWriter().Text8("fast").Packet());
    session.server->QueueReply(ReplyWriter().Text8("small").Packet());
    session.server->QueueReply(test::ErrorReply(0x51000, "gone"));

    const String& name = a->get_Name();
    EXPECT_EQ(String("fast"), name);
    // The call on b refills the string that a returned, so name now reads "small" without another
    // call on a.
    EXPECT_EQ(&name, &b->get_Name());
    EXPECT_EQ(String("small"), name);
    // Meets the queued error: nothing is thrown, and the last text received, "small", comes back.
    EXPECT_EQ(String("small"), a->get_Name());
    const auto requests = session.CallRequests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ(0xB5B9E0D0u, requests[0].command);
    EXPECT_EQ(2u, requests[1].remoteID);
}

TEST_F(IndexStyleStubTest, RenamingSendsACopyOfTheNameAndRaisesTheServersError)
{
    StubSession session;
    auto style = test::Attach<IndexStyleProxy>(session);
    session.server->QueueReply(test::ErrorReply(0x42000, "taken"));
    // Unlike the getter, the setter throws, with the exception type that 0x42000 leads to.
    EXPECT_THROW(style->put_Name(String("")), zsql::xSyntaxOrAccessSQLError);
    const auto requests = session.CallRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(0x32B06620u, requests[0].command);
    EXPECT_EQ(Hex("00000000"), requests[0].parameters);
}

} // namespace
} // namespace qmx
