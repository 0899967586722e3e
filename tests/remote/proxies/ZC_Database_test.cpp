/*
 * Drives a database proxy against a scripted server session and checks both ends: the values,
 * exceptions and list entries the caller sees, and the commands, ids and parameter bytes the
 * server recorded. A test queues its replies in the order of the calls to come, makes the calls
 * and then reads CallRequests. Where nothing may go out, it compares the number of recorded
 * requests instead. The session's version text sets the process-wide protocol version, which
 * decides whether the attach carries a date format and whether files travel in chunks, so the
 * fixture puts that global back after a test.
 */
#include "remote/proxies/ZC_Database.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/EngineErrors.h"
#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/loader/DatabaseManager.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/connection/ZC_Connection.h"
#include "remote/core/ClientErrors.h"
#include "remote/proxies/ClientProxyFactories.h"
#include "remote/stubs/ProxyFactories.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubProxies.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/TestServer.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::Hex;
using test::ReplyWriter;
using test::ServerRequest;
using test::StubSession;
using test::TableProxy;

// The attach is addressed to this id, because a new proxy has no remote id of its own until the
// answer arrives.
constexpr uint32_t kConnectionID = 0x0A0B0C0D;

// The proxy with its lists in view.
class ListedDatabase : public ZC_Database
{
public:
    using ZC_Database::ZC_Database;
    // Reads the proxy's own list without a request, which lets a test tell a reused entry from a
    // second one for the same table.
    uint32_t Tables() const { return mTables->get_Count(); }
};

// A database proxy made as its factory makes one: remote id 7, no attach.
smart_ptr<ListedDatabase> FactoryMade(StubSession& session)
{
    // The default constructor sends nothing, unlike the one that takes a connection, so a test
    // starts with no recorded requests and queues no reply for the set-up.
    smart_ptr<ListedDatabase> proxy(new ListedDatabase);
    proxy->put_RemoteID(7);
    proxy->put_Connection(session.connection.get());
    return proxy;
}

// An answer without values, enough for requests where acceptance is the whole result.
Bytes Ok()
{
    return ReplyWriter().Packet();
}

class DatabaseProxyTest : public ::testing::Test
{
protected:
    // Without this a "3.5.2" session would leave its version to the tests that run later in the
    // same process.
    void TearDown() override { gHighestProtocolServerSupport = mVersionBefore; }

    // Taken before and after a step, the two counts show whether the step was answered locally.
    size_t Sent(const StubSession& session) const { return session.CallRequests().size(); }

    // Read while the fixture is constructed, so before a test body opens a session that changes
    // it.
    uint16_t mVersionBefore = gHighestProtocolServerSupport;
    test::StubTestServices mServices;
    test::Watchdog mWatchdog{"DatabaseProxyTest"};
};

