// The table expression over one stored table, run from SQL text through the SQL
// database: WHERE, ORDER BY with hidden columns, LIMIT and OFFSET, DISTINCT, HAVING,
// the refusals of preparation and the result-table chain the cursor ends up with.
#include "engine/sql/query/Node_TableExpr.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/io/I_Property.h"
#include "base/values/I_Value.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/NodeFactory.h"
#include "engine/search/predicates/PredicateNodeFactory.h"
#include "engine/expr/Node_Explain.h"
#include "engine/sql/query/Node_QuerySelect.h"
#include "engine/sql/query/Node_Table_NonJoin.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/expr/xInterruptError.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/schema/tables/Table.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "engine/diagnostics/EngineErrors.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"
#include "base/io/I_Location.h"

namespace qmx
{
namespace
{

// Runs queries over single stored tables and checks the rows, their order and the refusals. The
// fixture creates a database with two small integer tables, and most tests send SQL text through
// Select and read the first column back from the cursor. The others build nodes and a
// SqlEnvironment by hand to reach one step alone: the check of GROUP BY elements, preparation
// before execution, and ordering with a limit on a result table. In those the environment carries
// the state between steps, so it must be filled before the call under test.
constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;
// The type of the fields that MakeTable creates, which it then fills through put_Long.
constexpr uint32_t kTypeLong = 8;

class TableExprTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, because the lines below already work on mDatabase.
        SqlRunTest::SetUp();
        mSchema = new test::MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("tableexpr.db")));
        mDatabase->Create();

        // t(a, b): a = 1 .. 20, b = 21 - a.
        std::vector<std::vector<int32_t>> rows;
        // The two columns run in opposite directions, so sorting by b turns the order of a around
        // and a sort by the wrong column shows at once.
        for (int32_t a = 1; a <= 20; ++a)
            rows.push_back({a, 21 - a});
        MakeTable("t", {"a", "b"}, rows);
        // The value 3 occurs twice and the rows are unsorted, so both a missing DISTINCT and a
        // missing sort would change the result.
        MakeTable("u", {"v"}, {{3}, {1}, {3}, {2}});
    }

    void MakeTable(const char* name, const std::vector<const char*>& columns,
                   const std::vector<std::vector<int32_t>>& rows)
    {
        const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx(String(name), kTblPermanent, kStorage_Default, 1);
        ASSERT_TRUE(table);
        // Kept in column order, so that value i of a row goes to field i. A row must not hold more
        // values than there are columns.
        std::vector<smart_ptr<I_Field>> fields;
        for (const char* column : columns)
            fields.push_back(table->CreateField(String(column), kTypeLong, 0, nullptr));
        for (const std::vector<int32_t>& row : rows)
        {
            // Starts an empty record; the values are then put into its fields, and AddRecord
            // stores it. The three steps repeat in this order for each row.
            table->SetBlank(kValueAccess_Completion);
            for (size_t i = 0; i < row.size(); ++i)
                fields[i]->get_Value(kValueAccess_Completion)->put_Long(row[i]);
            table->AddRecord();
        }
    }

    // Being a member, the folder exists before SetUp runs, and as it is declared before mSchema it
    // is destroyed after it.
    test::ScratchFolder mFolder{"tableexpr"};
    smart_ptr<test::MemorySchema> mSchema;

    smart_ptr<zsql::I_Cursor> Select(const char* text)
    {
        // The last argument carries the values bound to parameters; the queries here have none.
        return mDatabase->SqlSelect(String(text), kLocation, kLock, kDirection, nullptr);
    }

    // The values of the cursor's first column in its order.
    static std::vector<int64_t> Column(const smart_ptr<zsql::I_Cursor>& cursor)
    {
        std::vector<int64_t> values;
        // FirstRecord returns false on an empty result, so the loop is skipped and the list stays
        // empty, as the LIMIT 0 case expects. Fields count from 1.
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
            values.push_back(cursor->get_Field(1)->get_Value()->get_Long());
        return values;
    }

    static std::vector<int64_t> Range(int64_t first, int64_t last, int64_t step = 1)
    {
        std::vector<int64_t> values;
        // Both ends are included, and the sign of the step picks the comparison: Range(20, 1, -1)
        // runs from 20 down to 1. The step must not be 0.
        for (int64_t v = first; step > 0 ? v <= last : v >= last; v += step)
            values.push_back(v);
        return values;
    }
};

