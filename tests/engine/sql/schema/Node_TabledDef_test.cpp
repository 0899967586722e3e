// CREATE TABLE over an in-memory database double: column flags and properties, the
// checks of preparation, the table kind and storage asked for, the order of creation
// and the drop of a table whose definition fails part-way.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Int.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/schema/Node_FieldDef.h"
#include "engine/sql/schema/Node_TabledDef.h"
#include "engine/sql/schema/Tbl_Constraint.h"
#include "tests/engine/sql/datachange/DataChangeTestKit.h"
#include "tests/engine/sql/schema/TableDefTestKit.h"
#include "tests/support/RecordingTextStream.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::ddl::Column;
using test::dml::ExpectThrow;

// Keeps the order of the columns given, which is also the order in which the created table numbers
// its fields.
smart_ptr<zsql::FieldDefList> Columns(std::vector<smart_ptr<zsql::Node_FieldDef>> columns)
{
    smart_ptr<zsql::FieldDefList> list(new zsql::FieldDefList(4, true));
    for (const smart_ptr<zsql::Node_FieldDef>& column : columns)
        list->AddItem(column);
    return list;
}

// Stands for a statement without table constraints: the node is given an empty list, not a null
// pointer.
smart_ptr<zsql::TblConstraintList> NoConstraints()
{
    return smart_ptr<zsql::TblConstraintList>(new zsql::TblConstraintList(4, true));
}

