/*
 * Exercises the client proxy of a table against a test server on the loopback address. A structure
 * answer gives the proxy its fields, fetched pages fill its record buffer, and moves, edits,
 * schema changes and file transfers work on these two. Serve has to run before Table, because it
 * opens the connection and registers the field doubles the structure is matched with. The server
 * answers structure and page requests from its own data, while other calls take replies that must
 * be queued beforehand. The last two tests leave the doubles out and let the table make real field
 * proxies.
 */
#include "remote/proxies/ZC_Table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/EngineErrors.h"
#include "base/io/I_Location.h"
#include "base/io/PropertyContainer.h"
#include "base/sets/BitSet.h"
#include "base/values/I_ValueBinary.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/connection/ZC_Connection.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/Packet.h"
#include "remote/proxies/ClientProxyFactories.h"
#include "tests/remote/support/AllocationProbe.h"
#include "tests/remote/support/ColumnField.h"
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
using test::FieldDescription;
using test::Hex;
using test::ReplyWriter;
using test::Row;
using test::ServerRequest;
using test::TableStructure;
using test::TestServer;

// Named because several tests turn on whether this request is sent at all.
constexpr uint32_t kRecordCountCommand = 0x1043CC09;

// A field proxy double: a u32 column that the table finds in the stub registry
// under its remote id, keeping the name and method flag it is given. A system
// column (RecID, OID) is never blanked nor marked dirty, as the real ones.
class ProxyColumn : public test::ColumnField, public ZC_Connectable_Imp
{
public:
    // The id is set at construction, since the registry can only find the column once it has one.
    ProxyColumn(uint32_t id, bool system) : mSystem(system) { mRemoteID = id; }

    void SetBlank(EValueAccess access) override
    {
        if (!mSystem)
            ColumnField::SetBlank(access);
    }
    void put_IsDirty(bool dirty) override
    {
        if (!mSystem)
            ColumnField::put_IsDirty(dirty);
    }

    // Both bases hand out references to this object, so both have to use the one count of
    // ColumnField. With two counts the object could be freed while one side still held it.
    int32_t AddRef() const override { return ColumnField::AddRef(); }
    int32_t Release() const override { return ColumnField::Release(); }
    void* QueryInterface(uint32_t id) const override
    {
        // Each entry pairs an interface id with the offset of that base inside the object, and a
        // zero pair ends the table. The offsets are needed because the bases lie at different
        // addresses.
        static const INTERFACE_ITEM table[] = {{IID_I_Connectable, OffsetOf<I_Connectable>(this)},
                                               {IID_I_Field, OffsetOf<I_Field>(this)},
                                               {0, 0}};
        return InterfaceTableQueryInterface(this, table, id);
    }
    void PutName(const String& name) override
    {
        mName = name;
        // Counted so that a test can tell a field that was refreshed by a second structure from
        // one that was left alone.
        ++namings;
    }
    void PutIsMethod(bool method) override { mMethod = method; }
    const String& get_Name() const override { return mName; }
    bool get_IsMethod() const override { return mMethod; }

    int namings = 0;

private:
    bool mSystem;
    String mName;
    bool mMethod = false;
};

FieldDescription Described(uint32_t id, const char* name, uint32_t type, bool method = false)
{
    // Nullability and maximum length keep their defaults. The tests that need them set them on the
    // returned description.
    FieldDescription field;
    field.remoteID = id;
    field.name = name;
    field.type = type;
    field.method = method;
    return field;
}

// RecID and OID, then `visible` u32 fields with ids 0x201...; the third is
// calculated.
TableStructure Structure(uint16_t visible, uint32_t records)
{
    TableStructure structure;
    structure.visibleCount = visible;
    structure.systemCount = 2;
    // Only the count that the answer claims. Tests let it differ from the rows the server holds,
    // to see when the proxy asks for the real count.
    structure.recordCount = records;
    structure.fields = {Described(0x100, "RecID", 28), Described(0x101, "OID", 29)};
    // For i = 3 this gives id 0x203, name "f3" and the calculated flag.
    for (uint16_t i = 1; i <= visible; ++i)
        structure.fields.push_back(Described(0x200u + i, ("f" + std::to_string(i)).c_str(), 9, i == 3));
    return structure;
}

// Records 1..count: RecID n, OID 0, visible values 10n + column.
std::vector<Bytes> Records(uint32_t count, uint16_t visible)
{
    std::vector<Bytes> records;
    for (uint32_t n = 1; n <= count; ++n)
    {
        // A row holds its values one after the other: record 2 with three visible fields is 2, 0,
        // 21, 22, 23.
        Bytes row = Row({n, 0});
        for (uint32_t c = 1; c <= visible; ++c)
        {
            const Bytes value = Row({10 * n + c});
            row.insert(row.end(), value.begin(), value.end());
        }
        records.push_back(row);
    }
    return records;
}