TEST_F(TableExprTest, WhereOverOneTableGivesOneResultTableOverIt)
{
    const smart_ptr<zsql::I_Cursor> cursor = Select("SELECT a FROM t WHERE a > 5");
    ASSERT_TRUE(cursor);
    // Of the values 1 to 20, those above 5 are 6 to 20, which makes 15.
    EXPECT_EQ(15u, cursor->get_RecordCount());
    EXPECT_EQ(Range(6, 20), Column(cursor));

    // The cursor stands over one result table, which stands over t itself.
    const Table_Indirect* result = dynamic_cast<const Table_Indirect*>(cursor->get_Table().get());
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(1u, result->get_FieldCount());
    // The cast has to fail: if the table below were itself an indirect one, the chain would hold
    // more than one result table.
    EXPECT_EQ(nullptr, dynamic_cast<const Table_Indirect*>(result->get_OriginalTable().get()));
    EXPECT_EQ(std::string("t"), test::Narrow(result->get_OriginalTable()->get_Name()));
}

TEST_F(TableExprTest, OrderByLimitOffsetAndDistinct)
{
    struct Case
    {
        const char* text;
        std::vector<int64_t> values;
        // The number of fields the cursor shows, which would be one too high if a hidden sort
        // column stayed.
        uint16_t columns;
    };
    // Sorting comes first, then the offset, then the limit: 1 to 20 less the first ten, cut to
    // five, is 11 to 15. DISTINCT also comes before the limit, or the descending case would give
    // 3, 3 instead of 3, 2. ORDER BY 2 sorts by b, which is 20, 19, 18 for a = 1, 2, 3, so a comes
    // out as 3, 2, 1.
    const std::vector<Case> cases = {
        {"SELECT a FROM t ORDER BY a LIMIT 5 OFFSET 10", Range(11, 15), 1},
        {"SELECT a FROM t ORDER BY a LIMIT 0", {}, 1},
        {"SELECT a FROM t WHERE a > 17 ORDER BY a DESC", {20, 19, 18}, 1},
        // Sorted by a hidden copy of b, which leaves again: one column.
        {"SELECT a FROM t ORDER BY b", Range(20, 1, -1), 1},
        {"SELECT a, b FROM t WHERE a < 4 ORDER BY 2", {3, 2, 1}, 2},
        {"SELECT DISTINCT v FROM u ORDER BY v", {1, 2, 3}, 1},
        {"SELECT DISTINCT v FROM u ORDER BY v DESC LIMIT 2", {3, 2}, 1},
        // HAVING narrows the WHERE's selection.
        {"SELECT a FROM t WHERE a > 5 HAVING a < 10", Range(6, 9), 1},
    };
    for (const Case& c : cases)
    {
        smart_ptr<zsql::I_Cursor> cursor;
        try
        {
            cursor = Select(c.text);
        }
        catch (const xException& e)
        {
            // An unexpected error is reported with its code in hexadecimal, the form the refusal
            // tables use, and the remaining cases still run.
            ADD_FAILURE() << c.text << ": error " << std::hex << e.get_ErrorCode();
            continue;
        }
        ASSERT_TRUE(cursor) << c.text;
        EXPECT_EQ(c.values, Column(cursor)) << c.text;
        EXPECT_EQ(c.columns, cursor->get_FieldCount()) << c.text;
    }
}

