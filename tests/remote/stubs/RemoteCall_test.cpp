/*
 * Exercises the path a stub method takes through CallRemote: a writer fills in the parameters, the
 * request goes to the session's server, and a reader turns the answer into the result. When
 * something fails, the StubMethod decides whether the error is raised or the given default
 * returned. Each test queues its answers first, in the order in which its calls will use them,
 * then checks results and, where it matters, the logged requests. The proxy factories are shared
 * by the whole process, so the fixture clears them after each test.
 */
#include "remote/stubs/RemoteCall.h"

#include <gtest/gtest.h>

#include <string>

#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/stubs/ObjectResults.h"
#include "remote/stubs/ProxyFactories.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/FakeLink.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::Hex;
using test::ReplyWriter;
using test::StubSession;

// The tests here do not compare the command numbers of these two methods; what counts is the last
// member, which selects raising or defaulting.
const StubMethod kThrowing{"Throwing", 0x11223344, StubMethod::kThrows};
const StubMethod kNoThrow{"NoThrow", 0x55667788, StubMethod::kNoThrow};

class RemoteCallTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
    // The link test installs a lambda that captures its local variables by reference. Left in
    // place, it would refer to variables that no longer exist once that test has returned.
    void TearDown() override { get_ProxyFactories() = ProxyFactories(); }

    test::Watchdog mWatchdog{"RemoteCallTest"};
};

// Reader for a result of one 32-bit number, passed to CallRemote and run on the answer.
uint32_t ReadU32(I_PacketRcv& answer)
{
    return answer.get_ULongParam();
}

// Four calls are made but only two answers queued, since the two calls with a foreign object must
// fail while their parameters are being written, before anything is sent.
TEST_F(RemoteCallTest, ObjectArgumentsTravelAsRemoteIdsAndForeignObjectsAreRefusedBeforeSending)
{
    StubSession session;
    smart_ptr<test::ConnectableSpy> proxy(new test::ConnectableSpy(12));
    smart_ptr<test::FakeDatabase> foreign(new test::FakeDatabase(u"engine"));
    session.server->QueueReply(ReplyWriter().U32(1).Packet());
    session.server->QueueReply(ReplyWriter().U32(1).Packet());

    const auto sendArgument = [&](const StubMethod& method, const I_Unknown* argument)
    {
        // The default 77 differs from the answered 1, so the result tells whether it came from the
        // server or from the no-throw fallback.
        return CallRemote<uint32_t>(
            *session.proxy, method, 77u,
            [&](I_PacketSnd& request) { request.put_ULongParam(ObjectArgumentID(argument)); }, ReadU32);
    };
    EXPECT_EQ(1u, sendArgument(kThrowing, proxy.get()));
    EXPECT_EQ(1u, sendArgument(kThrowing, nullptr));
    try
    {
        sendArgument(kThrowing, foreign.get());
        ADD_FAILURE() << "no exception";
    }
    catch (const xInternalError& error)
    {
        // The object is not a remote proxy and so has no id to send; the throwing method passes
        // this refusal on to the caller.
        EXPECT_EQ(0x99513u, error.get_ErrorCode());
    }
    // The same refusal under the no-throw convention ends in the default instead of an exception.
    EXPECT_EQ(77u, sendArgument(kNoThrow, foreign.get()));

    const auto requests = session.CallRequests();
    ASSERT_EQ(2u, requests.size());
    // The proxy's id 12 is 0x0C, sent as four bytes with the highest first; a null argument
    // travels as id 0.
    EXPECT_EQ(Hex("0000000C"), requests[0].parameters);
    EXPECT_EQ(Hex("00000000"), requests[1].parameters);
}

// Needs no definition: it serves only as a template argument that selects a static string of its
// own.
struct NameTag;

// The default and the reader's result are the same static string, so the caller gets the same
// reference either way. After an error the string keeps its earlier content, and a later
// successful call changes what earlier callers see through their reference.
const String& CallName(const ZC_Connectable_Imp& proxy)
{
    return CallRemote<const String&>(proxy, kNoThrow, StaticResultString<NameTag>(), NoParameters,
                                     [](I_PacketRcv& answer) -> const String&
                                     {
                                         answer.get_StringParam(StaticResultString<NameTag>());
                                         return StaticResultString<NameTag>();
                                     });
}

