// SET PROPERTY and GET PROPERTY from SQL text on a database on disk: the trees the
// grammar builds, the owners (fields, tables, links, the database, the host server,
// the connection and the global switches), the read-only and the refused names, the
// counts of names and values, and custom properties kept across a reopening.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/QueryResult.h"
#include "base/errors/ZsqlInterfaces.h"
#include "base/io/I_Location.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/Name_List.h"
#include "engine/schema/fields/Convert_Data.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/frontend/SqlParserPool.h"
#include "engine/sql/properties/Node_Property_Database.h"
#include "engine/sql/properties/Node_Property_Global.h"
#include "engine/sql/properties/Node_Property_Table.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"
#include "tests/support/RecordingTextStream.h"

namespace qmx
{
namespace
{

using test::ErrorOf;
using test::Utf8;

constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;

// Gives each test a fresh disk database with table t and two records. Error runs a statement and
// returns what it threw, and Execute builds on it to demand success. Select opens a cursor; Row
// and One read its first record, Shown and ShownNames all its records. Parsed stops after parsing,
// for tests that look at the nodes.
class PropertyStatementTest : public test::CatalogueFixture
{
protected:
    // Later tests count on these rows: two records, four fields, a primary key on id, and a table
    // t that is the only one.
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        Open(true);
        Execute("CREATE TABLE t (id LONG PRIMARY KEY, name VARCHAR(20), b BLOB, n SHORT)");
        Execute("INSERT INTO t (id, name, n) VALUES (1, 'one', 5)");
        Execute("INSERT INTO t (id, name, n) VALUES (2, 'two', 6)");
    }
    // The reverse of SetUp: the database is closed and released before the base fixture is torn
    // down.
    void TearDown() override
    {
        mDatabase->Close();
        mDatabase = nullptr;
        CatalogueFixture::TearDown();
    }

    // Each call makes a new SqlDatabase object on the same path; the flag decides whether the
    // database is created there or an existing one is opened.
    void Open(bool create)
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        // The tests use members of the concrete class, hence the cast. The local pointer still
        // holds the object while the second smart_ptr takes it over.
        mDatabase = smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        // Create and Open take no path, so the location has to be put before either is called.
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("props").c_str())));
        if (create)
            mDatabase->Create();
        else
            mDatabase->Open();
    }
    // Closes the database and opens it through a new object, so what a test reads afterwards has
    // to come from what was stored. Pointers to tables of the old object do not carry over.
    void Reopen()
    {
        mDatabase->Close();
        Open(false);
    }

    // An error code of 0 stands for a statement that threw nothing. A failure is reported with the
    // text and its parameter, and the test goes on.
    void Execute(const char* text)
    {
        const test::ThrownError error = Error(text);
        EXPECT_EQ(0u, error.code) << text << ": " << error.param;
    }
    // Hands the thrown error back instead of failing, for the tests of refused statements. The
    // null ValueList means that no parameter values are passed.
    test::ThrownError Error(const char* text)
    {
        return ErrorOf([&] { mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); });
    }
    // Turns an xException into a test failure and a null cursor. Null can also come without a
    // failure, as for GET PROPERTY of the connection, so callers have to test the result.
    smart_ptr<zsql::I_Cursor> Select(const char* text)
    {
        try
        {
            return mDatabase->SqlSelect(String(text), kLocation, kLock, kDirection, nullptr);
        }
        catch (const xException& e)
        {
            ADD_FAILURE() << text << ": error " << std::hex << e.get_ErrorCode() << " " << Utf8(e.get_Param(1));
            return nullptr;
        }
    }
    // The values of the first record of the statement's cursor, "NULL" for a NULL.
    std::vector<std::string> Row(const char* text)
    {
        const smart_ptr<zsql::I_Cursor> cursor = Select(text);
        std::vector<std::string> values;
        // No cursor and no record both give an empty list, which One then shows as "(0 values)".
        if (!cursor || !cursor->FirstRecord())
            return values;
        // Fields are counted from 1, and the count itself is a valid index.
        for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
        {
            const smart_ptr<I_Value> value = cursor->get_Field(i)->get_Value();
            values.push_back(value->get_IsNull() ? "NULL" : Utf8(value->get_String(-1)));
        }
        return values;
    }
    // The rows of a SHOW PROPERTIES result, each as name=value and its three flags
    // (s, r, t for isSystem, isReadOnly, isTemporary, '-' where false).
    std::vector<std::string> Shown(const char* text)
    {
        const smart_ptr<zsql::I_Cursor> cursor = Select(text);
        std::vector<std::string> rows;
        // The test of the cursor comes first, so a null one gives no rows instead of a call
        // through a null pointer.
        for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            // A record count of 2 that is a read-only system property becomes "RecordCount=2 sr-":
            // the name up to "=", the value, a space and the flags.
            std::string row = Utf8(cursor->get_Field(String("name"))->get_Value()->get_String(-1)) + "=" +
                              Utf8(cursor->get_Field(String("prop_value"))->get_Value()->get_String(-1)) + " ";
            row += cursor->get_Field(String("isSystem"))->get_Value()->get_Boolean() ? 's' : '-';
            row += cursor->get_Field(String("isReadOnly"))->get_Value()->get_Boolean() ? 'r' : '-';
            row += cursor->get_Field(String("isTemporary"))->get_Value()->get_Boolean() ? 't' : '-';
            rows.push_back(row);
        }
        return rows;
    }
    // The names of those rows.
    std::vector<std::string> ShownNames(const char* text)
    {
        std::vector<std::string> names;
        // The first "=" ends the name, so one inside a value does no harm.
        for (const std::string& row : Shown(text))
            names.push_back(row.substr(0, row.find('=')));
        return names;
    }
    // For statements that give exactly one value. Any other number yields a text such as "(0
    // values)", so a missing record cannot pass for an empty value and the failure message shows
    // the count.
    std::string One(const char* text)
    {
        const std::vector<std::string> row = Row(text);
        return row.size() == 1 ? row[0] : "(" + std::to_string(row.size()) + " values)";
    }
    // Parses without running the statement. The result is null when the node is not a NodeType,
    // which is why callers assert it first; a base class such as Node_SetProperty accepts the node
    // of any owner.
    template <class NodeType> smart_ptr<NodeType> Parsed(const char* text)
    {
        zsql::SqlParser& parser = zsql::SqlParserPool::GetSqlParserPool()->get_Parser();
        const smart_ptr<zsql::I_SqlNode> node = parser.ParseSingleCommand(*mDatabase, String(text));
        return smart_ptr<NodeType>(dynamic_cast<NodeType*>(node.get()));
    }
    static std::vector<std::string> Names(const Name_List& list)
    {
        // Copies the names in list order and in the spelling the node keeps, so a comparison also
        // checks upper and lower case.
        std::vector<std::string> names;
        for (uint32_t i = 1; i <= list.get_Names()->get_Count(); ++i)
            names.push_back(Utf8(*list.get_Names()->get_ItemAt(i)));
        return names;
    }
    // Each value constant as "null", its text, or its 64-bit integer with "i".
    static std::vector<std::string> Values(const zsql::Node_SetProperty& node)
    {
        std::vector<std::string> values;
        for (uint32_t i = 1; i <= node.get_PropValues()->get_Count(); ++i)
        {
            ENode_Const& value = *node.get_PropValues()->get_ItemAt(i);
            // NULL is tested before the type. Only integer results get the "i", so the number 5
            // shows as "5i" and the string '5' as "5".
            if (value.is_null())
                values.push_back("null");
            else if (value.get_ResultType() == I_ENode::kResult_Int)
                values.push_back(std::to_string(value.llong_val(0)) + "i");
            else
                values.push_back(Utf8(zsql::PropertyValueText(value)));
        }
        return values;
    }
    // Reaches the stored custom properties behind the SQL layer, so that a test can count them
    // without GET PROPERTY. Gives null if the object has no I_SchemaStorable_Impl part, since a
    // dynamic_cast of null is null too.
    smart_ptr<I_PropertyContainer> CustomOf(I_Unknown* object) const
    {
        const auto* part =
            dynamic_cast<I_SchemaStorable_Impl*>(static_cast<I_SchemaStorable*>(object->QueryInterface(1952)));
        return part ? smart_ptr<I_PropertyContainer>(part->GetProperties().get()) : nullptr;
    }

    // Replaced by each Open, so a test should go through this member again after Reopen.
    smart_ptr<zsql::SqlDatabase> mDatabase;
};

