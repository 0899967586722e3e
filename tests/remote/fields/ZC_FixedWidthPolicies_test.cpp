/*
 * Checks how the fixed-width policies move numbers between a packet, a page element and the
 * column's current value, and how they treat nulls, dirty marks, precision and date formats. The
 * local tests use a column with a two-element page: StoreValue and LoadValue work on the element
 * chosen by MoveTo. The remote tests give a column or table an identity on a stub session and
 * queue answers in the order in which the requests will go out. Dates are checked through their
 * text, which depends on a format the value may share with its database.
 */
#include "remote/fields/ZC_FixedWidthPolicies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "base/errors/EngineErrors.h"
#include "base/values/DTFormat.h"
#include "base/values/I_ValueTime.h"
#include "base/values/SharedDTFormat.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/packets/PacketParams.h"
#include "tests/remote/support/PacketLoop.h"
#include "tests/remote/support/PolicyColumn.h"
#include "tests/remote/support/ServerReply.h"
#include "tests/remote/support/StubProxies.h"
#include "tests/remote/support/StubSession.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/FakeTable.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::ReplyWriter;
using test::StubSession;

template <class Policy> using Column = test::PolicyColumn<Policy>;

template <class Policy> smart_ptr<Column<Policy>> MakeColumn(bool nullable, I_Table* table = nullptr)
{
    smart_ptr<Column<Policy>> column(new Column<Policy>);
    column->Init(table, true);
    column->PutIsNullable(nullable);
    // Two elements, 0 and 1, let a test leave an element, overwrite the current value and come
    // back.
    column->Allocate(2);
    return column;
}

class FixedWidthPolicyTest : public ::testing::Test
{
protected:
    // Runs before each test, so both calls are repeated within one process and must tolerate that.
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
    }
};

// A value of `type` set by `set` goes in by GetData and comes back by LoadValue
// into element 1 of a page whose current value was moved away first.
template <class Policy> void ExpectRoundTrip(uint32_t type, const std::function<void(I_Value&)>& set,
                                             uint32_t expectedType, const char* row)
{
    SCOPED_TRACE(row);
    smart_ptr<I_Value> source(internal::CreateValue(type, 0));
    // A failed assertion returns from this helper only; the caller goes on with its next row.
    ASSERT_TRUE(source);
    set(*source);
    test::RoundTrip packet([&](PacketSnd& out) { PutValueParam_Simple(out, source.get()); });
    auto column = MakeColumn<Policy>(true);
    // Chosen before GetData, which writes into the current element.
    column->MoveTo(1);
    column->GetData(packet.get(), false);
    // Spoils the current value, so that what is read at the end must have come from the page.
    column->get_Value()->put_IsNull(true);
    // Loading the other element first replaces the current value once more before element 1 is
    // loaded.
    column->MoveTo(0);
    column->LoadValue();
    column->MoveTo(1);
    column->LoadValue();
    const smart_ptr<I_Value> loaded = column->get_Value();
    EXPECT_FALSE(loaded->get_IsNull());
    EXPECT_EQ(0, loaded->Compare(*source, kCompareBinary));
    EXPECT_EQ(source->get_ULLong(), loaded->get_ULLong());
    // RecID reports 9 like ULong, and OID reports 11 like ULLong, so the type alone does not tell
    // those policies apart.
    EXPECT_EQ(expectedType, column->get_Type());
}