// A "3.0" server gets the attach with version 0x300 and no parameters; a "3.5.2" server gets
// version 0x352 and one parameter, the proxy's date and time format. The rest of the loop body
// must hold for both.
TEST_F(DatabaseProxyTest, TheAttachAsksTheConnectionForADatabaseInTheServersForm)
{
    for (const char* versionText : {"3.0", "3.5.2"})
    {
        SCOPED_TRACE(versionText);
        StubSession session(versionText);
        const bool withFormat = gHighestProtocolServerSupport >= 0x352;
        // The body is empty; what the proxy takes from this answer is the 0x55 in the header, its
        // remote id from then on.
        session.server->QueueReply(ReplyWriter().Packet(79, 0x300, 0x55));
        smart_ptr<ZC_Database> proxy(new ZC_Database(session.connection.get()));

        // The attach is the newest entry here, and the size of this list is the base from which
        // the three later requests are counted.
        const std::vector<ServerRequest> sent = session.CallRequests();
        ASSERT_FALSE(sent.empty());
        const ServerRequest& attach = sent.back();
        EXPECT_EQ(6u, attach.command);
        EXPECT_EQ(kConnectionID, attach.remoteID);
        EXPECT_EQ(withFormat ? 0x352 : 0x300, attach.version);
        EXPECT_EQ(withFormat ? test::DTFormatForm(*proxy->get_DTFormat()) : Bytes(), attach.parameters);
        EXPECT_EQ(withFormat ? 1 : 0, attach.count);

        // Requests of all three interfaces go to the id the answer's header named.
        session.server->QueueReply(ReplyWriter().U32(1).Packet());
        // The replies stand in the order of the calls below, a number, a flag and a text, since
        // each call reads its answer in its own form.
        session.server->QueueReply(ReplyWriter().Bool(true).Packet());
        session.server->QueueReply(ReplyWriter().Text8("de").Packet());
        proxy->get_TableCount();
        static_cast<I_Encryptable&>(*proxy).get_IsEncrypted();
        static_cast<I_Localizable&>(*proxy).get_LocaleName();
        const std::vector<ServerRequest> after = session.CallRequests();
        ASSERT_EQ(sent.size() + 3, after.size());
        for (size_t i = sent.size(); i < after.size(); ++i)
            EXPECT_EQ(0x55u, after[i].remoteID);

        // The registry keeps the proxy under the answered id and hands out its I_Connectable part,
        // so that is the pointer to compare with.
        EXPECT_EQ(proxy->get_Connectable(), GetClientStubRegistry(*session.connection)->Find(0x55));
        DatabaseManager* manager = DatabaseManager::get_DatabaseManager();
        // A plain pointer takes no reference, so clearing proxy below really destroys the object.
        // After that the test uses only the address, as the key to search for.
        I_Database* listed = proxy.get();
        // FindIndex answers 0 for a database that is not listed, so listed ones have indexes above
        // 0.
        EXPECT_NE(0u, manager->FindIndex(listed));
        proxy = nullptr;
        EXPECT_EQ(0u, manager->FindIndex(listed));
        EXPECT_EQ(nullptr, GetClientStubRegistry(*session.connection)->Find(0x55));
    }
}

// Both failures leave the constructor by exception. The proxy must then be neither in the
// manager's list nor in the connection's registry, since no owner is left to take it out.
TEST_F(DatabaseProxyTest, AnAttachWithoutConnectionOrRefusedLeavesNoProxy)
{
    StubSession session;
    DatabaseManager* manager = DatabaseManager::get_DatabaseManager();
    // The base count for both failures; it is compared after the second one.
    const uint32_t listed = manager->get_DatabaseCount();
    try
    {
        ZC_Database proxy{smart_ptr<I_Connection>()};
        ADD_FAILURE() << "no exception";
    }
    catch (const xFeatureError& error)
    {
        // The client raises this code itself: the session's request count is still 0 afterwards.
        EXPECT_EQ(0xA503u, error.get_ErrorCode());
    }
    EXPECT_EQ(0u, Sent(session));

    // A refusal names an id in its header too; it must not become the proxy's.
    session.server->QueueReply(ReplyWriter().I32(0x51504).Text8("no database").Packet(69, 0x300, 0x66));
    try
    {
        ZC_Database proxy(session.connection.get());
        ADD_FAILURE() << "no exception";
    }
    catch (const xDBError& error)
    {
        // 0x51504 is the first value in the refusal's body, so the server's own code reaches the
        // caller.
        EXPECT_EQ(0x51504u, error.get_ErrorCode());
    }
    EXPECT_EQ(listed, manager->get_DatabaseCount());
    EXPECT_EQ(nullptr, GetClientStubRegistry(*session.connection)->Find(0x66));
}