TEST_F(PropertyStatementTest, TheGrammarBuildsTheOwnersNodeWithTheNamesAndTheValues)
{
    // Without an OF clause the owner is the global switches. TRUE arrives as the integer constant
    // 1.
    const smart_ptr<zsql::Node_SetProperty_Global> global =
        Parsed<zsql::Node_SetProperty_Global>("SET PROPERTY WarningMode TO TRUE");
    ASSERT_TRUE(global);
    EXPECT_EQ((std::vector<std::string>{"WarningMode"}), Names(*global->get_PropNames()));
    EXPECT_EQ((std::vector<std::string>{"1i"}), Values(*global));

    const smart_ptr<zsql::Node_SetProperty_Table> table =
        Parsed<zsql::Node_SetProperty_Table>("SET PROPERTY a, b OF TABLE t TO 'x', NULL");
    ASSERT_TRUE(table);
    EXPECT_EQ("t", Utf8(table->get_Name()));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Names(*table->get_PropNames()));
    // NULL stays a null constant in the list, so names and values still pair up by position.
    EXPECT_EQ((std::vector<std::string>{"x", "null"}), Values(*table));

    struct ValueCase
    {
        const char* text;
        std::string value;
    };
    // A sign is already part of the constant: -5 is one integer, not a negation of 5. The value
    // -2.5 is no integer result and so shows as text without "i". Adjacent strings join into one
    // value.
    for (const ValueCase& c :
         {ValueCase{"SET PROPERTY a TO -5", "-5i"}, ValueCase{"SET PROPERTY a TO -2.5", "-2.5"},
          ValueCase{"SET PROPERTY a TO +5", "5i"}, ValueCase{"SET PROPERTY a TO 'ab' 'cd'", "abcd"},
          ValueCase{"SET PROPERTY a TO FALSE", "0i"}})
    {
        SCOPED_TRACE(c.text);
        // Asks for the base class because only the values matter in these cases.
        const smart_ptr<zsql::Node_SetProperty> node = Parsed<zsql::Node_SetProperty>(c.text);
        ASSERT_TRUE(node);
        EXPECT_EQ((std::vector<std::string>{c.value}), Values(*node));
    }

    // The name after DATABASE may be left out; the node then has an empty name, while the class
    // still tells the owner.
    const smart_ptr<zsql::Node_SetProperty_Database> unnamed =
        Parsed<zsql::Node_SetProperty_Database>("SET PROPERTY a OF DATABASE TO 5");
    ASSERT_TRUE(unnamed);
    EXPECT_EQ("", Utf8(unnamed->get_Name()));
    const smart_ptr<zsql::Node_GetProperty_Database> named =
        Parsed<zsql::Node_GetProperty_Database>("GET PROPERTY a OF DATABASE d");
    ASSERT_TRUE(named);
    EXPECT_EQ("d", Utf8(named->get_Name()));
    EXPECT_TRUE(Parsed<zsql::Node_GetProperty_Global>("GET PROPERTY a, b"));
    // A closing semicolon is accepted as part of a single command.
    EXPECT_TRUE(Parsed<zsql::Node_GetProperty_Global>("GET PROPERTY a, b;"));
    // A keyword is a property name only when delimited.
    const smart_ptr<zsql::Node_SetProperty_Table> delimited =
        Parsed<zsql::Node_SetProperty_Table>("SET PROPERTY \"Unique\" OF TABLE t TO 1");
    ASSERT_TRUE(delimited);
    EXPECT_EQ((std::vector<std::string>{"Unique"}), Names(*delimited->get_PropNames()));

    // In order: a missing comma, no table name, a string where the database name belongs, a
    // keyword that is not delimited, no value, and no name. All of them give the same syntax
    // error.
    for (const char* wrong : {"GET PROPERTY a b", "SET PROPERTY a OF TABLE TO 1", "SET PROPERTY a OF DATABASE 'd' TO 1",
                              "SET PROPERTY Unique OF TABLE t TO 1", "SET PROPERTY a", "GET PROPERTY"})
    {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(0x71000u, Error(wrong).code);
    }
}