TEST_F(FixedWidthPolicyTest, EachPolicyCarriesItsExtremeValuesThroughThePageAndReportsItsType)
{
    const int64_t llongMin = std::numeric_limits<int64_t>::min();
    ExpectRoundTrip<ZC_Bool_BufferedPolicy>(2, [](I_Value& v) { v.put_Boolean(true); }, 2, "Bool");
    ExpectRoundTrip<ZC_Byte_BufferedPolicy>(3, [](I_Value& v) { v.put_Byte(255); }, 3, "Byte");
    ExpectRoundTrip<ZC_Short_BufferedPolicy>(4, [](I_Value& v) { v.put_Short(-1); }, 4, "Short");
    ExpectRoundTrip<ZC_UShort_BufferedPolicy>(5, [](I_Value& v) { v.put_UShort(65535); }, 5, "UShort");
    ExpectRoundTrip<ZC_Medium_BufferedPolicy>(6, [](I_Value& v) { v.put_Long(-5); }, 6, "Medium");
    // 4000000000 is above the largest signed 32-bit number, so a signed step on the way must keep
    // the bits.
    ExpectRoundTrip<ZC_UMedium_BufferedPolicy>(7, [](I_Value& v) { v.put_ULong(4000000000u); }, 7, "UMedium");
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, and the minus sign
    // would be applied to an already wider literal.
    ExpectRoundTrip<ZC_Long_BufferedPolicy>(8, [](I_Value& v) { v.put_Long(-2147483647 - 1); }, 8, "Long");
    ExpectRoundTrip<ZC_ULong_BufferedPolicy>(9, [](I_Value& v) { v.put_ULong(4294967295u); }, 9, "ULong");
    ExpectRoundTrip<ZC_LLong_BufferedPolicy>(10, [&](I_Value& v) { v.put_LLong(llongMin); }, 10, "LLong");
    ExpectRoundTrip<ZC_ULLong_BufferedPolicy>(11, [](I_Value& v) { v.put_ULLong(~0ull); }, 11, "ULLong");
    ExpectRoundTrip<ZC_Float_BufferedPolicy>(12, [](I_Value& v) { v.put_Float(1.5f); }, 12, "Float");
    ExpectRoundTrip<ZC_Double_BufferedPolicy>(13, [](I_Value& v) { v.put_Double(0.1); }, 13, "Double");
    ExpectRoundTrip<ZC_Date_BufferedPolicy>(16, [](I_Value& v) { v.put_Long(1036399); }, 16, "Date");
    ExpectRoundTrip<ZC_Time_BufferedPolicy>(17, [](I_Value& v) { v.put_ULong(1610612736u); }, 17, "Time");
    // The date number fills the upper 32 bits and the time number the lower 32. The cast before
    // the shift gives it 64 bits to work in, and since 1610612736 is positive as an int, widening
    // it leaves the date half untouched.
    ExpectRoundTrip<ZC_DateTime_BufferedPolicy>(
        18, [](I_Value& v) { v.put_LLong((int64_t{1036399} << 32) | 1610612736); }, 18, "DateTime");
    ExpectRoundTrip<ZC_RecID_BufferedPolicy>(9, [](I_Value& v) { v.put_ULong(77); }, 9, "RecID");
    // Bit 40 lies outside 32 bits, so an id cut to that width would come back as 0.
    ExpectRoundTrip<ZC_OID_BufferedPolicy>(11, [](I_Value& v) { v.put_ULLong(1ull << 40); }, 11, "OID");
}

TEST_F(FixedWidthPolicyTest, ANullKeepsTheElementsNumberAndLoadsWithoutWritingOne)
{
    auto column = MakeColumn<ZC_Short_BufferedPolicy>(true);
    // This is the column's own current value, so changes made through it are what StoreValue
    // writes.
    const smart_ptr<I_Value> value = column->get_Value();
    value->put_Short(12);
    column->StoreValue();
    value->put_IsNull(true);
    // Storing a null sets the element's null flag and leaves its number alone: element 0 still
    // holds 12.
    column->StoreValue();
    EXPECT_EQ(12, column->Element(0));
    EXPECT_TRUE(column->ElementIsNull(0));

    column->MoveTo(1);
    // Puts another number in the current value, so that a 12 seen after loading element 0 could
    // only have come from the page.
    value->put_Short(-3);
    column->StoreValue();
    column->MoveTo(0);
    column->LoadValue();
    EXPECT_TRUE(value->get_IsNull());
    // Clears the flag to look at the number underneath.
    value->put_IsNull(false);
    EXPECT_NE(12, value->get_Short()) << "a null element wrote its number";

    // Loading an element that is not null must also clear the null state left by the one before.
    column->MoveTo(1);
    column->LoadValue();
    EXPECT_FALSE(value->get_IsNull());
    EXPECT_EQ(-3, value->get_Short());
    EXPECT_FALSE(column->ElementIsNull(1));
}

TEST_F(FixedWidthPolicyTest, AColumnThatIsNotNullableAlwaysWritesAndNeverLoadsNull)
{
    auto column = MakeColumn<ZC_Long_BufferedPolicy>(false);
    const smart_ptr<I_Value> value = column->get_Value();
    EXPECT_FALSE(value->get_IsNullable());
    // The request for null must not stop the 9 from reaching the page.
    value->put_IsNull(true);
    value->put_Long(9);
    column->StoreValue();
    EXPECT_EQ(9, column->Element(0));
    column->LoadValue();
    EXPECT_FALSE(value->get_IsNull());
}

