// The aggregate table builder, run from SQL text: grouping, aggregates without GROUP
// BY, HAVING over the grouped table, WITH ROLLUP, DISTINCT aggregates in groups, the
// storage of the aggregate table, its columns and its cleanup; and driven directly
// for the selection it hands to the aggregates and for a failed build.
#include "engine/sql/aggregates/AggregateTableBuilder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/sets/ArraySet.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/Environment.h"
#include "engine/expr/NodeFactory.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/tables/Table.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "engine/schema/tables/Table_Join.h"
#include "engine/search/predicates/PredicateNodeFactory.h"
#include "engine/sql/aggregates/ENode_Func_AgrFactory.h"
#include "engine/sql/query/Node_QuerySelect.h"
#include "engine/sql/query/Node_TableExpr.h"
#include "engine/sql/query/Node_Table_NonJoin.h"
#include "engine/sql/query/SelectList_Elem.h"
#include "tests/engine/sql/aggregates/AggregateQueryTestKit.h"

namespace qmx
{
namespace
{

using test::TextRows;

// A constant whose value cannot be had for a group: the build fails while it writes
// records.
class UnreadableConstant : public ENode_Int
{
public:
    UnreadableConstant() : ENode_Int(1) {}
    // Throws only when a group range is set, so the statement can be constructed and prepared
    // without error and the exception comes out of Build(). The code 0x99515 is what the failed
    // build test compares with.
    void SetGroup(uint32_t, uint32_t) override { throw xInternalError(0x99515, "UnreadableConstant"); }
};

// Gives 0 when the action returns normally, so a missing error fails against the nonzero code a
// test expects. Only xException and types derived from it are turned into a code; another
// exception passes through to the caller.
uint32_t ErrorCodeOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const xException& e)
    {
        return e.get_ErrorCode();
    }
    return 0;
}

class AggregateTableBuilderTest : public test::AggregateQueryTest
{
protected:
    void SetUp() override
    {
        AggregateQueryTest::SetUp();
        // No rows: without GROUP BY an aggregate query over e still gives one record, with GROUP
        // BY it gives none.
        MakeTable("e", {"a", "v"}, {});
        // The values of a are out of order and 2 is not adjacent, so results listed as 1, 2 come
        // from the grouping and not from the record order.
        MakeTable("s", {"a", "v"}, {{2, 5}, {1, 7}, {2, 9}});
        // Stored in descending (a, b) order, the reverse of what the grouped results show. The two
        // rows with a = 1 make a subtotal (10 + 20 = 30) that differs from its parts.
        MakeTable("g", {"a", "b", "v"}, {{2, 1, 30}, {1, 2, 20}, {1, 1, 10}});
        // For a = 1 the column b holds 6, 5, 5 and NULL, which separates the counts: COUNT(*) is
        // 4, a plain COUNT(b) would be 3 and COUNT(DISTINCT b) is 2.
        MakeTable("d", {"a", "b"}, {{1, 6}, {1, 5}, {2, 7}, {1, 5}, {1, kNull}});
    }
};