TEST_F(PropertyStatementTest, NodesPrintTheirOwnerTheNamesAndTheValues)
{
    // A node of the wrong class leaves the stream empty, so the comparison fails instead of the
    // test crashing.
    const auto dump = [this](const char* text)
    {
        test::RecordingTextStream stream;
        const smart_ptr<zsql::SqlNode> node = Parsed<zsql::SqlNode>(text);
        if (node)
            node->Dump(stream);
        return stream.get_Text();
    };
    // The order is the owner's kind, its name, the property names, then "=" and the values. The
    // global owner has no name, so its dump goes straight to the list.
    EXPECT_EQ("Set_Property\n  Table\n  t\n  Property_List\n    a\n    b\n  =\n  x\n  ENode_Null\n",
              dump("SET PROPERTY a, b OF TABLE t TO 'x', NULL"));
    EXPECT_EQ("Get_Property\n  Database\n  d\n  Property_List\n    a\n", dump("GET PROPERTY a OF DATABASE d"));
    EXPECT_EQ("Get_Property\n  Global\n  Property_List\n    WarningMode\n", dump("GET PROPERTY WarningMode"));
}

TEST_F(PropertyStatementTest, CountsOfNamesAndValuesMustAgreeAndTheOwnerIsFoundFirst)
{
    // More values than names gives 21502, fewer values gives 21501.
    EXPECT_EQ(0x21502u, Error("SET PROPERTY a OF TABLE t TO 1, 2").code);
    EXPECT_EQ(0x21501u, Error("SET PROPERTY a, b OF TABLE t TO 1").code);
    // Neither a nor b is a global switch, yet the count is what gets reported: it is checked
    // before the names.
    EXPECT_EQ(0x21501u, Error("SET PROPERTY a, b TO 1").code);
    // The connection has no properties, but the counts are still held against each other.
    EXPECT_EQ(0x21501u, Error("SET PROPERTY a, b OF CONNECTION TO 1").code);
    // A missing owner is reported before the counts.
    const test::ThrownError table = Error("SET PROPERTY a OF TABLE nosuch TO 1, 2");
    // The statement also has one value too many; the missing table wins, and the parameter names
    // it.
    EXPECT_EQ(0x70503u, table.code);
    EXPECT_EQ("nosuch", table.param);
    const test::ThrownError field = Error("SET PROPERTY a OF FIELD t.nosuch TO 1, 2");
    EXPECT_EQ(0x8050Bu, field.code);
    // Table t exists here, so the parameter is the field name alone, without its table.
    EXPECT_EQ("nosuch", field.param);
    // A missing table in a field's path is reported as a missing field, not with the code 70503 of
    // a missing table.
    EXPECT_EQ(0x8050Bu, Error("GET PROPERTY a OF FIELD nosuch.f").code);
    const test::ThrownError link = Error("GET PROPERTY Kind OF LINK nosuch");
    EXPECT_EQ(0x81502u, link.code);
    EXPECT_EQ("nosuch", link.param);
    // Nothing of a refused statement is made.
    EXPECT_EQ(0u, CustomOf(mDatabase->get_Table(String("t")).get())->get_Count());
}