TEST_F(FixedWidthPolicyTest, RecIDAndOIDColumnsAreNeverDirtyNorBlankedAndKeepAll64Bits)
{
    auto recID = MakeColumn<ZC_RecID_BufferedPolicy>(false);
    // Gives the column a default, so that a blanking would have something to put in place of 41.
    recID->PutDefaultValue(smart_ptr<I_Value>(internal::CreateValue(9, 0)));
    recID->get_Value()->put_ULong(41);
    recID->StoreValue();
    // Tries both routes to a dirty mark, the explicit setter and access for change; neither may
    // stick.
    recID->put_IsDirty(true);
    recID->get_Value(kValueAccess_ForChange);
    EXPECT_FALSE(recID->get_IsDirty());
    recID->SetBlank(kValueAccess_ForChange);
    EXPECT_EQ(41u, recID->get_Value()->get_ULong());
    EXPECT_EQ(41u, recID->Element(0));
    EXPECT_FALSE(recID->get_Value()->get_IsNull());

    auto oid = MakeColumn<ZC_OID_BufferedPolicy>(false);
    oid->get_Value()->put_ULLong(~0ull);
    oid->StoreValue();
    // Overwrites the current value so that the next load has to restore the full 64 bits from the
    // page.
    oid->get_Value()->put_ULLong(0);
    oid->LoadValue();
    EXPECT_EQ(~0ull, oid->get_Value()->get_ULLong());
    // With all 64 bits set, the element compares equal to -1.
    EXPECT_EQ(-1, oid->Element(0));
    oid->SetBlank(kValueAccess_Completion);
    EXPECT_EQ(~0ull, oid->get_Value()->get_ULLong());
}

TEST_F(FixedWidthPolicyTest, ALocalApproximateColumnAnswersItsValuesDefaultsAndIgnoresChanges)
{
    auto single = MakeColumn<ZC_Float_BufferedPolicy>(false);
    auto twice = MakeColumn<ZC_Double_BufferedPolicy>(false);
    // The column has no identity on a server, so the setters are without effect: Float keeps 6 and
    // 5, Double 15 and 6.
    single->put_Precision(2);
    single->put_Scale(1);
    twice->put_Precision(2);
    twice->put_Scale(1);
    EXPECT_EQ(6, single->get_Precision());
    EXPECT_EQ(5, single->get_Scale());
    EXPECT_EQ(15, twice->get_Precision());
    EXPECT_EQ(6, twice->get_Scale());
}

TEST_F(FixedWidthPolicyTest, ARemoteFloatAsksForPrecisionAndScaleAtInitAndAtEveryRequest)
{
    StubSession session;
    smart_ptr<Column<ZC_Float_BufferedPolicy>> column(new Column<ZC_Float_BufferedPolicy>);
    // The identity has to be set before Init, which already sends requests.
    column->put_RemoteID(9);
    column->put_Connection(session.connection.get());
    // Init asks for the precision first and then the scale, so 3 and 2 must be queued in that
    // order.
    session.server->QueueReply(ReplyWriter().U16(3).Packet());
    session.server->QueueReply(ReplyWriter().U16(2).Packet());
    column->Init(nullptr, false);
    const auto* approximate =
        static_cast<const I_ValueApproximate*>(column->get_Value()->QueryInterface(IID_I_ValueApproximate));
    ASSERT_NE(nullptr, approximate);
    EXPECT_EQ(3, approximate->get_Precision());
    EXPECT_EQ(2, approximate->get_Scale());

    session.server->QueueReply(ReplyWriter().U16(8).Packet());
    // The getter returns the server's 8 but does not store it: the value still answers 3 below.
    EXPECT_EQ(8, column->get_Precision());
    session.server->QueueReply(test::ErrorReply(0x51000, "refused"));
    // A refused setter throws and leaves the value's precision as it was. The accepted scale that
    // follows does reach the value, so the local copy changes only after the server agrees.
    EXPECT_THROW(column->put_Precision(4), xDBError);
    EXPECT_EQ(3, approximate->get_Precision());
    session.server->QueueReply(ReplyWriter().Packet());
    column->put_Scale(4);
    EXPECT_EQ(4, approximate->get_Scale());

    // All three stub parts carry the identity: the field stub, the encryptable
    // stub and the approximate stub.
    column->put_RemoteID(11);
    session.server->QueueReply(ReplyWriter().U32(12).Packet());
    // The qualified name bypasses virtual dispatch and calls the stub itself, which sends a
    // request.
    column->ZC_Gen_Field::get_Type();
    session.server->QueueReply(ReplyWriter().Bool(false).Packet());
    column->ZC_Gen_Encryptable::get_IsEncrypted();
    session.server->QueueReply(ReplyWriter().U16(1).Packet());
    column->get_Scale();

    const auto requests = session.CallRequests();
    // Two requests come from Init, three from the getter and the two setters, and three after the
    // id change. The refused one counts as well.
    ASSERT_EQ(8u, requests.size());
    EXPECT_EQ(0xA6085363u, requests[0].command);
    EXPECT_EQ(0xCD55861Eu, requests[1].command);
    EXPECT_EQ(9u, requests[0].remoteID);
    EXPECT_EQ(0xA6085363u, requests[2].command);
    EXPECT_EQ(0xFB63DC05u, requests[3].command);
    EXPECT_EQ(0xE3A9CD30u, requests[4].command);
    for (size_t i = 5; i < 8; ++i)
        EXPECT_EQ(11u, requests[i].remoteID) << "request " << i;
}