TEST_F(RemoteCallTest, StaticResultStringsStartAsZeroAndOnlySuccessOverwritesThem)
{
    // NameTag belongs to this test alone, so its string is fresh here.
    StubSession session;
    // A second proxy on the same connection, to show that the string belongs to the tag and not to
    // the proxy.
    test::SqlDatabaseProxy second;
    second.put_Connection(session.connection.get());
    session.server->QueueReply(test::ErrorReply(0x82504, "nodb"));
    session.server->QueueReply(ReplyWriter().Text8("first").Packet());
    session.server->QueueReply(ReplyWriter().Text8("second").Packet());

    // Takes the error answer, so the string still has its initial "0". The next two calls change
    // it to "first" and "second", seen through this same reference.
    const String& name = CallName(*session.proxy);
    EXPECT_EQ(String("0"), name);
    EXPECT_EQ(&name, &CallName(*session.proxy));
    EXPECT_EQ(String("first"), name);
    CallName(second);
    EXPECT_EQ(String("second"), name);
    // The shared default for strings is a separate object and must not have been overwritten by
    // the results above.
    EXPECT_EQ(String("0"), DefaultResult<String>());
}

// Object results read through a throwing test call whose answer holds `answer`.
template <class Wanted>
smart_ptr<Wanted> ResolveThrough(StubSession& session, const Bytes& answer, bool creating,
                                 const ObjectResultFactory<Wanted>& factory)
{
    session.server->QueueReply(ReplyWriter().Raw(answer).Packet());
    return CallRemote<smart_ptr<Wanted>>(*session.proxy, kThrowing, NoParameters,
                                         [&](I_PacketRcv& response)
                                         {
                                             // The creating form asks the factory even for an id
                                             // that is already registered, while the other form
                                             // looks for a registered proxy first.
                                             return creating ? ReadNewObjectResult(response, *session.proxy, factory)
                                                             : ReadObjectResult(response, *session.proxy, factory);
                                         });
}

TEST_F(RemoteCallTest, LinkResultsReadTheKindOnlyForANewProxy)
{
    StubSession session;
    std::vector<std::pair<uint32_t, ELinkKind>> made;
    smart_ptr<test::FakeLink> link(new test::FakeLink(u"l"));
    // Notes each id and kind it is asked for and hands out the same link every time, so the test
    // can see when the factory ran and with what.
    get_ProxyFactories().link = [&](uint32_t id, smart_ptr<I_Connection>, ELinkKind kind)
    {
        made.emplace_back(id, kind);
        return smart_ptr<I_Link>(link.get());
    };
    smart_ptr<test::ConnectableSpy> registered(new test::ConnectableSpy(5));
    session.Register(*registered);

    // No kind follows a registered id (reading one would fail the call).
    EXPECT_EQ(nullptr, ResolveThrough(session, Hex("00000005"), false, LinkResult()));
    // The result was null, yet the registered proxy was found and refreshed once.
    EXPECT_EQ(1, registered->refreshes);
    EXPECT_EQ(nullptr, ResolveThrough(session, Hex("00000000"), false, LinkResult()));
    EXPECT_EQ(static_cast<I_Link*>(link.get()),
              ResolveThrough(session, Hex("00000006 0003"), false, LinkResult()).get());
    // The creating form goes to the factory for a registered id too.
    EXPECT_EQ(static_cast<I_Link*>(link.get()),
              ResolveThrough(session, Hex("00000005 0000"), true, LinkResult()).get());
    EXPECT_EQ(1, registered->refreshes);
    // Two entries, though four answers were read: registered id 5 in the plain form and id 0 did
    // not reach the factory. The kind bytes 0003 arrive as kLinkKind_OnValues and 0000 as
    // kLinkKind_ObjectPtr.
    const std::vector<std::pair<uint32_t, ELinkKind>> expected{{6, kLinkKind_OnValues}, {5, kLinkKind_ObjectPtr}};
    EXPECT_EQ(expected, made);
}

// Id 8 is not registered here, so each read needs a new proxy. Two result kinds then give null,
// while the table kind, with no factory installed, raises a connection error.
TEST_F(RemoteCallTest, KindsWithoutAProxyGiveNullAndMissingFactoriesFail)
{
    StubSession session;
    EXPECT_EQ(nullptr, ResolveThrough(session, Hex("00000008"), false, LocalizableResult()));
    EXPECT_EQ(nullptr, ResolveThrough(session, Hex("00000008"), true, QueryResultResult()));
    try
    {
        ResolveThrough(session, Hex("00000008"), false, TableResult());
        ADD_FAILURE() << "no exception";
    }
    catch (const xConnectionError& error)
    {
        EXPECT_EQ(0xA000u, error.get_ErrorCode());
    }
}

} // namespace
} // namespace qmx