TEST_F(TableExprTest, RefusedQueries)
{
    struct Case
    {
        const char* text;
        uint32_t code;
        // Null where only the error code is checked.
        const char* param;
    };
    // ORDER BY 3 points past the two selected columns and the error names the number; grouping by
    // a twice names the column. An aggregate is refused beside a plain column without GROUP BY, in
    // a HAVING without GROUP BY, and in a WHERE.
    const std::vector<Case> cases = {
        {"SELECT a, b FROM t ORDER BY 3", 0x8050B, "3"},
        {"SELECT a FROM t GROUP BY a, a", 0x57502, "a"},
        {"SELECT a, COUNT(*) FROM t", 0x42508, nullptr},
        {"SELECT a FROM t HAVING COUNT(*) > 1", 0x42510, nullptr},
        {"SELECT a FROM t WHERE SUM(a) > 1", 0x42510, nullptr},
        {"SELECT a FROM nowhere", 0x70503, nullptr},
    };
    for (const Case& c : cases)
    {
        try
        {
            Select(c.text);
            // Reached only if the query was accepted; the cursor itself is of no interest and is
            // dropped.
            ADD_FAILURE() << "no exception: " << c.text;
        }
        catch (const xException& e)
        {
            EXPECT_EQ(c.code, e.get_ErrorCode()) << c.text;
            if (c.param != nullptr)
            {
                EXPECT_EQ(std::string(c.param), test::Narrow(e.get_Param(1))) << c.text;
            }
        }
    }
}

TEST_F(TableExprTest, GroupByIsPlainColumnsOrOneLink)
{
    // The grammar writes only column names; PIVOT adds elements of its own.
    struct Case
    {
        // The vector holds bare pointers and owns nothing; the loop below hands each node to a
        // smart_ptr as it adds it to the expression.
        std::vector<I_ENode*> elements;
        const char* refusal;
    };
    // A lone number is neither a column nor a link. In the second case the first element is a
    // plain column, so the number after it is refused as a mixture.
    const std::vector<Case> cases = {
        {{new ENode_Int(1)}, "Group by expression"},
        {{new ENode_Field_Desc(std::string("a")), new ENode_Int(1)}, "Group by mixed with link"},
    };
    for (const Case& c : cases)
    {
        // The expression has no FROM and no WHERE, since only its GROUP BY elements are examined.
        const smart_ptr<zsql::Node_TableExpr> expression(new zsql::Node_TableExpr(nullptr, nullptr, nullptr, nullptr));
        for (I_ENode* element : c.elements)
            expression->add_GroupBy(smart_ptr<I_ENode>(element));
        zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr);
        // No FROM step runs here to fill the table list, so t is entered by hand for the column a
        // to be looked up in.
        environment.mTables->AddItem(
            smart_ptr<TableOrAlias>(new TableOrAlias(mDatabase->get_TableEx(String("t")), String())));
        try
        {
            // Only xFeatureError is caught below. An error of another type would escape the loop
            // and fail the test.
            expression->Preprocess_GroupBy_Elements(environment);
            ADD_FAILURE() << "no exception: " << c.refusal;
        }
        catch (const xFeatureError& e)
        {
            EXPECT_EQ(0xA000u, e.get_ErrorCode());
            EXPECT_EQ(std::string(c.refusal), test::Narrow(e.get_Param(1)));
        }
    }
}

