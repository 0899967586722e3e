// The three link stubs: ZC_Gen_Link, ZC_Gen_Link2 and ZC_Gen_LinkOnValues, with the
// storage stub behind a link's I_Link face.
#include "remote/stubs/ZC_Gen_Link.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/io/I_Location.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/fields/ZC_Link.h"
#include "remote/packets/Packet.h"
#include "remote/stubs/ProxyFactories.h"
#include "remote/stubs/ZC_Gen_Link2.h"
#include "remote/stubs/ZC_Gen_LinkOnValues.h"
#include "remote/stubs/ZC_Gen_Storage.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/FakeTable.h"
#include "tests/support/MemoryBinaryStream.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::Hex;
using test::ReplyWriter;
using test::StubSession;
using test::Text8;

// The request a table proxy sends to read its structure, and the code of the test
// server's answer.
constexpr uint32_t kTableStructure = 7;
constexpr uint32_t kTableStructureAnswer = 9;

// A link proxy over the client's link layer (storage, link and Link2 stubs under
// one remote id and connection, the storage operations of I_Link answered by the
// storage part), with the Link2 part's own flag set, which its I_Connectable face
// answers.
class TestLink : public ZC_Link_imp
{
public:
    TestLink(uint32_t id, smart_ptr<I_Connection> connection) : ZC_Link_imp(id, std::move(connection))
    {
        // Set locally, so the Link2 part answers get_IsStatic with true and sends nothing, while
        // the link part asks the server. TheStaticFlagOfTheLinkPartComesFromTheServer relies on
        // the two parts differing.
        ZC_Gen_Link2::mIsStatic = true;
    }

    int32_t AddRef() const override { return ++mRefCount; }
    int32_t Release() const override
    {
        if (--mRefCount > 0)
            return mRefCount;
        // The count is a member and is gone after the delete, so the last release returns a
        // literal 0.
        delete this;
        return 0;
    }
    // Hands out a borrowed pointer: the count is not touched here, so a caller that keeps the
    // result must take its own reference. An id outside the list gives null.
    void* QueryInterface(uint32_t id) const override
    {
        switch (id)
        {
        case IID_I_Unknown:
        case IID_I_Link:
            return const_cast<I_Link*>(static_cast<const I_Link*>(this));
        case IID_I_Link2:
            return const_cast<I_Link2*>(static_cast<const I_Link2*>(this));
        case IID_I_Connectable:
            // I_Connectable is reachable through both the link part and the Link2 part, so the
            // cast has to name one. Whoever asks for this face therefore gets the part whose
            // static flag comes from the server.
            return const_cast<I_Connectable*>(static_cast<const I_Connectable*>(static_cast<const ZC_Gen_Link*>(this)));
        default:
            return nullptr;
        }
    }

    // I_Link and I_Link2 both declare LinkRecords and UnlinkRecords with different arguments.
    // Calling through one face settles which overloads are meant: LinkRecords(pair) here,
    // LinkRecords(5, 9) through AsLink2.
    I_Link& AsLink() { return *this; }
    I_Link2& AsLink2() { return *this; }

private:
    // A new proxy starts without an owner and the first smart_ptr brings the count to 1. It is
    // mutable because AddRef and Release are const.
    mutable int32_t mRefCount = 0;
};

// Has neither a remote id nor a connection after construction; a test must set both with
// put_RemoteID and put_Connection before a call that sends.
class LinkOnValuesProxy : public ZC_Gen_LinkOnValues
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // Built once, on the first call, from that object's address. The table holds offsets and
        // not pointers, so it serves other objects of the class too. The zero entry ends it.
        static const INTERFACE_ITEM table[] = {{IID_I_LinkOnValues, OffsetOf<I_LinkOnValues>(this)},
                                               {IID_I_Connectable, OffsetOf<I_Connectable>(this)},
                                               {0, 0}};
        return table;
    }
};

// A table proxy: the table double with a proxy part. Reading its structure is one
// request of its own, as a table proxy's is.
class TableSpy : public test::FakeTable, public ZC_Connectable_Imp
{
public:
    // Sets the remote id only. The connection must be put before RecvStructure, which dereferences
    // mConnection.
    explicit TableSpy(uint32_t id) : FakeTable(u"spy") { mRemoteID = id; }