TEST_F(PropertyStatementTest, TableCustomPropertiesAreStoredAsTextReadBackAndKeptAcrossReopening)
{
    // Uses SqlQuery rather than Execute because the flags of the result are checked: a SET has the
    // lowest bit on.
    const smart_ptr<zsql::QueryResult> result = mDatabase->SqlQuery(
        String("SET PROPERTY Grade, Color OF TABLE t TO 12, 'red'"), kLocation, kLock, kDirection, nullptr);
    EXPECT_EQ(1, result->get_Flags() & 1);
    // The number 12 comes back as text, and names are found whatever their case. The missing name
    // still takes its column, so the row keeps one value per name asked for.
    EXPECT_EQ((std::vector<std::string>{"12", "red", ""}), Row("GET PROPERTY grade, COLOR, Missing OF TABLE t"));

    // Setting an existing property reuses its object, which keeps its spelling.
    Execute("SET PROPERTY color OF TABLE t TO 'blue'");
    {
        // Released before the database goes: a stored property holds its catalogue.
        const smart_ptr<I_PropertyContainer> custom = CustomOf(mDatabase->get_Table(String("t")).get());
        // Still two: setting "color" changed the value of "Color" and added nothing.
        ASSERT_EQ(2u, custom->get_Count());
        EXPECT_EQ("Color", Utf8(custom->get_Property(2)->get_Name()));
    }

    const std::string longText(600, 'x');
    // The joined string is a temporary that lasts until Execute returns, so its c_str() is good
    // for the call.
    Execute(("SET PROPERTY Notes OF TABLE t TO '" + longText + "'").c_str());
    Reopen();
    // The 600 characters have to come back whole from the reopened database, next to the changed
    // color.
    EXPECT_EQ((std::vector<std::string>{"12", "blue", longText}), Row("GET PROPERTY Grade, Color, Notes OF TABLE t"));
    EXPECT_EQ("3", One("GET PROPERTY PropertyCount OF TABLE t"));

    // NULL removes a property with its items; a missing one is no error.
    Execute("SET PROPERTY Color, NoSuch OF TABLE t TO NULL, NULL");
    Reopen();
    // Grade and Notes are left. NoSuch was never there, and naming it did not stop the removal of
    // Color.
    EXPECT_EQ((std::vector<std::string>{"", "2"}), Row("GET PROPERTY Color, PropertyCount OF TABLE t"));
}

TEST_F(PropertyStatementTest, TableSettingsAreReadOnlyButItsLocaleSettingsChange)
{
    // The two records and four columns made by SetUp.
    EXPECT_EQ((std::vector<std::string>{"2", "4"}), Row("GET PROPERTY RecordCount, FieldCount OF TABLE t"));
    // The key is a list of column names with a space after each one, hence "id " even for a single
    // column.
    EXPECT_EQ((std::vector<std::string>{"id ", "kTblPermanent", "kStorage_Disk"}),
              Row("GET PROPERTY PrimaryKey, TableKind, StorageType OF TABLE t"));
    Execute("CREATE TABLE plain (v LONG)");
    EXPECT_EQ("", One("GET PROPERTY PrimaryKey OF TABLE plain"));

    // In the last statement Grade alone would be a good custom property. The read-only ID refuses
    // the whole statement, and the count after the loop shows that Grade was not stored either.
    for (const char* refused : {"SET PROPERTY RecordCount OF TABLE t TO 1", "SET PROPERTY Encrypted OF TABLE t TO 1",
                                "SET PROPERTY Grade, ID OF TABLE t TO 1, 2"})
    {
        SCOPED_TRACE(refused);
        const test::ThrownError error = Error(refused);
        EXPECT_EQ(0x55502u, error.code);
        EXPECT_EQ("Assignment", error.param);
    }
    EXPECT_EQ(0u, CustomOf(mDatabase->get_Table(String("t")).get())->get_Count());
    // NULL removes a custom property, but a built-in setting cannot be removed, so here it is an
    // invalid value.
    EXPECT_EQ(0x22023u, Error("SET PROPERTY LocaleName OF TABLE t TO NULL").code);

    // The value is matched whatever its case and reads back in its fixed spelling.
    Execute("SET PROPERTY Strength OF TABLE t TO 'kprimary'");
    EXPECT_EQ("kPrimary", One("GET PROPERTY STRENGTH OF TABLE t"));
    // A text that names no collation value, the number 1 included, is the default.
    Execute("SET PROPERTY Strength OF TABLE t TO 1");
    EXPECT_EQ("kDefault", One("GET PROPERTY Strength OF TABLE t"));
    // A name that is almost a built-in one is a custom property.
    Execute("SET PROPERTY LocaleNames OF TABLE t TO 'x'");
    EXPECT_EQ("x", One("GET PROPERTY localenames OF TABLE t"));
    EXPECT_EQ((std::vector<std::string>{"0", "0"}), Row("GET PROPERTY Encrypted, RequiresEncryptionKey OF TABLE t"));
}