// A proxy for an id the server has already given needs no attach. It goes into the connection's
// registry but, unlike an attached one, not into the DatabaseManager's list.
TEST_F(DatabaseProxyTest, TheFactoryRegistersAProxyWithoutAttachOrListing)
{
    StubSession session;
    const uint32_t listed = DatabaseManager::get_DatabaseManager()->get_DatabaseCount();
    smart_ptr<I_Database> made = Database_CreateInstance(0x44, session.connection.get());
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(0u, Sent(session));
    // AddRef returns the new count, so taking 1 off gives the count before the call. The result 1
    // means that made is the sole counted owner and the registry holds no reference; the Release
    // that follows restores the count.
    EXPECT_EQ(1, made->AddRef() - 1);
    made->Release();
    EXPECT_EQ(listed, DatabaseManager::get_DatabaseManager()->get_DatabaseCount());
    I_Connectable* registered = GetClientStubRegistry(*session.connection)->Find(0x44);
    ASSERT_NE(nullptr, registered);
    // The registry returns an I_Connectable pointer, whose address may differ from that of the
    // I_Database part of the same object, so the comparison goes through QueryInterface.
    EXPECT_EQ(made.get(), registered->QueryInterface(IID_I_Database));
    EXPECT_TRUE(made->get_IsRemote());
    // Dropping the last reference has to take the id out of the registry, or a later Find would
    // return a dead object.
    made = nullptr;
    EXPECT_EQ(nullptr, GetClientStubRegistry(*session.connection)->Find(0x44));

    InstallClientProxyFactories();
    // An assertion that ends the test, because the next statement calls this entry.
    ASSERT_TRUE(bool(get_ProxyFactories().database));
    EXPECT_NE(nullptr, get_ProxyFactories().database(0x45, session.connection.get()));
}

// Each look-up asks the server and gets a table id back; the proxy then matches the id against its
// list. So every look-up below has a reply queued, even for a table that is already known.
TEST_F(DatabaseProxyTest, LookUpsAndCreationsKeepOneEntryPerTable)
{
    StubSession session;
    test::InstallTableFactory();
    smart_ptr<ListedDatabase> proxy = FactoryMade(session);

    // Both answers name 0x20. The look-up by name makes the entry and the one by index has to find
    // it, which leaves the list at 1.
    session.server->QueueReply(ReplyWriter().U32(0x20).Packet());
    session.server->QueueReply(ReplyWriter().U32(0x20).Packet());
    smart_ptr<I_Table> byName = proxy->get_Table(String("t"));
    smart_ptr<I_Table> byIndex = proxy->get_Table(1u);
    ASSERT_NE(nullptr, byName);
    EXPECT_EQ(byName.get(), byIndex.get());
    EXPECT_EQ(1u, proxy->Tables());

    session.server->QueueReply(ReplyWriter().U32(0x21).Packet());
    session.server->QueueReply(ReplyWriter().U32(0x21).Packet());
    // Creation lists the table under 0x21 at once, so the look-up after it returns the same object
    // and the count goes from 1 to 2, not to 3.
    smart_ptr<I_Table> created = proxy->CreateTable("u", kTblPermanent, kStorage_Disk, 0);
    EXPECT_EQ(created.get(), proxy->get_Table(u"u").get());
    EXPECT_EQ(2u, proxy->Tables());

    // The list's reference keeps the proxy alive for the next look-up.
    I_Table* kept = created.get();
    created = nullptr;
    session.server->QueueReply(ReplyWriter().U32(0x21).Packet());
    EXPECT_EQ(kept, proxy->get_Table("u").get());

    // A listed table leaves the list even when the server refuses the drop; an
    // unlisted one is still asked for.
    session.server->QueueReply(test::ErrorReply(0x42000, "refused"));
    // Of 0x20 and 0x21 only the entry for byName goes, so the count falls from 2 to 1 although the
    // call throws.
    EXPECT_THROW(proxy->DropTable(byName), zsql::xSyntaxOrAccessSQLError);
    EXPECT_EQ(1u, proxy->Tables());
    // This proxy was made outside the database's list, so dropping it sends the request and leaves
    // the count at 1.
    smart_ptr<TableProxy> stranger = test::MakeProxy<TableProxy>(session, 0x30);
    session.server->QueueReply(Ok());
    proxy->DropTable(stranger.get());
    const ServerRequest drop = session.CallRequests().back();
    EXPECT_EQ(0x9A4BB06Au, drop.command);
    // The drop names the table by its remote id, 0x30, as four bytes with the highest first.
    EXPECT_EQ(Hex("00000030"), drop.parameters);
    EXPECT_EQ(1u, proxy->Tables());
}