    // Counting goes to the FakeTable part, so references taken through the table face and the
    // proxy face share one count and the object dies once.
    int32_t AddRef() const override { return FakeTable::AddRef(); }
    int32_t Release() const override { return FakeTable::Release(); }
    void* QueryInterface(uint32_t id) const override
    {
        static const INTERFACE_ITEM table[] = {
            {IID_I_Table, OffsetOf<I_Table>(this)}, {IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {0, 0}};
        return InterfaceTableQueryInterface(this, table, id);
    }
    // Sends the request and then waits for the answer on the same connection. The test server
    // answers it without a queued reply and counts it in get_StructureRequests, apart from the
    // calls listed by CallRequests, so it does not disturb a test's reply queue.
    void RecvStructure() override
    {
        PacketSnd request(*mOut, mRemoteID, kTableStructure, nullptr, mConnection->get_Compressor(), 0x300);
        request.Send();
        PacketRcv answer(*mIn, nullptr, mConnection->get_Compressor());
        answer.Recieve();
        EXPECT_EQ(kTableStructureAnswer, answer.get_Command());
    }
};

// Travels as the two bytes 0001 in the expected parameters below, where kToChild is 0000.
const auto kDirection = kToParent;

class LinkStubTest : public ::testing::Test
{
protected:
    // The last error is a global that outlives a test, so it is cleared here. The tables were
    // built with an id alone and get their connection now; mLink received its own in the
    // constructor.
    void SetUp() override
    {
        gLastClientError = 0;
        mTableA->put_Connection(mSession.connection.get());
        mTableB->put_Connection(mSession.connection.get());
    }
    // ObjectResultsReuseTheLiveProxyAndRefreshItsStructure installs factories that capture its
    // local counters by reference. Resetting them here keeps a later test from calling into a
    // finished stack frame.
    void TearDown() override { get_ProxyFactories() = ProxyFactories(); }

