// INSERT: the VALUES row with DEFAULT, DEFAULT VALUES, preparation failures, the query
// form with its statement triggers, a failing row and BLOB-like targets, views, the
// used objects, the dumps, and a table dropped between preparation and execution.
#include "engine/sql/datachange/Node_Insert.h"

#include <algorithm>

#include "base/object/I_TypedFields.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_KeywordConst.h"
#include "engine/expr/ENode_Str.h"
#include "engine/sql/datachange/Node_Delete.h"
#include "engine/sql/datachange/Node_Update.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/xDataSQLError.h"
#include "tests/engine/sql/datachange/DataChangeTestKit.h"
#include "tests/support/FakeSqlDatabaseEx.h"

namespace qmx
{
namespace
{

// Statements over a recording table t(a LONG DEFAULT 9, b LONG).
class NodeInsertTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        // The mode is a global that outlives the fixture, so the old value is kept here and
        // TearDown puts it back for the tests that follow.
        mSavedMode = gWarningsMode;
        gWarningsMode = 0;
        mDatabase = new test::FakeSqlDatabaseEx();
        mT = new test::dml::DataChangeTable(u"t");
        mT->AddColumn("a");
        mT->AddColumn("b");
        // Fields are numbered from 1, so this gives a the default 9. b gets none and therefore
        // reads as NULL when a statement leaves it out.
        mT->put_Default(1, 9);
        mP = new test::dml::DataChangeTable(u"p");
        mPic = mP->AddBlobColumn("pic", kTypePicture);
        // The array is kept as a member as well as handed to the database, so a test can drop a
        // table later by removing it from this same array.
        mTables = new TableExArray(4, true);
        mTables->AddItem(smart_ptr<I_TableEx>(mT.get()));
        mTables->AddItem(smart_ptr<I_TableEx>(mP.get()));
        mDatabase->put_Tables(mTables);
        mEnvironment.reset(
            new zsql::SqlEnvironment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr));
    }
    void TearDown() override { gWarningsMode = mSavedMode; }

    // Prepares and executes against the one environment of the fixture, so its record count
    // carries over from run to run within a test. An exception from either step passes through to
    // the caller.
    void Run(zsql::SqlNode& node)
    {
        node.PreprocessSql(*mEnvironment);
        node.ExecuteSql(*mEnvironment, nullptr);
    }
    smart_ptr<zsql::Node_Insert> Insert(const char* name, zsql::Node_Insert_Action* source)
    {
        return smart_ptr<zsql::Node_Insert>(zsql::make_insert(name, smart_ptr<zsql::Node_Insert_Action>(source)));
    }
    // The two values of record `id`, "NULL" for a null one.
    std::string Record(uint32_t id)
    {
        auto text = [&](uint16_t f)
        {
            const smart_ptr<I_Value> v = mT->ValueOf(f, id);
            return v->get_IsNull() ? std::string("NULL") : std::to_string(v->get_Long());
        };
        return text(1) + " " + text(2);
    }
    // A query over rows of Long values.
    smart_ptr<test::dml::CursorQuery> Rows(std::vector<std::vector<smart_ptr<I_Value>>> rows, uint32_t width = 2)
    {
        // The width is given apart from the rows, so that an empty result still has columns:
        // Rows({}) is a query of two columns and no row. Each column reads the slot of mCurrent
        // with its own zero-based index, which is why a placeholder is pushed for it before the
        // column is added.
        smart_ptr<test::dml::RowsCursor> cursor(new test::dml::RowsCursor(rows));
        for (uint32_t i = 0; i < width; ++i)
        {
            cursor->mCurrent.push_back(test::dml::Long(0));
            cursor->AddColumn(smart_ptr<I_Field>(new test::dml::CursorColumn("c", kTypeLong, *cursor, i)));
        }
        return smart_ptr<test::dml::CursorQuery>(new test::dml::CursorQuery(smart_ptr<zsql::I_Cursor>(cursor.get())));
    }
    // Registers a trigger that writes its label and a record number to mTriggerLog, with 0 for a
    // statement trigger. The trigger is returned so that a test can still attach an onExecute
    // action to it.
    smart_ptr<test::dml::RecordingTrigger> AddTrigger(const char* label, ETriggerActionTime time, bool forEachRow)
    {
        smart_ptr<test::dml::RecordingTrigger> trigger(
            new test::dml::RecordingTrigger(label, time, 1, forEachRow, mTriggerLog));
        mT->put_Trigger(time, forEachRow, smart_ptr<I_Trigger>(trigger.get()));
        return trigger;
    }

    smart_ptr<test::FakeSqlDatabaseEx> mDatabase;
    smart_ptr<test::dml::DataChangeTable> mT;
    smart_ptr<test::dml::DataChangeTable> mP;
    smart_ptr<test::dml::BlobColumn> mPic;
    smart_ptr<TableExArray> mTables;
    std::unique_ptr<zsql::SqlEnvironment> mEnvironment;
    // One log shared by the triggers of a test, so that their order relative to each other can be
    // checked.
    std::vector<std::string> mTriggerLog;
    int32_t mSavedMode = 0;
};