TEST_F(AggregateTableBuilderTest, GroupsAggregatesAndRollup)
{
    struct Case
    {
        const char* text;
        TextRows rows;
        // The number of fields the cursor must show. It covers grouping by a column that is not
        // selected: SELECT b, SUM(v) with GROUP BY a, b has to show 2 columns, not 3.
        uint16_t columns;
    };
    // A NULL in a result can be a key or a subtotal. In the last case the first record 1, NULL is
    // the group whose b is NULL, with count 0 and MAX NULL; the later 1, NULL is the subtotal of a
    // = 1, with count 2 and MAX 6. Subtotals follow the groups they cover, and the grand total is
    // last.
    const std::vector<Case> cases = {
        {"SELECT COUNT(*) FROM e", {{"0"}}, 1},
        {"SELECT a, COUNT(*) FROM e GROUP BY a", {}, 2},
        {"SELECT SUM(v) FROM s WHERE a = 2", {{"14"}}, 1},
        {"SELECT a, SUM(v) FROM s GROUP BY a", {{"1", "7"}, {"2", "14"}}, 2},
        // A computed column shows the value of the group's first row.
        {"SELECT a + 1, SUM(v) FROM s GROUP BY a", {{"2", "7"}, {"3", "14"}}, 2},
        {"SELECT a, COUNT(*) AS n FROM s GROUP BY a HAVING n > 1", {{"2", "2"}}, 2},
        {"SELECT a, COUNT(*) AS n FROM s GROUP BY a HAVING n > 0", {{"1", "1"}, {"2", "2"}}, 2},
        {"SELECT a, b, SUM(v) FROM g GROUP BY a, b WITH ROLLUP",
         {{"1", "1", "10"},
          {"1", "2", "20"},
          {"1", "NULL", "30"},
          {"2", "1", "30"},
          {"2", "NULL", "30"},
          {"NULL", "NULL", "60"}},
         3},
        {"SELECT a, SUM(v) FROM g GROUP BY a WITH ROLLUP", {{"1", "30"}, {"2", "30"}, {"NULL", "60"}}, 2},
        // Only b shown: NULL in every subtotal and in the grand total.
        {"SELECT b, SUM(v) FROM g GROUP BY a, b WITH ROLLUP",
         {{"1", "10"}, {"2", "20"}, {"NULL", "30"}, {"1", "30"}, {"NULL", "30"}, {"NULL", "60"}},
         2},
        // A DISTINCT aggregate is counted per GROUP BY group, not per (a, b).
        {"SELECT a, COUNT(DISTINCT b) FROM d GROUP BY a", {{"1", "2"}, {"2", "1"}}, 2},
        {"SELECT a, COUNT(DISTINCT b), COUNT(*) FROM d GROUP BY a WITH ROLLUP",
         {{"1", "2", "4"}, {"2", "1", "1"}, {"NULL", "3", "5"}},
         3},
        {"SELECT COUNT(DISTINCT b) FROM d WHERE a = 1", {{"2"}}, 1},
        // Subtotals of aggregates that do not add up are computed over their rows.
        {"SELECT a, MAX(v), AVG(v), MIN(v) FROM s GROUP BY a WITH ROLLUP",
         {{"1", "7", "7", "7"}, {"2", "9", "7", "5"}, {"NULL", "9", "7", "5"}},
         4},
        {"SELECT a, b, COUNT(DISTINCT b), MAX(b) FROM d GROUP BY a, b WITH ROLLUP",
         {{"1", "NULL", "0", "NULL"},
          {"1", "5", "1", "5"},
          {"1", "6", "1", "6"},
          {"1", "NULL", "2", "6"},
          {"2", "7", "1", "7"},
          {"2", "NULL", "1", "7"},
          {"NULL", "NULL", "3", "7"}},
         4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        smart_ptr<zsql::I_Cursor> cursor;
        // An error in one statement is recorded with its code and the loop goes on, so the
        // remaining cases still run. SCOPED_TRACE adds the text of the statement to the report.
        try
        {
            cursor = Select(c.text);
        }
        catch (const xException& e)
        {
            ADD_FAILURE() << "error " << std::hex << e.get_ErrorCode();
            continue;
        }
        // ASSERT and not EXPECT, because the next lines use the cursor; a null one ends the whole
        // test here.
        ASSERT_TRUE(cursor);
        EXPECT_EQ(c.rows, Rows(cursor));
        EXPECT_EQ(c.columns, cursor->get_FieldCount());
    }
}

// SUM and AVG of one field read each record once between them; what they share is
// the walk of the same field, DISTINCT and set only, and only within one run.
TEST_F(AggregateTableBuilderTest, SumAndAverageOfAFieldShareOneWalkOfTheSameSet)
{
    struct Case
    {
        const char* text;
        TextRows rows;
    };
    // NULL counts neither in the sum nor in the divisor: b in d gives 6 + 5 + 7 + 5 = 23 and 23 /
    // 4 = 5.75, while a has five values and gives 6 / 5 = 1.2. The distinct values 5, 6, 7 give 18
    // and 6. In the rollup the average is 60 / 3 = 20, taken over the rows; the mean of the group
    // averages 15 and 30 would be 22.5.
    const std::vector<Case> cases = {
        {"SELECT SUM(v), AVG(v) FROM s", {{"21", "7"}}},
        {"SELECT AVG(v), SUM(v) FROM s WHERE a = 2", {{"7", "14"}}},
        {"SELECT SUM(a), AVG(a), SUM(b), AVG(b) FROM d", {{"6", "1.2", "23", "5.75"}}},
        // The distinct values are another walk.
        {"SELECT SUM(DISTINCT b), AVG(b), AVG(DISTINCT b), SUM(b) FROM d", {{"18", "5.75", "6", "23"}}},
        // Each group is its own set, and so is the rollup's, which AVG walks again.
        {"SELECT a, SUM(v), AVG(v) FROM g GROUP BY a WITH ROLLUP",
         {{"1", "30", "15"}, {"2", "30", "30"}, {"NULL", "60", "20"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.rows, Rows(Select(c.text)));
    }

    // A table made by SQL is walked record by record: each record is read once, and
    // the same text after a change reads the records again.
    for (const char* text : {"CREATE TABLE w (v LONG)", "INSERT INTO w (v) VALUES (2)", "INSERT INTO w (v) VALUES (4)",
                             "INSERT INTO w (v) VALUES (9)"})
        mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>());
    // A raw pointer taken from a temporary smart_ptr, so it relies on the table in the database
    // keeping its field alive while the test reads the statistics.
    Field_Imp* v = dynamic_cast<Field_Imp*>(mDatabase->get_Table(String("w"))->get_Field(String("v")).get());
    ASSERT_NE(nullptr, v);
    // The counter is cumulative, so the check below compares against this starting value. It has
    // to be taken after the inserts and right before the query.
    const int64_t reads = v->get_Statistics()->Get(Field_Statistics::kReadValue);
    EXPECT_EQ((TextRows{{"15", "5", "15"}}), Rows(Select("SELECT SUM(v), AVG(v), SUM(v) FROM w")));
    // Three aggregates over three records (2, 4, 9) may raise the counter by 3 only; a separate
    // walk for each aggregate would raise it by 9.
    EXPECT_EQ(reads + 3, v->get_Statistics()->Get(Field_Statistics::kReadValue)) << "one read of each record";
    mDatabase->SqlExecute(String("INSERT INTO w (v) VALUES (9)"), smart_ptr<zsql::ValueList>());
    // With the second 9 the values are 2, 4, 9, 9: sum 24, average 24 / 4 = 6. A result kept from
    // the first run would still show 15 and 5.
    EXPECT_EQ((TextRows{{"24", "6", "24"}}), Rows(Select("SELECT SUM(v), AVG(v), SUM(v) FROM w")));
}

TEST_F(AggregateTableBuilderTest, StarFormsAreRefusedInAggregateQueries)
{
    // The bare star and the star of one table must give the same code, one tried with GROUP BY and
    // one without.
    for (const char* text : {"SELECT *, COUNT(*) FROM s GROUP BY a", "SELECT s.*, SUM(v) FROM s"})
        EXPECT_EQ(0x42508u, SelectError(text)) << text;
}

TEST_F(AggregateTableBuilderTest, TheCursorOwnsTheAggregateTableAndAFailedRunLeavesNone)
{
    // Table counts are compared with this starting value, so the test does not depend on how many
    // tables the fixtures made.
    const uint32_t tables = TableCount();
    {
        // The inner block sets the lifetime: at its end the aggregate reference and then the
        // cursor are released, and only after that may the table count be back at its starting
        // value.
        const smart_ptr<zsql::I_Cursor> cursor = Select("SELECT COUNT(*) FROM e");
        const smart_ptr<I_TableEx> aggregate = UnderlyingTable(cursor);
        ASSERT_TRUE(aggregate);
        EXPECT_EQ(kStorage_RAM, StorageOf(aggregate));
        EXPECT_EQ(tables + 1, TableCount());
    }
    EXPECT_EQ(tables, TableCount());

    // The sort fails after the aggregate table was made; releasing the statement
    // drops it.
    EXPECT_EQ(0x8050Bu, SelectError("SELECT COUNT(*) FROM s ORDER BY 3"));
    EXPECT_EQ(tables, TableCount());
}

TEST_F(AggregateTableBuilderTest, StorageFollowsTheGroupCount)
{
    struct Case
    {
        int64_t groups;
        EStorageType storage;
    };
    // The two sizes lie on either side of the limit: 1000 groups still go to RAM, 1001 go to disk.
    for (const Case& c : {Case{1000, kStorage_RAM}, Case{1001, kStorage_Disk}})
    {
        SCOPED_TRACE(c.groups);
        const std::string name = "n" + std::to_string(c.groups);
        MakeCountingTable(name.c_str(), c.groups);
        const std::string text = "SELECT a, SUM(v) FROM " + name + " GROUP BY a";
        const smart_ptr<zsql::I_Cursor> cursor = Select(text.c_str());
        EXPECT_EQ(c.storage, StorageOf(UnderlyingTable(cursor)));
        const TextRows rows = Rows(cursor);
        // Must hold before the rows are indexed and before back() is called, hence ASSERT.
        ASSERT_EQ(static_cast<size_t>(c.groups), rows.size());
        // A sample of every 250th row: index 250 must hold 251, 251. The values show that each a
        // occurs with v equal to it, so a group's sum is its own key.
        for (size_t i = 0; i < rows.size(); i += 250)
            EXPECT_EQ((test::TextRow{std::to_string(i + 1), std::to_string(i + 1)}), rows[i]);
        // With 1000 groups the sampling stops at index 750, so the last record is checked
        // separately.
        EXPECT_EQ((test::TextRow{std::to_string(c.groups), std::to_string(c.groups)}), rows.back());
    }
}

TEST_F(AggregateTableBuilderTest, ColumnTypesOfTheAggregateTable)
{
    const smart_ptr<I_TableEx> p = mDatabase->CreateTableEx(String("p"), kTblPermanent, kStorage_Default, 1);
    const smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(40)));
    // Type 20 and the maximum length 40 are the values the third column of the aggregate table is
    // compared with below.
    const smart_ptr<I_Field> name =
        p->CreateField(String("name"), 20, 1, smart_ptr<const I_PropertyContainer>(properties.get()));
    // The record is put together in the completion values: blank them, write the name, then
    // append. Blanking after the write would lose the name.
    p->SetBlank(kValueAccess_Completion);
    name->get_Value(kValueAccess_Completion)->put_String(String("v"));
    p->AddRecord();

    // Grouping by the same three columns that are selected makes the single record of p a group of
    // its own, so COUNT(*) is 1.
    const smart_ptr<zsql::I_Cursor> cursor =
        Select("SELECT RecID, OID, name, COUNT(*) FROM p GROUP BY RecID, OID, name");
    const smart_ptr<I_TableEx> aggregate = UnderlyingTable(cursor);
    ASSERT_TRUE(aggregate);
    ASSERT_EQ(4u, aggregate->get_FieldCount());
    // Fields are numbered from 1 in select list order: RecID, OID, name, COUNT(*). The two
    // built-in columns must come out with types 9 and 10, and name with the type and length it was
    // created with.
    EXPECT_EQ(9u, aggregate->get_Field(1)->get_Type());
    EXPECT_EQ(10u, aggregate->get_Field(2)->get_Type());
    EXPECT_EQ(20u, aggregate->get_Field(3)->get_Type());
    EXPECT_EQ(40u, aggregate->get_Field(3)->get_MaxLength());
    // The OID is not known in advance, so its expected text is taken from the cursor itself. That
    // reads the cursor twice, and both passes must start at the first record.
    EXPECT_EQ((TextRows{{"1", Rows(cursor)[0][1], "v", "1"}}), Rows(cursor));
}

