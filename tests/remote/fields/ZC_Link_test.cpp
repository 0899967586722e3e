/*
 * Checks the client proxies for a link and for a link on key values against a scripted server: the
 * interfaces they answer, their reference counts, their entries in the connection's stub registry
 * and the requests they send. A test that expects an answer queues the reply first, makes the
 * call, and then reads the request the session recorded. A proxy with a nonzero id enters the
 * registry on construction and leaves it on destruction, so the order in which proxies are made
 * and dropped matters. One test replaces the table factory and puts the default back at its end.
 */
#include "remote/fields/ZC_Link.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/errors/EngineErrors.h"
#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/fields/ZC_LinkOnValues.h"
#include "remote/objects/StubRegistry.h"
#include "remote/stubs/ProxyFactories.h"
#include "tests/remote/support/FieldStubProxies.h"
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
using test::ServerAnswer;
using test::StubSession;
using test::TableSpy;

class LinkProxyTest : public ::testing::Test
{
protected:
    smart_ptr<I_Connection> Connection() const { return smart_ptr<I_Connection>(mSession.connection.get()); }
    ClientStubRegistry& Registry() const { return *GetClientStubRegistry(*mSession.connection); }
    // Fetches the session's whole request list again and returns its last entry. The reference
    // points into mRequests, so the next call invalidates it. At least one request must have been
    // sent, because back() on an empty vector is undefined.
    const test::ServerRequest& LastRequest() const
    {
        mRequests = mSession.CallRequests();
        return mRequests.back();
    }

    // Declared before the session, so it is constructed first and destroyed after it.
    test::StubTestServices mServices;
    StubSession mSession;
    mutable std::vector<test::ServerRequest> mRequests;
    test::Watchdog mWatchdog{"LinkProxyTest"};
};

TEST_F(LinkProxyTest, BothClassesAnswerTheirTablesAndRegisterTheLinkStub)
{
    smart_ptr<ZC_Link> link(new ZC_Link(21, Connection()));
    smart_ptr<ZC_LinkOnValues> onValues(new ZC_LinkOnValues(22, Connection()));
    // I_Connectable is a base of several stub parts, so the cast has to name the part it goes
    // through. The parts have different addresses, and the comparisons below depend on which one
    // is chosen.
    const void* linkStub = static_cast<I_Connectable*>(static_cast<ZC_Gen_Link*>(link.get()));
    const void* keyStub = static_cast<I_Connectable*>(static_cast<ZC_Gen_LinkOnValues*>(onValues.get()));
    const struct
    {
        uint32_t id;
        const void* ofLink;
        const void* ofOnValues;
    } cases[] = {
        {IID_I_Unknown, linkStub, keyStub},
        {IID_I_Connectable, linkStub, keyStub},
        {IID_I_Link, static_cast<I_Link*>(link.get()), static_cast<I_Link*>(onValues.get())},
        {IID_I_Link2, static_cast<I_Link2*>(link.get()), static_cast<I_Link2*>(onValues.get())},
        {IID_I_LinkOnValues, nullptr, static_cast<I_LinkOnValues*>(onValues.get())},
        {IID_I_Storage, nullptr, nullptr},
        {IID_I_ForeignPlugin, nullptr, nullptr},
        {IID_I_Field, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.ofLink, link->QueryInterface(c.id)) << "id " << c.id;
        // The call goes through I_Link, which shows that the inherited interface reaches the
        // derived class's table: it finds I_LinkOnValues too.
        EXPECT_EQ(c.ofOnValues, static_cast<I_Link*>(onValues.get())->QueryInterface(c.id)) << "id " << c.id;
    }
    EXPECT_EQ(linkStub, Registry().Find(21));
    I_Connectable* registered = Registry().Find(22);
    // The registry holds the link part of the object, not its key part, although both carry id 22.
    EXPECT_EQ(static_cast<I_Connectable*>(static_cast<ZC_Gen_Link*>(onValues.get())), registered);
    EXPECT_NE(keyStub, registered);
    EXPECT_EQ(22u, static_cast<const I_Connectable*>(keyStub)->get_RemoteID());
    // The smart pointer holds the only reference, so AddRef gives 2. The QueryInterface calls
    // above therefore added none.
    EXPECT_EQ(2, link->AddRef());
    EXPECT_EQ(1, link->Release());
}