    test::Watchdog mWatchdog{"LinkStubTest"};
    // The session needs the test services from its start.
    bool mServices = (test::InstallTestServices(), true);
    // Members are built in declaration order and destroyed in reverse, so the session must stay
    // above the proxies: mLink's initializer reads its connection, and the proxies go away before
    // it does.
    StubSession mSession;
    smart_ptr<TestLink> mLink{new TestLink(0x41, mSession.connection.get())};
    smart_ptr<TableSpy> mTableA{new TableSpy(0x0A)};
    smart_ptr<TableSpy> mTableB{new TableSpy(0x0B)};
};

// One row of a call table. The rows are filled by position, so adding or moving a field means
// changing the rows of all the tables as well.
template <class Face> struct CallCase
{
    const char* name;
    // Calls the method and checks its result for the answer `reply`.
    std::function<void(Face&)> call;
    uint32_t command;
    // Counts parameters, not bytes: CountLinked(7, a, b, kDirection) has a count of 4 while its
    // parameters take 4 + 4 + 4 + 2 = 14 bytes.
    uint16_t count;
    // The arguments in call order, packed without gaps and with the high byte first. A table or
    // link is sent as its remote id in four bytes, a bool as one byte and a direction as two, so
    // DeleteLinkedRecords(7, a, true, kDirection) gives 00000007 0000000A 01 0001.
    Bytes parameters;
    ReplyWriter reply;
    // Whether an error reply is thrown; the others give their default.
    bool throws;
    // Calls the method after an error reply, checking the default where there is one.
    std::function<void(Face&)> callOnError;
};

// Runs each case twice, with its answer and then with an error reply, and checks
// the request of the first call, that the second sent the same command, and the
// error convention.
template <class Face>
void RunCases(StubSession& session, Face& face, uint32_t remoteID, const std::vector<CallCase<Face>>& cases)
{
    for (const CallCase<Face>& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The session keeps the requests of earlier cases, so this case's two are found relative
        // to the count at its start. When the third case of a fresh session begins, before is 4
        // and its requests are 4 and 5.
        const size_t before = session.CallRequests().size();
        session.server->QueueReply(c.reply.Packet());
        c.call(face);
        session.server->QueueReply(test::ErrorReply(0x2C504, "refused"));
        // Every case uses the same error code, so without this reset the check after the call
        // could pass on a value left by the case before.
        gLastClientError = 0;
        if (c.throws)
        {
            try
            {
                c.callOnError(face);
                // Reached when the call returned normally, which breaks the convention for a row
                // marked as throwing. An exception of another type is not caught here and fails
                // the test by itself.
                ADD_FAILURE() << "no exception";
            }
            catch (const xConnectionError& error)
            {
                EXPECT_EQ(0x2C504u, error.get_ErrorCode());
            }
        }
        else
        {
            EXPECT_NO_THROW(c.callOnError(face));
        }
        // The code is recorded under both conventions. For a method that gives a default it is how
        // a caller can tell a refused call from a real 0, false or null.
        EXPECT_EQ(0x2C504u, GetLastClientError());
        const auto requests = session.CallRequests();
        // Guards the two index accesses below. A failure leaves RunCases, so the remaining cases
        // are skipped, but the calling test goes on after it.
        ASSERT_EQ(before + 2, requests.size());
        const test::ServerRequest& request = requests[before];
        EXPECT_EQ(0x300, request.version);
        EXPECT_EQ(remoteID, request.remoteID);
        EXPECT_EQ(c.command, request.command);
        // For the failing call only the command is compared, because a row may pass other
        // arguments there: get_Table asks for 2 first and for 1 the second time.
        EXPECT_EQ(c.command, requests[before + 1].command);
        EXPECT_EQ(c.count, request.count);
        EXPECT_EQ(c.parameters, request.parameters);
    }
}

// Made of the ids given to mTableA and mTableB in the fixture, and must change with them.
const Bytes kIdsOfAB = Hex("0000000A 0000000B");

TEST_F(LinkStubTest, EveryLinkMethodSendsItsRequestAndFollowsItsErrorConvention)
{
    smart_ptr<const I_Table> a(mTableA.get());
    smart_ptr<const I_Table> b(mTableB.get());
    // A non-const pointer to table B, for the methods that take a table they may change. It is
    // sent as 0000000B, just like b.
    smart_ptr<I_Table> owner(mTableB.get());
    uint32_t pair[] = {5, 9};
    const auto none = ReplyWriter();
    const auto yes = ReplyWriter().Bool(true);
    // A reply holding a set begins with a flag that says whether the set follows. False alone
    // makes the method return null.
    const auto absent = ReplyWriter().Bool(false);
    using L = I_Link;
    // The get_LinkName row depends on its own first half: after the error it expects "owns", the
    // text just stored, and not an empty string. The null tables passed to get_IsBetween and
    // put_Owner in the failing half still reach the server, since RunCases counts two requests for
    // each row. A null bit set in FindLinkedAsBitSet is sent as the single byte 00 and counts as a
    // parameter. The two UnlinkRecords overloads have separate commands.
    const std::vector<CallCase<L>> cases = {
        {"get_BranchCount",
         [](L& l) { EXPECT_EQ(2, l.get_BranchCount()); },
         0x174A48AD,
         0,
         {},
         ReplyWriter().U16(2),
         false,
         [](L& l) { EXPECT_EQ(0, l.get_BranchCount()); }},
        {"get_ID",
         [](L& l) { EXPECT_EQ(-2, l.get_ID()); },
         0x65A1BD57,
         0,
         {},
         ReplyWriter().I32(-2),
         false,
         [](L& l) { EXPECT_EQ(0, l.get_ID()); }},
        {"get_IsBetween", [&](L& l) { EXPECT_TRUE(l.get_IsBetween(a, b)); }, 0xE1D45557, 2, kIdsOfAB, yes, false,
         [&](L& l) { EXPECT_FALSE(l.get_IsBetween(a, nullptr)); }},
        {"get_Database",
         [](L& l) { EXPECT_EQ(nullptr, l.get_Database()); },
         0x5D4FDEAA,
         0,
         {},
         ReplyWriter().U32(0),
         false,
         [](L& l) { EXPECT_EQ(nullptr, l.get_Database()); }},
        {"get_IsStatic",
         [](L& l) { EXPECT_TRUE(l.get_IsStatic()); },
         0x4E93E19C,
         0,
         {},
         yes,
         false,
         [](L& l) { EXPECT_FALSE(l.get_IsStatic()); }},
        {"get_IsTemporary",
         [](L& l) { EXPECT_TRUE(l.get_IsTemporary()); },
         0x23BDB874,
         0,
         {},
         yes,
         false,
         [](L& l) { EXPECT_FALSE(l.get_IsTemporary()); }},
        {"get_Kind",
         [](L& l) { EXPECT_EQ(kLinkKind_OnValues, l.get_Kind()); },
         0xB0F22065,
         0,
         {},
         ReplyWriter().I16(3),
         false,
         [](L& l) { EXPECT_EQ(0, l.get_Kind()); }},
        {"get_LinkName",
         [](L& l) { EXPECT_EQ(String("owns"), l.get_LinkName()); },
         0x0E4D1A30,
         0,
         {},
         ReplyWriter().Text8("owns"),
         false,
         [](L& l) { EXPECT_EQ(String("owns"), l.get_LinkName()); }},
        {"put_LinkName", [](L& l) { l.put_LinkName(String("l1")); }, 0x45619D6F, 1, Text8("l1"), none, true,
         [](L& l) { l.put_LinkName(String("l1")); }},
        {"get_OnDelete",
         [](L& l) { EXPECT_EQ(kOnDelete_Restrict, l.get_OnDelete()); },
         0x1588D5CC,
         0,
         {},
         ReplyWriter().I16(3),
         false,
         [](L& l) { EXPECT_EQ(0, l.get_OnDelete()); }},
        {"put_OnDelete", [](L& l) { l.put_OnDelete(kOnDelete_Cascade); }, 0xC810A204, 1, Hex("0002"), none, true,
         [](L& l) { l.put_OnDelete(kOnDelete_Cascade); }},
        {"get_OnUpdate",
         [](L& l) { EXPECT_EQ(kOnUpdate_Default, l.get_OnUpdate()); },
         0x6D56DF36,
         0,
         {},
         ReplyWriter().I16(4),
         false,
         [](L& l) { EXPECT_EQ(0, l.get_OnUpdate()); }},
        {"put_OnUpdate", [](L& l) { l.put_OnUpdate(kOnUpdate_SetNull); }, 0x7D09F089, 1, Hex("0001"), none, true,
         [](L& l) { l.put_OnUpdate(kOnUpdate_SetNull); }},
        {"get_Table", [](L& l) { EXPECT_EQ(nullptr, l.get_Table(2)); }, 0xE4C962EB, 1, Hex("00000002"),
         ReplyWriter().U32(0), false, [](L& l) { EXPECT_EQ(nullptr, l.get_Table(1)); }},
        {"get_Owner",
         [](L& l) { EXPECT_EQ(nullptr, l.get_Owner()); },
         0x5CC84E9F,
         0,
         {},
         ReplyWriter().U32(0),
         false,
         [](L& l) { EXPECT_EQ(nullptr, l.get_Owner()); }},
        {"put_Owner", [&](L& l) { l.put_Owner(owner); }, 0x566843EA, 1, Hex("0000000B"), none, true,
         [](L& l) { l.put_Owner(nullptr); }},
        {"CountLinked", [&](L& l) { EXPECT_EQ(3u, l.CountLinked(7, a, b, kDirection)); }, 0x0DE5CBAE, 4,
         Hex("00000007 0000000A 0000000B 0001"), ReplyWriter().U32(3), true,
         [&](L& l) { l.CountLinked(7, a, b, kDirection); }},
        {"FindLinked", [&](L& l) { EXPECT_EQ(nullptr, l.FindLinked(7, a, b, kToChild)); }, 0x7947A2E5, 4,
         Hex("00000007 0000000A 0000000B 0000"), absent, true, [&](L& l) { l.FindLinked(7, a, b, kToChild); }},
        {"FindExclusivelyLinked", [&](L& l) { EXPECT_EQ(nullptr, l.FindExclusivelyLinked(8, b, a, kDirection)); },
         0xBDB4A63A, 4, Hex("00000008 0000000B 0000000A 0001"), absent, true,
         [&](L& l) { l.FindExclusivelyLinked(8, b, a, kDirection); }},
        {"FindAllLinked", [&](L& l) { EXPECT_EQ(nullptr, l.FindAllLinked(a, b, kDirection)); }, 0x62A41535, 3,
         Hex("0000000A 0000000B 0001"), absent, true, [&](L& l) { l.FindAllLinked(a, b, kDirection); }},
        {"FindLinkedAsBitSet", [&](L& l) { EXPECT_EQ(nullptr, l.FindLinkedAsBitSet(nullptr, a, b, kDirection)); },
         0xE5956D5E, 4, Hex("00 0000000A 0000000B 0001"), absent, true,
         [&](L& l) { l.FindLinkedAsBitSet(nullptr, a, b, kDirection); }},
        {"get_IsLinked", [&](L& l) { EXPECT_TRUE(l.get_IsLinked(pair)); }, 0x339A7B38, 2, Hex("00000005 00000009"), yes,
         true, [&](L& l) { l.get_IsLinked(pair); }},
        {"LinkRecords", [&](L& l) { l.LinkRecords(pair); }, 0xD2D8CF67, 2, Hex("00000005 00000009"), none, true,
         [&](L& l) { l.LinkRecords(pair); }},
        {"UnlinkRecords(u32*)", [&](L& l) { l.UnlinkRecords(pair); }, 0xBF167815, 2, Hex("00000005 00000009"), none,
         true, [&](L& l) { l.UnlinkRecords(pair); }},
        {"UnlinkRecords(record)", [&](L& l) { l.UnlinkRecords(7, a, kDirection); }, 0x6F4CB173, 3,
         Hex("00000007 0000000A 0001"), none, true, [&](L& l) { l.UnlinkRecords(7, a, kDirection); }},
        {"DeleteLinkedRecords", [&](L& l) { l.DeleteLinkedRecords(7, a, true, kDirection); }, 0xEE81A02F, 4,
         Hex("00000007 0000000A 01 0001"), none, true, [&](L& l) { l.DeleteLinkedRecords(7, a, true, kDirection); }},
        {"DeleteAllLinkedRecords", [&](L& l) { l.DeleteAllLinkedRecords(b, false, kToChild); }, 0x76692747, 3,
         Hex("0000000B 00 0000"), none, true, [&](L& l) { l.DeleteAllLinkedRecords(b, false, kToChild); }},
        {"UpdateLinkedRecords", [&](L& l) { l.UpdateLinkedRecords(7, owner, true, kDirection); }, 0xF31C807E, 4,
         Hex("00000007 0000000B 01 0001"), none, true,
         [&](L& l) { l.UpdateLinkedRecords(7, owner, true, kDirection); }},
        {"IsUpdateAllowedFor", [&](L& l) { EXPECT_TRUE(l.IsUpdateAllowedFor(a, 7, kDirection)); }, 0xE847B3B5, 3,
         Hex("0000000A 00000007 0001"), yes, true, [&](L& l) { l.IsUpdateAllowedFor(a, 7, kDirection); }},
        {"IsDeletionAllowedFor", [&](L& l) { EXPECT_FALSE(l.IsDeletionAllowedFor(b, 8, kToChild)); }, 0x9799026A, 3,
         Hex("0000000B 00000008 0000"), ReplyWriter().Bool(false), true,
         [&](L& l) { l.IsDeletionAllowedFor(b, 8, kToChild); }},
        {"FlushLink", [](L& l) { l.FlushLink(true); }, 0x7595F861, 1, Hex("01"), none, true,
         [](L& l) { l.FlushLink(false); }},
        {"Compact", [](L& l) { l.Compact(); }, 0x41AEDD4C, 0, {}, none, true, [](L& l) { l.Compact(); }},
        {"Defragment", [](L& l) { l.Defragment(); }, 0xD518FA29, 0, {}, none, true, [](L& l) { l.Defragment(); }},
        {"Repair", [](L& l) { l.Repair(); }, 0x66540EC7, 0, {}, none, true, [](L& l) { l.Repair(); }},
    };
    // The id must be the one mLink was built with, as RunCases compares it with the request of
    // each case.
    RunCases(mSession, mLink->AsLink(), 0x41, cases);
}

TEST_F(LinkStubTest, EveryLink2MethodSendsItsRequestAndFollowsItsErrorConvention)
{
    smart_ptr<const I_Table> a(mTableA.get());
    // These two links serve as arguments only. Their ids appear in the parameters of the CopyLinks
    // rows, while the requests themselves go out under mLink's 0x41.
    smart_ptr<TestLink> first(new TestLink(0x51, mSession.connection.get()));
    smart_ptr<TestLink> second(new TestLink(0x52, mSession.connection.get()));
    smart_ptr<I_Link2> l1(&first->AsLink2());
    smart_ptr<I_Link2> l2(&second->AsLink2());
    const auto none = ReplyWriter();
    const auto absent = ReplyWriter().Bool(false);
    const auto count = ReplyWriter().U32(4);
    using L = I_Link2;
    // LinkRecords(5, 9) sends the same eight parameter bytes as I_Link's LinkRecords(pair) but
    // under another command, so the two faces cannot be swapped. Record ids go out in the order
    // given, without sorting: UnlinkRecords(9, 5) sends 00000009 00000005. The failing half of the
    // two-link CopyLinksFrom passes a null second link, which is sent and not refused.
    const std::vector<CallCase<L>> cases = {
        {"get_LeftType",
         [](L& l) { EXPECT_EQ(1, l.get_LeftType()); },
         0xD41EC99A,
         0,
         {},
         ReplyWriter().U16(1),
         false,
         [](L& l) { EXPECT_EQ(0, l.get_LeftType()); }},
        {"get_RightType",
         [](L& l) { EXPECT_EQ(1, l.get_RightType()); },
         0xDD14CBCE,
         0,
         {},
         ReplyWriter().U16(1),
         false,
         [](L& l) { EXPECT_EQ(0, l.get_RightType()); }},
        {"LinkRecords", [](L& l) { l.LinkRecords(5, 9); }, 0x20FAC2DE, 2, Hex("00000005 00000009"), none, true,
         [](L& l) { l.LinkRecords(5, 9); }},
        {"UnlinkRecords", [](L& l) { l.UnlinkRecords(9, 5); }, 0xE8329C9D, 2, Hex("00000009 00000005"), none, true,
         [](L& l) { l.UnlinkRecords(9, 5); }},
        {"CountLinkedFrom1ToMany", [](L& l) { EXPECT_EQ(4u, l.CountLinkedFrom1ToMany(3)); }, 0x80A030D5, 1,
         Hex("00000003"), count, true, [](L& l) { l.CountLinkedFrom1ToMany(3); }},
        {"CountLinkedFromManyTo1", [](L& l) { EXPECT_EQ(4u, l.CountLinkedFromManyTo1(3)); }, 0x76DDE7EC, 1,
         Hex("00000003"), count, true, [](L& l) { l.CountLinkedFromManyTo1(3); }},
        {"FindLinkedFrom1ToMany", [](L& l) { EXPECT_EQ(nullptr, l.FindLinkedFrom1ToMany(3)); }, 0xA02CD278, 1,
         Hex("00000003"), absent, true, [](L& l) { l.FindLinkedFrom1ToMany(3); }},
        {"FindLinkedFromManyTo1", [](L& l) { EXPECT_EQ(nullptr, l.FindLinkedFromManyTo1(3)); }, 0x688D18E0, 1,
         Hex("00000003"), absent, true, [](L& l) { l.FindLinkedFromManyTo1(3); }},
        {"FindAllLinkedInManyTable",
         [](L& l) { EXPECT_EQ(nullptr, l.FindAllLinkedInManyTable()); },
         0x5F38FBC9,
         0,
         {},
         absent,
         true,
         [](L& l) { l.FindAllLinkedInManyTable(); }},
        {"FindAllLinkedIn1Table",
         [](L& l) { EXPECT_EQ(nullptr, l.FindAllLinkedIn1Table()); },
         0x2F958424,
         0,
         {},
         absent,
         true,
         [](L& l) { l.FindAllLinkedIn1Table(); }},
        {"CountLinkedChildren", [](L& l) { EXPECT_EQ(4u, l.CountLinkedChildren(6)); }, 0x5129A4A6, 1, Hex("00000006"),
         count, true, [](L& l) { l.CountLinkedChildren(6); }},
        {"CountLinkedParents", [](L& l) { EXPECT_EQ(4u, l.CountLinkedParents(6)); }, 0x23AA30B3, 1, Hex("00000006"),
         count, true, [](L& l) { l.CountLinkedParents(6); }},
        {"FindLinkedChildren", [](L& l) { EXPECT_EQ(nullptr, l.FindLinkedChildren(6)); }, 0x3B76F3BA, 1,
         Hex("00000006"), absent, true, [](L& l) { l.FindLinkedChildren(6); }},
        {"FindLinkedParents", [](L& l) { EXPECT_EQ(nullptr, l.FindLinkedParents(6)); }, 0x52BBE75F, 1, Hex("00000006"),
         absent, true, [](L& l) { l.FindLinkedParents(6); }},
        {"FindAllLinkedChildren",
         [](L& l) { EXPECT_EQ(nullptr, l.FindAllLinkedChildren()); },
         0xCB8BD68B,
         0,
         {},
         absent,
         true,
         [](L& l) { l.FindAllLinkedChildren(); }},
        {"FindAllLinkedParents",
         [](L& l) { EXPECT_EQ(nullptr, l.FindAllLinkedParents()); },
         0xB23010EA,
         0,
         {},
         absent,
         true,
         [](L& l) { l.FindAllLinkedParents(); }},
        {"get_OppositeTable", [&](L& l) { EXPECT_EQ(nullptr, l.get_OppositeTable(a)); }, 0xC43701DA, 1, Hex("0000000A"),
         ReplyWriter().U32(0), false, [&](L& l) { EXPECT_EQ(nullptr, l.get_OppositeTable(a)); }},
        {"CopyLinksFrom(source)", [&](L& l) { l.CopyLinksFrom(l1); }, 0x9362DCBB, 1, Hex("00000051"), none, true,
         [&](L& l) { l.CopyLinksFrom(l1); }},
        {"CopyLinksFrom(first, second)", [&](L& l) { l.CopyLinksFrom(l1, l2); }, 0x6B49C8A8, 2,
         Hex("00000051 00000052"), none, true, [&](L& l) { l.CopyLinksFrom(l2, nullptr); }},
        {"CopyLinksTo", [&](L& l) { l.CopyLinksTo(l2, l1); }, 0xD6E9CA43, 2, Hex("00000052 00000051"), none, true,
         [&](L& l) { l.CopyLinksTo(l1, l2); }},
    };
    RunCases(mSession, mLink->AsLink2(), 0x41, cases);

    smart_ptr<LinkOnValuesProxy> onValues(new LinkOnValuesProxy);
    onValues->put_RemoteID(0x42);
    onValues->put_Connection(mSession.connection.get());
    using V = I_LinkOnValues;
    // A single row, because the key field getters of this interface send no request;
    // PlaceholdersSendNothing covers those.
    const std::vector<CallCase<V>> valueCases = {
        {"get_FieldCount",
         [](V& v) { EXPECT_EQ(2, v.get_FieldCount()); },
         0xDA8719A6,
         0,
         {},
         ReplyWriter().U16(2),
         false,
         [](V& v) { EXPECT_EQ(0, v.get_FieldCount()); }},
    };
    // Continues on the same session: the 20 rows above left 40 requests, so this case looks at
    // requests 40 and 41.
    RunCases(mSession, static_cast<V&>(*onValues), 0x42, valueCases);
}

TEST_F(LinkStubTest, SetsArriveWhenPresentAndAbsentOnesAreNull)
{
    // Capacity 8 bytes, 8 used: the ids 3 and 9 in memory order, sorted.
    const Bytes arraySet = Hex("01 01 00000008 00000008 03000000 09000000 01");
    // Queued once for each of the two calls below. The leading 01 stands where the other tests
    // send a false flag for an absent set, and both link interfaces read a set in this same form.
    mSession.server->QueueReply(ReplyWriter().Raw(arraySet).Packet());
    mSession.server->QueueReply(ReplyWriter().Raw(arraySet).Packet());

    const smart_ptr<ArraySet> linked = mLink->FindLinked(1, mTableA.get(), mTableB.get(), kToChild);
    ASSERT_NE(nullptr, linked);
    // Eight used bytes at four bytes per id make two elements, so the range from begin to end
    // holds 3 and 9.
    EXPECT_EQ((std::vector<uint32_t>{3, 9}), std::vector<uint32_t>(linked->get_Begin(), linked->get_End()));
    const smart_ptr<ArraySet> children = mLink->FindLinkedChildren(1);
    ASSERT_NE(nullptr, children);
    EXPECT_EQ(2u, children->get_Count());
}

TEST_F(LinkStubTest, NullRecordPairsAndForeignTablesAreRefusedBeforeSending)
{
    // A table double without a proxy part, so it has no remote id that could be written into a
    // request.
    smart_ptr<test::FakeTable> foreign(new test::FakeTable(u"engine"));
    // The calls are stored as lambdas and run in the loop below. No reply is queued in this test,
    // since none of them may get as far as sending. UnlinkRecords is qualified to pick the
    // overloads of the link part.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"get_IsLinked", [&] { mLink->get_IsLinked(nullptr); }},
        {"LinkRecords", [&] { mLink->AsLink().LinkRecords(nullptr); }},
        {"UnlinkRecords", [&] { mLink->ZC_Gen_Link::UnlinkRecords(nullptr); }},
        {"CountLinked with a foreign table", [&] { mLink->CountLinked(1, foreign.get(), nullptr, kToChild); }},
        {"put_Owner with a foreign table", [&] { mLink->put_Owner(foreign.get()); }},
    };
    for (const auto& [name, call] : refused)
    {
        SCOPED_TRACE(name);
        try
        {
            call();
            ADD_FAILURE() << "no exception";
        }
        catch (const xInternalError& error)
        {
            // A null record pair and a foreign table give the same code, so the code alone does
            // not tell which argument was refused.
            EXPECT_EQ(0x99513u, error.get_ErrorCode());
        }
    }
    // These two belong to the methods that give a default on a server error, and they keep to that
    // for a foreign table: false and null, with no exception.
    EXPECT_FALSE(mLink->get_IsBetween(foreign.get(), mTableA.get()));
    EXPECT_EQ(nullptr, mLink->get_OppositeTable(foreign.get()));
    // Shows that the arguments are checked before anything is written to the connection, for the
    // throwing and the defaulting methods alike.
    EXPECT_TRUE(mSession.CallRequests().empty());
}