// The builder driven directly over a prepared query block.
class AggregateBuilderDirectTest : public AggregateTableBuilderTest
{
protected:
    using Elements = zsql::Node_SelectList::ElementArray;

    // Prepares SELECT <elements> FROM <table> [WHERE a > 0] [GROUP BY a] and gives its
    // FROM and WHERE result.
    smart_ptr<I_TableEx> Prepare(const char* table, const std::vector<I_ENode*>& expressions, bool where, bool groupBy)
    {
        smart_ptr<Elements> elements(new Elements(4, true));
        for (I_ENode* expression : expressions)
            elements->AddItem(
                smart_ptr<zsql::SelectList_Elem>(new zsql::SelectList_Elem_Expr(smart_ptr<I_ENode>(expression), "")));
        mSelectList = new zsql::Node_SelectList(elements);
        const smart_ptr<zsql::Node_TableExpr::TableRefArray> from(new zsql::Node_TableExpr::TableRefArray(1, true));
        from->AddItem(smart_ptr<zsql::Node_TableRef>(new zsql::Node_Table_NonJoin(std::string(table), "")));
        smart_ptr<ENode_Pred> condition;
        // Without a WHERE the condition stays null. The comparison a > 0 is true for every row of
        // d, so it brings a selection into play without dropping a row.
        if (where)
            condition = smart_ptr<ENode_Pred>(dynamic_cast<ENode_Pred*>(
                make_enode_pred_cmp(smart_ptr<I_ENode>(new ENode_Field_Desc(std::string("a"))), kPred_Greater,
                                    smart_ptr<I_ENode>(new ENode_Int(0)))));
        mExpression = new zsql::Node_TableExpr(from, condition, nullptr, nullptr);
        if (groupBy)
            mExpression->add_GroupBy(smart_ptr<I_ENode>(new ENode_Field_Desc(std::string("a"))));
        // Held in a member, because the tests build the aggregate table after Prepare has
        // returned.
        mEnvironment.reset(
            new zsql::SqlEnvironment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr));
        // The table expression is prepared before the select list, whose columns are still plain
        // names here and need the tables of FROM to be resolved.
        mExpression->PreprocessSql(*mEnvironment);
        mSelectList->PreprocessSql(*mEnvironment);
        mExpression->mSelectList = mSelectList;
        // Stops after FROM and WHERE. Grouping is left to the builder, which the tests give this
        // result along with mSelectList and, where they group, mExpression->mGroupBy.
        return mExpression->Execute_Select_From_Where_Indirect(*mEnvironment, nullptr);
    }

    // Gives a new node that nobody owns yet. It has to end up in a smart_ptr, either through
    // Prepare, which wraps each expression it is given, or in the call that takes it as an
    // argument.
    static I_ENode* Column(const char* name) { return new ENode_Field_Desc(std::string(name)); }

    // Set by Prepare and kept for the rest of the test, since the builder is given the select list
    // and the GROUP BY list only afterwards.
    smart_ptr<zsql::Node_SelectList> mSelectList;
    smart_ptr<zsql::Node_TableExpr> mExpression;
    std::unique_ptr<zsql::SqlEnvironment> mEnvironment;
};

