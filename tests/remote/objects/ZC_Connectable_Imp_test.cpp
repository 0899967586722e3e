/*
 * Checks the common base of the client's proxies together with the registry that finds a proxy by
 * its remote id. TestProxy is a small concrete proxy, and StreamConnection lends it a real socket,
 * so a test can see the streams that a proxy caches when a connection is put and the bytes its id
 * makes on them. The registry tests follow an id through registering, a second claimant and the
 * destruction of its proxy. The last test covers the foreign-plugin slot, whose callback reports
 * through globals.
 */
#include "remote/objects/ZC_Connectable_Imp.h"

#include <gtest/gtest.h>

#include <vector>

#include "remote/connection/ZC_Connection.h"
#include "remote/objects/ForeignPlugin_imp_NOUnk.h"
#include "remote/objects/StubRegistry.h"
#include "tests/remote/support/LoopbackPeer.h"
#include "tests/remote/support/SocketStreams.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/FakeConnection.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{

// A final proxy class as the client's proxies are made: its own reference count and
// interface table over the common base and the foreign-plugin slot.
class TestProxy : public ZC_Connectable_Imp, public ForeignPlugin_imp_NOUnk
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit TestProxy(uint32_t id = 0) { mRemoteID = id; }
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The table is built once, from the first object asked; that serves later objects because
        // the offsets of the bases are the same in every TestProxy. The {0, 0} entry ends it.
        static const INTERFACE_ITEM table[] = {{IID_I_Connectable, OffsetOf<I_Connectable>(this)},
                                               {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                               {0, 0}};
        return table;
    }
    const smart_ptr<I_IStream>& get_CachedIn() const { return mIn; }
    const smart_ptr<I_OStream>& get_CachedOut() const { return mOut; }
};

// A connection whose streams are a socket connected to a loopback peer, and whose
// registry a test can give.
class StreamConnection : public FakeConnection
{
public:
    explicit StreamConnection(ConnectedStream stream) : mStream(std::move(stream)) {}
    smart_ptr<I_IStream> get_IStream() override { return mStream.in; }
    smart_ptr<I_OStream> get_OStream() override { return mStream.out; }
    ClientStubRegistry* get_ClientStubRegistry() override { return mRegistry; }

    ConnectedStream mStream;
    ClientStubRegistry* mRegistry = nullptr;
};

namespace
{

class ConnectableTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallTestServices(); }
    Watchdog mWatchdog{"ConnectableTest"};
};

TEST_F(ConnectableTest, AFreshProxyHasNoIdNoConnectionAndIsNotStatic)
{
    TestProxy proxy;
    EXPECT_EQ(proxy.get_RemoteID(), 0u);
    EXPECT_EQ(proxy.get_Connection(), nullptr);
    EXPECT_FALSE(proxy.get_IsStatic());
    EXPECT_EQ(proxy.get_CachedIn(), nullptr);
}

TEST_F(ConnectableTest, RemoteIdTravelsBigEndianOnTheCachedStreams)
{
    LoopbackPeer peer;
    peer.Send({0x00, 0x00, 0x01, 0x02}).Read(4);
    peer.Start();
    StreamConnection connection(ConnectStream(peer.get_Port(), false));
    ASSERT_EQ(connection.mStream.result, 0);

    smart_ptr<TestProxy> proxy(new TestProxy);
    proxy->put_Connection(smart_ptr<I_Connection>(&connection));
    EXPECT_EQ(proxy->get_CachedIn(), connection.mStream.in);
    proxy->ReadRemoteID();
    EXPECT_EQ(proxy->get_RemoteID(), 0x102u);
    proxy->put_RemoteID(0x0A0B0C0D);
    proxy->WriteRemoteID();
    // Without the flush the id could stay in the stream's buffer while the peer waits for its four
    // bytes, and Join with it.
    connection.mStream.out->Flush();
    ASSERT_TRUE(peer.Join());
    EXPECT_EQ(peer.get_Received()[0], (Bytes{0x0A, 0x0B, 0x0C, 0x0D}));

    // A null connection keeps the streams cached before.
    proxy->put_Connection(nullptr);
    EXPECT_EQ(proxy->get_Connection(), nullptr);
    EXPECT_EQ(proxy->get_CachedIn(), connection.mStream.in);
    EXPECT_EQ(proxy->get_CachedOut(), connection.mStream.out);
}