TEST_F(LinkStubTest, TheStaticFlagOfTheLinkPartComesFromTheServer)
{
    mSession.server->QueueReply(ReplyWriter().Bool(true).Packet());
    mSession.server->QueueReply(ReplyWriter().Bool(false).Packet());
    // The two casts reach different I_Connectable bases of one object, and the answers below
    // depend on which one is asked.
    I_Connectable& linkPart = static_cast<ZC_Gen_Link&>(*mLink);
    I_Connectable& link2Part = static_cast<ZC_Gen_Link2&>(*mLink);

    EXPECT_TRUE(linkPart.get_IsStatic());
    // Must not use up a reply. If it sent a request, it would take the queued false, and the count
    // of two requests at the end would not hold.
    EXPECT_TRUE(link2Part.get_IsStatic());
    EXPECT_FALSE(linkPart.get_IsStatic());

    const auto requests = mSession.CallRequests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(0x4E93E19Cu, requests[0].command);
    EXPECT_EQ(0x4E93E19Cu, requests[1].command);
}

TEST_F(LinkStubTest, LinkNamesShareOneStringThatOnlySuccessChanges)
{
    smart_ptr<TestLink> other(new TestLink(0x43, mSession.connection.get()));
    mSession.server->QueueReply(ReplyWriter().Text8("first").Packet());
    mSession.server->QueueReply(ReplyWriter().Text8("second").Packet());
    mSession.server->QueueReply(test::ErrorReply(0x82504, "gone"));

    const String& name = mLink->get_LinkName();
    EXPECT_EQ(String("first"), name);
    // Calling the other proxy, 0x43, takes the reply "second" and writes it into the string that
    // name already refers to, so the first link's name changes as well.
    EXPECT_EQ(&name, &other->get_LinkName());
    EXPECT_EQ(String("second"), name);
    // Takes the error reply. The same string comes back with its text untouched.
    EXPECT_EQ(&name, &mLink->get_LinkName());
    EXPECT_EQ(String("second"), name);
}