TEST_F(TableExprTest, ABaseTableIsPreparedBeforeRunningAndExplainsOneStep)
{
    // SELECT a FROM t WHERE a > 5, built as the tree walk builds it.
    const smart_ptr<I_ENode> a(new ENode_Field_Desc(std::string("a")));
    // The factory's result is narrowed to ENode_Pred, the type the table expression takes for its
    // WHERE.
    const smart_ptr<ENode_Pred> where(dynamic_cast<ENode_Pred*>(
        make_enode_pred_cmp(a, kPred_Greater, smart_ptr<I_ENode>(new ENode_Int(5)))));
    const smart_ptr<zsql::Node_TableExpr::TableRefArray> from(new zsql::Node_TableExpr::TableRefArray(1, true));
    from->AddItem(smart_ptr<zsql::Node_TableRef>(new zsql::Node_Table_NonJoin(std::string("t"), std::string())));
    const smart_ptr<zsql::Node_TableExpr> expression(new zsql::Node_TableExpr(from, where, nullptr, nullptr));
    const smart_ptr<zsql::Node_SelectList::ElementArray> elements(new zsql::Node_SelectList::ElementArray(1, true));
    // The select list gets a field node of its own and does not share the one used in the WHERE.
    elements->AddItem(smart_ptr<zsql::SelectList_Elem>(
        new zsql::SelectList_Elem_Expr(smart_ptr<I_ENode>(new ENode_Field_Desc(std::string("a"))), "")));
    const smart_ptr<zsql::Node_QuerySelect> block(new zsql::Node_QuerySelect(
        true, smart_ptr<zsql::Node_SelectList>(new zsql::Node_SelectList(elements)), expression, nullptr, nullptr));

    zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr);
    // Only prepares the block. The checks that follow come before ExecuteSql, so they show what is
    // settled without reading a row.
    block->PreprocessSql(environment);
    EXPECT_FALSE(expression->mFromQueryDeferred);
    EXPECT_FALSE(expression->mIsJoin);
    // WHERE is bound now: it is no longer the tree as written.
    EXPECT_NE(static_cast<I_ENode*>(where.get()), static_cast<I_ENode*>(expression->mWhere.get()));

    // An empty root node; ExecuteSql hangs the steps it takes below it.
    const smart_ptr<Node_Explain> explain(new Node_Explain());
    block->ExecuteSql(environment, explain);
    ASSERT_TRUE(environment.mCursor);
    EXPECT_EQ(15u, environment.mCursor->get_RecordCount());
    EXPECT_FALSE(expression->mCursorTables);

    // The block's step, and under it the table expression's.
    ASSERT_TRUE(explain->mChildren);
    ASSERT_EQ(1u, explain->mChildren->get_Count());
    // The children are held under a more general type, so the cast is needed to reach the action
    // and row count of a step.
    const Node_Explain* step = dynamic_cast<const Node_Explain*>(explain->mChildren->get_ItemAt(1).get());
    ASSERT_TRUE(step && step->mChildren);
    ASSERT_EQ(1u, step->mChildren->get_Count());
    const Node_Explain* single = dynamic_cast<const Node_Explain*>(step->mChildren->get_ItemAt(1).get());
    ASSERT_NE(nullptr, single);
    EXPECT_EQ(std::string("Single Table Without GROUP BY"), test::Narrow(single->mAction));
    // The step reports as many rows as the cursor holds, the 15 values above 5.
    EXPECT_EQ(15u, single->mRows);
    EXPECT_TRUE(single->mRowsShown);
}

TEST_F(TableExprTest, OrderByAndLimitAreLeftToTheSetOperationForItsOperands)
{
    struct Case
    {
        // Goes into mNoOrdering, the only setting that differs between the two runs.
        bool operand;
        std::vector<int64_t> values;
    };
    // The rows of u are 3, 1, 3, 2. For an operand they stay untouched; otherwise they are sorted
    // to 1, 2, 3, 3, the offset skips the 1, and the limit of 2 leaves 2, 3.
    for (const Case& c : {Case{true, {3, 1, 3, 2}}, Case{false, {2, 3}}})
    {
        const smart_ptr<Table_Indirect> result(
            new Table_Indirect(mDatabase->get_TableEx(String("u")), nullptr, 0, 4, nullptr));
        // The result table takes over the columns of u before it is refreshed, so that field 1
        // exists for the sort and for the reading below.
        result->AppendAllOriginalFields();
        result->Refresh(nullptr);
        zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr);
        environment.mNoOrdering = c.operand;
        environment.mSortOrder = new SortOrder();
        environment.mSortOrder->AddItem(new SortItem(nullptr, 1, kOrderAscending));
        environment.mLimit = 2;
        environment.mOffset = 1;
        // Works on the result table in place, so the rows are read from that same table afterwards
        // and no cursor is involved.
        zsql::Do_OrderBy_Limit(environment, *result);

        std::vector<int64_t> values;
        for (bool more = result->FirstRecord(); more; more = result->NextRecord())
            values.push_back(result->get_Field(1)->get_Value()->get_Long());
        EXPECT_EQ(c.values, values) << c.operand;
    }
}

} // namespace
} // namespace qmx
