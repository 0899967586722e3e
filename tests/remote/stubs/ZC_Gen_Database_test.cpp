/*
 * Tests the client-side database stub against a scripted server. A test queues answer packets on
 * the session's server, calls the proxy, and then compares what came back, or which exception was
 * thrown, with what the session recorded as sent. Answers are used up in the order they were
 * queued, so the queue order has to match the call order. Files that a call may write or must
 * leave alone live in a scratch folder owned by the fixture.
 */
#include "remote/stubs/ZC_Gen_Database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/errors/EngineErrors.h"
#include "base/io/I_Location.h"
#include "base/io/PropertyContainer.h"
#include "base/values/I_Value.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/stubs/ProxyFactories.h"
#include "remote/stubs/ZC_Gen_SqlDatabase.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubProxies.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/FakeCursor.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::DatabaseProxy;
using test::Hex;
using test::MakeProxy;
using test::ReplyWriter;
using test::ServerAnswer;
using test::StubSession;
using test::Text8;

// An SQL-database proxy: both database stubs under one object, as the client
// core's SQL database has them.
class SqlDatabaseProxy : public zsql::ZC_Gen_SqlDatabase, public ZC_Gen_Database
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Pairs interface ids with the offset of the matching base inside this object. The two bases
    // lie at different offsets, so each needs its own entry, and the zero entry ends the list.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // Filled on the first call from that object and reused afterwards, which works because the
        // offsets are the same in every SqlDatabaseProxy.
        static const INTERFACE_ITEM table[] = {{IID_I_SqlDatabase, OffsetOf<zsql::I_SqlDatabase>(this)},
                                               {IID_I_Database, OffsetOf<I_Database>(this)},
                                               {0, 0}};
        return table;
    }
};

// GoogleTest builds a new fixture for each test, so queued answers, recorded requests and scratch
// files do not carry over from one test to the next.
class DatabaseStubTest : public ::testing::Test
{
protected:
    // Builds a location inside the scratch folder. This names a file without creating it, which
    // the placeholder test relies on when it checks that no file appeared.
    smart_ptr<I_Location> At(const char* name) const
    {
        return smart_ptr<I_Location>(CreateDiskLocation((mFolder.get_Path() + "/" + name).c_str()));
    }
    std::string Read(const char* name) const { return mFolder.ReadFile(name); }
    void Write(const char* name, const std::string& bytes) const { mFolder.WriteFile(name, bytes); }

    // Members are built in declaration order. mSession has to stay above mDatabase, whose
    // initializer attaches the proxy to that session.
    test::StubTestServices mServices;
    StubSession mSession;
    smart_ptr<DatabaseProxy> mDatabase = MakeProxy<DatabaseProxy>(mSession);
    test::ScratchFolder mFolder{"zk_database_stub_"};
    test::Watchdog mWatchdog{"DatabaseStubTest"};
};