TEST_F(PropertyStatementTest, FieldPropertiesFollowTheFieldsKind)
{
    // The length comes from VARCHAR(20). LinkName and MethodText can be asked of a field that is
    // neither a link nor a method, unlike the properties refused below.
    EXPECT_EQ((std::vector<std::string>{"20", "1", "0", "", ""}),
              Row("GET PROPERTY MaxLength, Nullable, IndexByWords, LinkName, MethodText OF FIELD t.name"));
    // The primary key makes id unique. The property name is a keyword and has to be delimited.
    EXPECT_EQ("1", One("GET PROPERTY \"Unique\" OF FIELD t.id"));
    struct Refusal
    {
        const char* text;
        const char* parameter;
    };
    // The first four ask for a property that the field's type does not have, and the parameter is
    // the property's name. The last one sets a read-only property, and the parameter is
    // "Assignment". The code is the same for both, so only the parameter tells them apart.
    for (const Refusal& c : {Refusal{"GET PROPERTY MaxLength OF FIELD t.b", "MaxLength"},
                             Refusal{"GET PROPERTY SegmentSize OF FIELD t.n", "SegmentSize"},
                             Refusal{"GET PROPERTY `Compressed` OF FIELD t.name", "Compressed"},
                             Refusal{"GET PROPERTY IndexByWords OF FIELD t.n", "IndexByWords"},
                             Refusal{"SET PROPERTY Nullable OF FIELD t.n TO 0", "Assignment"}})
    {
        SCOPED_TRACE(c.text);
        const test::ThrownError error = Error(c.text);
        EXPECT_EQ(0x55502u, error.code);
        EXPECT_EQ(c.parameter, error.param);
    }
    // Only checks that a BLOB field answers at all; the size itself is not pinned.
    EXPECT_NE("", One("GET PROPERTY SegmentSize OF FIELD t.b"));

    // A numeric field has no locale: its locale settings change nothing and read NULL.
    Execute("SET PROPERTY LocaleName OF FIELD t.n TO 'de_DE'");
    EXPECT_EQ("NULL", One("GET PROPERTY LocaleName OF FIELD t.n"));
    // A string field does take the locale settings, in contrast to the numeric one above.
    Execute("SET PROPERTY IOEncoding OF FIELD t.name TO 'UTF-8'");
    EXPECT_EQ("UTF-8", One("GET PROPERTY IOEncoding OF FIELD t.name"));

    // The name of a table property is a custom property of a field.
    Execute("SET PROPERTY RecordCount OF FIELD t.n TO 'many'");
    Reopen();
    // One custom property only: the LocaleName set on this field earlier was dropped, not kept as
    // a custom one.
    EXPECT_EQ((std::vector<std::string>{"many", "1"}), Row("GET PROPERTY RecordCount, PropertyCount OF FIELD t.n"));
}

TEST_F(PropertyStatementTest, LinkPropertiesDescribeTheLinkAndItsCustomOnesAreKept)
{
    // The foreign key constraint makes a link of the same name, which the statements below use as
    // the owner.
    Execute("CREATE TABLE c (k LONG, CONSTRAINT lnk FOREIGN KEY (k) REFERENCES t(id))");
    Execute("CREATE TABLE other (v LONG)");
    Execute("CREATE BINARY LINK pairs ON TABLES (t, other) AS ONE TO ONE");

    // Keys are the columns of the referenced table and Ptrs those of the referencing one, again
    // with a space after each name.
    EXPECT_EQ((std::vector<std::string>{"RdbLink", "id ", "k ", "2"}),
              Row("GET PROPERTY Kind, Keys, Ptrs, BranchCount OF LINK lnk"));
    // A binary link lists both tables in the order of its ON TABLES clause. The brackets delimit
    // the property name.
    EXPECT_EQ((std::vector<std::string>{"BinaryLink", "One", "One", "t other ", "t"}),
              Row("GET PROPERTY Kind, LeftType, RightType, LinkedTables, [Owner] OF LINK pairs"));
    // The owner of the foreign key's link is the referenced table t, not c, where the constraint
    // is written.
    EXPECT_EQ("t", One("GET PROPERTY [Owner] OF LINK lnk"));
    // A binary link joins no key columns, so both names are refused, with a code of their own and
    // not the 55502 of the other refusals.
    for (const char* refused : {"GET PROPERTY Keys OF LINK pairs", "GET PROPERTY Ptrs OF LINK pairs"})
    {
        SCOPED_TRACE(refused);
        const test::ThrownError error = Error(refused);
        EXPECT_EQ(0x81521u, error.code);
    }
    // OnDelete is built in and read-only, so it does not turn into a custom property.
    EXPECT_EQ(0x55502u, Error("SET PROPERTY OnDelete OF LINK lnk TO 'Cascade'").code);

    // Links take no locale or encryption: those names are custom properties there.
    Execute("SET PROPERTY Encrypted, LocaleName OF LINK pairs TO 1, 'fr'");
    // The count of 2 shows that both names were stored as custom properties.
    EXPECT_EQ((std::vector<std::string>{"1", "fr", "2"}),
              Row("GET PROPERTY Encrypted, LocaleName, PropertyCount OF LINK pairs"));
    Execute("SET PROPERTY Note OF LINK lnk TO 'kept'");
    Reopen();
    EXPECT_EQ("kept", One("GET PROPERTY Note OF LINK lnk"));
}

TEST_F(PropertyStatementTest, DatabaseSettingsChangeTheDatabaseThatRunsTheStatement)
{
    // The open database is not called "elsewhere", yet its settings change: the name after
    // DATABASE does not pick another one. Setting names are matched whatever their case.
    Execute("SET PROPERTY datesep, TimeSep, CenturyBound OF DATABASE elsewhere TO '/-', ':', 70");
    // Only the first character of the text '/-' becomes the separator.
    EXPECT_EQ('/', mDatabase->get_DateSep());
    EXPECT_EQ(70, mDatabase->get_CenturyBound());
    // TimeSep is no database setting: a custom property; GET knows only DateSeparator.
    EXPECT_EQ((std::vector<std::string>{"/", ":", "70", ""}),
              Row("GET PROPERTY DateSeparator, TimeSep, CenturyBound, DateSep OF DATABASE"));
    Execute("SET PROPERTY DateSeparator OF DATABASE TO ''");
    EXPECT_EQ(0, mDatabase->get_DateSep());

    // A refusal at preparation leaves the settings before it unmade.
    const test::ThrownError error = Error("SET PROPERTY CenturyBound, Size OF DATABASE TO 10, 1");
    EXPECT_EQ(0x55502u, error.code);
    EXPECT_EQ("Assignment", error.param);
    EXPECT_EQ(70, mDatabase->get_CenturyBound());
    // A built-in setting refuses NULL, and DateTimeFormat also refuses a text that names no
    // format. Both give the code for an invalid value.
    EXPECT_EQ(0x22023u, Error("SET PROPERTY SegmentSize OF DATABASE TO NULL").code);
    EXPECT_EQ(0x22023u, Error("SET PROPERTY DateTimeFormat OF DATABASE TO 'kXYZ'").code);

    Execute("SET PROPERTY DateTimeFormat OF DATABASE TO 'kymd'");
    // The format was set as 'kymd' and reads back in its fixed spelling. The table count of 1 is
    // t.
    EXPECT_EQ((std::vector<std::string>{"kYMD", std::to_string(mDatabase->get_SegmentSize()), "kStorage_Disk", "1"}),
              Row("GET PROPERTY DateTimeFormat, SegmentSize, StorageType, TableCount OF DATABASE"));
    // Puts a value that has no name in SQL, which only a direct call can do. Setting it succeeds;
    // reading it back through GET is what gets refused.
    mDatabase->put_DateFormat(static_cast<EDateFormat>(3));
    EXPECT_EQ(0x22023u, Error("GET PROPERTY DateTimeFormat OF DATABASE").code);
}

