#include "tests/remote/support/StubProxies.h"

#include <gtest/gtest.h>

#include <set>

#include "base/errors/EngineErrors.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/packets/Packet.h"
#include "remote/stubs/ProxyFactories.h"
#include "remote/stubs/RemoteCall.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{

const INTERFACE_ITEM* DatabaseProxy::GetInterfaceTable() const
{
    // Filled on the first call from that object's layout and reused afterwards; the {0, 0} row
    // marks the end, as no length is passed along.
    static const INTERFACE_ITEM table[] = {
        {IID_I_Database, OffsetOf<I_Database>(this)}, {IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {0, 0}};
    return table;
}

const INTERFACE_ITEM* TableProxy::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {IID_I_Table, OffsetOf<I_Table>(this)}, {0, 0}};
    return table;
}

void TableProxy::RecvStructure()
{
    // One full round trip: the request is sent before the answer is read, and VerifyResponse
    // checks it against the expected answer code. Remote id and connection must be set beforehand.
    // No field descriptions are taken from the answer here.
    smart_ptr<I_Connection> connection = get_Connection();
    PacketSnd request(*get_CachedOStream(), get_RemoteID(), kStructureRequest, nullptr, connection->get_Compressor(),
                      kStubRequestVersion);
    request.Send();
    PacketRcv answer(*get_CachedIStream(), nullptr, connection->get_Compressor());
    answer.Recieve();
    connection->VerifyResponse(answer, true, kStructureAnswer);
}

const INTERFACE_ITEM* CursorProxy::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Cursor, OffsetOf<zsql::I_Cursor>(this)},
                                           {IID_I_Table, OffsetOf<I_Table>(this)},
                                           {IID_I_Connectable, OffsetOf<I_Connectable>(this)},
                                           {0, 0}};
    return table;
}

FieldSpy::FieldSpy(uint32_t id) : FakeField(String("F"), 8)
{
    // The id is set directly, so a spy has one without any server answer.
    mRemoteID = id;
}

void* FieldSpy::QueryInterface(uint32_t id) const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_Field, OffsetOf<I_Field>(this)}, {IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {0, 0}};
    return InterfaceTableQueryInterface(this, table, id);
}

LinkSpy::LinkSpy(uint32_t id) : FakeLink(u"spy")
{
    mRemoteID = id;
}

void* LinkSpy::QueryInterface(uint32_t id) const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_Link, OffsetOf<I_Link>(this)}, {IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {0, 0}};
    return InterfaceTableQueryInterface(this, table, id);
}

IndexStyleSpy::IndexStyleSpy(uint32_t id) : FakeIndexStyle(u"style", 1)
{
    mRemoteID = id;
}

void* IndexStyleSpy::QueryInterface(uint32_t id) const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_IndexStyle, OffsetOf<I_IndexStyle>(this)}, {IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {0, 0}};
    return InterfaceTableQueryInterface(this, table, id);
}

StubTestServices::StubTestServices()
{
    InstallTestServices();
    gLastClientError = 0;
}

StubTestServices::~StubTestServices()
{
    // Dropping the factories also drops the counter pointer that InstallTableFactory captured,
    // before a later test could write through it.
    get_ProxyFactories() = ProxyFactories();
}

void CheckTranscript(StubSession& session, const std::vector<TranscriptRow>& rows)
{
    std::set<uint32_t> commands;
    for (const TranscriptRow& row : rows)
    {
        SCOPED_TRACE(row.method);
        // Requests accumulate over the session, so each row is judged by the growth from this
        // point.
        const size_t before = session.CallRequests().size();
        if (row.command != 0)
        {
            // insert reports false for a command already seen, which catches two rows sharing one.
            EXPECT_TRUE(commands.insert(row.command).second) << "a second method with this command";
            // Must be queued before the call, which expects its answer. Command 0 stands for a
            // method that sends nothing, and an answer queued for it would be left for the next
            // row.
            session.server->QueueReply(ReplyWriter().Raw(row.answer).Packet());
        }
        row.call();
        const std::vector<ServerRequest> requests = session.CallRequests();
        if (row.command == 0)
        {
            EXPECT_EQ(before, requests.size()) << "a local placeholder sent a request";
            continue;
        }
        // ASSERT leaves the function on failure, so `requests.back()` is the request of this row
        // and the remaining rows are skipped.
        ASSERT_EQ(before + 1, requests.size());
        const ServerRequest& request = requests.back();
        EXPECT_EQ(0x300, request.version);
        // The rows' calls have to go through a proxy with remote id 7.
        EXPECT_EQ(7u, request.remoteID);
        EXPECT_EQ(row.command, request.command);
        EXPECT_EQ(row.parameters, request.parameters);
    }
}

void CheckErrorConventions(StubSession& session, const std::vector<ErrorConventionRow>& rows)
{
    constexpr int32_t kCode = 0x42513;
    for (const ErrorConventionRow& row : rows)
    {
        SCOPED_TRACE(row.method);
        // Reset per row, since all rows use the same code and an old one would pass the check at
        // the end.
        gLastClientError = 0;
        session.server->QueueReply(ErrorReply(kCode, "refused"));
        if (row.throws)
        {
            try
            {
                row.call();
                ADD_FAILURE() << "no exception";
            }
            catch (const zsql::xSyntaxOrAccessSQLError& error)
            {
                EXPECT_EQ(static_cast<uint32_t>(kCode), error.get_ErrorCode());
            }
        }
        else
        {
            // Starts false so that a call that throws, and thus assigns nothing, fails the second
            // expectation too.
            bool isDefault = false;
            EXPECT_NO_THROW(isDefault = row.call());
            EXPECT_TRUE(isDefault);
        }
        EXPECT_EQ(static_cast<uint32_t>(kCode), GetLastClientError());
    }
    // Every error answer was read whole: the connection is still in step.
    EXPECT_TRUE(session.connection->get_IsConnected());
}

void InstallTableFactory(int* made)
{
    // `made` is captured as a bare pointer and must stay valid while the factory is installed;
    // null turns counting off.
    get_ProxyFactories().table = [made](uint32_t id, smart_ptr<I_Connection> connection)
    {
        smart_ptr<TableProxy> proxy(new TableProxy);
        // Id and connection come first because RecvStructure sends with both. The count rises only
        // after the structure has arrived, so a table whose request throws is not counted.
        proxy->put_RemoteID(id);
        proxy->put_Connection(connection);
        GetClientStubRegistry(*connection)->Register(proxy.get());
        proxy->RecvStructure();
        if (made)
            ++*made;
        return smart_ptr<I_Table>(proxy.get());
    };
}

} // namespace test
} // namespace qmx