// A database whose date/time format the test changes, like the date order set
// through a database proxy, which owns its format as a shared one.
class FormatDatabase : public test::FakeDatabase
{
public:
    FormatDatabase() : FakeDatabase(u"dates", true), format(new SharedDTFormat) {}
    const DTFormat* get_DTFormat() const override { return format.get(); }
    // Counted, so a value that holds its own reference can keep the format alive after the
    // database.
    smart_ptr<SharedDTFormat> format;
};

class DatabaseTable : public test::FakeTable
{
public:
    DatabaseTable() : FakeTable(u"events") {}
    smart_ptr<I_Database> get_Database() const override { return database; }
    // Null unless a test sets it, which makes a table without a database.
    smart_ptr<I_Database> database;
};

TEST_F(FixedWidthPolicyTest, ADateValueFollowsItsDatabasesFormatAndOutlivesTheDatabase)
{
    smart_ptr<FormatDatabase> database(new FormatDatabase);
    smart_ptr<DatabaseTable> table(new DatabaseTable);
    table->database = database.get();
    auto dated = MakeColumn<ZC_Date_BufferedPolicy>(false, table.get());
    const smart_ptr<I_Value> value = dated->get_Value();
    value->put_Long(1036399);
    EXPECT_EQ(String(u"03/15/2024"), value->get_String(-1));
    // Changes the shared format in place; the value follows at its next conversion without being
    // told.
    database->format->DateFormat = kDMY;
    EXPECT_EQ(String(u"15/03/2024"), value->get_String(-1));

    // The value the host kept still reads its format after the field, the table
    // and the database are gone.
    const SharedDTFormat* format = database->format.get();
    // AddRef returns the count with the new reference included. Two holders give 3, less 1 is 2,
    // and the Release below restores the count.
    const int32_t holders = format->AddRef() - 1;
    format->Release();
    EXPECT_EQ(2, holders) << "the database and the field's value";
    dated = nullptr;
    table = nullptr;
    // The table's reference went with the table, so this drops the last one the test holds, and
    // the value's own reference has to carry the format.
    database = nullptr;
    EXPECT_EQ(String(u"15/03/2024"), value->get_String(-1));
}

TEST_F(FixedWidthPolicyTest, ADateValueWithoutADatabaseMakesItsOwnFormat)
{
    smart_ptr<DatabaseTable> alone(new DatabaseTable);
    auto own = MakeColumn<ZC_Time_BufferedPolicy>(false, alone.get());
    const auto* time = static_cast<const I_ValueTime*>(own->get_Value()->QueryInterface(IID_I_ValueTime));
    ASSERT_NE(nullptr, time);
    EXPECT_NE(nullptr, time->get_DTFormat());
    // A value made without a column serves as the reference, so the test need not spell out the
    // default format.
    const smart_ptr<I_Value> plain(internal::CreateValue(kTypeTime, 0));
    plain->put_ULong(1610612736u);
    own->get_Value()->put_ULong(1610612736u);
    EXPECT_EQ(plain->get_String(-1), own->get_Value()->get_String(-1));
}

TEST_F(FixedWidthPolicyTest, AnErrorAnswerToTheTablesDatabaseRequestIsRecordedAndGivesTheValuesOwnFormat)
{
    StubSession session;
    const auto table = test::MakeProxy<test::TableProxy>(session, 0x21);
    session.server->QueueReply(test::ErrorReply(0x42000, "no database"));
    // Reset, so that a code left by an earlier test cannot pass for the one expected here.
    gLastClientError = 0;
    smart_ptr<Column<ZC_Date_BufferedPolicy>> column(new Column<ZC_Date_BufferedPolicy>);
    // Unlike the refused precision setter, Init swallows the error answer and goes on without the
    // database's format.
    ASSERT_NO_THROW(column->Init(table.get(), true));
    EXPECT_EQ(0x42000u, GetLastClientError());
    const auto requests = session.CallRequests();
    // Exactly one request, addressed to the table's id 0x21; the column itself has no identity.
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(0x952E0ABDu, requests[0].command);
    EXPECT_EQ(0x21u, requests[0].remoteID);
    const smart_ptr<I_Value> plain(internal::CreateValue(kTypeDate, 0));
    plain->put_Long(1036399);
    column->get_Value()->put_Long(1036399);
    EXPECT_EQ(plain->get_String(-1), column->get_Value()->get_String(-1));
}

} // namespace
} // namespace qmx
