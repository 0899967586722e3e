/*
 * Drives service browsing, name resolving and connection creation against a scripted DNS-SD layer
 * in place of a real responder. A test loads mDnsSd with replies or error codes, calls a discovery
 * function, then compares the result with the layer's call log and its count of live operations.
 * The discovery code keeps state in globals such as gResults, gClient1 and gHostName, so the
 * fixture ends each test with a resolve of a null name. Failures are expected as xBonjourError
 * with code 0x64501.
 */
#include "remote/discovery/Bonjour.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/connection/ZC_Connection.h"
#include "remote/core/ClientErrors.h"
#include "tests/remote/support/ScriptedDnsSd.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::ScriptedDnsSd;
using test::ScriptedReply;

// The type carries a trailing dot, so a browse result such as First._zsrv._tcp.local. is name,
// dot, type and domain joined. Passing flags without kDnsSdFlagAdd scripts the removal of an
// instance.
ScriptedReply Announced(const char* instance, uint32_t flags = kDnsSdFlagAdd)
{
    ScriptedReply reply;
    reply.flags = flags;
    reply.name = instance;
    reply.type = "_zsrv._tcp.";
    reply.domain = "local.";
    return reply;
}

ScriptedReply Resolved(const std::string& host, uint16_t port)
{
    ScriptedReply reply;
    reply.hostTarget = host;
    // DNS-SD delivers the port in network byte order, so the script swaps it here and the tests
    // compare with the plain number, such as 15432.
    reply.portNetworkOrder = htons(port);
    return reply;
}

ScriptedReply Record(test::Bytes data)
{
    ScriptedReply reply;
    reply.data = std::move(data);
    return reply;
}

std::vector<std::string> Names(const smart_ptr<ServiceNames>& names)
{
    std::vector<std::string> texts;
    // get_ItemAt counts from 1, so the loop includes the count itself; a null list gives an empty
    // vector.
    for (uint32_t i = 1; names && i <= names->get_Count(); ++i)
        texts.emplace_back(names->get_ItemAt(i)->getBufferA("UTF-8"));
    return texts;
}

class BonjourTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
    // Ends what a failed call left in the globals while the scripted layer is there.
    void TearDown() override
    {
        uint16_t port = 0;
        ResolveBonjour(nullptr, port);
    }
    // Constructed before the scripted layer and destroyed after it, so the watchdog spans that
    // layer's whole life.
    test::Watchdog mWatchdog{"BonjourTest"};
    ScriptedDnsSd mDnsSd;
};

TEST_F(BonjourTest, IsBonjourWantsTheTcpLabel)
{
    EXPECT_FALSE(IsBonjour(nullptr));
    EXPECT_FALSE(IsBonjour("db.example"));
    // The label counts only when a dot follows it, so a name that ends in _tcp is refused.
    EXPECT_FALSE(IsBonjour("x._tcp"));
    EXPECT_TRUE(IsBonjour("x._tcp.y"));
}

TEST_F(BonjourTest, ParseToSeparateSplitsInstanceTypeAndDomain)
{
    // The third row gets a final dot added to its domain, while the fourth, which has no domain,
    // gives an empty string and not a lone dot.
    const struct
    {
        const char* name;
        const char* instance;
        const char* type;
        const char* domain;
    } cases[] = {
        {"Office._svc._tcp.local.", "Office", "_svc._tcp", "local."},
        {"db._zsrv._tcp.lab.example.com.", "db", "_zsrv._tcp", "lab.example.com."},
        {"db._zsrv._tcp.local", "db", "_zsrv._tcp", "local."},
        {"db._zsrv._tcp", "db", "_zsrv._tcp", ""},
    };
    for (const auto& c : cases)
    {
        std::string instance, type, domain;
        ParseToSeparate(c.name, instance, type, domain);
        EXPECT_EQ(instance, c.instance) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(domain, c.domain) << c.name;
    }
}

TEST_F(BonjourTest, FindServersListsAnnouncedInstancesInReplyOrder)
{
    // The middle reply lacks the Add flag, so it reports an instance that went away and must not
    // enter the list.
    mDnsSd.browseReplies = {Announced("First", kDnsSdFlagAdd | kDnsSdFlagMoreComing),
                            Announced("Gone", kDnsSdFlagMoreComing), Announced("Second")};
    const smart_ptr<ServiceNames> found = FindServers("_zsrv._tcp", nullptr);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"First._zsrv._tcp.local.", "Second._zsrv._tcp.local."}));
    EXPECT_EQ(found, gResults);
    // One browse and one wait serve all three replies; a null domain shows in the log as (null).
    EXPECT_EQ(mDnsSd.calls, (std::vector<std::string>{"browse _zsrv._tcp (null)", "pause 3"}));
    EXPECT_EQ(mDnsSd.liveOperations, 0);
    EXPECT_EQ(gClient1, nullptr);

    // A null type releases the previous list and browses nothing.
    EXPECT_EQ(FindServers(nullptr, nullptr), nullptr);
    EXPECT_EQ(gResults, nullptr);
    // found holds a reference of its own, so the list outlives its release from gResults.
    EXPECT_EQ(found->get_Count(), 2u);
    EXPECT_EQ(LocateBonjourService(nullptr, nullptr), nullptr);
    // Still the two calls of the first search: neither call with a null type reached the DNS-SD
    // layer.
    EXPECT_EQ(mDnsSd.calls.size(), 2u);
}