TEST_F(AggregateBuilderDirectTest, CountDistinctWithoutGroupByGetsTheSelectionOrderedByItsField)
{
    // The false passed to make_enodeAgr asks for distinct values: the expected count is 3, where
    // counting the non-NULL values of b would give 4.
    const smart_ptr<I_TableEx> rows =
        Prepare("d", {zsql::make_enodeAgr(kAgr_Count, smart_ptr<I_ENode>(Column("b")), false)}, true, false);
    zsql::AggregateTableBuilder builder(smart_ptr<I_Database>(mDatabase.get()), rows, mSelectList, nullptr);
    const smart_ptr<I_Table> aggregate = builder.Build();
    // Checked before the set is dereferenced below. The sorted set is read after Build(), which is
    // what creates the order.
    ASSERT_TRUE(builder.get_SortedSet());
    // d's records 1 .. 5 hold b = 6, 5, 7, 5, NULL: ordered by b, NULL first.
    const ArraySet& sorted = *builder.get_SortedSet();
    // Records 2 and 4 both hold 5 and stay in ascending record order; then come record 1 with 6
    // and record 3 with 7.
    EXPECT_EQ((std::vector<uint32_t>{5, 2, 4, 1, 3}), std::vector<uint32_t>(sorted.get_Begin(), sorted.get_End()));
    aggregate->FirstRecord();
    EXPECT_EQ(3, aggregate->get_Field(1)->get_Value()->get_Long());
    // No cursor stands behind a table built directly, so the test has to drop it itself.
    mDatabase->DropTable(aggregate);
}