TEST_F(PropertyStatementTest, DatabaseCustomPropertiesAreKeptAcrossReopening)
{
    Execute("SET PROPERTY Keeper, Release OF DATABASE TO 'ops', 3");
    Reopen();
    // Custom properties of the database behave like those of a table: found whatever their case,
    // with numbers read back as text.
    EXPECT_EQ((std::vector<std::string>{"ops", "3", "2"}),
              Row("GET PROPERTY keeper, Release, PropertyCount OF DATABASE"));
    // The database's own item holds them, not a table's.
    EXPECT_EQ(2u, CustomOf(static_cast<I_Database*>(mDatabase.get()))->get_Count());
    Execute("SET PROPERTY Keeper OF DATABASE TO NULL");
    Reopen();
    // Only Release is left. The removal is checked after another reopening, so it has to have been
    // stored as well.
    EXPECT_EQ((std::vector<std::string>{"", "1"}), Row("GET PROPERTY Keeper, PropertyCount OF DATABASE"));
}

TEST_F(PropertyStatementTest, GlobalSwitchesAreSetExactlyByNameAndReadAsOnOrOff)
{
    // The switches are process-wide and outlive the fixture, so they are saved here and put back
    // at the end. Another test in this suite expects OnChangeTypeZeroPtr to be on.
    const int32_t warnings = gWarningsMode;
    const int32_t tunes = gTunesMode;
    const bool zeroed = gOnChangeTypeZeroedObjectPtr;

    Execute("SET PROPERTY WarningMode, OnChangeTypeZeroPtr TO 0, 0");
    EXPECT_EQ(0, gWarningsMode);
    EXPECT_FALSE(gOnChangeTypeZeroedObjectPtr);
    // TuneMode is not set by this test; it reads as OFF from its starting value.
    EXPECT_EQ((std::vector<std::string>{"OFF", "OFF", "OFF"}),
              Row("GET PROPERTY TuneMode, WarningMode, OnChangeTypeZeroPtr"));
    // A name may appear twice, and the pairs are applied in written order: 0 first, then 5. A
    // value other than 0 is stored as 1, so the switch ends at 1 and not at 5.
    Execute("SET PROPERTY WarningMode, WarningMode TO 0, 5");
    EXPECT_EQ(1, gWarningsMode);
    // Unlike the settings of tables and databases, switches are matched with their exact case. An
    // unknown name is refused, since the global owner keeps no custom properties.
    EXPECT_EQ(0x22023u, Error("SET PROPERTY warningmode TO 1").code);
    EXPECT_EQ(0x22023u, Error("GET PROPERTY Nothing").code);

    // The failed checks above do not leave the test, so these lines are still reached after them.
    gWarningsMode = warnings;
    gTunesMode = tunes;
    gOnChangeTypeZeroedObjectPtr = zeroed;
}

// A host server that keeps its settings by name.
class RecordingServer : public zsql::I_Server
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The table holds only its end entry, so this server offers no interface to a query.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{0, 0}};
        return table;
    }
    const String& get_Version() override { return mVersion; }
    // Forwards to the String overload, so a name is recorded in one place whichever overload the
    // engine calls.
    String get_Variable(const UChar* name) const override { return get_Variable(String(name)); }
    String get_Variable(const String& name) const override
    {
        mAsked.push_back(Utf8(name));
        // The answer carries the name that was asked for, so asking for PORT gives "v-PORT" and a
        // test can see the exact spelling that reached the server.
        return String(("v-" + Utf8(name)).c_str());
    }
    int32_t put_Variable(const UChar* name, const UChar* value) override
    {
        return put_Variable(String(name), String(value));
    }
    // Records the pair as "NAME=value" and reports success with 0. The overload for plain
    // characters ends up here too.
    int32_t put_Variable(const String& name, const String& value) override
    {
        mPut.push_back(Utf8(name) + "=" + Utf8(value));
        return 0;
    }
    uint32_t get_ConnectionCount() const override { return 0; }
    void RegisterDatabase(const UChar*, const UChar*) override {}
    void RegisterDatabase(const String&, const String&) override {}
    bool UnregisterDatabase(const UChar*) override { return false; }
    bool UnregisterDatabase(const String&) override { return false; }
    uint16_t get_DatabaseCount() const override { return 0; }
    smart_ptr<zsql::I_DatabaseInfo> get_DatabaseInfo(uint16_t) override { return nullptr; }
    smart_ptr<zsql::I_DatabaseInfo> get_DatabaseInfo(const String&) override { return nullptr; }
    void AddUser(const UChar*, const UChar*, bool) override {}
    void AddUser(const String&, const String&, bool) override {}
    void RemoveUser(const UChar*) override {}
    void RemoveUser(const String&) override {}
    void ChangeUserPassword(const UChar*, const UChar*) override {}
    void ChangeUserPassword(const String&, const String&) override {}
    uint32_t get_UserCount() const override { return 0; }
    void get_UserEntry(uint32_t, zsql::UserEntry&) const override {}
    void CancelConnection(uint32_t) override {}
    void Restart(zsql::EShutdownType, uint32_t) override {}
    bool Shutdown(zsql::EShutdownType, uint32_t) override { return false; }
    void Refresh() override {}

    // Mutable because get_Variable is const and still has to record the name.
    mutable std::vector<std::string> mAsked;
    std::vector<std::string> mPut;