TEST_F(LinkProxyTest, ThePlugInSlotCountsOnTheProxyAndFinalizesAfterTheRegistryEntryWent)
{
    struct Host
    {
        void* variable = nullptr;
        int calls = 0;
        // Starts as true, so the check at the end fails unless the finalizer ran and found the
        // entry gone.
        bool registeredThen = true;
        ClientStubRegistry* registry = nullptr;
    };
    // Static, so that the finalizer lambda can reach the host without a capture.
    static Host* sHost = nullptr;
    Host host;
    host.registry = &Registry();
    sHost = &host;

    ZC_Link* link = new ZC_Link(21, Connection());
    link->AddRef();
    smart_ptr<I_ForeignPlugin> first = link->get_ForeignPlugin();
    smart_ptr<I_ForeignPlugin> second = link->get_ForeignPlugin();
    EXPECT_EQ(first, second);
    // One reference from the AddRef above, one for each of the two plug-in pointers and this one
    // make 4. The plug-in has no count of its own: its pointers keep the whole proxy alive.
    EXPECT_EQ(4, link->AddRef());
    EXPECT_EQ(3, link->Release());
    host.variable = link;
    // Hands over the address of the host's variable, not its value, so that the proxy can set the
    // variable to null when it dies.
    first->put_BackRef(&host.variable);
    first->put_Finalize(
        [](I_ForeignPlugin*)
        {
            ++sHost->calls;
            sHost->registeredThen = sHost->registry->Find(21) != nullptr;
        });
    link->Release();
    EXPECT_EQ(0, host.calls);
    // The host's two references keep the proxy.
    second = nullptr;
    EXPECT_EQ(0, host.calls);
    first = nullptr;
    EXPECT_EQ(1, host.calls);
    EXPECT_FALSE(host.registeredThen);
    EXPECT_EQ(nullptr, host.variable);
    EXPECT_EQ(nullptr, Registry().Find(21));
}

TEST_F(LinkProxyTest, DestructionTakesOutOnlyItsOwnEntry)
{
    smart_ptr<ZC_Link> first(new ZC_Link(21, Connection()));
    // The id is already taken, so the first proxy keeps the entry. Destroying the duplicate must
    // not remove an entry that belongs to another object.
    smart_ptr<ZC_LinkOnValues> duplicate(new ZC_LinkOnValues(21, Connection()));
    const I_Connectable* firstEntry = Registry().Find(21);
    duplicate = nullptr;
    EXPECT_EQ(firstEntry, Registry().Find(21));
    // Id 0 marks a proxy without a server object. It is not registered, so the size stays 1.
    smart_ptr<ZC_Link> local(new ZC_Link(0, Connection()));
    EXPECT_EQ(1u, Registry().size());
    first = nullptr;
    EXPECT_TRUE(Registry().empty());
    EXPECT_THROW(ZC_Link(5, nullptr), xInternalError);
}

TEST_F(LinkProxyTest, StorageAndDiagnoseGoToTheServerThroughILink)
{
    smart_ptr<ZC_Link> link(new ZC_Link(21, Connection()));
    I_Link& asLink = *link;

    mSession.server->QueueReply(ReplyWriter().Bool(true).Packet());
    EXPECT_TRUE(asLink.get_Exists());
    EXPECT_EQ(0x20AB33D9u, LastRequest().command);
    EXPECT_EQ(21u, LastRequest().remoteID);

    // A failed size query does not throw: it returns 0 and leaves the code in the last client
    // error. Create, below, turns a server error into a typed exception instead.
    mSession.server->QueueReply(test::ErrorReply(0x42513, "no size"));
    EXPECT_EQ(0u, asLink.get_Size());
    EXPECT_EQ(0x91F0FCA3u, LastRequest().command);
    EXPECT_EQ(0x42513u, GetLastClientError());

    mSession.server->QueueReply(test::ErrorReply(0x42514, "cannot create"));
    EXPECT_THROW(asLink.Create(), zsql::xSyntaxOrAccessSQLError);
    EXPECT_EQ(0x62604270u, LastRequest().command);

    mSession.server->QueueReply(ReplyWriter().Bool(true).Packet());
    EXPECT_TRUE(asLink.Diagnose(smart_ptr<I_Location>(), static_cast<EVerboseLevel>(3)));
    EXPECT_EQ(0x635ABBADu, LastRequest().command);
    EXPECT_EQ(21u, LastRequest().remoteID);
    // The level 3 travels as the two bytes 00 03, followed by one zero byte.
    EXPECT_EQ(Hex("0003 00"), LastRequest().parameters);

    // Neither the stream overload nor a proxy with id 0 sends anything, so both return false
    // without a queued reply.
    const size_t sent = mSession.CallRequests().size();
    EXPECT_FALSE(asLink.Diagnose(smart_ptr<I_OStream>(), kVerbose_High));
    smart_ptr<ZC_Link> local(new ZC_Link(0, Connection()));
    EXPECT_FALSE(local->Diagnose(smart_ptr<I_Location>(), kVerbose_High));
    EXPECT_EQ(sent, mSession.CallRequests().size());
}