TEST_F(AggregateBuilderDirectTest, AConstantColumnShowsItsValueInEveryGroup)
{
    const smart_ptr<I_TableEx> rows =
        Prepare("s", {new ENode_Int(7), zsql::make_enodeAgr(kAgr_CountStar, nullptr, true)}, false, true);
    zsql::AggregateTableBuilder builder(smart_ptr<I_Database>(mDatabase.get()), rows, mSelectList,
                                        mExpression->mGroupBy);
    const smart_ptr<I_Table> aggregate = builder.Build();
    std::vector<std::pair<int32_t, int32_t>> records;
    // FirstRecord and NextRecord give false when there is no record to stand on, so an empty table
    // would leave the vector empty and fail the comparison.
    for (bool more = aggregate->FirstRecord(); more; more = aggregate->NextRecord())
        records.emplace_back(aggregate->get_Field(1)->get_Value()->get_Long(),
                             aggregate->get_Field(2)->get_Value()->get_Long());
    // In s one row has a = 1 and two have a = 2, so the counts are 1 and 2 beside the unchanged 7.
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{7, 1}, {7, 2}}), records);
    mDatabase->DropTable(aggregate);
}

TEST_F(AggregateBuilderDirectTest, AFailedBuildDropsItsTableAndTheAppendedFields)
{
    // The constant fails once the aggregate table and the GROUP BY field were made.
    const smart_ptr<I_TableEx> rows = Prepare(
        "s",
        {Column("a"), zsql::make_enodeAgr(kAgr_Sum, smart_ptr<I_ENode>(Column("v")), true), new UnreadableConstant()},
        false, true);
    // Taken after Prepare and before the builder exists, so a field the builder appended to its
    // input and left there would change the count.
    const uint16_t columns = rows->get_FieldCount();
    const uint32_t tables = TableCount();
    zsql::AggregateTableBuilder builder(smart_ptr<I_Database>(mDatabase.get()), rows, mSelectList,
                                        mExpression->mGroupBy);
    // Build() throws and hands out no table, so the test has nothing to drop; the two checks that
    // follow show that the builder undid its own work.
    EXPECT_EQ(0x99515u, ErrorCodeOf([&] { builder.Build(); }));
    EXPECT_EQ(tables, TableCount());
    EXPECT_EQ(columns, rows->get_FieldCount());
}