// Sets the attributes straight on the column node, without a parser, and compares both results
// that a field is made from: the flag word and the property list, including the order of the
// properties.
TEST(Node_FieldDefTest, FlagsAndPropertiesFollowTheAttributesAndTheType)
{
    test::InstallTestServices();
    struct Case
    {
        const char* what;
        uint32_t type;
        uint32_t length;
        uint16_t precision;
        uint16_t scale;
        bool notNull, words, autoincrement, compressed;
        const char* method;
        // The expected bits add up. 0x0001 is there unless the column is NOT NULL, and WORDS adds
        // 0x0008, COMPRESSED 0x0010, a method 0x0020 and AUTOINCREMENT 0x0040. So VARCHAR(20)
        // WORDS gives 0x0001 + 0x0008 = 0x0009, while TEXT COMPRESSED NOT NULL gives 0x0010 alone.
        uint16_t flags;
        std::vector<std::pair<const char*, int32_t>> properties; // name and long value
    };
    // Several rows pin down what happens to a zero or an attribute that does not fit the type. A
    // length of 0 yields no property for VARCHAR but is written as 0 for VARBINARY and BLOB; a
    // scale of 0 is left out; WORDS on a LONG sets the flag without a "bywords" property.
    const std::vector<Case> cases = {
        {"VARCHAR(20) WORDS", kTypeVarChar, 20, 0, 0, false, true, false, false, "", 0x0009, {{"maxlen", 20}, {"bywords", 1}}},
        {"LONG WORDS", kTypeLong, 0, 0, 0, false, true, false, false, "", 0x0009, {}},
        {"VARCHAR(0)", kTypeVarChar, 0, 0, 0, false, false, false, false, "", 0x0001, {}},
        {"STRING(5)", kTypeString, 5, 0, 0, false, false, false, false, "", 0x0001, {{"maxlen", 5}}},
        {"VARBINARY(0)", kTypeVarBinary, 0, 0, 0, false, false, false, false, "", 0x0001, {{"maxlen", 0}}},
        {"FIXEDBINARY(8)", kTypeFixedBinary, 8, 0, 0, false, false, false, false, "", 0x0001, {{"maxlen", 8}}},
        {"BLOB(0)", kTypeBLOB, 0, 0, 0, false, false, false, false, "", 0x0001, {{"segmentSize", 0}}},
        {"TEXT(512)", kTypeText, 512, 0, 0, false, false, false, false, "", 0x0001, {{"segmentSize", 512}}},
        {"PICTURE(64)", kTypePicture, 64, 0, 0, false, false, false, false, "", 0x0001, {{"segmentSize", 64}}},
        {"DOUBLE(10, 0)", kTypeDouble, 0, 10, 0, false, false, false, false, "", 0x0001, {{"Precision", 10}}},
        {"FLOAT(6, 2)", kTypeFloat, 0, 6, 2, false, false, false, false, "", 0x0001, {{"Precision", 6}, {"Scale", 2}}},
        {"LONG METHOD('a + b')", kTypeLong, 0, 0, 0, false, false, false, false, "a + b", 0x0021, {{"METHOD_TEXT", -1}}},
        {"LONG NOT NULL", kTypeLong, 0, 0, 0, true, false, false, false, "", 0x0000, {}},
        {"LONG AUTOINCREMENT", kTypeLong, 0, 0, 0, false, false, true, false, "", 0x0041, {}},
        {"TEXT COMPRESSED NOT NULL", kTypeText, 0, 0, 0, true, false, false, true, "", 0x0010, {{"segmentSize", 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const smart_ptr<zsql::Node_FieldDef> column = Column("c", c.type, c.length, c.precision, c.scale);
        column->mNotNull = c.notNull;
        column->mWords = c.words;
        column->mAutoincrement = c.autoincrement;
        column->mCompressed = c.compressed;
        column->mMethodText = String(c.method);
        EXPECT_EQ(c.flags, column->GetFlags());
        const smart_ptr<I_PropertyContainer> properties = column->GetProperties();
        // The count is compared first and ends the test when it differs, so a surplus property is
        // caught and the loop does not ask for one that is absent.
        ASSERT_EQ(c.properties.size(), properties->get_Count());
        for (size_t i = 0; i < c.properties.size(); ++i)
        {
            // Properties are numbered from 1, the expected list from 0.
            const smart_ptr<I_Property> property = properties->get_Property(static_cast<uint32_t>(i + 1));
            EXPECT_EQ(c.properties[i].first, test::Narrow(property->get_Name()));
            // An expected -1 is a marker, not a value: it says that the property holds text, to be
            // compared with the row's method. For a boolean property any other number counts as
            // true unless it is 0, as with {"bywords", 1}.
            if (c.properties[i].second == -1)
                EXPECT_EQ(c.method, test::Narrow(property->get_String()));
            else if (property->get_Type() == kPropertyBoolean)
                EXPECT_EQ(c.properties[i].second != 0, property->get_Boolean());
            else
                EXPECT_EQ(c.properties[i].second, property->get_Long());
        }
    }
}

// Gives each test an empty database double and runs statements on it through preparation and
// execution, so a test can look at what was created, dropped or left alone.
class CreateTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        // gWarningsMode is global and outlives the test, so its value is saved here and put back
        // in TearDown. Starting from 1 lets a test see whether a statement that changes the mode
        // for a while restores it.
        mSavedMode = gWarningsMode;
        gWarningsMode = 1;
        mDatabase = new test::ddl::CreatingDatabase();
    }
    void TearDown() override { gWarningsMode = mSavedMode; }

    // Prepares and executes; answers the query flags.
    uint16_t Run(zsql::SqlNode* made)
    {
        // Takes ownership of the raw node, so callers can pass the result of Create directly and
        // the node is released even when a step throws.
        const smart_ptr<zsql::SqlNode> node(made);
        zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr);
        // An exception here leaves before ExecuteSql, so a statement refused in preparation
        // creates nothing.
        node->PreprocessSql(environment);
        node->ExecuteSql(environment, smart_ptr<Node_Explain>());
        return environment.mQueryFlags;
    }

    // Builds CREATE TABLE t with the parts a test cares about and plain defaults for the rest. The
    // pointer is unowned: hand it to Run or to a smart pointer at once.
    static zsql::Node_TabledDef* Create(const smart_ptr<zsql::FieldDefList>& columns,
                                        const smart_ptr<zsql::TblConstraintList>& constraints,
                                        zsql::ETmpLocation location = zsql::kTmpLocation_None, bool ram = false,
                                        bool system = false, bool ifNotExists = false)
    {
        return new zsql::Node_TabledDef("t", location, ram, system, columns, constraints,
                                        zsql::Node_TabledDef::kOnCommit_None, ifNotExists);
    }

    smart_ptr<test::ddl::CreatingDatabase> mDatabase;
    int32_t mSavedMode = 0;
};