TEST_F(LinkProxyTest, AnIdentityChangeThroughTheLinkLeavesTheKeyStubAlone)
{
    smart_ptr<ZC_LinkOnValues> onValues(new ZC_LinkOnValues(22, Connection()));
    I_Connectable& keyStub = static_cast<ZC_Gen_LinkOnValues&>(*onValues);
    I_Connectable* linkParts[] = {static_cast<ZC_Gen_Link*>(onValues.get()), static_cast<ZC_Gen_Link2*>(onValues.get()),
                                  static_cast<ZC_Gen_Storage*>(onValues.get())};
    // The id changes with every step (30, 31, 32), so a part that missed an update would still
    // show the previous one.
    uint32_t id = 30;
    for (I_Connectable* through : linkParts)
    {
        through->put_RemoteID(id);
        for (I_Connectable* part : linkParts)
            EXPECT_EQ(id, part->get_RemoteID());
        EXPECT_EQ(22u, keyStub.get_RemoteID());
        ++id;
    }
}

TEST_F(LinkProxyTest, KeyFieldsComeFromTheTableTheServerNames)
{
    // A table made by the factory has two fields and registers itself.
    int tablesMade = 0;
    // Stands in for the table factory. The returned pointer takes its own reference before the
    // local one is released. The lambda refers to the local tablesMade, so it must not outlive
    // this test.
    get_ProxyFactories().table = [&tablesMade](uint32_t id, smart_ptr<I_Connection> connection)
    {
        ++tablesMade;
        smart_ptr<TableSpy> table(new TableSpy(id));
        table->CreateField(String("a"), 8, 0, nullptr);
        table->CreateField(String("b"), 8, 0, nullptr);
        table->put_Connection(connection);
        GetClientStubRegistry(*connection)->Register(table.get());
        return smart_ptr<I_Table>(table.get());
    };
    smart_ptr<TableSpy> known(new TableSpy(40));
    const smart_ptr<I_Field> knownField = known->CreateField(String("k"), 8, 0, nullptr);
    known->put_Connection(mSession.connection.get());
    mSession.Register(*known);
    smart_ptr<test::ConnectableSpy> notATable(new test::ConnectableSpy(50));
    mSession.Register(*notATable);
    smart_ptr<ZC_LinkOnValues> onValues(new ZC_LinkOnValues(22, Connection()));
    const I_LinkOnValues& keys = *onValues;

    // A reply names a table id (U32) and a field position (U16) that counts from 1: table 41 with
    // position 2 gives "b", the second field the factory creates. Table 0, an unknown position, an
    // object that is no table and a failed call give a null field.
    const struct
    {
        const char* name;
        bool primary;
        ServerAnswer answer;
        // The name of the field expected; null for none.
        const char* field;
    } cases[] = {
        {"table 0", true, {ReplyWriter().U32(0).U16(1).Packet()}, nullptr},
        {"registered table", true, {ReplyWriter().U32(40).U16(1).Packet()}, "k"},
        {"registered, no such field", false, {ReplyWriter().U32(40).U16(2).Packet()}, nullptr},
        {"registered, no table", false, {ReplyWriter().U32(50).U16(1).Packet()}, nullptr},
        {"new table", false, {ReplyWriter().U32(41).U16(2).Packet()}, "b"},
        {"error answer", true, {test::ErrorReply(0x42513, "no key")}, nullptr},
        {"dropped socket", true, {ReplyWriter().U32(40).U16(1).Packet(), 0}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        mSession.server->QueueReply(c.answer);
        smart_ptr<I_Field> field;
        EXPECT_NO_THROW(field = c.primary ? keys.get_PrimaryKeyField(3) : keys.get_ForeignKeyField(3));
        EXPECT_EQ(c.primary ? 0xB1A91E81u : 0xA37BA9E7u, LastRequest().command);
        EXPECT_EQ(Hex("0003"), LastRequest().parameters);
        if (c.field)
        {
            ASSERT_TRUE(field);
            EXPECT_EQ(String(c.field), field->get_Name());
        }
        else
        {
            EXPECT_FALSE(field);
        }
    }
    EXPECT_EQ(knownField, smart_ptr<I_Field>(known->get_Field(1)));
    // Two answers name table 40 and arrive intact, and each refreshes it, even the one whose
    // position 2 does not exist. The dropped answer does not.
    EXPECT_EQ(2, known->refreshes);
    EXPECT_EQ(1, notATable->refreshes);
    // Only id 41 was unknown to the registry. Id 0 does not reach the factory.
    EXPECT_EQ(1, tablesMade);
    // The code comes from the error answer. The dropped socket that follows does not replace it.
    EXPECT_EQ(0x42513u, GetLastClientError());
    get_ProxyFactories() = ProxyFactories();
}

} // namespace
} // namespace qmx