// The open flag is set after the server has accepted a request, not when it is sent, and
// get_IsOpen also depends on the connection still answering.
TEST_F(DatabaseProxyTest, TheOpenFlagFollowsAcceptedRequestsAndTheConnection)
{
    StubSession session;
    smart_ptr<ListedDatabase> proxy = FactoryMade(session);
    // Closing a database that was never opened returns without a request; no reply is queued for
    // it.
    proxy->Close();
    EXPECT_EQ(0u, Sent(session));
    EXPECT_FALSE(proxy->get_IsOpen());

    session.server->QueueReply(test::ErrorReply(0x51504, "no"));
    EXPECT_THROW(proxy->Open(), xDBError);
    EXPECT_FALSE(proxy->get_IsOpen());
    session.server->QueueReply(Ok());
    proxy->Open();
    EXPECT_TRUE(proxy->get_IsOpen());
    session.server->QueueReply(Ok());
    proxy->Close();
    EXPECT_EQ(0x583E9091u, session.CallRequests().back().command);
    EXPECT_FALSE(proxy->get_IsOpen());

    // A server that stops answering pings: the flag stays set, the answer is false.
    test::TestServer::Options options;
    options.dropPing = true;
    // Declared before the connection and the proxy, so on leaving the scope it is destroyed after
    // them and is still there while they shut down.
    test::TestServer server(options);
    smart_ptr<ZC_Connection> connection(new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"),
                                                          nullptr, server.get_Port(), 5, nullptr));
    // Has to come before Open, because the login sends the password over an unencrypted stream and
    // is refused without this permission.
    connection->put_PlainPasswordsAllowed(true);
    connection->Open();
    smart_ptr<ZC_Database> unreachable(new ZC_Database);
    unreachable->put_RemoteID(7);
    unreachable->put_Connection(connection.get());
    server.QueueReply(Ok());
    unreachable->Create();
    // The server accepted Create, so the false comes from the unanswered ping and not from a flag
    // that was never set.
    EXPECT_FALSE(unreachable->get_IsOpen());
}