// Covers the wire form of the whole interface in one table. A row holds a label, the call, the
// command number, the expected parameter bytes and the answer to give. Command 0 marks a method
// that must answer locally without sending a request.
TEST_F(DatabaseStubTest, EachMethodSendsItsCommandAndParameters)
{
    // The helper objects have distinct ids, 0x31, 0x11, 0x41 and 0x51, so an object argument can
    // be recognised in the request. DropTable(table), for example, must send 00000011.
    const smart_ptr<DatabaseProxy> target = MakeProxy<DatabaseProxy>(mSession, 0x31);
    const smart_ptr<test::TableProxy> table = MakeProxy<test::TableProxy>(mSession, 0x11);
    const smart_ptr<test::LinkSpy> link(new test::LinkSpy(0x41));
    const smart_ptr<test::IndexStyleSpy> style(new test::IndexStyleSpy(0x51));
    // An empty container still takes its place in the request. CreateLink sends the name, 0002 for
    // the kind, 00000000 for no properties, and then 01 and 00 for the two flags.
    const smart_ptr<I_PropertyContainer> noProperties(new PropertyContainer);
    // An empty path goes out as a string of length zero, which is the four zero bytes expected for
    // put_Location.
    const smart_ptr<I_Location> emptyPath(CreateDiskLocation(""));
    ZC_Gen_Database& d = *mDatabase;
    const Bytes none;
    const Bytes yes = Hex("01");
    // Zero answers in the widths the getters read. As an object id, a zero u32 stands for no
    // object, so the rows that return a table, link or index style need no proxy to be made.
    const Bytes u16 = Hex("0000");
    const Bytes u32 = Hex("00000000");
    const Bytes u64 = Hex("0000000000000000");
    // Numbers travel with the high byte first: put_Century1(1900) must send 0000076C and
    // GetTableByID(-2) must send FFFFFFFE. CloneDB to a location sends just its flag, 01, because
    // the path is used on the client, where the answered file is written. The u64 zero answering
    // it is a file of length zero.
    test::CheckTranscript(
        mSession,
        {
            {"get_Name", [&] { d.get_Name(); }, 0xF0A164B7, none, Text8("db")},
            {"get_TableCount", [&] { d.get_TableCount(); }, 0xEA79B07C, none, u32},
            {"get_LinkCount", [&] { d.get_LinkCount(); }, 0xC0AF978D, none, u32},
            {"get_Error", [&] { d.get_Error(); }, 0, none, none},
            {"get_SchemaVersion", [&] { d.get_SchemaVersion(); }, 0xD68B5FFD, none, u16},
            {"put_SchemaVersion", [&] { d.put_SchemaVersion(7); }, 0x53F2685D, Hex("0007"), none},
            {"get_Size", [&] { d.get_Size(); }, 0xA7E6AE98, none, u64},
            {"get_IndexCount", [&] { d.get_IndexCount(); }, 0xFB413628, none, u32},
            {"get_DateFormat", [&] { d.get_DateFormat(); }, 0xB97610DC, none, u16},
            {"put_DateFormat", [&] { d.put_DateFormat(kYMD); }, 0x07B25555, Hex("0002"), none},
            {"get_DateSep", [&] { d.get_DateSep(); }, 0x5AEEB563, none, u16},
            {"put_DateSep", [&] { d.put_DateSep(0x002E); }, 0x422B0106, Hex("002E"), none},
            {"get_TimeSep", [&] { d.get_TimeSep(); }, 0x245C5B17, none, u16},
            {"put_TimeSep", [&] { d.put_TimeSep(0x003A); }, 0xF98B7319, Hex("003A"), none},
            {"get_CenturyBound", [&] { d.get_CenturyBound(); }, 0x5D530F0C, none, u16},
            {"put_CenturyBound", [&] { d.put_CenturyBound(30); }, 0x69E2A2D9, Hex("001E"), none},
            {"get_Century1", [&] { d.get_Century1(); }, 0xC7C23423, none, u32},
            {"put_Century1", [&] { d.put_Century1(1900); }, 0x707BBBE2, Hex("0000076C"), none},
            {"get_Century2", [&] { d.get_Century2(); }, 0x0DF24752, none, u32},
            {"put_Century2", [&] { d.put_Century2(2000); }, 0xEE6744C4, Hex("000007D0"), none},
            {"get_DTFormat", [&] { d.get_DTFormat(); }, 0, none, none},
            {"get_BigEndian", [&] { d.get_BigEndian(); }, 0x413F05A8, none, yes},
            {"put_BigEndian", [&] { d.put_BigEndian(true); }, 0x8F2806D4, Hex("01"), none},
            {"get_Exists", [&] { d.get_Exists(); }, 0xAF4962F3, none, yes},
            {"get_IsOpen", [&] { d.get_IsOpen(); }, 0x063D5E16, none, yes},
            {"get_IsReadOnly", [&] { d.get_IsReadOnly(); }, 0xC4F77502, none, yes},
            {"get_IsRemote", [&] { d.get_IsRemote(); }, 0x7FBAB33B, none, yes},
            {"get_Location", [&] { d.get_Location(); }, 0x34EF5561, none, Text8("p")},
            {"put_Location", [&] { d.put_Location(emptyPath); }, 0xB91014B9, Hex("00000000"), none},
            {"get_Mode", [&] { d.get_Mode(); }, 0x8BA20D14, none, u16},
            {"put_Mode", [&] { d.put_Mode(kDsc_DatBlb_Ind); }, 0x004A83AC, Hex("0003"), none},
            {"get_SegmentSize", [&] { d.get_SegmentSize(); }, 0xA6806AC2, none, u32},
            {"put_SegmentSize", [&] { d.put_SegmentSize(0x10000); }, 0x1DFBEDF1, Hex("00010000"), none},
            {"Create", [&] { d.Create(); }, 0xC6C0925B, none, none},
            {"Open", [&] { d.Open(); }, 0xBD796F13, none, none},
            {"Close", [&] { d.Close(); }, 0x583E9091, none, none},
            {"Flush", [&] { d.Flush(); }, 0xFAB1E55E, none, none},
            {"ThrowOut", [&] { d.ThrowOut(); }, 0x827347A4, none, none},
            {"CloneDB(database)", [&] { d.CloneDB(smart_ptr<I_Database>(target.get()), false); }, 0x7992099B,
             Hex("00000031 00"), none},
            {"CloneDB(location)", [&] { d.CloneDB(At("clone.zdb"), true); }, 0x9DEE4E51, Hex("01"), u64},
            {"get_Table(index)", [&] { d.get_Table(2u); }, 0x0B078C46, Hex("00000002"), u32},
            {"get_Table(name)", [&] { d.get_Table(String("T")); }, 0x6185891F, Text8("T"), u32},
            {"GetTableByID", [&] { d.GetTableByID(-2); }, 0xAF39C577, Hex("FFFFFFFE"), u32},
            {"get_Link(index)", [&] { d.get_Link(3u); }, 0xD61A2368, Hex("00000003"), u32},
            {"get_Link(name)", [&] { d.get_Link(String("L")); }, 0x499EBFA6, Text8("L"), u32},
            {"GetLinkByID", [&] { d.GetLinkByID(4); }, 0x47618DFB, Hex("00000004"), u32},
            {"CreateValue", [&] { d.CreateValue(8, 0, nullptr); }, 0, none, none},
            {"CreateTable", [&] { d.CreateTable(String("T"), kTblPermanent, kStorage_RAM, 5); }, 0x164583E9,
             test::Join({Text8("T"), Hex("0001 0002 00000005")}), u32},
            {"DropTable", [&] { d.DropTable(smart_ptr<I_Table>(table.get())); }, 0x9A4BB06A, Hex("00000011"), none},
            {"CreateLink", [&] { d.CreateLink(String("L"), kLinkKind_Binary, noProperties, true, false); }, 0xCEEEF55F,
             test::Join({Text8("L"), Hex("0002 00000000 01 00")}), u32},
            {"DropLink", [&] { d.DropLink(smart_ptr<I_Link>(link.get())); }, 0x403EED11, Hex("00000041"), none},
            {"GetNextIndStyleID", [&] { d.GetNextIndStyleID(true); }, 0x668C5614, Hex("01"), u32},
            {"get_IndexStyle_ByIndex", [&] { d.get_IndexStyle_ByIndex(1); }, 0xF289EDA3, Hex("00000001"), u32},
            {"get_IndexStyle(id)", [&] { d.get_IndexStyle(9u); }, 0xEFBF6469, Hex("00000009"), u32},
            {"get_IndexStyle(name)", [&] { d.get_IndexStyle(String("S")); }, 0x68660E3D, Text8("S"), u32},
            {"get_IndexStyleCount", [&] { d.get_IndexStyleCount(); }, 0xD93817BE, none, u32},
            {"CreateIndexStyle", [&] { d.CreateIndexStyle(String("S"), false); }, 0x10C2E297,
             test::Join({Text8("S"), Hex("00")}), u32},
            {"DropIndexStyle", [&] { d.DropIndexStyle(smart_ptr<I_IndexStyle>(style.get())); }, 0x1A16DAB3,
             Hex("00000051"), none},
            {"Compact", [&] { d.Compact(); }, 0x0F0848D3, none, none},
            {"Defragment", [&] { d.Defragment(); }, 0x50E90F64, none, none},
            {"Diagnose(stream)", [&] { d.Diagnose(smart_ptr<I_OStream>(), kVerbose_Low); }, 0, none, none},
            {"Diagnose(location)", [&] { d.Diagnose(At("report"), kVerbose_Low); }, 0, none, none},
            {"Reindex", [&] { d.Reindex(); }, 0x853FD2E1, none, none},
            {"Repair", [&] { d.Repair(); }, 0xB007D263, none, none},
            {"SetMacTypes", [&] { d.SetMacTypes(1, 2, 3, 4); }, 0x3AB96948, Hex("00000001 00000002 00000003 00000004"),
             none},
            {"Dump", [&] { d.Dump(At("dump"), 1, kDumpStructure, true, kOS_Unix, "UTF-8"); }, 0, none, none},
            {"LoadDump", [&] { d.LoadDump(At("dump"), At("db"), 1, "UTF-8"); }, 0, none, none},
            {"get_LastInserted_RecID", [&] { d.get_LastInserted_RecID(); }, 0x8862463F, none, u32},
        });
}