TEST_F(NodeInsertTest, AValuesRowWithDefaultLeavesTheDefaultAndAddsToTheCount)
{
    // Starting from 4 tells adding from setting: one inserted record must give 5, and the second
    // statement below 6.
    mEnvironment->mAffectedRecords = 4;
    Run(*Insert(
        "t", zsql::make_insert_source(test::dml::Values({test::dml::Row({new ENode_Default(), new ENode_Int(7)})}))));
    ASSERT_EQ(1u, mT->get_RecordCount());
    EXPECT_EQ("9 7", Record(1));
    EXPECT_EQ(5u, mEnvironment->mAffectedRecords);

    // A column list: the unlisted column takes its default, the listed ones their values.
    Run(*Insert("t", zsql::make_insert_columns_source(test::dml::Columns({"b"}),
                                                      test::dml::Values({test::dml::Row({new ENode_Int(3)})}))));
    EXPECT_EQ("9 3", Record(2));
    EXPECT_EQ(6u, mEnvironment->mAffectedRecords);
}

TEST_F(NodeInsertTest, PreparationFailuresLeaveTheTableUnchanged)
{
    using Statement = std::function<smart_ptr<zsql::SqlNode>()>;
    // The statement is a function and not a node, so each run builds and prepares a fresh one. The
    // first case is run a second time after the loop.
    struct Case
    {
        const char* what;
        Statement statement;
        uint32_t code;
        const char* text;
    };
    auto values = [this](std::initializer_list<smart_ptr<zsql::ValueRow>> rows)
    { return smart_ptr<zsql::SqlNode>(Insert("t", zsql::make_insert_source(test::dml::Values(rows))).get()); };
    // The expected codes separate too little from too much: no row or one value for the two
    // columns gives 0x21501, a second row or a third value gives 0x21502. In the first case both
    // rows have the right width, so the refusal is about the number of rows.
    const Case cases[] = {
        {"two rows",
         [&]
         {
             return values({test::dml::Row({new ENode_Int(1), new ENode_Int(2)}),
                            test::dml::Row({new ENode_Int(3), new ENode_Int(4)})});
         },
         0x21502, nullptr},
        {"no row", [&] { return values({}); }, 0x21501, nullptr},
        {"too few", [&] { return values({test::dml::Row({new ENode_Int(1)})}); }, 0x21501, nullptr},
        {"too many",
         [&] {
             return values({test::dml::Row({new ENode_Int(1), new ENode_Int(2), new ENode_Int(3)})});
         },
         0x21502, nullptr},
        {"duplicate column",
         [&]
         {
             // Two values stand against two listed columns, so the counts agree and the repeated
             // name is what gets refused.
             return smart_ptr<zsql::SqlNode>(
                 Insert("t", zsql::make_insert_columns_source(
                                 test::dml::Columns({"a", "a"}),
                                 test::dml::Values({test::dml::Row({new ENode_Int(1), new ENode_Int(2)})})))
                     .get());
         },
         0x57502, "a"},
        {"no such table", [&] { return smart_ptr<zsql::SqlNode>(Insert("nosuch", zsql::make_insert_default()).get()); },
         0x70503, "nosuch"},
        {"delete from no such table", [&] { return smart_ptr<zsql::SqlNode>(zsql::make_delete("nosuch")); }, 0x70503,
         "nosuch"},
        {"delete where from no such table",
         [&] { return smart_ptr<zsql::SqlNode>(zsql::make_delete("nosuch", smart_ptr<I_ENode>(new ENode_Int(1)))); },
         0x70503, "nosuch"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Caught as the common base class, because the cases throw different kinds of exception;
        // the code and, where given, the text tell them apart.
        test::dml::ExpectThrow<xException>([&] { Run(*c.statement()); }, c.code, c.text);
        EXPECT_EQ(0u, mT->get_RecordCount());
    }
    // The cardinality errors are of their SQL class.
    test::dml::ExpectThrow<zsql::xCardinalitySQLError>([&] { Run(*cases[0].statement()); }, 0x21502);
}

TEST_F(NodeInsertTest, TheQueryFormCopiesEveryRowBetweenItsStatementTriggers)
{
    AddTrigger("before", kTriggerTime_Before, false);
    AddTrigger("after", kTriggerTime_After, false);
    // This one fires per record, so its entries must fall between those of the two statement
    // triggers, one for each copied row.
    AddTrigger("row", kTriggerTime_After, true);
    // Every source column is copied, also into a target that declares a default.
    Run(*Insert("t", zsql::make_insert_source(
                         Rows({{test::dml::Long(1), test::dml::Long(2)}, {test::dml::Long(3), test::dml::Long(4)}}))));
    EXPECT_EQ("1 2", Record(1));
    EXPECT_EQ("3 4", Record(2));
    EXPECT_EQ(2u, mEnvironment->mAffectedRecords);
    // The row entries carry the new record ids 1 and 2, which shows that the records are added one
    // by one in cursor order before the AFTER statement trigger runs.
    EXPECT_EQ((std::vector<std::string>{"before 0", "row 1", "row 2", "after 0"}), mTriggerLog);

    // An empty result: nothing added, no statement trigger.
    mTriggerLog.clear();
    Run(*Insert("t", zsql::make_insert_source(Rows({}))));
    EXPECT_EQ(2u, mT->get_RecordCount());
    EXPECT_TRUE(mTriggerLog.empty());
}

TEST_F(NodeInsertTest, AWrongQueryWidthFailsAfterTheBeforeTrigger)
{
    AddTrigger("before", kTriggerTime_Before, false);
    struct Case
    {
        uint32_t width;
        uint32_t code;
    };
    // The target has two fields, so a query of one column is too narrow (0x21501) and one of three
    // too wide (0x21502).
    for (const Case& c : {Case{1, 0x21501}, Case{3, 0x21502}})
    {
        mTriggerLog.clear();
        // The source needs a row here: an empty result fires no statement trigger, and this test
        // relies on the BEFORE entry to show how far the statement got.
        std::vector<smart_ptr<I_Value>> row(c.width, test::dml::Long(1));
        test::dml::ExpectThrow<zsql::xCardinalitySQLError>(
            [&] { Run(*Insert("t", zsql::make_insert_source(Rows({row}, c.width)))); }, c.code);
        // The entry proves the order of steps: the width is checked after the BEFORE trigger has
        // run, and before a record is added.
        EXPECT_EQ(std::vector<std::string>{"before 0"}, mTriggerLog) << c.width;
        EXPECT_EQ(0u, mT->get_RecordCount());
    }
}

TEST_F(NodeInsertTest, AFailureOnTheFifthRowKeepsFourRecordsAndSkipsTheAfterTrigger)
{
    AddTrigger("after", kTriggerTime_After, false);
    int32_t rows = 0;
    // Runs before each record is added, so throwing on the fifth call leaves records 1 to 4 in the
    // table and the fifth out. The counter is captured by reference and must live until the
    // statement has ended.
    AddTrigger("row", kTriggerTime_Before, true)->onExecute = [&rows](uint32_t)
    {
        if (++rows == 5)
            throw xTableError(0x70504);
    };
    // Six rows, so that one is still waiting when the fifth fails; a statement that went on after
    // the failure would show more than four records.
    std::vector<std::vector<smart_ptr<I_Value>>> source;
    for (int32_t i = 1; i <= 6; ++i)
        source.push_back({test::dml::Long(i), test::dml::Long(i)});
    mEnvironment->mAffectedRecords = 1;
    test::dml::ExpectThrow<xTableError>([&] { Run(*Insert("t", zsql::make_insert_source(Rows(source)))); }, 0x70504);
    EXPECT_EQ(4u, mT->get_RecordCount());
    EXPECT_EQ(0, std::count(mTriggerLog.begin(), mTriggerLog.end(), std::string("after 0")));
    // The count keeps its earlier value although four records stay in the table: a statement that
    // fails adds nothing to it, not even for the rows already stored.
    EXPECT_EQ(1u, mEnvironment->mAffectedRecords);
}

TEST_F(NodeInsertTest, TheUsedObjectsHoldTheTable)
{
    // Preparation alone is enough to note the table among the used objects; the statement is not
    // executed here.
    Insert("t", zsql::make_insert_default())->PreprocessSql(*mEnvironment);
    ASSERT_EQ(1u, mEnvironment->mUsedObjects->get_Count());
    // The array is read by a 1-based position. The cast picks the base class whose pointers the
    // array holds, so that the same object compares equal.
    EXPECT_EQ(static_cast<I_Goods*>(mT.get()), mEnvironment->mUsedObjects->get_ItemAt(1));
}

TEST_F(NodeInsertTest, ATableDroppedAfterPreparationIsRefusedAtExecution)
{
    const smart_ptr<zsql::Node_Insert> node = Insert("t", zsql::make_insert_default());
    node->PreprocessSql(*mEnvironment);
    // Position 1 is t, which SetUp added first. The fixture still holds the table itself, so its
    // record count can be read after the failed execution.
    mTables->RemoveItemAt(1);
    test::dml::ExpectThrow<xTableError>([&] { node->ExecuteSql(*mEnvironment, nullptr); }, 0x70503, "t");
    EXPECT_EQ(0u, mT->get_RecordCount());
}

TEST_F(NodeInsertTest, DumpsOfTheThreeSources)
{
    const std::string columns =
        DumpOf(*Insert("t", zsql::make_insert_columns_source(test::dml::Columns({"a"}), Rows({}))));
    // Position 0 means that the dump starts with this text. How a column is dumped is left open,
    // so the start and the end are checked separately instead of the whole string.
    EXPECT_EQ(0u, columns.find("Insert_Into_Table\n  t\n  Columns_Query\n    ")) << columns;
    EXPECT_NE(std::string::npos, columns.find("a")) << columns;
    // The first place where the query line is found must be its own length, 16 characters, before
    // the end. The line therefore occurs once and closes the dump, after the columns.
    EXPECT_EQ(columns.size() - std::string("    SelectQuery\n").size(), columns.find("    SelectQuery\n")) << columns;
    EXPECT_EQ("Insert_Into_Table\n  t\n  Query\n    SelectQuery\n",
              DumpOf(*Insert("t", zsql::make_insert_source(Rows({})))));
    EXPECT_EQ("Insert_Into_Table\n  t\n  Default\n", DumpOf(*Insert("t", zsql::make_insert_default())));
}

TEST_F(NodeInsertTest, BlobLikeTargetsTakeBytes)
{

    // A text value is stored as the UTF-8 bytes of its whole text.
    Run(*Insert("p",
                zsql::make_insert_source(test::dml::Values({test::dml::Row({new ENode_Str(u"h\u00e9llo", -1)})}))));
    // The accented letter takes the two bytes C3 A9, so the five characters are stored as six
    // bytes.
    EXPECT_EQ("h\xc3\xa9llo", mPic->mData);
    // The record is blanked before it is added. Blanking has to come first, as it would otherwise
    // wipe the value just put into the field.
    EXPECT_EQ((std::vector<std::string>{"SetBlank 2", "AddRecord"}), mP->mLog);

    // UPDATE with a hexadecimal literal takes the per-record path and stores its bytes.
    const smart_ptr<zsql::Node_Update> update(
        zsql::make_update("p", test::dml::Columns({"pic"}), test::dml::Row({new ENode_Str("0102FF", true)}), nullptr));
    // Two hexadecimal digits make one byte, so the literal 0102FF becomes the three bytes 01, 02
    // and FF.
    Run(*update);
    EXPECT_EQ(std::string("\x01\x02\xff", 3), mPic->mData);
    EXPECT_EQ(1, std::count(mP->mLog.begin(), mP->mLog.end(), std::string("UpdateRecordRow")));
    // The insert above had already brought the count to 1. It is still 1 and not 2, because UPDATE
    // sets the count where INSERT adds to it.
    EXPECT_EQ(1u, mEnvironment->mAffectedRecords);

    // A query column without BLOB data cannot feed it.
    smart_ptr<test::dml::RowsCursor> cursor(new test::dml::RowsCursor({{test::dml::Text("x")}}));
    cursor->mCurrent.push_back(test::dml::Text(""));
    // A string column as the source: its type offers no BLOB data, so the statement is refused
    // even though a text literal is accepted above.
    cursor->AddColumn(smart_ptr<I_Field>(new test::dml::CursorColumn("name", kTypeString, *cursor, 0)));
    const smart_ptr<zsql::SqlNode> fromText(
        Insert("p", zsql::make_insert_columns_source(test::dml::Columns({"pic"}),
                                                     smart_ptr<zsql::Node_QueryExpr>(new test::dml::CursorQuery(
                                                         smart_ptr<zsql::I_Cursor>(cursor.get())))))
            .get());
    // Written out instead of using ExpectThrow, because the test also checks that the first
    // parameter of the exception is empty.
    try
    {
        Run(*fromText);
        ADD_FAILURE() << "no exception";
    }
    catch (const zsql::xDataSQLError& e)
    {
        EXPECT_EQ(0x22501u, e.get_ErrorCode());
        EXPECT_TRUE(e.get_Param(1).isEmpty());
    }
    // The one record is that of the first insert; the refused statement left none behind.
    EXPECT_EQ(1u, mP->get_RecordCount());
}

TEST_F(NodeInsertTest, DefaultValuesBlanksWithAccess2ThenAddsOneRecord)
{
    Run(*Insert("t", zsql::make_insert_default()));
    EXPECT_EQ((std::vector<std::string>{"SetBlank 2", "AddRecord"}), mT->mLog);
    // The blanked record already holds the default of a, and b, which has none, stays NULL.
    EXPECT_EQ("9 NULL", Record(1));
    EXPECT_EQ(1u, mEnvironment->mAffectedRecords);
}

} // namespace
} // namespace qmx