TEST_F(LinkStubTest, AFirstFailingLinkNameInAFreshProcessIsZero)
{
    // The threadsafe style runs the test binary anew for the child process. The shared name string
    // is then in its initial state there, whatever names earlier tests stored in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 when the name equals "0", otherwise 1. The string
    // therefore starts out as "0" and not as empty text. The empty pattern accepts any error
    // output.
    EXPECT_EXIT(
        {
            mSession.server->QueueReply(test::ErrorReply(0x82504, "gone"));
            std::_Exit(mLink->get_LinkName() == String("0") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LinkStubTest, ObjectResultsReuseTheLiveProxyAndRefreshItsStructure)
{
    int databasesMade = 0;
    int tablesMade = 0;
    // Called when the registry has no live proxy for the id in the reply. Registering the new
    // proxy is what lets the next call with that id find it instead of making another.
    get_ProxyFactories().database = [&](uint32_t id, smart_ptr<I_Connection> connection)
    {
        ++databasesMade;
        smart_ptr<test::DatabaseSpy> proxy(new test::DatabaseSpy(id));
        proxy->put_Connection(connection);
        GetClientStubRegistry(*connection)->Register(proxy.get());
        return smart_ptr<I_Database>(static_cast<I_Database*>(proxy.get()));
    };
    get_ProxyFactories().table = [&](uint32_t id, smart_ptr<I_Connection> connection)
    {
        ++tablesMade;
        smart_ptr<TableSpy> proxy(new TableSpy(id));
        // The connection has to be set first, because both the registry lookup and RecvStructure
        // below work through it.
        proxy->put_Connection(connection);
        GetClientStubRegistry(*connection)->Register(proxy.get());
        // A new table reads its structure here, inside the factory. When a live table is reused
        // the factory does not run, and the stub asks for the structure itself.
        proxy->RecvStructure();
        return smart_ptr<I_Table>(static_cast<I_Table*>(proxy.get()));
    };
    struct Case
    {
        const char* name;
        std::function<smart_ptr<I_Unknown>()> call;
        // True for the calls that return a table, whose structure is read again on reuse. A
        // database is reused without such a request.
        bool table;
    };
    // Results are converted to I_Unknown so that calls returning databases and tables fit one
    // signature and can be compared by pointer.
    const Case cases[] = {
        {"get_Database", [&] { return smart_ptr<I_Unknown>(mLink->get_Database().get()); }, false},
        {"get_Table", [&] { return smart_ptr<I_Unknown>(mLink->get_Table(1).get()); }, true},
        {"get_Owner", [&] { return smart_ptr<I_Unknown>(mLink->get_Owner().get()); }, true},
        {"get_OppositeTable", [&] { return smart_ptr<I_Unknown>(mLink->get_OppositeTable(mTableA.get()).get()); },
         true},
    };
    uint32_t id = 0x60;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Taken before the reply with id 0, so the later check for made + 1 also proves that the
        // null result created no proxy.
        const int made = databasesMade + tablesMade;
        mSession.server->QueueReply(ReplyWriter().U32(0).Packet());
        EXPECT_EQ(nullptr, c.call());
        // Gives each case an id of its own, 0x61 to 0x64, so that no case can find a proxy
        // registered by an earlier one.
        ++id;
        mSession.server->QueueReply(ReplyWriter().U32(id).Packet());
        // Keeps the proxy alive until the second call, which must return this same object.
        const smart_ptr<I_Unknown> held = c.call();
        ASSERT_NE(nullptr, held);
        // Read after the first call, so the structure request made inside the table factory is
        // already included and the difference below belongs to the reuse alone.
        const int structures = mSession.server->get_StructureRequests();
        mSession.server->QueueReply(ReplyWriter().U32(id).Packet());
        EXPECT_EQ(held, c.call());
        EXPECT_EQ(made + 1, databasesMade + tablesMade);
        EXPECT_EQ(structures + (c.table ? 1 : 0), mSession.server->get_StructureRequests());
    }
    EXPECT_EQ(1, databasesMade);
    // One table each for get_Table, get_Owner and get_OppositeTable. The second call in each case
    // added none.
    EXPECT_EQ(3, tablesMade);
}

TEST_F(LinkStubTest, PlaceholdersSendNothing)
{
    smart_ptr<test::MemoryBinaryStream> report(new test::MemoryBinaryStream);
    smart_ptr<LinkOnValuesProxy> onValues(new LinkOnValuesProxy);
    onValues->put_RemoteID(0x42);
    onValues->put_Connection(mSession.connection.get());

    EXPECT_FALSE(mLink->Diagnose(smart_ptr<I_OStream>(report.get()), kVerbose_VeryHigh));
    EXPECT_TRUE(report->get_Bytes().empty());
    // The qualified name selects the overload that takes a location; the call above uses the one
    // that writes to a stream. Both return false.
    EXPECT_FALSE(mLink->ZC_Gen_Link::Diagnose(smart_ptr<I_Location>(), kVerbose_Low));
    EXPECT_EQ(nullptr, mLink->get_ForeignPlugin());
    EXPECT_EQ(0, mLink->DetectLinkDirection(mTableA.get(), mTableB.get()));
    // The answer is null whatever the position is, and the server is not asked for a field count
    // first.
    for (uint16_t position : {0, 1, 5})
    {
        EXPECT_EQ(nullptr, onValues->get_PrimaryKeyField(position));
        EXPECT_EQ(nullptr, onValues->get_ForeignKeyField(position));
    }

    // One real call closes the test. It shows that the connection still works and that requests
    // are being recorded, so finding exactly one request proves that the calls above sent none.
    mSession.server->QueueReply(ReplyWriter().U16(2).Packet());
    EXPECT_EQ(2, mLink->get_BranchCount());
    const auto requests = mSession.CallRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(0x174A48ADu, requests[0].command);
}

TEST_F(LinkStubTest, StorageCallsThroughTheLinkFaceTravelUnderTheLinksId)
{
    I_Link& link = mLink->AsLink();
    // One empty reply for each of the four calls below, as they wait for an answer even though
    // they return nothing.
    for (int i = 0; i < 4; ++i)
        mSession.server->QueueReply(ReplyWriter().Packet());

    link.Open();
    link.Close();
    link.Flush();
    link.ThrowOut();

    // Listed in the order of the calls above: Open, Close, Flush, ThrowOut. The loop compares by
    // position, so both must change together.
    const uint32_t commands[] = {0x21D23452, 0xC161314B, 0x48C7236D, 0x5BD27680};
    const auto requests = mSession.CallRequests();
    ASSERT_EQ(4u, requests.size());
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(commands[i], requests[i].command);
        // The storage part has no id of its own: its requests carry the 0x41 of the link.
        EXPECT_EQ(0x41u, requests[i].remoteID);
        EXPECT_EQ(0, requests[i].count);
        EXPECT_TRUE(requests[i].parameters.empty());
    }
}

} // namespace
} // namespace qmx