class TableProxyTest : public ::testing::Test
{
protected:
    // Opening a connection can change this global, so the former value is put back for the tests
    // that follow.
    void TearDown() override { gHighestProtocolServerSupport = mVersionBefore; }

    // A server with `structure` and `records`, a connection to it, and registered
    // field doubles for every field of the structure unless the table is to make
    // the real field proxies.
    void Serve(const TableStructure& structure, std::vector<Bytes> records, const std::string& versionText = "3.0",
               bool withDoubles = true)
    {
        TestServer::Options options;
        options.versionText = versionText;
        options.structure = structure;
        options.records = std::move(records);
        options.keyedFetch = true;
        mServer = std::make_unique<TestServer>(options);
        mConnection = smart_ptr<ZC_Connection>(new ZC_Connection(String("127.0.0.1"), String("anna"),
                                                                 String("secret"), nullptr, mServer->get_Port(), 5,
                                                                 nullptr));
        // Has to be set before Open, so that it applies to the login.
        mConnection->put_PlainPasswordsAllowed(true);
        mConnection->Open();
        // The requests made so far belong to opening the connection. Calls() skips this many, so
        // the tests see only what the table sends.
        mSetUp = mServer->get_Requests().size();
        // Doubles of an earlier Serve are registered with the former connection. If they stayed,
        // Column would return them instead of registering new ones.
        mColumns.clear();
        if (!withDoubles)
            return;
        // Registered before a table exists, since the table looks its fields up while it reads the
        // structure.
        for (const FieldDescription& field : structure.fields)
            Column(field.remoteID);
    }
    // Returns the double of that id, or makes and registers it when there is none. Ids below 0x200
    // count as system columns: 0x100 is one, 0x201 is not. The vector holds the reference, so the
    // result is good until the next Serve.
    ProxyColumn& Column(uint32_t id)
    {
        for (const smart_ptr<ProxyColumn>& column : mColumns)
            if (column->get_RemoteID() == id)
                return *column;
        mColumns.emplace_back(new ProxyColumn(id, id < 0x200));
        GetClientStubRegistry(*mConnection)->Register(mColumns.back().get());
        return *mColumns.back();
    }
    smart_ptr<ZC_Table> Table(uint32_t id = 0x40)
    {
        // The table is made by the factory and then narrowed to its class. The returned pointer
        // takes its own reference before `made` gives up its own, and a failed cast gives an empty
        // pointer.
        smart_ptr<I_Table> made = Table_CreateInstance(id, mConnection.get());
        return smart_ptr<ZC_Table>(dynamic_cast<ZC_Table*>(made.get()));
    }
    std::vector<ServerRequest> Calls() const
    {
        // Works on one copy of the log, so both iterators belong to the same vector.
        const std::vector<ServerRequest> all = mServer->get_Requests();
        return std::vector<ServerRequest>(all.begin() + static_cast<std::ptrdiff_t>(mSetUp), all.end());
    }
    std::vector<uint32_t> Commands() const
    {
        std::vector<uint32_t> commands;
        for (const ServerRequest& request : Calls())
            commands.push_back(request.command);
        return commands;
    }
    size_t Sent() const { return Calls().size(); }
    // The last request with that command.
    ServerRequest LastOf(uint32_t command) const
    {
        const std::vector<ServerRequest> calls = Calls();
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->command == command)
                return *it;
        // The test is marked as failed but goes on, and the caller compares against an empty
        // request.
        ADD_FAILURE() << "no request " << command;
        return ServerRequest{};
    }
    size_t CountOf(uint32_t command) const
    {
        const std::vector<uint32_t> commands = Commands();
        return static_cast<size_t>(std::count(commands.begin(), commands.end(), command));
    }

    uint16_t mVersionBefore = gHighestProtocolServerSupport;
    test::StubTestServices mServices;
    // Members are destroyed in reverse order, so the columns and the connection go while the
    // server still runs.
    std::unique_ptr<TestServer> mServer;
    smart_ptr<ZC_Connection> mConnection;
    std::vector<smart_ptr<ProxyColumn>> mColumns;
    size_t mSetUp = 0;
    test::Watchdog mWatchdog{"TableProxyTest"};
};