// Aggregates over a joined table: each aggregate reads the record ids of the one
// joined table it depends on, row by row.
class AggregateOverJoinTest : public AggregateTableBuilderTest
{
protected:
    void SetUp() override
    {
        AggregateTableBuilderTest::SetUp();
        // Record n of t1 holds v = n, and records 1 and 2 of t2 hold 10 and 20, so a sum shows
        // which record ids were read.
        mT1 = MakeTable("t1", {"v"}, {{1}, {2}, {3}});
        mT2 = MakeTable("t2", {"y"}, {{10}, {20}});
        mJoin =
            new Table(static_cast<I_DatabaseEx*>(mDatabase.get()), String(u"J"), 70, kTblResultTable, kStorage_RAM, 5);
        // Rows (t1, t2): (1, 1), (2, 1), (3, 2), (1, 2).
        const smart_ptr<TableStorage_Join_Array> rows(new TableStorage_Join_Array(mJoin, 2));
        // Each pair holds a record id of t1 and one of t2. Records 1 of t1 and both records of t2
        // occur twice, so a walk that read a record only once would give smaller sums.
        for (const auto& [left, right] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {2, 1}, {3, 2}, {1, 2}})
            rows->AddPair(left, right);
        mJoin->put_Storage(smart_ptr<I_TableStorage>(rows.get()));
        mResult = new Table_Indirect(mJoin, nullptr, 0, 5, nullptr);
    }

    // A leaf of the joined table at `joinColumn` reading its field `name`.
    static smart_ptr<I_ENode> Leaf(const smart_ptr<I_TableEx>& table, const char* name, uint32_t joinColumn)
    {
        // The leaf is bound to the field of the joined table itself, not to a column of the join;
        // the join column index then says which id of a row to read it by, 1 for t1 and 2 for t2.
        const smart_ptr<ENode_Field> leaf =
            ENode_Field::Factory(nullptr, table->get_FieldEx(String(name)), kTriggerRef_None);
        leaf->put_JoinColumnIndex(joinColumn);
        return smart_ptr<I_ENode>(leaf.get());
    }

    // Builds SELECT <aggregates> over the join and gives the one record's values.
    std::vector<int64_t> Aggregate(const std::vector<I_ENode*>& aggregates)
    {
        const smart_ptr<zsql::Node_SelectList::ElementArray> elements(new zsql::Node_SelectList::ElementArray(4, true));
        // Only the database is given and no table is put in scope: the leaves are already bound to
        // their fields, so no name has to be looked up.
        Environment environment{smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(mDatabase.get()))};
        for (I_ENode* aggregate : aggregates)
        {
            // Takes ownership before Preprocess runs, so the node is released if that throws. A
            // node after it in the vector is still unowned at that point.
            const smart_ptr<I_ENode> node(aggregate);
            node->Preprocess(&environment);
            elements->AddItem(smart_ptr<zsql::SelectList_Elem>(
                new zsql::SelectList_Elem_Expr(node, "c" + std::to_string(elements->get_Count() + 1))));
        }
        const smart_ptr<zsql::Node_SelectList> list(new zsql::Node_SelectList(elements));
        zsql::AggregateTableBuilder builder(smart_ptr<I_Database>(mDatabase.get()), smart_ptr<I_TableEx>(mResult.get()),
                                            list, nullptr);
        const smart_ptr<I_Table> table = builder.Build();
        std::vector<int64_t> values;
        table->FirstRecord();
        // Fields are numbered from 1, so the loop includes get_FieldCount() itself.
        for (uint16_t i = 1; i <= table->get_FieldCount(); ++i)
            values.push_back(table->get_Field(i)->get_Value()->get_LLong());
        mDatabase->DropTable(table);
        return values;
    }

    smart_ptr<I_TableEx> mT1;
    smart_ptr<I_TableEx> mT2;
    smart_ptr<I_TableEx> mJoin;
    smart_ptr<Table_Indirect> mResult;
};

TEST_F(AggregateOverJoinTest, EachAggregateReadsItsJoinedTableRowByRow)
{
    // The sum over t2 comes first, so the order of the aggregates differs from that of the joined
    // tables. The rows give y = 10 + 10 + 20 + 20 = 60, v = 1 + 2 + 3 + 1 = 7 and a count of 4.
    const std::vector<int64_t> values = Aggregate({
        zsql::make_enodeAgr(kAgr_Sum, Leaf(mT2, "y", 2), true),
        zsql::make_enodeAgr(kAgr_Sum, Leaf(mT1, "v", 1), true),
        zsql::make_enodeAgr(kAgr_CountStar, nullptr, true),
    });
    // t2's y of every joined row, repeated values included.
    EXPECT_EQ((std::vector<int64_t>{60, 7, 4}), values);
}