TEST_F(BonjourTest, ARefusedBrowseThrowsAfterTheWait)
{
    mDnsSd.browseError = -65540;
    mDnsSd.failErrno = EACCES;
    try
    {
        FindServers("_zsrv._tcp", "local.");
        FAIL() << "no exception";
    }
    catch (const xBonjourError& error)
    {
        EXPECT_EQ(error.get_ErrorCode(), 0x64501u);
        // A refused browse reports errno as its parameter, here EACCES, and not the DNS-SD code
        // -65540. A refused resolve or query reports the DNS-SD code instead.
        EXPECT_EQ(error.get_Param(1), String(std::to_string(EACCES).c_str()));
    }
    // The wait is logged although the browse was refused, so the error is raised only after the
    // pause.
    EXPECT_EQ(mDnsSd.calls, (std::vector<std::string>{"browse _zsrv._tcp local.", "pause 3"}));
}

TEST_F(BonjourTest, AReplyThatCannotBeProcessedThrows)
{
    ScriptedReply broken = Announced("First");
    // The browse itself is accepted here; the failure comes up when its reply is processed.
    broken.processError = -65537;
    mDnsSd.browseReplies = {broken};
    try
    {
        FindServers("_zsrv._tcp", nullptr);
        FAIL() << "no exception";
    }
    catch (const xBonjourError& error)
    {
        EXPECT_EQ(error.get_ErrorCode(), 0x64501u);
    }
    // The next discovery ends the operation left over.
    EXPECT_EQ(FindServers(nullptr, nullptr), nullptr);
    EXPECT_EQ(mDnsSd.liveOperations, 0);
}

TEST_F(BonjourTest, ResolveGivesTheAddressAndThePortInHostOrder)
{
    mDnsSd.resolveReplies = {Resolved("db1.local.", 15432)};
    mDnsSd.queryReplies = {Record({192, 168, 1, 200})};
    uint16_t port = 0;
    EXPECT_STREQ(ResolveBonjour("Office._zsrv._tcp.local.", port), "192.168.1.200");
    EXPECT_EQ(port, 15432);
    EXPECT_STREQ(gHostName, "db1.local.");
    // The query asks for the host that the resolve reply named, so the two calls can only come in
    // this order.
    EXPECT_EQ(mDnsSd.calls,
              (std::vector<std::string>{"resolve Office _zsrv._tcp local.", "query db1.local. 1 1"}));
    EXPECT_EQ(mDnsSd.liveOperations, 0);
}

TEST_F(BonjourTest, ResolveTakesOnlyWhatFitsItsBuffers)
{
    const struct
    {
        test::Bytes data;
        const char* address;
    } cases[] = {
        {{255, 255, 255, 255}, "255.255.255.255"},
        {{10, 0, 0}, ""},
        {{10, 0, 0, 1, 7, 7}, ""},
    };
    for (const auto& c : cases)
    {
        // The host is longer than the global buffer keeps: 1004 of the 2000 characters remain, and
        // the call still goes on to the address query.
        mDnsSd.resolveReplies = {Resolved(std::string(2000, 'h'), 80)};
        // An address needs exactly four bytes. Three and six bytes both give an empty string,
        // neither padded nor cut to four.
        mDnsSd.queryReplies = {Record(c.data)};
        uint16_t port = 0;
        EXPECT_STREQ(ResolveBonjour("Office._zsrv._tcp.local.", port), c.address) << c.data.size();
        EXPECT_EQ(std::string(gHostName), std::string(1004, 'h'));
    }
}

TEST_F(BonjourTest, ResolveWithoutRepliesGivesNothing)
{
    // Starts at 99 so that the check for 0 proves the port is written even when no reply comes.
    uint16_t port = 99;
    EXPECT_STREQ(ResolveBonjour("Office._zsrv._tcp.local.", port), "");
    EXPECT_EQ(port, 0);
    // Without a host name from the resolve there is nothing to query, so the log ends here.
    EXPECT_EQ(mDnsSd.calls, (std::vector<std::string>{"resolve Office _zsrv._tcp local."}));
    EXPECT_EQ(mDnsSd.liveOperations, 0);
}

TEST_F(BonjourTest, ARefusedResolveOrQueryThrowsTheDnsSdCode)
{
    for (bool failQuery : {false, true})
    {
        mDnsSd.resolveReplies = {Resolved("db1.local.", 15432)};
        // One step fails in each round: first the resolve with -65538, then, after a good resolve,
        // the query with -65539.
        mDnsSd.resolveError = failQuery ? 0 : -65538;
        mDnsSd.queryError = failQuery ? -65539 : 0;
        uint16_t port = 0;
        try
        {
            ResolveBonjour("Office._zsrv._tcp.local.", port);
            FAIL() << "no exception";
        }
        catch (const xBonjourError& error)
        {
            EXPECT_EQ(error.get_ErrorCode(), 0x64501u);
            EXPECT_EQ(error.get_Param(1), String(failQuery ? "-65539" : "-65538"));
        }
    }
}

TEST_F(BonjourTest, CreateConnectionResolvesAServiceName)
{
    mDnsSd.resolveReplies = {Resolved("db1.local.", 16000)};
    mDnsSd.queryReplies = {Record({10, 1, 2, 3})};
    const smart_ptr<I_Connection> connection =
        CreateConnection(String("Office._zsrv._tcp.local."), String("anna"), String("secret"), nullptr, 15432);
    EXPECT_EQ(connection->get_HostName(), String("10.1.2.3"));
    // The port from the resolve reply replaces the 15432 passed in.
    EXPECT_EQ(connection->get_Port(), 16000);
    EXPECT_EQ(connection->get_ID(), 0u);

    const smart_ptr<I_Connection> plain = CreateConnection(String("db.example"), String("anna"), String("secret"));
    EXPECT_EQ(plain->get_HostName(), String("db.example"));
    EXPECT_EQ(plain->get_Port(), 15432);
    // Still the resolve and the query of the first connection: a name without the _tcp label is
    // used as the host as it stands.
    EXPECT_EQ(mDnsSd.calls.size(), 2u);
}

} // namespace
} // namespace qmx