TEST_F(TableProxyTest, TheStructureAnswerGivesTheFieldsSystemFieldsFirst)
{
    Serve(Structure(0, 0), {});
    smart_ptr<ZC_Table> table = Table();
    ASSERT_NE(nullptr, table);
    // Making the table sends one request, command 7, which fetches the structure.
    EXPECT_EQ(std::vector<uint32_t>{7}, Commands());
    EXPECT_EQ(0x40u, Calls()[0].remoteID);

    // The count and the numbers cover visible fields only, so both system fields are reachable by
    // name but not by number.
    EXPECT_EQ(0, table->get_FieldCount());
    EXPECT_EQ(nullptr, table->get_Field(uint16_t(1)));
    EXPECT_EQ(nullptr, table->get_Field(uint16_t(0)));
    // Names are found regardless of case: "recid" gives the field described as RecID.
    smart_ptr<I_Field> recID = table->get_Field(String("recid"));
    // The cast matters: the I_Field part of the double may lie at another address than the double
    // itself.
    EXPECT_EQ(static_cast<I_Field*>(&Column(0x100)), recID.get());
    EXPECT_EQ(static_cast<I_Field*>(&Column(0x101)), table->get_Field(String("OID")).get());
    EXPECT_EQ(nullptr, table->get_Field(String("nothing")));

    // The interface table, and the three parts addressing the table's object.
    EXPECT_NE(nullptr, table->QueryInterface(IID_I_Table));
    EXPECT_EQ(table->get_Connectable(), table->QueryInterface(IID_I_Connectable));
    EXPECT_EQ(static_cast<I_Connectable*>(table->get_Connectable()),
              GetClientStubRegistry(*mConnection)->Find(0x40));
    // Two replies in the order of the two calls below: the encryption flag, then the locale name.
    mServer->QueueReply(ReplyWriter().Bool(false).Packet());
    mServer->QueueReply(ReplyWriter().Text8("de").Packet());
    static_cast<I_Encryptable*>(table->QueryInterface(IID_I_Encryptable))->get_IsEncrypted();
    static_cast<I_Localizable*>(table->QueryInterface(IID_I_Localizable))->get_LocaleName();
    for (const ServerRequest& request : Calls())
        EXPECT_EQ(0x40u, request.remoteID);
}

TEST_F(TableProxyTest, ALaterStructureKeepsItsFieldsUnlessItFails)
{
    Serve(Structure(2, 0), Records(3, 2));
    smart_ptr<ZC_Table> table = Table();
    // Held on purpose, so that a later comparison of addresses cannot be met by a new object in
    // the same place.
    smart_ptr<I_Field> first = table->get_Field(uint16_t(1));
    ASSERT_EQ(static_cast<I_Field*>(&Column(0x201)), first.get());
    EXPECT_EQ(1, Column(0x201).namings);

    // The same ids again, with records now: the same objects, refreshed, and the
    // buffer knows the count without asking.
    mServer->put_Structure(Structure(2, 3));
    table->RecvStructure();
    EXPECT_EQ(first.get(), table->get_Field(uint16_t(1)).get());
    EXPECT_EQ(2, Column(0x201).namings);
    EXPECT_TRUE(table->FirstRecord());
    EXPECT_EQ(1u, table->get_RecID());
    // Two structure requests and one page request. No count request comes between them, because
    // the second structure already said 3 records.
    EXPECT_EQ((std::vector<uint32_t>{7, 7, 8}), Commands());

    // A field of a type without a client class: refused, the old structure stays.
    TableStructure odd = Structure(2, 3);
    odd.visibleCount = 3;
    // Id 0x2FF has no registered double, so the table has to make the field itself and cannot for
    // type 14.
    odd.fields.push_back(Described(0x2FF, "odd", 14));
    mServer->put_Structure(odd);
    try
    {
        table->RecvStructure();
        ADD_FAILURE() << "no exception";
    }
    catch (const xConnectionError& error)
    {
        EXPECT_EQ(0x82515u, error.get_ErrorCode());
    }
    // Two fields and the same first object: the new list replaces the old one only after the whole
    // answer was read.
    EXPECT_EQ(2, table->get_FieldCount());
    EXPECT_EQ(first.get(), table->get_Field(uint16_t(1)).get());
    EXPECT_EQ(nullptr, table->get_Field(String("odd")));

    // Counts that claim more descriptions than the answer holds.
    TableStructure claiming = Structure(2, 3);
    // Both counts are at their 16-bit maximum, 131070 fields together, while the answer describes
    // only four.
    claiming.visibleCount = 0xFFFF;
    claiming.systemCount = 0xFFFF;
    mServer->put_Structure(claiming);
    {
        // The inner block keeps the probe to this one call. The bound of 65534 pointers shows that
        // the list is not sized from the claimed counts before the descriptions are read.
        test::AllocationProbe probe;
        EXPECT_THROW(table->RecvStructure(), xConnectionError);
        EXPECT_LT(probe.get_Largest(), 0xFFFEu * sizeof(smart_ptr<I_Buffered_Field>));
    }
    EXPECT_EQ(2, table->get_FieldCount());

    // A field dropped elsewhere leaves the list, though no proxy is new.
    TableStructure shrunk = Structure(1, 3);
    mServer->put_Structure(shrunk);
    // The double of 0x202 is still registered, so the proxy must follow the answer and not only
    // watch for new fields.
    table->RecvStructure();
    EXPECT_EQ(1, table->get_FieldCount());
    EXPECT_EQ(nullptr, table->get_Field(String("f2")));
    EXPECT_TRUE(table->FirstRecord());
}

