/*
 * Runs every method of the remote storage proxy against a stub server and checks the command it
 * sends and what it does with good, failing and short answers. All cases share the fixture's one
 * session and proxy, so requests pile up and are counted from the number present before each case.
 * For every method a good reply and then an error reply are queued, each just before the call that
 * uses it. get_Exists and get_Size turn failures into false and 0, while the others throw.
 */
#include "remote/stubs/ZC_Gen_Storage.h"

#include <gtest/gtest.h>

#include <functional>

#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::ReplyWriter;
using test::StubSession;

// Makes the generated stub a class that can be created, by adding what it leaves open: the
// QMX_IMPLEMENT_UNKNOWN members and the interface table.
class StorageProxy : public ZC_Gen_Storage
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // Built once, from the first object that asks. The offsets hold for every StorageProxy
        // because they depend on the class layout and not on the address of the object. The zero
        // entry ends the table.
        static const INTERFACE_ITEM table[] = {
            {IID_I_Storage, OffsetOf<I_Storage>(this)}, {IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {0, 0}};
        return table;
    }
};

class StorageStubTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gLastClientError = 0;
        mProxy->put_RemoteID(0x31);
        mProxy->put_Connection(mSession.connection.get());
    }

    test::Watchdog mWatchdog{"StorageStubTest"};
    // The session needs the test services from its start.
    bool mServices = (test::InstallTestServices(), true);
    // Members are initialised in the order they are declared, so this must stay below mServices.
    StubSession mSession;
    // Declared last and so released first, while the session and its connection still exist.
    smart_ptr<StorageProxy> mProxy{new StorageProxy};
};

// A method with its command, a good reply, and two ways to call it: call checks the result of the
// good reply, callOnError the behaviour on an error reply.
struct StorageCase
{
    const char* name;
    std::function<void(I_Storage&)> call;
    uint32_t command;
    ReplyWriter reply;
    // With an error reply: whether it is thrown.
    bool throws;
    std::function<void(I_Storage&)> callOnError;
};

TEST_F(StorageStubTest, EveryCallSendsItsCommandAloneAndFollowsItsErrorConvention)
{
    const auto flag = ReplyWriter().Bool(true);
    const auto none = ReplyWriter();
    // The size 0x0000000100000002 is 4294967296 + 2, so dropping or swapping either 32-bit half
    // would give another number.
    const StorageCase cases[] = {
        {"get_Exists", [](I_Storage& s) { EXPECT_TRUE(s.get_Exists()); }, 0x20AB33D9, flag, false,
         [](I_Storage& s) { EXPECT_FALSE(s.get_Exists()); }},
        {"get_IsOpen", [](I_Storage& s) { EXPECT_TRUE(s.get_IsOpen()); }, 0x39FAD6B7, flag, true,
         [](I_Storage& s) { s.get_IsOpen(); }},
        {"get_IsReadOnly", [](I_Storage& s) { EXPECT_TRUE(s.get_IsReadOnly()); }, 0x28880717, flag, true,
         [](I_Storage& s) { s.get_IsReadOnly(); }},
        {"get_Size", [](I_Storage& s) { EXPECT_EQ(4294967298u, s.get_Size()); }, 0x91F0FCA3,
         ReplyWriter().U64(0x0000000100000002), false, [](I_Storage& s) { EXPECT_EQ(0u, s.get_Size()); }},
        {"Create", [](I_Storage& s) { s.Create(); }, 0x62604270, none, true, [](I_Storage& s) { s.Create(); }},
        {"Open", [](I_Storage& s) { s.Open(); }, 0x21D23452, none, true, [](I_Storage& s) { s.Open(); }},
        {"Close", [](I_Storage& s) { s.Close(); }, 0xC161314B, none, true, [](I_Storage& s) { s.Close(); }},
        {"Flush", [](I_Storage& s) { s.Flush(); }, 0x48C7236D, none, true, [](I_Storage& s) { s.Flush(); }},
        {"ThrowOut", [](I_Storage& s) { s.ThrowOut(); }, 0x5BD27680, none, true, [](I_Storage& s) { s.ThrowOut(); }},
    };
    I_Storage& storage = *mProxy;
    for (const StorageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t before = mSession.CallRequests().size();
        mSession.server->QueueReply(c.reply.Packet());
        c.call(storage);
        mSession.server->QueueReply(test::ErrorReply(0x82504, "no such link"));
        // Cleared after the good call, so the code found below must come from the error reply.
        gLastClientError = 0;
        if (c.throws)
        {
            try
            {
                c.callOnError(storage);
                ADD_FAILURE() << "no exception";
            }
            catch (const xConnectionError& error)
            {
                EXPECT_EQ(0x82504u, error.get_ErrorCode());
            }
        }
        else
        {
            EXPECT_NO_THROW(c.callOnError(storage));
        }
        // Holds for both conventions: a method that throws records the code as well.
        EXPECT_EQ(0x82504u, GetLastClientError());
        const auto requests = mSession.CallRequests();
        // Exactly two requests for each case, the good call and the failing one; both must carry
        // the same command and no parameters.
        ASSERT_EQ(before + 2, requests.size());
        for (size_t i = before; i < requests.size(); ++i)
        {
            EXPECT_EQ(0x300, requests[i].version);
            EXPECT_EQ(0x31u, requests[i].remoteID);
            EXPECT_EQ(c.command, requests[i].command);
            EXPECT_EQ(0, requests[i].count);
            EXPECT_TRUE(requests[i].parameters.empty());
        }
    }
}

TEST_F(StorageStubTest, NoThrowCallsSwallowAShortAnswer)
{
    // Four bytes where get_Size needs eight, then two empty answers for the two flags. All three
    // packets are framed correctly, so the connection stays in step and get_IsOpen fails with
    // kErrBrokenPacket for its own answer.
    mSession.server->QueueReply(ReplyWriter().U32(1).Packet());
    mSession.server->QueueReply(ReplyWriter().Packet());
    mSession.server->QueueReply(ReplyWriter().Packet());

    EXPECT_EQ(0u, mProxy->get_Size());
    EXPECT_FALSE(mProxy->get_Exists());
    try
    {
        mProxy->get_IsOpen();
        ADD_FAILURE() << "no exception";
    }
    catch (const xConnectionError& error)
    {
        EXPECT_EQ(kErrBrokenPacket, error.get_ErrorCode());
    }
}

} // namespace
} // namespace qmx
