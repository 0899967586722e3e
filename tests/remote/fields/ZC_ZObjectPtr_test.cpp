/*
 * Checks a proxy that is a field, a link and an object pointer at once, in its field variant and
 * its link variant. Replies are queued on the stub server before the call that consumes them. The
 * session's list of call requests then shows by its length whether a call went out, and by its
 * last entry which command and remote id it carried. Small cast helpers pick one base of the
 * proxy, because its stub groups each bring an I_Connectable of their own.
 */
#include "remote/fields/ZC_ZObjectPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/objects/StubRegistry.h"
#include "remote/packets/PacketParams.h"
#include "tests/remote/support/PacketLoop.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubProxies.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"

namespace qmx
{
namespace
{

using test::Hex;
using test::ReplyWriter;
using test::StubSession;

using FieldPointer = ZC_ZObjectPtr<ZC_ObjectPtr_BufferedPolicy>;
using LinkPointer = ZC_ZObjectPtr<ZC_ObjectPtr_DataBufferedPolicy>;

// Selects the field part, which matters where parts offer the same call: Diagnose sends one
// request through this view and another through I_Link.
template <class Proxy> I_Buffered_Field& FieldOf(Proxy& proxy)
{
    return proxy;
}

// This stub is the identity that QueryInterface gives for I_Unknown and I_Connectable.
template <class Proxy> I_Connectable& PointerStub(Proxy& proxy)
{
    return static_cast<ZC_Gen_FldObjectPtr&>(proxy);
}

// This stub is the one the registry stores, at a different address from the pointer stub.
template <class Proxy> I_Connectable& LinkStub(Proxy& proxy)
{
    return static_cast<ZC_Gen_Link&>(proxy);
}

template <class Proxy> I_Connectable& FieldStub(Proxy& proxy)
{
    return static_cast<ZC_Gen_Field&>(proxy);
}

class ObjectPtrProxyTest : public ::testing::Test
{
protected:
    void SetUp() override { internal::RegisterStandardValues(); }

    smart_ptr<I_Connection> Connection() const { return smart_ptr<I_Connection>(mSession.connection.get()); }
    ClientStubRegistry& Registry() const { return *GetClientStubRegistry(*mSession.connection); }
    size_t Sent() const { return mSession.CallRequests().size(); }
    // Needs at least one recorded call, since it reads the last element.
    uint32_t LastCommand() const { return mSession.CallRequests().back().command; }
    // The link variant as the link factory makes it: built, then Init with no
    // table; the server says the field is nullable.
    smart_ptr<LinkPointer> MakeLinkPointer(uint32_t id) const
    {
        // Queued ahead of Init, because Init sends the request that this reply answers.
        mSession.server->QueueReply(ReplyWriter().Bool(true).Packet());
        smart_ptr<LinkPointer> proxy(new LinkPointer(id, Connection()));
        FieldOf(*proxy).Init(nullptr, false);
        return proxy;
    }