TEST_F(CreateTableTest, ColumnErrorsComeBeforeAnyTableExists)
{
    // Only the name is set on this column, and the error expected is the one for the name, so the
    // name has to be checked before a missing type can be reported.
    smart_ptr<zsql::Node_FieldDef> untyped(new zsql::Node_FieldDef());
    untyped->mName = String("1abc");
    ExpectThrow<xFieldError>([&] { Run(Create(Columns({untyped}), NoConstraints())); }, 0x80502, "1abc");
    try
    {
        // Written out instead of using ExpectThrow because this error carries two parameters to
        // compare, the column's name and its type code.
        Run(Create(Columns({Column("c", 0)}), NoConstraints()));
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const xFieldError& e)
    {
        EXPECT_EQ(0x8050Au, e.get_ErrorCode());
        EXPECT_EQ("c", test::Narrow(e.get_Param(1)));
        EXPECT_EQ("0", test::Narrow(e.get_Param(2)));
    }
    // The two columns named a are not neighbours, so comparing each column only with the one
    // before it would not be enough.
    ExpectThrow<xFieldError>(
        [&] {
            Run(Create(Columns({Column("a", kTypeLong), Column("b", kTypeLong), Column("a", kTypeLong)}),
                       NoConstraints()));
        },
        0x80501, "a");
    EXPECT_TRUE(mDatabase->mCreated.empty());

    // The duplicate check compares exactly; the table is the judge of "A" beside "a".
    const smart_ptr<zsql::Node_TabledDef> cased(
        Create(Columns({Column("A", kTypeLong), Column("a", kTypeLong)}), NoConstraints()));
    // Only preparation is run here. Executing the node would bring in the table's own judgement of
    // the two names, which is not what is being tested.
    zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr);
    EXPECT_NO_THROW(cased->PreprocessSql(environment));
}

TEST_F(CreateTableTest, ViewNameExistingTableAndSuccess)
{
    // A view already holding the name t is enough to refuse the table.
    mDatabase->AddView(String("t"), smart_ptr<I_View>(new test::ddl::NamedView()));
    ExpectThrow<xDBError>([&] { Run(Create(Columns({Column("a", kTypeLong)}), NoConstraints())); }, 0x51508, "t");
    EXPECT_EQ(1, gWarningsMode); // restored after the silent lookup

    const smart_ptr<test::ddl::CreatingDatabase> other(new test::ddl::CreatingDatabase());
    mDatabase = other;
    mDatabase->Add(String("t"));
    // With IF NOT EXISTS an existing t is no error: the statement answers 0, since the schema is
    // unchanged.
    EXPECT_EQ(0, Run(Create(Columns({Column("a", kTypeLong)}), NoConstraints(), zsql::kTmpLocation_None, false,
                            false, true)));
    EXPECT_TRUE(mDatabase->mCreated.empty());
    // The table was added without fields, so a count of 0 shows that column a of the statement was
    // not added to it.
    EXPECT_EQ(0u, mDatabase->Find("t")->get_FieldCount());

    // Another empty database, because t must be free for the statement to succeed.
    mDatabase = new test::ddl::CreatingDatabase();
    // A plan is placed in the pool beforehand so that the count of 0 below proves that creating a
    // table empties it.
    mDatabase->mPool.put_SqlPlan(new zsql::SqlPlan(smart_ptr<zsql::SqlEnvironmentArray>(), String("SELECT 1")));
    EXPECT_EQ(1, Run(Create(Columns({Column("a", kTypeLong), Column("b", kTypeVarChar, 10)}), NoConstraints())));
    EXPECT_EQ(0u, mDatabase->mPool.get_Count());
    const smart_ptr<I_TableEx> table = mDatabase->Find("t");
    ASSERT_TRUE(table);
    ASSERT_EQ(2u, table->get_FieldCount());
    EXPECT_EQ("a", test::Narrow(table->get_Field(uint16_t(1))->get_Name()));
    EXPECT_EQ("b", test::Narrow(table->get_Field(uint16_t(2))->get_Name()));
    EXPECT_EQ(kTypeVarChar, table->get_Field(uint16_t(2))->get_Type());
}