TEST_F(ConnectableTest, AConnectionNeverOpenedCachesNullStreamsAndTheIdStaysPut)
{
    LoopbackPeer peer;
    peer.Start();
    StreamConnection opened(ConnectStream(peer.get_Port(), false));
    smart_ptr<I_Connection> unopened(
        new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"), nullptr, 5000, 5, nullptr));

    TestProxy proxy(7);
    // The opened connection fills the cache first; otherwise the null streams below could be just
    // the proxy's starting state.
    proxy.put_Connection(smart_ptr<I_Connection>(&opened));
    ASSERT_NE(proxy.get_CachedIn(), nullptr);
    proxy.put_Connection(unopened);
    EXPECT_EQ(proxy.get_CachedIn(), nullptr);
    EXPECT_EQ(proxy.get_CachedOut(), nullptr);
    // With null streams both calls do nothing, so 7 neither changes nor goes out.
    proxy.ReadRemoteID();
    proxy.WriteRemoteID();
    EXPECT_EQ(proxy.get_RemoteID(), 7u);
    peer.Join();
}

TEST_F(ConnectableTest, RegistryKeepsTheFirstProxyOfAnId)
{
    smart_ptr<ClientStubRegistry> registry(new ClientStubRegistry);
    TestProxy first(5), second(5), other(6), noServerObject(0);
    // Five calls leave two entries: the second 5 loses to the first, and null and id 0 are passed
    // over.
    registry->Register(&first);
    registry->Register(&second);
    registry->Register(&other);
    registry->Register(nullptr);
    registry->Register(&noServerObject);
    EXPECT_EQ(registry->size(), 2u);
    EXPECT_EQ(registry->Find(0), nullptr);
    EXPECT_EQ(registry->Find(5), &first);
    EXPECT_EQ(registry->Find(6), &other);
    EXPECT_EQ(registry->Find(9), nullptr);

    // Erase takes the proxy as well as the id, and the entry stays when it belongs to another
    // proxy.
    registry->Erase(5, &second);
    EXPECT_EQ(registry->Find(5), &first);
    registry->Erase(5, &first);
    EXPECT_EQ(registry->Find(5), nullptr);
    registry->Clear();
    EXPECT_TRUE(registry->empty());
}

TEST_F(ConnectableTest, ADestroyedProxyTakesOutOnlyItsOwnEntry)
{
    smart_ptr<ClientStubRegistry> registry(new ClientStubRegistry);
    LoopbackPeer peer;
    peer.Start();
    StreamConnection connection(ConnectStream(peer.get_Port(), false));
    connection.mRegistry = registry.get();

    TestProxy live(5);
    live.put_Connection(smart_ptr<I_Connection>(&connection));
    registry->Register(&live);
    {
        // Register leaves live under 5, so this proxy has no entry; its destruction at the end of
        // the block must not take live's away merely because the ids match.
        TestProxy duplicate(5);
        duplicate.put_Connection(smart_ptr<I_Connection>(&connection));
        registry->Register(&duplicate);
    }
    EXPECT_EQ(registry->Find(5), &live);
    {
        TestProxy ownEntry(8);
        ownEntry.put_Connection(smart_ptr<I_Connection>(&connection));
        registry->Register(&ownEntry);
        EXPECT_EQ(registry->Find(8), &ownEntry);
    }
    EXPECT_EQ(registry->Find(8), nullptr);
    live.put_Connection(nullptr);
    peer.Join();
}

// What the finalize callback saw.
std::vector<std::string> gEvents;
void* gBackRefTarget = nullptr;

// A plain function can capture nothing, so it works with globals: gBackRefTarget tells whether the
// slot wrote its null before making the call.
void RecordFinalize(I_ForeignPlugin* slot)
{
    gEvents.push_back(gBackRefTarget == nullptr ? "finalize after null" : "finalize before null");
    gEvents.push_back(slot->get_BackRef() == nullptr ? "back reference cleared" : "back reference kept");
    gEvents.push_back(slot->get_Xtra() == &gEvents ? "extra data kept" : "extra data lost");
}

TEST_F(ConnectableTest, DestroyingTheSlotNullsTheBackReferenceThenFinalizesOnce)
{
    gEvents.clear();
    auto* proxy = new TestProxy;
    // This reference outlasts the temporary pointers of the interface check below, so that Release
    // is the one that destroys the proxy.
    proxy->AddRef();
    gBackRefTarget = proxy;
    I_ForeignPlugin& slot = *proxy;
    EXPECT_EQ(slot.get_BackRef(), nullptr);
    EXPECT_EQ(slot.get_Xtra(), nullptr);
    slot.put_BackRef(&gBackRefTarget);
    slot.put_Xtra(&gEvents);
    slot.put_Finalize(RecordFinalize);
    // Going from one base to the other asks the interface table; the address found must be that of
    // the slot inside the same object.
    EXPECT_EQ(smart_ptr<I_ForeignPlugin>(smart_ptr<I_Connectable>(proxy)).get(), &slot);
    proxy->Release();
    EXPECT_EQ(gBackRefTarget, nullptr);
    // One call pushes three entries, so the exact list also proves that there was no second call.
    EXPECT_EQ(gEvents,
              (std::vector<std::string>{"finalize after null", "back reference cleared", "extra data kept"}));
}

} // namespace
} // namespace test
} // namespace qmx