TEST_F(TableProxyTest, AddRecordSendsTheDirtyVisibleFieldsAndReadsCalculatedOnes)
{
    Serve(Structure(4, 2), Records(2, 4));
    smart_ptr<ZC_Table> table = Table();
    // No move came before: asking for the RecID alone puts the buffer on the first record.
    ASSERT_EQ(1u, table->get_RecID());

    // A RecID of 0 in the answer means that no record was added, so the current one has to stay as
    // it was.
    mServer->QueueReply(ReplyWriter().U32(0).Packet());
    EXPECT_EQ(0u, table->AddRecord());
    // No field is dirty, so the request is just a 16-bit count of 0.
    EXPECT_EQ(Hex("0000"), Calls().back().parameters);
    EXPECT_EQ(1u, table->get_RecID());
    // Still the value fetched for record 1: 10 * 1 + 3.
    EXPECT_EQ(13u, Column(0x203).get_ElementValue(0));

    Column(0x202).put_IsDirty(true);
    Column(0x204).put_IsDirty(true);
    // The new RecID comes first, followed by the value of the one calculated field.
    mServer->QueueReply(ReplyWriter().U32(3).U32(777).Packet());
    EXPECT_EQ(3u, table->AddRecord());
    // Count 2, then number and value of each dirty field: field 2 with 12 (0x0C) and field 4 with
    // 14 (0x0E). The numbers count visible fields only, without RecID and OID.
    EXPECT_EQ(Hex("0002 0002 0000000C 0004 0000000E"), LastOf(0x24DE7490).parameters);
    // The calculated value stays in the record the buffer keeps.
    EXPECT_EQ(777u, Column(0x203).get_ElementValue(0));
    EXPECT_EQ(777u, Column(0x203).get_CurrentValue());
}