TEST_F(AggregateOverJoinTest, AnAggregateOverTwoJoinedTablesIsRefused)
{
    const uint32_t tables = TableCount();
    // One factor takes its record id from join column 1, the other from join column 2, so no
    // single joined table supplies the values.
    const smart_ptr<I_ENode> product(make_enode(kENode_Mult, Leaf(mT1, "v", 1), Leaf(mT2, "y", 2)));
    try
    {
        Aggregate({zsql::make_enodeAgr(kAgr_Sum, product, true)});
        // Without this line a build that succeeds would pass unnoticed.
        ADD_FAILURE() << "no exception";
    }
    catch (const xFeatureError& e)
    {
        EXPECT_EQ(0xA000u, e.get_ErrorCode());
        EXPECT_EQ(std::string("Aggregate function expression depends on different tables"),
                  test::Narrow(e.get_Param(1)));
    }
    EXPECT_EQ(tables, TableCount());
}

// GROUP BY over a join table whose columns are clones of the joined tables' fields.
class GroupByOverJoinTest : public AggregateTableBuilderTest
{
protected:
    void SetUp() override
    {
        AggregateTableBuilderTest::SetUp();
        mT1 = MakeTable("t1", {"k"}, {{1}, {2}, {3}});
        mT2 = MakeTable("t2", {"y"}, {{10}, {25}});
        mJoin = new Table_Join(static_cast<I_DatabaseEx*>(mDatabase.get()), String(u"J"), -70, 5);
        // Rows (t1, t2): (1, 1), (2, 2), (3, 2), (1, 2), (1, 1).
        const smart_ptr<TableStorage_Join_Array> rows(
            new TableStorage_Join_Array(smart_ptr<I_TableEx>(mJoin.get()), 2));
        // The rows with t1 record 1 are the first, fourth and fifth, so they have to be brought
        // together before they can form one group.
        for (const auto& [left, right] :
             std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {2, 2}, {3, 2}, {1, 2}, {1, 1}})
            rows->AddPair(left, right);
        // The tables are appended in the order of the ids in a pair: t1 first, t2 second.
        rows->AppendOriginalTable(smart_ptr<TableOrAlias>(new TableOrAlias(mT1)));
        rows->AppendOriginalTable(smart_ptr<TableOrAlias>(new TableOrAlias(mT2)));
        mJoin->put_Storage(smart_ptr<I_TableStorage>(rows.get()));
        uint32_t column = 1;
        for (const smart_ptr<I_FieldEx>& field : {mT1->get_FieldEx(String("k")), mT2->get_FieldEx(String("y"))})
        {
            // The clones stand in the join table and are numbered 1 and 2, matching the position
            // of their source table's id in a row. The smart_ptr keeps the clone referenced while
            // its index is set.
            Field_Imp* clone = CloneField(smart_ptr<const I_Field>(field.get()), smart_ptr<I_Table>(mJoin.get()));
            const smart_ptr<I_FieldEx> held(clone);
            clone->put_JoinColumnIndex(column++);
        }
        mResult = new Table_Indirect(smart_ptr<I_TableEx>(mJoin.get()), nullptr, 0, 5, nullptr);
    }

    static smart_ptr<I_ENode> Leaf(const smart_ptr<I_TableEx>& table, const char* name, uint32_t joinColumn)
    {
        const smart_ptr<ENode_Field> leaf =
            ENode_Field::Factory(nullptr, table->get_FieldEx(String(name)), kTriggerRef_None);
        leaf->put_JoinColumnIndex(joinColumn);
        return smart_ptr<I_ENode>(leaf.get());
    }

    smart_ptr<I_TableEx> mT1;
    smart_ptr<I_TableEx> mT2;
    smart_ptr<Table_Join> mJoin;
    smart_ptr<Table_Indirect> mResult;
};