// Checks how the words before TABLE turn into the two numbers the database is asked for, one for
// the kind and one for the storage.
TEST_F(CreateTableTest, KindAndStorageFollowTheHead)
{
    struct Case
    {
        const char* what;
        zsql::ETmpLocation location;
        bool ram, system;
        int32_t kind, storage;
    };
    // SYSTEM decides the kind even beside TEMPORARY, giving 2 and not 1, and LOCAL and GLOBAL make
    // no difference. RAM changes only the storage, so TEMPORARY RAM is kind 1 with storage 2.
    const std::vector<Case> cases = {
        {"plain", zsql::kTmpLocation_None, false, false, 0, 0},
        {"LOCAL TEMPORARY", zsql::kTmpLocation_Local, false, false, 1, 0},
        {"GLOBAL TEMPORARY", zsql::kTmpLocation_Global, false, false, 1, 0},
        {"SYSTEM", zsql::kTmpLocation_None, false, true, 2, 0},
        {"TEMPORARY SYSTEM", zsql::kTmpLocation_Local, false, true, 2, 0},
        {"RAM", zsql::kTmpLocation_None, true, false, 0, 2},
        {"TEMPORARY RAM", zsql::kTmpLocation_Local, true, false, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case creates a table of the same name, so each needs a database of its own; this
        // also makes mCreated[0] the record of the current case.
        mDatabase = new test::ddl::CreatingDatabase();
        Run(Create(Columns({Column("a", kTypeLong)}), NoConstraints(), c.location, c.ram, c.system));
        ASSERT_EQ(1u, mDatabase->mCreated.size());
        EXPECT_EQ("t", mDatabase->mCreated[0].mName);
        EXPECT_EQ(c.kind, mDatabase->mCreated[0].mKind);
        EXPECT_EQ(c.storage, mDatabase->mCreated[0].mStorage);
        EXPECT_EQ(1u, mDatabase->mCreated[0].mStorageKind);
    }
}

TEST_F(CreateTableTest, DefaultIsConvertedThroughTheFieldsType)
{
    const smart_ptr<zsql::Node_FieldDef> column = Column("s", kTypeVarChar, 10);
    // The default is an integer node on a VARCHAR column, so the number 5 has to end up as the
    // text "5" in the field.
    column->mDefaultValue = new ENode_Int(5);
    Run(Create(Columns({column}), NoConstraints()));
    const smart_ptr<I_Value> value = mDatabase->Find("t")->get_Field(uint16_t(1))->get_DefaultValue();
    ASSERT_TRUE(value);
    EXPECT_EQ("5", test::Narrow(value->get_String(-1)));
}

TEST_F(CreateTableTest, AFieldTheTableRefusesDropsTheTable)
{
    // Type code 200 gets through preparation and is refused only once the table is being filled,
    // after the valid column a. Preparation and execution are called separately so that the
    // exception is tied to execution.
    const smart_ptr<zsql::Node_TabledDef> node(
        Create(Columns({Column("a", kTypeLong), Column("b", 200)}), NoConstraints()));
    zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr);
    node->PreprocessSql(environment);
    EXPECT_THROW(node->ExecuteSql(environment, smart_ptr<Node_Explain>()), xException);
    // The table existed when the second column failed, so it must be dropped exactly once and no
    // longer be found; otherwise a half-defined t would block the next attempt to create it.
    EXPECT_EQ(std::vector<std::string>{"t"}, mDatabase->mDropped);
    EXPECT_FALSE(mDatabase->Find("t"));
}

TEST_F(CreateTableTest, DumpListsTheSetParts)
{
    const smart_ptr<zsql::Node_FieldDef> column = Column("a", kTypeLong);
    column->mNotNull = true;
    // Nearly every optional part is switched on, so that the dump has something to list for each;
    // mWords stays off to show that an unset attribute is left out.
    const smart_ptr<zsql::Node_TabledDef> node(new zsql::Node_TabledDef(
        "t", zsql::kTmpLocation_Local, true, true, Columns({column}), NoConstraints(),
        zsql::Node_TabledDef::kOnCommit_PreserveRows, true));
    test::RecordingTextStream stream;
    node->Dump(stream);
    // Every indentation opened during the dump has to be closed again, or whatever is dumped next
    // to the same stream would be shifted.
    EXPECT_EQ(0, stream.get_Level());
    const std::string dump = stream.get_Text();
    EXPECT_NE(std::string::npos, dump.find("CREATE TABLE\n")) << dump;
    // The numbers are the enum values given above: Location = 1 comes from kTmpLocation_Local and
    // Action = 2 from kOnCommit_PreserveRows.
    for (const char* line : {"Location = 1", "OnRam = 1", "Action = 2", "IfNotExists = 1", "column_definition",
                             "mNotNull = 1"})
        EXPECT_NE(std::string::npos, dump.find(line)) << line << "\n" << dump;
    EXPECT_EQ(std::string::npos, dump.find("mWords")) << dump;
    // The system flag is set on this node, yet the dump is expected to have no entry for it.
    EXPECT_EQ(std::string::npos, dump.find("System")) << dump;
}

} // namespace
} // namespace qmx