TEST_F(TableProxyTest, RecordOperationsActOnTheRecordAskedFor)
{
    Serve(Structure(1, 7), Records(7, 1));
    smart_ptr<ZC_Table> table = Table();
    ASSERT_TRUE(table->put_RecID(5));
    ASSERT_EQ(5u, table->get_RecID());
    struct Case
    {
        const char* name;
        std::function<void()> call;
        uint32_t command;
        // RecID expected at the front of the request. An argument of 0 stands for the current
        // record, so 5 is sent in its place.
        uint32_t sentRecID;
        // 0: the buffer moves on by its own rule (the scripted server keeps its rows).
        uint32_t recIDAfter;
    } const cases[] = {
        {"update the current record", [&] { table->UpdateRecord(0); }, 0xCC24267D, 5, 5},
        {"update another record", [&] { table->UpdateRecord(7); }, 0xCC24267D, 7, 7},
        {"delete another record", [&] { table->put_RecID(5), table->DeleteRecord(7); }, 0xD304C803, 7, 0},
        {"delete the current record", [&] { table->put_RecID(5), table->DeleteRecord(0); }, 0xD304C803, 5, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Counted anew for each case, since two cases share each command.
        const size_t before = CountOf(c.command);
        mServer->QueueReply(ReplyWriter().Packet());
        c.call();
        EXPECT_EQ(before + 1, CountOf(c.command));
        const ServerRequest sent = LastOf(c.command);
        ASSERT_GE(sent.parameters.size(), 4u);
        // Only the leading RecID is compared, because an update has its field list after it.
        EXPECT_EQ(Row({c.sentRecID}), Bytes(sent.parameters.begin(), sent.parameters.begin() + 4));
        if (c.recIDAfter != 0)
        {
            EXPECT_EQ(c.recIDAfter, table->get_RecID());
        }
    }

    // A record the proxy cannot stand on is not deleted, nor any other.
    const size_t deletes = CountOf(0xD304C803);
    // The count answer is there for the search for record 99, which cannot succeed among 7
    // records. The delete must then be given up and not fall back on the current record.
    mServer->QueueReply(ReplyWriter().U32(7).Packet());
    EXPECT_THROW(table->DeleteRecord(99), xTableError);
    EXPECT_EQ(deletes, CountOf(0xD304C803));
}

TEST_F(TableProxyTest, WithoutACurrentRecordOrBufferNothingIsSent)
{
    Serve(Structure(1, 0), {});
    smart_ptr<ZC_Table> empty = Table();
    // Taken after the structure was fetched. Both later checks compare with this same number, so
    // nothing in the test may send.
    const size_t sent = Sent();
    // The argument 0 asks for the current record, and an empty table has none.
    for (const auto& call : std::vector<std::function<void()>>{[&] { empty->DeleteRecord(0); },
                                                                [&] { empty->UpdateRecord(0); }})
    {
        try
        {
            call();
            ADD_FAILURE() << "no exception";
        }
        catch (const xTableError& error)
        {
            EXPECT_EQ(0x70504u, error.get_ErrorCode());
        }
    }
    EXPECT_EQ(sent, Sent());

    // A proxy that never received a structure has no buffer: moves answer false,
    // record operations refuse before sending.
    smart_ptr<ZC_Table> bare(new ZC_Table);
    bare->put_RemoteID(0x41);
    bare->put_Connection(mConnection.get());
    EXPECT_FALSE(bare->FirstRecord());
    EXPECT_FALSE(bare->LastRecord());
    EXPECT_FALSE(bare->NextRecord());
    EXPECT_FALSE(bare->PrevRecord());
    EXPECT_FALSE(bare->put_RecID(1));
    // 0 is no record's id here, so it can stand for having no current record.
    EXPECT_EQ(0u, bare->get_RecID());
    EXPECT_EQ(0, bare->get_FieldCount());
    EXPECT_THROW(bare->AddRecord(), xTableError);
    EXPECT_THROW(bare->DeleteRecord(1), xTableError);
    EXPECT_THROW(bare->UpdateRecord(1), xTableError);
    EXPECT_THROW(bare->UpdateAllRecords(smart_ptr<Set>(new BitSet(4))), xTableError);
    EXPECT_EQ(sent, Sent());
}

TEST_F(TableProxyTest, MovesAskForTheRecordCountOnlyWhenTheBufferLacksIt)
{
    // The structure claims 0 records while the server holds 5, so the buffer does not know of any
    // and has to ask.
    Serve(Structure(1, 0), Records(5, 1));
    smart_ptr<ZC_Table> table = Table();
    mServer->QueueReply(ReplyWriter().U32(5).Packet());
    EXPECT_TRUE(table->FirstRecord());
    EXPECT_EQ((std::vector<uint32_t>{7, kRecordCountCommand, 8}), Commands());
    EXPECT_EQ(1u, table->get_RecID());

    // Now 3 records are claimed. Record 5 lies beyond that, so the proxy has to ask again before
    // it may say that there is none.
    mServer->put_Structure(Structure(1, 3));
    table->RecvStructure();
    // Marks where the commands of the next move start. Other requests, such as page fetches, may
    // be among them, so only the count requests are counted.
    const size_t before = Sent();
    mServer->QueueReply(ReplyWriter().U32(5).Packet());
    EXPECT_TRUE(table->put_RecID(5));
    EXPECT_EQ(5u, table->get_RecID());
    const std::vector<uint32_t> commands = Commands();
    EXPECT_EQ(1, std::count(commands.begin() + static_cast<std::ptrdiff_t>(before), commands.end(),
                            kRecordCountCommand));
    // Record 9 lies beyond the 3 or 5 records known, and the fresh count of 5 confirms that it
    // does not exist.
    mServer->QueueReply(ReplyWriter().U32(5).Packet());
    EXPECT_FALSE(table->put_RecID(9));
}

TEST_F(TableProxyTest, SchemaChangesRefetchTheStructureAndRefusalsKeepTheList)
{
    // Needed because the table makes a real proxy for the new field, not one of the doubles.
    internal::RegisterStandardValues();
    Serve(Structure(2, 0), {});
    smart_ptr<ZC_Table> table = Table();
    // The new field has no proxy yet: the refetch makes one and the list with it.
    TableStructure grown = Structure(2, 0);
    grown.visibleCount = 3;
    // Serve registered doubles only for the first structure, so nothing is known under 0x300 yet.
    grown.fields.push_back(Described(0x300, "g", 9));
    // Changed before the call, because CreateField fetches the structure again before it returns.
    mServer->put_Structure(grown);
    // The server answers a creation with the remote id of the new field. The proxy uses it to pick
    // the field out of the refetched structure.
    mServer->QueueReply(ReplyWriter().U32(0x300).Packet());
    smart_ptr<PropertyContainer> none;
    smart_ptr<I_Field> created = table->CreateField(String("g"), 9, 0, none);
    ASSERT_NE(nullptr, created);
    EXPECT_EQ(GetClientStubRegistry(*mConnection)->Find(0x300)->QueryInterface(IID_I_Field), created.get());
    EXPECT_EQ(3, table->get_FieldCount());
    EXPECT_EQ(created.get(), table->get_Field(uint16_t(3)).get());
    EXPECT_EQ(static_cast<I_Field*>(&Column(0x201)), table->get_Field(uint16_t(1)).get());
    EXPECT_EQ((std::vector<uint32_t>{7, 0x8FFE176D, 7}), Commands());
    // The name, the type 9, then zeros for the third argument and for the missing properties.
    EXPECT_EQ(test::Join({test::Text8("g"), Hex("00000009 0000 00000000")}), Calls()[1].parameters);

    // A refused creation does not refetch; a refused drop keeps the field.
    mServer->QueueReply(test::ErrorReply(0x42000, "no"));
    EXPECT_THROW(table->CreateField(String("h"), 9, 0, none), zsql::xSyntaxOrAccessSQLError);
    smart_ptr<I_Field> second = table->get_Field(uint16_t(2));
    mServer->QueueReply(test::ErrorReply(0x42000, "no"));
    EXPECT_THROW(table->DropField(second), zsql::xSyntaxOrAccessSQLError);
    EXPECT_EQ(second.get(), table->get_Field(uint16_t(2)).get());
    // One more creation and one drop, with no structure request after either refusal.
    EXPECT_EQ((std::vector<uint32_t>{7, 0x8FFE176D, 7, 0x8FFE176D, 0x3240609C}), Commands());
    mServer->QueueReply(ReplyWriter().Packet());
    table->DropField(second);
    // The server still describes three fields, so a count of 2 means that the proxy took the field
    // off its own list. The created field moves up from number 3 to 2.
    EXPECT_EQ(2, table->get_FieldCount());
    EXPECT_EQ(created.get(), table->get_Field(uint16_t(2)).get());
}

TEST_F(TableProxyTest, ExportAndImportMoveTheirFilesAsTheServersVersionAsks)
{
    for (const char* versionText : {"3.0", "3.5.2"})
    {
        SCOPED_TRACE(versionText);
        Serve(Structure(1, 0), {}, versionText);
        // The connection settles the version while Serve opens it, so this must be read
        // afterwards. From 0x352 on a file travels in packets of its own instead of inside the
        // call.
        const bool chunked = gHighestProtocolServerSupport >= 0x352;
        smart_ptr<ZC_Table> table = Table();
        test::ScratchFolder folder("zk_table_proxy_");
        smart_ptr<I_Location> file(CreateDiskLocation("rows.txt"));
        smart_ptr<PropertyContainer> none;

        if (chunked)
        {
            // The file packet comes before the answer to the call: a 32-bit length of 2, a 64-bit
            // zero and the bytes of "hi".
            mServer->QueueReply(ReplyWriter().U32(2).U64(0).Raw(Hex("6869")).Packet(15, 0x300, 0));
            mServer->QueueReply(ReplyWriter().U32(4).Packet());
        }
        else
            mServer->QueueReply(ReplyWriter().File(Hex("6869")).U32(4).Packet());
        EXPECT_EQ(4u, table->Export(1, file, none));
        EXPECT_EQ("hi", folder.ReadFile("rows.txt"));
        std::vector<ServerRequest> sent = Calls();
        // The chunked transfer adds a request after the call, so the call itself is then the last
        // but one.
        EXPECT_EQ(Hex("00000001 00000000"), sent[sent.size() - (chunked ? 2 : 1)].parameters);

        mServer->QueueReply(ReplyWriter().U32(6).Packet());
        // The file goes out in a second request, which needs an answer of its own.
        if (chunked)
            mServer->QueueReply(ReplyWriter().U32(6).Packet());
        EXPECT_EQ(6u, table->Import(2, file, none, 100));
        sent = Calls();
        const ServerRequest& import = sent[sent.size() - (chunked ? 2 : 1)];
        EXPECT_EQ(0x9F589489u, import.command);
        if (chunked)
        {
            // The chunked call has only the type 2, a zero for the missing properties and the
            // limit 100 (0x64). The two file bytes follow in the last request.
            EXPECT_EQ(Hex("00000002 00000000 00000064"), import.parameters);
            EXPECT_EQ(Hex("00000002 0000000000000000 6869"), sent.back().parameters);
        }
        else
            EXPECT_EQ(Hex("00000002 0000000000000002 6869 00000000 00000064"), import.parameters);
        // The imported count reaches the buffer: the first move needs no count request.
        EXPECT_FALSE(table->FirstRecord());
        EXPECT_NE(kRecordCountCommand, Commands().back());

        // The table's own dump, load and diagnose requests over the same transfers.
        if (chunked)
        {
            mServer->QueueReply(ReplyWriter().U32(1).U64(0).Raw(Hex("78")).Packet(15, 0x300, 0));
            mServer->QueueReply(ReplyWriter().Packet());
        }
        else
            mServer->QueueReply(ReplyWriter().File(Hex("78")).Packet());
        table->Dump(file, 2, kDumpStructure, false, kOS_Unix, nullptr);
        EXPECT_EQ("x", folder.ReadFile("rows.txt"));
        // The arguments in the order of the call, without the file: one byte 2, the 16-bit kind,
        // the false flag, the 16-bit system and a zero for the null last argument.
        EXPECT_EQ(Hex("02 0001 00 0003 00000000"), LastOf(0x4D852E8A).parameters);
        mServer->QueueReply(ReplyWriter().Packet());
        if (chunked)
            mServer->QueueReply(ReplyWriter().Packet());
        table->LoadDump(file, 2, nullptr);
        // Version 3.0 puts the file in front, as a 64-bit length of 1 and the byte 0x78, and the
        // two arguments follow. The chunked call keeps only the arguments.
        EXPECT_EQ(chunked ? Hex("02 00000000") : Hex("0000000000000001 78 02 00000000"),
                  LastOf(0xB0218492).parameters);
        // The report comes inside the answer under both versions, after the result flag, so there
        // is no chunked branch here.
        mServer->QueueReply(ReplyWriter().Bool(true).File(Hex("6F6B")).Packet());
        EXPECT_TRUE(table->Diagnose(smart_ptr<I_Location>(CreateDiskLocation("report.txt")), kVerbose_Low));
        EXPECT_EQ("ok", folder.ReadFile("report.txt"));
        EXPECT_EQ(Hex("0001 01"), LastOf(0xE9C7E055).parameters);
    }
}

// The real field proxies under a fetched page: each column in its simple value form
// (present, is-null, the value), RecID first.
TEST_F(TableProxyTest, RealFieldProxiesReadTheFetchedRecordsAndSendOnlyTheChangedField)
{
    internal::RegisterStandardValues();
    TableStructure structure;
    structure.visibleCount = 3;
    structure.systemCount = 1;
    structure.recordCount = 3;
    FieldDescription amount = Described(0x201, "amount", kTypeLong);
    // Has to be nullable because record 3 leaves this field null.
    amount.nullable = true;
    FieldDescription binary = Described(0x203, "code", kTypeVarBinary);
    // Just enough for the eight bytes in record 2.
    binary.maxLength = 8;
    structure.fields = {Described(0x100, "RecID", kTypeRecID), amount, Described(0x202, "day", kTypeDate), binary};
    const uint32_t kDay = 1036399; // 2024-03-15
    // The amount is passed in its complete form, because a null is only "01 01" with no value
    // after it. The day depends on the RecID, so a value taken from the wrong record shows.
    auto record = [&](uint32_t recID, const Bytes& amountForm, const Bytes& code) {
        return test::Join({Hex("01 00"), Row({recID}), amountForm, Hex("01 00"), Row({kDay + recID}), Hex("01 00 00"),
                           Row({static_cast<uint32_t>(code.size())}), code});
    };
    const Bytes present = Hex("01 00");
    // Record 1 is plain, record 2 has a negative number and a full-length binary, and record 3 has
    // a null and an empty binary. The final false keeps the doubles out.
    Serve(structure, {record(1, test::Join({present, Row({11})}), Hex("01")),
                      record(2, test::Join({present, Row({0xFFFFFFFE})}), Hex("DE AD BE EF 00 FF 01 02")),
                      record(3, Hex("01 01"), Hex(""))},
          "3.0", false);
    smart_ptr<ZC_Table> table = Table();
    ASSERT_NE(nullptr, table);
    ASSERT_EQ(3, table->get_FieldCount());
    smart_ptr<I_Field> amountField = table->get_Field(uint16_t(1));
    smart_ptr<I_Field> dayField = table->get_Field(uint16_t(2));
    smart_ptr<I_Field> codeField = table->get_Field(uint16_t(3));
    EXPECT_EQ(kTypeLong, amountField->get_Type());
    EXPECT_EQ(kTypeDate, dayField->get_Type());
    EXPECT_EQ(kTypeVarBinary, codeField->get_Type());

    ASSERT_TRUE(table->put_RecID(2));
    EXPECT_EQ(2u, table->get_RecID());
    // The stored 0xFFFFFFFE reads as -2 in a signed 32-bit field.
    EXPECT_EQ(-2, amountField->get_Value()->get_Long());
    EXPECT_EQ(kDay + 2, dayField->get_Value()->get_ULong());
    auto* bytes = static_cast<I_ValueBinary*>(codeField->get_Value()->QueryInterface(IID_I_ValueBinary));
    ASSERT_NE(nullptr, bytes);
    uint8_t read[8] = {};
    // Asking for all eight bytes also covers the 00 in the middle, at which a read as text would
    // stop.
    EXPECT_EQ(8u, bytes->get_Data(read, sizeof read));
    EXPECT_EQ(Hex("DE AD BE EF 00 FF 01 02"), Bytes(read, read + sizeof read));
    ASSERT_TRUE(table->put_RecID(3));
    EXPECT_TRUE(amountField->get_Value()->get_IsNull());
    // Goes back from the null to a number, so a null flag that stayed set from record 3 would be
    // noticed.
    ASSERT_TRUE(table->put_RecID(2));
    EXPECT_FALSE(amountField->get_Value()->get_IsNull());

    // A change of one field sends that field alone: u16 count 1, its u16 number,
    // its simple form.
    smart_ptr<I_Value> changed(CreateValueLong(true));
    changed->put_Long(77);
    // Putting the value marks the field dirty, and that alone makes UpdateRecord send it.
    amountField->put_Value(changed);
    mServer->QueueReply(ReplyWriter().Packet());
    table->UpdateRecord(0);
    const ServerRequest update = LastOf(0xCC24267D);
    // The RecID 2 stands before the field list.
    EXPECT_EQ(test::Join({Row({2}), Hex("0001 0001 01 00"), Row({77})}), update.parameters);
    // A successful update clears the mark, so the next one would not send the field again.
    EXPECT_FALSE(amountField->get_IsDirty());
    EXPECT_FALSE(dayField->get_IsDirty());
    EXPECT_FALSE(codeField->get_IsDirty());
}

// A field's value takes the room of its maximum as the field is made: a maximum
// beyond what a field of the type holds is refused before it sizes anything, and a
// Text field, whose value grows with its text, takes no room for its maximum. A
// description whose remote id names a field the connection holds already gets
// that field, made with its own type: the claim is bounded by the type of the
// field that is sized for it as well, not only by the type the description writes.
TEST_F(TableProxyTest, AMaximumLengthBeyondItsTypeIsRefusedBeforeAnythingIsAllocated)
{
    internal::RegisterStandardValues();
    // The limit is global, so it is kept here and put back at the end of the test.
    const uint32_t receiveLimit = get_ReceiveLimit();
    // 1 MiB is 1048576 bytes. At two bytes a character 524287 characters take 1048574 bytes and
    // fit, while 524288 would fill the limit completely, which is refused.
    put_ReceiveLimit(1u << 20);
    const struct
    {
        uint32_t type;
        uint32_t maxLength;
        bool accepted;
        // Whether a VarBinary field of 8 bytes is described first under the same id.
        bool registeredBefore;
    } cases[] = {
        {kTypeVarChar, 2044, true, false},
        {kTypeVarChar, 2045, false, false},
        {kTypeVarChar, 0x4E33716D, false, false},
        {kTypeVarBinary, 2044, true, false},
        {kTypeVarBinary, 2045, false, false},
        {kTypeFixedBinary, 65535, true, false},
        {kTypeFixedBinary, 65536, false, false},
        {kTypeFixedBinary, 0x4E000000, false, false},
        // Within a receive limit of 1 MiB a String value can have 524287 characters.
        {kTypeString, 524287, true, false},
        {kTypeString, 524288, false, false},
        {kTypeString, 0x7FFFFFFE, false, false},
        {kTypeText, 0x7FFFFFFE, true, false},
        {kTypeText, 0x7FFFFFFF, false, false},
        {kTypeText, 0xFFFFFFFF, false, false},
        {kTypeVarBinary, 2044, true, true},
        {kTypeText, 2044, true, true},
        {kTypeText, 2045, false, true},
        {kTypeLong, 0x24000000, false, true},
        {kTypeText, 0x24000000, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " of " + std::to_string(c.maxLength) +
                     (c.registeredBefore ? " over a registered VarBinary" : ""));
        // Starts with the RecID field only, so the fields added below are the visible ones.
        TableStructure structure = TableStructure::RecIDAlone();
        if (c.registeredBefore)
        {
            FieldDescription first = Described(0x201, "code", kTypeVarBinary);
            first.maxLength = 8;
            structure.fields.push_back(first);
        }
        // The same id 0x201 as the field above, on purpose: the registry then hands back the
        // VarBinary instead of making a new field.
        FieldDescription field = Described(0x201, "claim", c.type);
        field.maxLength = c.maxLength;
        structure.fields.push_back(field);
        // The shared field is listed twice, once for each description.
        const uint16_t count = c.registeredBefore ? 2 : 1;
        structure.visibleCount = count;
        Serve(structure, {}, "3.5.2", false);
        // Created after Serve, so the allocations for the server and the connection are left out
        // of the measurement.
        test::AllocationProbe probe;
        try
        {
            // The factory fetches the structure, so a refused maximum is already raised here.
            smart_ptr<ZC_Table> table = Table();
            ASSERT_NE(nullptr, table);
            // Reached only when nothing was raised, so a case that should be refused fails here.
            EXPECT_TRUE(c.accepted) << "taken";
            ASSERT_EQ(count, table->get_FieldCount());
            // A field found in the registry keeps the type it was made with, whatever the second
            // description says.
            EXPECT_EQ(c.registeredBefore ? kTypeVarBinary : c.type, table->get_Field(count)->get_Type());
        }
        catch (const xConnectionError& error)
        {
            EXPECT_FALSE(c.accepted) << "refused";
            EXPECT_EQ(0x82515u, error.get_ErrorCode());
        }
        // Holds for accepted and refused cases alike: no single allocation may exceed the receive
        // limit, give or take 16 bytes. A claim such as 0x4E000000 that was acted on before its
        // check would break this.
        EXPECT_LE(probe.get_Largest(), size_t(1u << 20) + 16);
    }
    put_ReceiveLimit(receiveLimit);
}

} // namespace
} // namespace qmx