// Two error conventions exist side by side, and callers depend on which one a method follows. Rows
// with false swallow the server's error and return a default, while rows with true let it reach
// the caller as an exception.
TEST_F(DatabaseStubTest, ErrorAnswersFollowEachMethodsConvention)
{
    ZC_Gen_Database& d = *mDatabase;
    // The lambda reports whether the call gave its default. Methods without a result use the comma
    // operator to yield true, so for them the row checks just whether an exception came out.
    test::CheckErrorConventions(mSession,
                                {
                                    {"get_Size", false, [&] { return d.get_Size() == 0; }},
                                    {"get_IndexCount", false, [&] { return d.get_IndexCount() == 0; }},
                                    {"get_SegmentSize", false, [&] { return d.get_SegmentSize() == 0; }},
                                    {"get_IndexStyleCount", false, [&] { return d.get_IndexStyleCount() == 0; }},
                                    {"GetNextIndStyleID", false, [&] { return d.GetNextIndStyleID(false) == 0; }},
                                    {"get_LastInserted_RecID", false, [&] { return d.get_LastInserted_RecID() == 0; }},
                                    {"get_BigEndian", false, [&] { return !d.get_BigEndian(); }},
                                    {"get_Exists", false, [&] { return !d.get_Exists(); }},
                                    {"get_Mode", false, [&] { return d.get_Mode() == 0; }},
                                    {"put_BigEndian", false, [&] { return d.put_BigEndian(true), true; }},
                                    {"put_Mode", false, [&] { return d.put_Mode(kDscDatBlbInd), true; }},
                                    {"Reindex", false, [&] { return d.Reindex(), true; }},
                                    {"get_TableCount", true, [&] { return d.get_TableCount() == 0; }},
                                    {"get_Name", true, [&] { return d.get_Name().isEmpty(); }},
                                    {"put_SegmentSize", true, [&] { return d.put_SegmentSize(1), true; }},
                                    {"Create", true, [&] { return d.Create(), true; }},
                                });
}