private:
    // get_Version returns a reference, so the text needs a member to live in.
    String mVersion;
};

TEST_F(PropertyStatementTest, ServerSettingsGoToTheRegisteredServerByTheirUpperCaseNames)
{
    // Without a server: SET is accepted, GET has no record; names are still checked.
    Execute("SET PROPERTY port OF SERVER TO 42");
    // Without a server the cursor exists but is empty, unlike the connection, for which there is
    // no cursor at all.
    const smart_ptr<zsql::I_Cursor> empty = Select("GET PROPERTY Port OF SERVER");
    ASSERT_TRUE(empty);
    EXPECT_EQ(0u, empty->get_RecordCount());
    EXPECT_EQ(0x22023u, Error("SET PROPERTY Nothing OF SERVER TO 1").code);

    RecordingServer server;
    // The server is a local object registered by its address, so it has to be unregistered before
    // the test ends; otherwise the engine would keep a pointer to a dead object.
    zsql::SetServer(&server);
    Execute("SET PROPERTY port, Threads OF SERVER TO 42, 'four'");
    // Names go to the server in upper case and values as text: port with the number 42 becomes
    // "PORT=42".
    EXPECT_EQ((std::vector<std::string>{"PORT=42", "THREADS=four"}), server.mPut);
    // The "v-" shows that even the version is asked for through get_Variable, not through
    // get_Version.
    EXPECT_EQ((std::vector<std::string>{"v-BACKLOG", "v-VERSION"}), Row("GET PROPERTY backlog, Version OF SERVER"));
    // VERSION can be read but not set. PORTS is almost a setting, but the server has no custom
    // properties to take it. NULL is no value for a setting.
    for (const char* refused :
         {"SET PROPERTY VERSION OF SERVER TO 1", "GET PROPERTY PORTS OF SERVER", "SET PROPERTY Port OF SERVER TO NULL"})
    {
        SCOPED_TRACE(refused);
        EXPECT_EQ(0x22023u, Error(refused).code);
    }
    // The two pairs from the accepted statement: the refused ones did not reach put_Variable.
    EXPECT_EQ(2u, server.mPut.size());
    zsql::SetServer(nullptr);
}

TEST_F(PropertyStatementTest, TheConnectionHasNoPropertiesAndGetGivesNoCursor)
{
    Execute("SET PROPERTY anything OF CONNECTION TO 1");
    // Select would have reported a thrown error, so this is a null cursor without an error.
    EXPECT_FALSE(Select("GET PROPERTY anything OF CONNECTION"));
    EXPECT_EQ(std::vector<std::string>{}, Shown("SHOW PROPERTIES OF CONNECTION"));
}

// The names in the order in which SHOW PROPERTIES gives them. Tables and fields share this block,
// which follows their own rows; a link does not have it.
const std::vector<std::string> kLocalizableRows = {
    "AlternateHandling",      "CaseFirst",       "CaseLevel",  "FrenchCollation",
    "HiraganaQuaternaryMode", "IOEncoding",      "LocaleName", "NormalizationMode",
    "NumericCollation",       "StorageEncoding", "Strength"};
// Comes right after the localizable block, again for tables and fields but not for links.
const std::vector<std::string> kEncryptableRows = {"Encrypted", "StructureEncrypted", "RequiresEncryptionKey"};