TEST_F(GroupByOverJoinTest, GroupsJoinedRowsAndSumsTheOtherTablesValues)
{
    // SELECT t1.k, SUM(t2.y), COUNT(*) ... GROUP BY t1.k, laid out as the table
    // expression lays it: the result carries the column of every plain element.
    const smart_ptr<I_ENode> k = Leaf(mT1, "k", 1);
    mResult->AppendField(smart_ptr<I_Field>(mT1->get_FieldEx(String("k")).get()), u"k", 1);
    Environment environment{smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(mDatabase.get()))};
    const smart_ptr<zsql::Node_SelectList::ElementArray> elements(new zsql::Node_SelectList::ElementArray(4, true));
    elements->AddItem(smart_ptr<zsql::SelectList_Elem>(new zsql::SelectList_Elem_Expr(k, "k")));
    const std::vector<smart_ptr<I_ENode>> aggregates = {
        smart_ptr<I_ENode>(zsql::make_enodeAgr(kAgr_Sum, Leaf(mT2, "y", 2), true)),
        smart_ptr<I_ENode>(zsql::make_enodeAgr(kAgr_CountStar, nullptr, true))};
    for (const smart_ptr<I_ENode>& aggregate : aggregates)
    {
        aggregate->Preprocess(&environment);
        elements->AddItem(smart_ptr<zsql::SelectList_Elem>(
            new zsql::SelectList_Elem_Expr(aggregate, "c" + std::to_string(elements->get_Count()))));
    }
    const smart_ptr<zsql::AggregateTableBuilder::ENodeArray> groupBy(
        new zsql::AggregateTableBuilder::ENodeArray(1, true));
    groupBy->AddItem(k);
    // Counted after the column k was appended, so the builder must leave that column in place and
    // take back only what it adds.
    const uint16_t columns = mResult->get_FieldCount();

    zsql::AggregateTableBuilder builder(smart_ptr<I_Database>(mDatabase.get()), smart_ptr<I_TableEx>(mResult.get()),
                                        smart_ptr<zsql::Node_SelectList>(new zsql::Node_SelectList(elements)), groupBy);
    const smart_ptr<I_Table> table = builder.Build();
    std::vector<std::vector<int64_t>> records;
    for (bool more = table->FirstRecord(); more; more = table->NextRecord())
        records.push_back({table->get_Field(1)->get_Value()->get_LLong(), table->get_Field(2)->get_Value()->get_LLong(),
                           table->get_Field(3)->get_Value()->get_LLong()});
    // For k = 1 the rows give y = 10 + 25 + 10 = 45 over 3 rows; k = 2 and k = 3 have one row
    // each, both with t2's 25.
    EXPECT_EQ((std::vector<std::vector<int64_t>>{{1, 45, 3}, {2, 25, 1}, {3, 25, 1}}), records);
    EXPECT_EQ(columns, mResult->get_FieldCount());
    mDatabase->DropTable(table);
}

TEST_F(AggregateTableBuilderTest, AggregatesOverAJoinFromSql)
{
    // The join on k gives the rows (k, u, y): (1, 2, 10), (1, 2, 10), (2, 3, 20), (3, 4, 30).
    MakeTable("j1", {"k", "u"}, {{1, 2}, {2, 3}, {3, 4}});
    MakeTable("j2", {"k", "y"}, {{1, 10}, {1, 10}, {2, 20}, {3, 30}});
    struct Case
    {
        const char* text;
        TextRows rows;
    };
    // The first row of j1 matches two rows of j2, so its y values add to 10 + 10 = 20 and the
    // total is 20 + 20 + 30 = 70. With y > 10 the rows (3, 20) and (4, 30) of (u, y) remain: 7 and
    // 50.
    const std::vector<Case> cases = {
        {"SELECT SUM(j2.y), COUNT(*) FROM j1 JOIN j2 ON j1.k = j2.k", {{"70", "4"}}},
        {"SELECT SUM(j1.u), SUM(j2.y) FROM j1 JOIN j2 ON j1.k = j2.k WHERE j2.y > 10", {{"7", "50"}}},
        {"SELECT j1.k, SUM(j2.y), COUNT(*) FROM j1 JOIN j2 ON j1.k = j2.k GROUP BY j1.k",
         {{"1", "20", "2"}, {"2", "20", "1"}, {"3", "30", "1"}}},
        {"SELECT j1.k, SUM(j2.y) FROM j1 JOIN j2 ON j1.k = j2.k GROUP BY j1.k WITH ROLLUP",
         {{"1", "20"}, {"2", "20"}, {"3", "30"}, {"NULL", "70"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        try
        {
            EXPECT_EQ(c.rows, Rows(Select(c.text)));
        }
        catch (const xException& e)
        {
            ADD_FAILURE() << "error " << std::hex << e.get_ErrorCode();
        }
    }
    const uint32_t tables = TableCount();
    // u and y come from different tables, so the product is refused with the same code as in the
    // directly driven test, and the table count must not grow.
    EXPECT_EQ(0xA000u, SelectError("SELECT SUM(j1.u * j2.y) FROM j1 JOIN j2 ON j1.k = j2.k"));
    EXPECT_EQ(tables, TableCount());
}

} // namespace
} // namespace qmx