    test::StubTestServices mServices;
    StubSession mSession;
    test::Watchdog mWatchdog{"ObjectPtrProxyTest"};
};

// Expects the proxy to be alone in the registry and held by exactly one reference; the size and
// count checks at the end depend on both.
template <class Proxy> void ExpectInterfaceTable(Proxy& proxy, const ClientStubRegistry& registry)
{
    const void* pointerStub = &PointerStub(proxy);
    const struct
    {
        uint32_t id;
        const void* part;
    } cases[] = {
        {IID_I_Unknown, pointerStub},
        {IID_I_Connectable, pointerStub},
        {IID_I_FldObjectPtr, static_cast<I_FldObjectPtr*>(&proxy)},
        {IID_I_Link, static_cast<I_Link*>(&proxy)},
        {IID_I_Link2, static_cast<I_Link2*>(&proxy)},
        {IID_I_Field, &FieldOf(proxy)},
        {IID_I_Encryptable, static_cast<I_Encryptable*>(&proxy)},
        {IID_I_ForeignPlugin, nullptr},
        {IID_I_Storage, nullptr},
        {IID_I_LinkOnValues, nullptr},
    };
    // The link part and the field part must give identical answers, including null for the ids the
    // table leaves out.
    const I_Unknown* views[] = {static_cast<I_Link*>(&proxy), &FieldOf(proxy)};
    for (const I_Unknown* view : views)
        for (const auto& c : cases)
            EXPECT_EQ(c.part, view->QueryInterface(c.id)) << "id " << c.id;
    EXPECT_EQ(1u, registry.size());
    // A stub found in the registry and one obtained from QueryInterface belong to the same proxy
    // but differ in address, so comparing the two pointers doesn't tell whether the objects are
    // the same.
    EXPECT_EQ(&LinkStub(proxy), registry.Find(PointerStub(proxy).get_RemoteID()));
    EXPECT_NE(pointerStub, registry.Find(PointerStub(proxy).get_RemoteID()));
    EXPECT_EQ(2, proxy.AddRef());
    EXPECT_EQ(1, proxy.Release());
}

// Each proxy lives in its own block, so it has left the registry before the emptiness check and
// before the next proxy expects a size of 1.
TEST_F(ObjectPtrProxyTest, BothVariantsAnswerOneTableAndAreRegisteredByTheirLinkStub)
{
    {
        smart_ptr<FieldPointer> field(new FieldPointer(31, Connection()));
        ExpectInterfaceTable(*field, Registry());
    }
    EXPECT_TRUE(Registry().empty());
    {
        smart_ptr<LinkPointer> link = MakeLinkPointer(32);
        ExpectInterfaceTable(*link, Registry());
    }
    EXPECT_TRUE(Registry().empty());
}

TEST_F(ObjectPtrProxyTest, TheFieldVariantFillsAndLoadsLikeAnUnsignedLong)
{
    smart_ptr<FieldPointer> proxy(new FieldPointer(31, Connection()));
    I_Buffered_Field& field = FieldOf(*proxy);
    // Taken after construction; the comparison at the end shows that nothing from Init to
    // LoadValue needed the server.
    const size_t sent = Sent();
    field.Init(nullptr, false);
    field.PutIsNullable(true);
    field.Allocate(2);
    smart_ptr<I_Value> source(internal::CreateValue(kTypeObjectPtr, 0));
    // 4000000000 is above 2147483647, the largest signed 32-bit number, so a signed reading on the
    // way would show.
    source->put_ULong(4000000000u);
    test::RoundTrip packet([&](PacketSnd& out) { PutValueParam_Simple(out, source.get()); });
    field.MoveTo(1);
    field.GetData(packet.get(), false);
    // Overwrites the value object so that the number read back can only come from the row that
    // GetData filled.
    field.get_Value()->put_ULong(0);
    field.LoadValue();
    EXPECT_EQ(4000000000u, field.get_Value()->get_ULong());
    EXPECT_EQ(30u, field.get_Type());
    EXPECT_EQ(sent, Sent());
}

// The request count is traced step by step: Init sends one, get_Type none, and the name, table and
// null queries one each, which makes four.
TEST_F(ObjectPtrProxyTest, TheLinkVariantAsksTheServerForWhatItHasNoTableFor)
{
    const size_t before = Sent();
    smart_ptr<LinkPointer> proxy = MakeLinkPointer(32);
    ASSERT_EQ(before + 1, Sent());
    EXPECT_EQ(0xA055C3AEu, LastCommand());
    I_Buffered_Field& field = FieldOf(*proxy);

    EXPECT_EQ(30u, field.get_Type());
    EXPECT_EQ(before + 1, Sent());
    mSession.server->QueueReply(ReplyWriter().Text8("owner").Packet());
    EXPECT_EQ(String("owner"), field.get_Name());
    EXPECT_EQ(0x5430B911u, LastCommand());
    // An object id of 0 in the reply comes back as a null table pointer.
    mSession.server->QueueReply(ReplyWriter().U32(0).Packet());
    EXPECT_EQ(nullptr, field.get_Table());
    EXPECT_EQ(0x4B66D706u, LastCommand());
    mSession.server->QueueReply(ReplyWriter().Bool(true).Packet());
    EXPECT_TRUE(field.get_IsNull());
    EXPECT_EQ(0x027D509Du, LastCommand());
    EXPECT_EQ(before + 4, Sent());
}

TEST_F(ObjectPtrProxyTest, ALinkVariantGivenAPageBeforeItsInitKeepsNullBitsForIt)
{
    smart_ptr<LinkPointer> proxy(new LinkPointer(32, Connection()));
    I_Buffered_Field& field = FieldOf(*proxy);
    // The row buffer is made while the proxy hasn't yet heard from the server whether it is
    // nullable; that answer arrives only during Init below.
    field.Allocate(2);
    mSession.server->QueueReply(ReplyWriter().Bool(true).Packet());
    field.Init(nullptr, false);
    field.MoveTo(1);
    field.put_IsNull(true, kValueAccess_ForChange);
    // Clears the flag in the value object alone, so LoadValue must bring the null back from what
    // was stored for row 1.
    field.get_Value()->put_IsNull(false);
    field.LoadValue();
    EXPECT_TRUE(field.get_Value()->get_IsNull());
}

TEST_F(ObjectPtrProxyTest, ThePlugInCountsOnItselfAndOutlivesTheProxy)
{
    // Static so that the lambda can stay without captures and convert to a plain function pointer;
    // the assignment below resets it when the test is repeated in one process.
    static int sFinalized = 0;
    sFinalized = 0;
    smart_ptr<FieldPointer> proxy(new FieldPointer(31, Connection()));
    I_Link& link = *proxy;
    smart_ptr<I_ForeignPlugin> plugin = link.get_ForeignPlugin();
    EXPECT_EQ(plugin, link.get_ForeignPlugin());
    EXPECT_NE(static_cast<void*>(plugin.get()), proxy->QueryInterface(IID_I_ForeignPlugin));
    // The proxy holds one reference to the plug-in and the local pointer another, so a third
    // brings 3.
    EXPECT_EQ(3, plugin->AddRef());
    EXPECT_EQ(2, plugin->Release());
    // The answer of 2 shows that the plug-in holds no reference to the proxy; if it did, the two
    // would keep each other alive.
    EXPECT_EQ(2, proxy->AddRef());
    EXPECT_EQ(1, proxy->Release());
    plugin->put_Finalize([](I_ForeignPlugin*) { ++sFinalized; });

    // Destroying the proxy gives up only its own reference. The plug-in is left with the local
    // one, and the finalizer waits for that to go.
    proxy = nullptr;
    EXPECT_EQ(0, sFinalized);
    EXPECT_TRUE(Registry().empty());
    plugin = nullptr;
    EXPECT_EQ(1, sFinalized);
}

TEST_F(ObjectPtrProxyTest, EachGroupOfStubsKeepsItsOwnIdentitySetters)
{
    smart_ptr<FieldPointer> proxy(new FieldPointer(31, Connection()));
    // Changes the id in the pointer group only. The four other groups keep 31, the link stub among
    // them.
    PointerStub(*proxy).put_RemoteID(40);
    EXPECT_EQ(40u, PointerStub(*proxy).get_RemoteID());
    EXPECT_EQ(31u, LinkStub(*proxy).get_RemoteID());
    EXPECT_EQ(31u, static_cast<I_Connectable&>(static_cast<ZC_Gen_Storage&>(*proxy)).get_RemoteID());
    EXPECT_EQ(31u, FieldStub(*proxy).get_RemoteID());
    EXPECT_EQ(31u, static_cast<I_Connectable&>(static_cast<ZC_Gen_Encryptable&>(*proxy)).get_RemoteID());

    // Diagnose names the link's or the field's request, under their common id.
    mSession.server->QueueReply(ReplyWriter().Bool(true).Packet());
    static_cast<I_Link&>(*proxy).Diagnose(smart_ptr<I_Location>(), kVerbose_Low);
    EXPECT_EQ(0x635ABBADu, LastCommand());
    // The request carries 31, not 40, so the link call takes its id from the link stub.
    EXPECT_EQ(31u, mSession.CallRequests().back().remoteID);
    mSession.server->QueueReply(ReplyWriter().Bool(true).Packet());
    FieldOf(*proxy).Diagnose(smart_ptr<I_Location>(), kVerbose_Low);
    EXPECT_EQ(0x4DE7C27Cu, LastCommand());
    EXPECT_EQ(31u, mSession.CallRequests().back().remoteID);
}

// With remote id 0 the getters answer null, 0 or false by themselves, while calls that would
// change something throw xInternalError.
TEST_F(ObjectPtrProxyTest, WithoutAServerObjectTheLinkAndPointerRequestsStayOnTheClient)
{
    smart_ptr<FieldPointer> proxy(new FieldPointer(0, Connection()));
    FieldOf(*proxy).Init(nullptr, true);
    I_Link& link = *proxy;
    I_FldObjectPtr& pointer = *proxy;
    const size_t sent = Sent();

    EXPECT_EQ(nullptr, pointer.get_Target());
    EXPECT_EQ(0, link.get_Kind());
    EXPECT_FALSE(link.get_Exists());
    const struct
    {
        const char* name;
        // Wrapping the calls lets two receivers and different arguments share one try block.
        std::function<void()> call;
    } refused[] = {
        {"put_OnDelete", [&] { pointer.put_OnDelete(kOnDelete_Cascade); }},
        {"RegisterAsLink", [&] { pointer.RegisterAsLink(); }},
        {"Create", [&] { link.Create(); }},
        {"put_OnUpdate", [&] { link.put_OnUpdate(kOnUpdate_Cascade); }},
    };
    for (const auto& c : refused)
    {
        try
        {
            c.call();
            // Reached only if the call returned normally.
            ADD_FAILURE() << c.name << ": no exception";
        }
        catch (const xInternalError& error)
        {
            EXPECT_EQ(0x99513u, error.get_ErrorCode()) << c.name;
        }
    }
    EXPECT_EQ(sent, Sent());
    // The proxy is still alive here, so an id of 0 was never registered at all.
    EXPECT_TRUE(Registry().empty());
}

} // namespace
} // namespace qmx