// Checks a 16-bit, a 64-bit and a text result with values other than zero, since the transcript
// test answers its numeric getters with zeros and would not notice a wrong byte order.
TEST_F(DatabaseStubTest, ResultsAreReadInTheirForms)
{
    mSession.server->QueueReply(ReplyWriter().U16(0x002D).Packet());
    // The eight bytes all differ, so a swapped, shifted or shortened read would change the result.
    mSession.server->QueueReply(ReplyWriter().U64(0x0102030405060708).Packet());
    mSession.server->QueueReply(ReplyWriter().Text8("srv/a.zdb").Packet());

    EXPECT_EQ(0x002D, mDatabase->get_DateSep());
    EXPECT_EQ(0x0102030405060708u, mDatabase->get_Size());
    const smart_ptr<I_Location> location = mDatabase->get_Location();
    ASSERT_NE(nullptr, location);
    // The path comes back as a pointer, so it is asserted before the comparison below dereferences
    // it.
    ASSERT_NE(nullptr, location->get_Path());
    EXPECT_EQ(String("srv/a.zdb"), *location->get_Path());
}

// The location names a file on the server, so the path must travel as plain text even when a file
// of that name also exists on the client. That local file must be neither opened for writing nor
// replaced.
TEST_F(DatabaseStubTest, PutLocationSendsThePathAndLeavesTheFileAlone)
{
    // The file has to exist beforehand, otherwise there would be no contents or modification time
    // to compare.
    Write("a.zdb", "contents");
    struct stat before;
    ASSERT_EQ(0, stat((mFolder.get_Path() + "/a.zdb").c_str(), &before));
    mSession.server->QueueReply(ReplyWriter().Packet());

    mDatabase->put_Location(At("a.zdb"));

    const auto requests = mSession.CallRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(Text8(mFolder.get_Path() + "/a.zdb"), requests[0].parameters);
    struct stat after;
    ASSERT_EQ(0, stat((mFolder.get_Path() + "/a.zdb").c_str(), &after));
    EXPECT_EQ("contents", Read("a.zdb"));
    // Seconds and nanoseconds are both compared, because rewriting the same contents within the
    // same second would show up in the nanoseconds alone.
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

// The server answers with the bytes of the clone and the stub writes them to the local location.
// An existing file may be replaced only once the full announced length has been received.
TEST_F(DatabaseStubTest, CloneToALocationWritesTheAnsweredFileOnlyWhenItArrivedWhole)
{
    // An empty file is a valid answer and differs from a failed one: "" means the file is written
    // with no contents, null means it must not be touched. The last case announces 5 bytes but
    // carries 2, so the call has to fail.
    struct Case
    {
        const char* name;
        ReplyWriter answer;
        // Null: the call fails and the old file stays.
        const char* written;
    } const cases[] = {
        {"three bytes", ReplyWriter().File(Hex("616263")), "abc"},
        {"empty", ReplyWriter().File({}), ""},
        {"cut short", ReplyWriter().FileClaiming(5, Hex("6162")), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Written anew in each round, since a successful case replaces the contents and the
        // failing case needs "old" to be there.
        Write("clone.zdb", "old");
        mSession.server->QueueReply(c.answer.Packet());
        if (c.written)
        {
            mDatabase->CloneDB(At("clone.zdb"), false);
            EXPECT_EQ(c.written, Read("clone.zdb"));
        }
        else
        {
            EXPECT_THROW(mDatabase->CloneDB(At("clone.zdb"), false), xConnectionError);
            EXPECT_EQ("old", Read("clone.zdb"));
        }
        // Looks for a leftover file whose name continues after the target's. None may remain,
        // whether the call succeeded or threw.
        EXPECT_EQ("", mFolder.FindFile("clone.zdb."));
    }
    // A location that names no file is refused before anything is sent.
    const size_t sent = mSession.CallRequests().size();
    // A null location and one with an empty path are different objects but get the same refusal.
    for (const smart_ptr<I_Location>& nowhere : {smart_ptr<I_Location>(), smart_ptr<I_Location>(CreateDiskLocation(""))})
        EXPECT_THROW(mDatabase->CloneDB(nowhere, true), xInternalError);
    EXPECT_EQ(sent, mSession.CallRequests().size());
}

// A link answer is an id, followed by a kind only when the client has no proxy for that id yet.
// Reading the kind for a known id would run past the end of the answer, and skipping it for a new
// id would make a proxy of the wrong kind.
TEST_F(DatabaseStubTest, LinkResultsReadTheKindOnlyForANewProxy)
{
    std::vector<ELinkKind> kinds;
    // Stands in for the real link factory and records the kind it is given, so the list also shows
    // how often a proxy was made.
    get_ProxyFactories().link = [&](uint32_t id, smart_ptr<I_Connection> connection, ELinkKind kind)
    {
        kinds.push_back(kind);
        smart_ptr<test::LinkSpy> proxy(new test::LinkSpy(id));
        proxy->put_Connection(connection);
        return smart_ptr<I_Link>(proxy.get());
    };
    smart_ptr<test::LinkSpy> registered(new test::LinkSpy(0x41));
    mSession.Register(*registered);
    // The registered id comes without its kind bytes.
    mSession.server->QueueReply(ReplyWriter().U32(0x41).Packet());
    // The ids become 0x60, 0x63 and 0x62. They differ from each other and from 0x41, so none of
    // them can be found as an existing proxy and each one needs the factory.
    for (int16_t kind : {0, 3, 2})
        mSession.server->QueueReply(ReplyWriter().U32(0x60 + kind).I16(kind).Packet());

    EXPECT_EQ(static_cast<I_Link*>(registered.get()), mDatabase->get_Link(1u).get());
    // Reusing a registered proxy refreshes it once.
    EXPECT_EQ(1, registered->refreshes);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(nullptr, mDatabase->get_Link(String("L")));
    // Three entries for four calls: the registered link never reached the factory.
    EXPECT_EQ((std::vector<ELinkKind>{kLinkKind_ObjectPtr, kLinkKind_OnValues, kLinkKind_Binary}), kinds);
}

// Unlike the lookups, CreateTable does not search the registry for the answered id. It makes a
// proxy of its own and leaves the existing registration in place.
TEST_F(DatabaseStubTest, CreateTableMakesANewProxyEvenForARegisteredId)
{
    int made = 0;
    test::InstallTableFactory(&made);
    const smart_ptr<test::TableProxy> registered = MakeProxy<test::TableProxy>(mSession, 0x11);
    mSession.Register(*registered);
    // The same id as the registered proxy, so a lookup would return that proxy and the pointers
    // compared below would be equal.
    mSession.server->QueueReply(ReplyWriter().U32(0x11).Packet());
    mSession.server->QueueReply(ReplyWriter().U32(0).Packet());

    const smart_ptr<I_Table> created = mDatabase->CreateTable(String("T"), kTblPermanent, kStorage_Disk, 0);
    ASSERT_NE(nullptr, created);
    EXPECT_NE(static_cast<I_Table*>(registered.get()), created.get());
    EXPECT_EQ(1, made);
    // The registry must still find the earlier proxy under 0x11. Replacing the entry would change
    // what later lookups of that id return.
    EXPECT_EQ(static_cast<I_Connectable*>(registered.get()), GetClientStubRegistry(*mSession.connection)->Find(0x11));
    // Id 0 means no table: the result is null and the factory count stays at 1.
    EXPECT_EQ(nullptr, mDatabase->CreateTable(String("T"), kTblPermanent, kStorage_Disk, 0));
    EXPECT_EQ(1, made);
}

// get_Name returns a reference to one string shared by the database proxies. The next successful
// call on any of them overwrites it, so a caller who wants to keep a name has to copy it first.
TEST_F(DatabaseStubTest, TheNameIsOneStringForEveryDatabaseProxy)
{
    smart_ptr<SqlDatabaseProxy> sql(new SqlDatabaseProxy);
    // The casts pick the database stub among the two stub bases, so that its remote id and
    // connection are the ones set.
    static_cast<ZC_Gen_Database&>(*sql).put_RemoteID(8);
    static_cast<ZC_Gen_Database&>(*sql).put_Connection(mSession.connection.get());
    mSession.server->QueueReply(ReplyWriter().Text8("a.zdb").Packet());
    mSession.server->QueueReply(ReplyWriter().Text8("sql.zdb").Packet());
    mSession.server->QueueReply(test::ErrorReply(0x42513, "refused"));

    const String& first = mDatabase->get_Name();
    EXPECT_EQ(String("a.zdb"), first);
    const String& second = sql->get_Name();
    // Comparing addresses proves that the string itself is shared, and not merely equal text. The
    // reference taken before the second call therefore now reads "sql.zdb".
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(String("sql.zdb"), first);
    // The error is thrown before the shared string is changed, so the last good name survives.
    EXPECT_THROW(mDatabase->get_Name(), zsql::xSyntaxOrAccessSQLError);
    EXPECT_EQ(String("sql.zdb"), first);
}

// An empty answer breaks the connection. get_Table hides that behind a null result, while
// get_TableCount passes the stream error on to its caller.
TEST_F(DatabaseStubTest, ABrokenConnectionGivesNoTableButReachesTheTableCountsCaller)
{
    mSession.server->QueueReply(ServerAnswer{{}, 0});
    EXPECT_EQ(nullptr, mDatabase->get_Table(1u));

    // The first session's connection is already broken, so the second call needs a fresh one to
    // meet the failure itself.
    StubSession other;
    const smart_ptr<DatabaseProxy> database = MakeProxy<DatabaseProxy>(other);
    other.server->QueueReply(ServerAnswer{{}, 0});
    try
    {
        database->get_TableCount();
        ADD_FAILURE() << "no exception";
    }
    catch (const xException& error)
    {
        EXPECT_EQ(kErrStreamEof, error.get_ErrorCode());
    }
}

// These methods return fixed answers without asking the server. An error is provoked first, so
// that a method passing on the last client error would be noticed.
TEST_F(DatabaseStubTest, PlaceholdersAnswerWithoutTrafficEvenRightAfterAnError)
{
    mSession.server->QueueReply(test::ErrorReply(0x42513, "refused"));
    // get_IndexCount swallows the error and returns 0 but leaves the code in the last client
    // error. get_Error must still answer 0 below.
    EXPECT_EQ(0u, mDatabase->get_IndexCount());
    ASSERT_EQ(0x42513u, GetLastClientError());

    EXPECT_EQ(0u, mDatabase->get_Error());
    EXPECT_EQ(nullptr, mDatabase->get_DTFormat());
    EXPECT_EQ(nullptr, mDatabase->CreateValue(19, 0, nullptr));
    EXPECT_FALSE(mDatabase->Diagnose(smart_ptr<I_OStream>(), kVerbose_High));
    EXPECT_FALSE(mDatabase->Diagnose(At("report"), kVerbose_High));
    mDatabase->Dump(At("dump"), 1, kDumpStructureAndData, false, kOS_Unix, "UTF-8");
    mDatabase->LoadDump(At("dump"), At("db"), 1, "UTF-8");
    // The single request is the get_IndexCount above.
    EXPECT_EQ(1u, mSession.CallRequests().size());
    for (const char* name : {"report", "dump", "db"})
        EXPECT_EQ("", mFolder.FindFile(name));
}

// An object argument is sent as its remote id, which engine objects do not have. The stub has to
// refuse them before it builds a request, since the server could not tell which object is meant.
TEST_F(DatabaseStubTest, ForeignObjectArgumentsAreRefusedBeforeAnythingIsSent)
{
    const smart_ptr<test::FakeCursor> table(new test::FakeCursor(u"engine"));
    const smart_ptr<test::FakeLink> link(new test::FakeLink(u"engine"));
    const smart_ptr<test::FakeIndexStyle> style(new test::FakeIndexStyle(u"engine", 3));
    const smart_ptr<test::FakeDatabase> database(new test::FakeDatabase(u"engine"));
    const std::function<void()> calls[] = {
        [&] { mDatabase->DropTable(smart_ptr<I_Table>(table.get())); },
        [&] { mDatabase->DropLink(smart_ptr<I_Link>(link.get())); },
        [&] { mDatabase->DropIndexStyle(smart_ptr<I_IndexStyle>(style.get())); },
        [&] { mDatabase->CloneDB(smart_ptr<I_Database>(database.get()), true); },
    };
    for (const auto& call : calls)
    {
        // Caught by hand rather than with EXPECT_THROW, because the error code matters as well as
        // the exception.
        try
        {
            call();
            ADD_FAILURE() << "no exception";
        }
        catch (const xException& error)
        {
            EXPECT_EQ(0x99513u, error.get_ErrorCode());
        }
    }
    EXPECT_TRUE(mSession.CallRequests().empty());

    mSession.server->QueueReply(ReplyWriter().Packet());
    // Null is not refused like a foreign object. It travels as id 0 and the server decides what to
    // do with it.
    mDatabase->DropTable(nullptr);
    ASSERT_EQ(1u, mSession.CallRequests().size());
    EXPECT_EQ(Hex("00000000"), mSession.CallRequests()[0].parameters);
}

} // namespace
} // namespace qmx