// Setters and getters both talk to the server, and both bring the proxy's DTFormat up to date once
// the server has agreed. Code that reads the format directly then sees current values without a
// request.
TEST_F(DatabaseProxyTest, DateAndTimeAccessorsKeepTheLocalFormat)
{
    StubSession session;
    smart_ptr<ListedDatabase> proxy = FactoryMade(session);
    // A reference and not a copy, so the local functions below see each change the proxy makes.
    const DTFormat& format = *proxy->get_DTFormat();
    // One row per property. The date separator shows the course: the setter stores ';', the server
    // then answers 002D, which is '-', and the getter returns '-' and stores it over the ';'. The
    // value put and the value answered differ in a row, so a step that failed to update the format
    // would show. The centuries are answered in four bytes (0000076C is 1900), the others in two
    // (0045 is 69).
    struct Case
    {
        const char* name;
        std::function<void()> put;
        uint32_t putCommand;
        uint32_t afterPut;
        Bytes answer;
        std::function<uint32_t()> get;
        uint32_t afterGet;
        std::function<uint32_t()> local;
    } const cases[] = {
        {"date separator", [&] { proxy->put_DateSep(u';'); }, 0x422B0106, u';', Hex("002D"),
         [&] { return uint32_t(proxy->get_DateSep()); }, u'-', [&] { return uint32_t(format.DateSep); }},
        {"time separator", [&] { proxy->put_TimeSep(u'.'); }, 0xF98B7319, u'.', Hex("003A"),
         [&] { return uint32_t(proxy->get_TimeSep()); }, u':', [&] { return uint32_t(format.TimeSep); }},
        {"date order", [&] { proxy->put_DateFormat(kYMD); }, 0x07B25555, kYMD, Hex("0001"),
         [&] { return uint32_t(proxy->get_DateFormat()); }, kDMY, [&] { return uint32_t(format.DateFormat); }},
        {"century bound", [&] { proxy->put_CenturyBound(30); }, 0x69E2A2D9, 30, Hex("0045"),
         [&] { return uint32_t(proxy->get_CenturyBound()); }, 69, [&] { return uint32_t(format.CenturyBound); }},
        {"first century", [&] { proxy->put_Century1(1800); }, 0x707BBBE2, 1800, Hex("0000076C"),
         [&] { return proxy->get_Century1(); }, 1900, [&] { return uint32_t(format.Century1); }},
        {"second century", [&] { proxy->put_Century2(2100); }, 0xEE6744C4, 2100, Hex("000007D0"),
         [&] { return proxy->get_Century2(); }, 2000, [&] { return uint32_t(format.Century2); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        session.server->QueueReply(Ok());
        c.put();
        EXPECT_EQ(c.putCommand, session.CallRequests().back().command);
        // Taken after the setter's request, so the comparison below proves that reading the format
        // sends nothing.
        const size_t sent = Sent(session);
        EXPECT_EQ(c.afterPut, c.local());
        EXPECT_EQ(sent, Sent(session));

        session.server->QueueReply(ReplyWriter().Raw(c.answer).Packet());
        EXPECT_EQ(c.afterGet, c.get());
        EXPECT_EQ(c.afterGet, c.local());

        // A refused setter leaves the local copy alone.
        session.server->QueueReply(test::ErrorReply(0x42000, "no"));
        // The setter tries to store afterPut again; the format must still hold afterGet, the last
        // value the server confirmed.
        EXPECT_THROW(c.put(), zsql::xSyntaxOrAccessSQLError);
        EXPECT_EQ(c.afterGet, c.local());
    }
}

// No reply is queued in this test, since none of these calls may reach the server. Both forms of
// CloneDB return without a request.
TEST_F(DatabaseProxyTest, LocalAnswersSendNothing)
{
    StubSession session;
    smart_ptr<ListedDatabase> proxy = FactoryMade(session);
    test::ScratchFolder folder("zk_database_proxy_");
    proxy->CloneDB(smart_ptr<I_Database>(proxy.get()), true);
    proxy->CloneDB(smart_ptr<I_Location>(CreateDiskLocation("clone.zdb")), false);
    internal::RegisterStandardValues();
    smart_ptr<I_Value> value = proxy->CreateValue(19, 1, nullptr);
    ASSERT_NE(nullptr, value);
    // The value is made on the client without a request, yet reports itself as remote.
    EXPECT_TRUE(value->get_IsRemote());
    EXPECT_TRUE(proxy->get_IsRemote());
    EXPECT_EQ(0u, proxy->get_Error());
    EXPECT_EQ(0u, Sent(session));
}

// Builds a file chunk, command 15: the number of bytes here, the number still to come, then the
// bytes. A remaining of 0 marks the last chunk, so "<db/>" with 0 is a whole file of 5 bytes.
Bytes Chunk(const std::string& bytes, uint64_t remaining)
{
    return ReplyWriter()
        .U32(static_cast<uint32_t>(bytes.size()))
        .U64(remaining)
        .Raw(Bytes(bytes.begin(), bytes.end()))
        .Packet(15, 0x300, 0);
}

// From version 0x352 on, files travel as chunk packets of their own; before that they are embedded
// in the request or the answer. The same file contents go through both ways.
TEST_F(DatabaseProxyTest, DumpFilesTravelAsTheServersVersionAsks)
{
    for (const char* versionText : {"3.0", "3.5.2"})
    {
        SCOPED_TRACE(versionText);
        StubSession session(versionText);
        const bool chunked = gHighestProtocolServerSupport >= 0x352;
        smart_ptr<ListedDatabase> proxy = FactoryMade(session);
        test::ScratchFolder folder("zk_database_proxy_");
        // A relative name, which lands in the scratch folder and can be read back from there.
        const std::string dumpPath = "dump.xml";
        smart_ptr<I_Location> dump(CreateDiskLocation(dumpPath.c_str()));

        // Dump: the file arrives in chunks before the final answer, or inside it.
        if (chunked)
        {
            // The order matters: the chunk has to arrive before the answer that ends the request.
            session.server->QueueReply(Chunk("<db/>", 0));
            session.server->QueueReply(Ok());
        }
        else
            session.server->QueueReply(ReplyWriter().File(Hex("3C64622F3E")).Packet());
        proxy->Dump(dump, 2, kDumpStructure, true, kOS_MacOS, "UTF-8");
        EXPECT_EQ("<db/>", folder.ReadFile(dumpPath.c_str()));
        std::vector<ServerRequest> sent = session.CallRequests();
        // In the chunked form the client acknowledges the chunk with a packet of its own, command
        // 79, so the dump request is the last but one.
        const size_t dumpAt = sent.size() - (chunked ? 2 : 1);
        EXPECT_EQ(0xF7009DF9u, sent[dumpAt].command);
        // The parameters in call order: 2 in one byte, the dump kind in two, the flag in one, the
        // operating system in two, then the encoding as text.
        EXPECT_EQ(test::Join({Hex("02 0001 01 0001"), test::Text8("UTF-8")}), sent[dumpAt].parameters);
        if (chunked)
        {
            EXPECT_EQ(79u, sent.back().command);
        }

        // LoadDump: the file follows the request in chunks, or rides inside it first.
        session.server->QueueReply(Ok());
        if (chunked)
            session.server->QueueReply(Ok());
        // Only the path of this location travels, as text; the dump is the file whose contents are
        // sent.
        smart_ptr<I_Location> target(CreateDiskLocation("/srv/db.zdb"));
        proxy->LoadDump(dump, target, 2, "UTF-8");
        sent = session.CallRequests();
        // Here the chunk is what follows the request, so again the request is the last but one in
        // the chunked form.
        const ServerRequest& load = sent[sent.size() - (chunked ? 2 : 1)];
        EXPECT_EQ(0xE6C574B5u, load.command);
        size_t paramsAt = 0;
        if (chunked)
        {
            EXPECT_EQ(15u, sent.back().command);
            // The layout is that of Chunk: length 5, nothing remaining, then the five bytes of
            // "<db/>".
            EXPECT_EQ(Hex("00000005 0000000000000000 3C64622F3E"), sent.back().parameters);
        }
        else
        {
            const test::RequestFile file = load.FileAt(0);
            EXPECT_EQ(Hex("3C64622F3E"), file.contents);
            // The embedded file comes first, so the ordinary parameters start where it ends; in
            // the chunked form they start at 0.
            paramsAt = file.end;
        }
        EXPECT_EQ(test::Join({test::Text8("/srv/db.zdb"), Hex("02"), test::Text8("UTF-8")}),
                  Bytes(load.parameters.begin() + static_cast<std::ptrdiff_t>(paramsAt), load.parameters.end()));

        // Diagnose: the verdict, and the report file of the location form.
        session.server->QueueReply(ReplyWriter().Bool(true).File(Hex("6F6B")).Packet());
        EXPECT_TRUE(proxy->Diagnose(smart_ptr<I_Location>(CreateDiskLocation("report.txt")), kVerbose_Normal));
        // 6F6B in the reply are the characters "ok". The verdict is read first and the file after
        // it.
        EXPECT_EQ("ok", folder.ReadFile("report.txt"));
        EXPECT_EQ(Hex("0002 01"), session.CallRequests().back().parameters);
        session.server->QueueReply(test::ErrorReply(0x42000, "no"));
        // The typed null pointer picks the stream overload. The request still goes out, and a
        // refusal becomes a false verdict instead of an exception.
        EXPECT_FALSE(proxy->Diagnose(smart_ptr<I_OStream>(), kVerbose_Normal));
        EXPECT_EQ(0x7D98FF85u, session.CallRequests().back().command);
    }
}

} // namespace
} // namespace qmx