// Puts the blocks of expected names together, keeping the order of the blocks and the order inside
// each.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(PropertyStatementTest, ShowPropertiesListsTheOwnersRowsThenTheSharedOnes)
{
    Execute("SET PROPERTY Color OF TABLE t TO 'red'");
    // The custom properties come last, after the row with their count.
    EXPECT_EQ(
        Joined({{"ID", "TableKind", "StorageType", "FieldCount", "IndexCount", "LinkCount", "MethodCount",
                 "PhysicalRecordCount", "RecordCount", "Size", "TriggerCount", "PrimaryKey", "PrimaryKeyConstraint"},
                kLocalizableRows,
                kEncryptableRows,
                {"PropertyCount", "Color"}}),
        ShownNames("SHOW PROPERTIES OF TABLE t"));
    const std::vector<std::string> table = Shown("SHOW PROPERTIES OF TABLE t");
    // 13 rows of the table's own, 11 localizable, 3 encryptable, the count and Color make 29. An
    // assertion, because the lines below index up to 28.
    ASSERT_EQ(29u, table.size());
    EXPECT_EQ("RecordCount=2 sr-", table[8]);
    EXPECT_EQ(0u, table[18].find("IOEncoding="));
    // The last character of a row is the flag for temporary.
    EXPECT_EQ('t', table[18].back()) << "IOEncoding is temporary";
    // Row 22 is StorageEncoding: 13 rows come before the localizable block, and it is the tenth
    // name there. Only the flags are compared, since the value is not fixed here.
    EXPECT_EQ("sr-", table[22].substr(table[22].size() - 3)) << "StorageEncoding is read-only";
    EXPECT_EQ("PropertyCount=1 sr-", table[27]);
    // A custom property has none of the three flags, while the row that counts them is a read-only
    // system property.
    EXPECT_EQ("Color=red ---", table[28]);

    // A string field that is no BLOB, no method and no link.
    EXPECT_EQ(Joined({{"ID", "Type", "IndexByWords", "MaxLength", "Nullable", "Indexed", "Unique", "Identity", "Size"},
                      kLocalizableRows,
                      kEncryptableRows,
                      {"PropertyCount"}}),
              ShownNames("SHOW PROPERTIES OF FIELD t.name"));
    const std::vector<std::string> blob = ShownNames("SHOW PROPERTIES OF FIELD t.b");
    // Guards the range of nine rows taken below.
    ASSERT_GE(blob.size(), 9u);
    // A BLOB shows Compressed and SegmentSize where the string field shows IndexByWords and
    // MaxLength; the other seven names are the same.
    EXPECT_EQ((std::vector<std::string>{"ID", "Type", "Compressed", "SegmentSize", "Nullable", "Indexed", "Unique",
                                        "Identity", "Size"}),
              std::vector<std::string>(blob.begin(), blob.begin() + 9));

    // A link has neither localizable nor encryptable rows.
    Execute("CREATE TABLE c (k LONG, CONSTRAINT lnk FOREIGN KEY (k) REFERENCES t(id))");
    const std::vector<std::string> link = ShownNames("SHOW PROPERTIES OF LINK lnk");
    ASSERT_FALSE(link.empty());
    EXPECT_EQ("Kind", link[1]);
    EXPECT_EQ("Keys", link[2]);
    // With one custom property or more, the count would not be the last row; this link has none.
    EXPECT_EQ("PropertyCount", link.back());
    // Calls SqlSelect directly because Select would turn the expected error into a failure. The
    // code is the one that GET gives for a missing link.
    EXPECT_EQ(0x81502u, ErrorOf(
                            [&] {
                                mDatabase->SqlSelect(String("SHOW PROPERTIES OF LINK nosuch"), kLocation, kLock,
                                                     kDirection, nullptr);
                            })
                            .code);
}

TEST_F(PropertyStatementTest, ShowPropertiesOfTheDatabaseTheSwitchesAndTheServer)
{
    const std::vector<std::string> database = ShownNames("SHOW PROPERTIES OF DATABASE");
    // An assertion, since the next check takes the first 18 rows as a range.
    ASSERT_GE(database.size(), 18u);
    EXPECT_EQ(
        (std::vector<std::string>{"CenturyBound", "Century1", "Century2", "DateTimeFormat", "DateSeparator", "Mode",
                                  "IndexCount", "LinkCount", "Path", "ProcedureCount", "SegmentSize", "SchemaVersion",
                                  "Size", "StorageType", "TableCount", "TimeSeparator", "TriggerCount", "ViewCount"}),
        std::vector<std::string>(database.begin(), database.begin() + 18));
    EXPECT_EQ("PropertyCount", database.back());
    // SHOW has to read DateTimeFormat along with the rest, so one format without a name refuses
    // the whole statement.
    mDatabase->put_DateFormat(static_cast<EDateFormat>(3));
    EXPECT_EQ(
        0x22023u,
        ErrorOf([&]
                { mDatabase->SqlSelect(String("SHOW PROPERTIES OF DATABASE"), kLocation, kLock, kDirection, nullptr); })
            .code);

    const int32_t warnings = gWarningsMode;
    // Sets the switch so that its row is known. The other two rows show the starting values of
    // their switches, so a test that changes those has to put them back.
    gWarningsMode = 1;
    EXPECT_EQ((std::vector<std::string>{"WarningMode=ON s-t", "TuneMode=OFF s-t", "OnChangeTypeZeroPtr=ON s-t"}),
              Shown("SHOW PROPERTIES"));
    gWarningsMode = warnings;

    // The same statement gives no rows until a server is registered.
    EXPECT_EQ(std::vector<std::string>{}, Shown("SHOW PROPERTIES OF SERVER"));
    RecordingServer server;
    zsql::SetServer(&server);
    // The rows are collected while the server is registered, and it is unregistered before the
    // assertion. A failing ASSERT leaves the test at once and would skip a later call.
    const std::vector<std::string> settings = Shown("SHOW PROPERTIES OF SERVER");
    zsql::SetServer(nullptr);
    ASSERT_EQ(24u, settings.size());
    EXPECT_EQ("BACKLOG=v-BACKLOG s--", settings[0]);
    // Row 20 can still be set; the read-only settings start at row 21 and are the last three.
    EXPECT_EQ("VERBOSELEVEL=v-VERBOSELEVEL s--", settings[20]);
    EXPECT_EQ((std::vector<std::string>{"CONNECTIONSAVAILABLE=v-CONNECTIONSAVAILABLE sr-",
                                        "CONNECTIONSMAX=v-CONNECTIONSMAX sr-", "VERSION=v-VERSION sr-"}),
              std::vector<std::string>(settings.begin() + 21, settings.end()));
}

} // namespace
} // namespace qmx
