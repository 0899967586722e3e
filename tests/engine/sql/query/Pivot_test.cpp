// PIVOT: a query block whose FROM holds a PIVOT is rewritten into a grouped query
// before anything else of it is prepared, on the sales example: each select-list
// column named as a pivot value becomes the aggregate over the rows of that value,
// and the other plain columns become GROUP BY columns.
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>

#include "base/io/I_Property.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Int.h"
#include "engine/sql/aggregates/ENode_Func_AgrFactory.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_QuerySelect.h"
#include "engine/sql/query/Node_QueryTRef.h"
#include "engine/sql/query/Node_Table_NonJoin.h"
#include "engine/sql/query/QueryFactories.h"
#include "tests/engine/sql/aggregates/AggregateQueryTestKit.h"
#include "tests/engine/sql/grammar/QueryGrammarKit.h"

namespace qmx
{
namespace
{

using test::TextRows;

class PivotTest : public test::AggregateQueryTest
{
protected:
    void SetUp() override
    {
        AggregateQueryTest::SetUp();
        Execute("CREATE TABLE sales (region VARCHAR(10), quarter VARCHAR(4), amount INTEGER)");
        for (const char* row : {"'north', 'Q1', 10", "'north', 'Q1', 5", "'north', 'Q1', 5", "'north', 'Q2', 7",
                                "'south', 'Q1', 3", "'south', 'Q3', 8", "'south', 'Q2', 3"})
            Execute(("INSERT INTO sales (region, quarter, amount) VALUES (" + std::string(row) + ")").c_str());
    }

    void Execute(const char* text)
    {
        try
        {
            mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>());
        }
        catch (const xException& e)
        {
            ADD_FAILURE() << text << ": 0x" << std::hex << e.get_ErrorCode() << " " << test::Narrow(e.get_Param(1));
        }
    }

    // The block's dump after its preparation in an environment of the database.
    std::string PreparedDump(const std::string& text)
    {
        const smart_ptr<zsql::Node_QueryExpr> query = test::BuildQuery(text);
        zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(text.c_str()),
                                         nullptr);
        const std::string failure = Guarded([&] { query->PreprocessSql(environment); });
        return failure + DumpOf(*query);
    }

    // "" when the action ran, else the error it threw, which also fails the test.
    template <class Action> static std::string Guarded(Action action)
    {
        try
        {
            action();
            return "";
        }
        catch (const xException& e)
        {
            std::ostringstream text;
            text << "error 0x" << std::hex << e.get_ErrorCode() << " " << test::Narrow(e.get_Param(1)) << "\n";
            ADD_FAILURE() << text.str();
            return text.str();
        }
    }

    TextRows RowsOf(const char* text)
    {
        TextRows rows;
        Guarded([&] { rows = Rows(Select(text)); });
        return rows;
    }

    std::pair<uint32_t, std::string> Failure(const char* text)
    {
        try
        {
            Select(text);
        }
        catch (const xException& e)
        {
            return {e.get_ErrorCode(), test::Narrow(e.get_Param(1))};
        }
        return {0, ""};
    }

    static constexpr const char* kPivot = " FROM sales PIVOT (SUM(amount) FOR quarter IN (Q1, Q2)) AS p";
};

// The prepared dump of one conditional aggregate of the example, AGG(IF(quarter =
// 'value', argument, NULL)) AS value, at the indentation of a select-list element.
std::string ConditionalElement(const char* aggregate, const char* value, const char* argument)
{
    return std::string("    SelectList_Elem_Expr\n      ") + aggregate + " {join_index = 1}\n        All\n" +
           "        IF {join_index = 1}\n          Equal_Str {join_index = 1}\n            ENode_Field( quarter )\n" +
           "            " + value + "\n          " + argument + "\n          ENode_Null\n      " + value + "\n";
}

const char* const kRegionElement = "    SelectList_Elem_Expr\n      ENode_Field( region )\n      region\n";
const char* const kGroupedSales = "  TableExpr\n    FROM\n      Table_NonJoin - Table\n        sales\n"
                                  "    GROUP BY\n      ENode_Field( region )\n";

// SELECT region, Q1, Q2 FROM sales PIVOT (SUM(amount) FOR quarter IN (Q1, Q2)) is
// SELECT region, SUM(IF(quarter = 'Q1', amount, NULL)) AS Q1,
// SUM(IF(quarter = 'Q2', amount, NULL)) AS Q2 FROM sales GROUP BY region.
TEST_F(PivotTest, TheBlockBecomesConditionalAggregatesGroupedByThePlainColumns)
{
    const std::string pivoted = std::string("SELECT region, Q1, Q2") + kPivot;
    EXPECT_EQ(std::string("QuerySelect\n  mAll = 1\n  SelectList\n") + kRegionElement +
                  ConditionalElement("SUM", "Q1", "ENode_Field( amount )") +
                  ConditionalElement("SUM", "Q2", "ENode_Field( amount )") + kGroupedSales,
              PreparedDump(pivoted));
    EXPECT_EQ((TextRows{{"north", "20", "7"}, {"south", "3", "3"}}), RowsOf((pivoted + " ORDER BY region").c_str()));
}

TEST_F(PivotTest, EdgesOfTheRewrite)
{
    const struct
    {
        const char* text;
        TextRows rows;
    } cases[] = {
        // Of two elements named after one value only the first is rewritten; the
        // second stays a plain column and is grouped (amount 5 and 3 twice each).
        {"SELECT amount, amount AS a2 FROM sales PIVOT (SUM(amount) FOR quarter IN (amount)) AS p ORDER BY 2",
         {{"0", "3"}, {"0", "5"}, {"0", "7"}, {"0", "8"}, {"0", "10"}}},
        // DISTINCT is not carried over: north's Q1 sums 10, 5 and 5.
        {"SELECT region, Q1 FROM sales PIVOT (SUM(DISTINCT amount) FOR quarter IN (Q1)) AS p ORDER BY 1",
         {{"north", "20"}, {"south", "3"}}},
        // A value that no element names adds no column.
        {"SELECT region, Q1, Q3 FROM sales PIVOT (COUNT(amount) FOR quarter IN (Q1, Q3, Q9)) AS p ORDER BY 1",
         {{"north", "3", "0"}, {"south", "1", "1"}}},
        {"SELECT Q2 FROM sales PIVOT (COUNT(amount) FOR quarter IN (Q2)) AS p", {{"2"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.rows, RowsOf(c.text));
    }
    // Matching is exact: q1 is no pivot value, stays a column and is no column of sales.
    const auto failure = Failure("SELECT region, q1 FROM sales PIVOT (SUM(amount) FOR quarter IN (Q1)) AS p");
    EXPECT_EQ(0x51500u, failure.first) << std::hex << failure.first;
    EXPECT_EQ("q1", failure.second);
}

// The tree parser builds the PIVOT item; the test swaps in a PIVOT over another
// aggregate expression, which SQL text cannot give.
smart_ptr<zsql::Node_QueryExpr> PivotOver(const std::string& text, const smart_ptr<I_ENode>& aggregate)
{
    const smart_ptr<zsql::Node_QueryExpr> query = test::BuildQuery(text);
    auto* block = dynamic_cast<zsql::Node_QuerySelect*>(query.get());
    zsql::Node_TableExpr::TableRefArray& from = *block->mTableExpression->get_From();
    auto* wrapper = dynamic_cast<zsql::Node_Table_NonJoin*>(from.get_ItemAt(1).get());
    auto* pivot = dynamic_cast<zsql::Node_Table_Pivot*>(
        dynamic_cast<zsql::Node_QueryTRef*>(wrapper->get_Query().get())->mReference.get());
    const smart_ptr<zsql::Node_TableRef> other(
        new zsql::Node_Table_Pivot(pivot->mSource, aggregate, pivot->mPivotColumn, pivot->mValues, pivot->mAlias));
    from.RemoveItemAt(1);
    from.AddItem(zsql::make_table_nonjoin(zsql::make_query_treference(other), std::string()));
    return query;
}

TEST_F(PivotTest, ANonAggregateExpressionRewritesNothingButStillReplacesTheFromItem)
{
    zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr);
    const smart_ptr<zsql::Node_QueryExpr> query =
        PivotOver(std::string("SELECT region, Q1") + kPivot, smart_ptr<I_ENode>(new ENode_Int(1)));
    auto& block = dynamic_cast<zsql::Node_QuerySelect&>(*query);
    const std::string selectList = DumpOf(*block.mSelectList);
    block.PreprocessPivot(environment);
    EXPECT_EQ(selectList, DumpOf(*block.mSelectList));
    EXPECT_EQ("TableExpr\n  FROM\n    Table_NonJoin - Table\n      sales\n  GROUP BY\n    region\n    Q1\n",
              DumpOf(*block.mTableExpression));
}

// COUNT(*) has no argument to make conditional: it counts the rows of each value
// as COUNT(IF(condition, 1, NULL)). An aggregate of two arguments is refused.
TEST_F(PivotTest, AggregatesWithoutOneArgument)
{
    const std::string text = std::string("SELECT region, Q1") + kPivot;
    const smart_ptr<zsql::Node_QueryExpr> counted =
        PivotOver(text, smart_ptr<I_ENode>(zsql::make_enodeAgr(kAgr_CountStar, nullptr, true)));
    zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr);
    EXPECT_EQ("", Guarded([&] { counted->PreprocessSql(environment); }));
    EXPECT_EQ(std::string("QuerySelect\n  mAll = 1\n  SelectList\n") + kRegionElement +
                  ConditionalElement("COUNT( fldName )", "Q1", "ENode_Int( 1 )") + kGroupedSales,
              DumpOf(*counted));
    EXPECT_EQ("", Guarded([&] { counted->ExecuteSql(environment, nullptr); }));
    EXPECT_EQ((TextRows{{"north", "3"}, {"south", "1"}}), Rows(environment.mCursor));

    const smart_ptr<I_ENode> amount(new ENode_Field_Desc("amount"));
    const smart_ptr<zsql::Node_QueryExpr> paired =
        PivotOver(text, smart_ptr<I_ENode>(zsql::make_enodeAgr(kAgr_Corr, amount, amount, false)));
    zsql::SqlEnvironment other(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr);
    try
    {
        paired->PreprocessSql(other);
        ADD_FAILURE() << "not refused";
    }
    catch (const xFeatureError& error)
    {
        EXPECT_EQ(0xA000u, error.get_ErrorCode());
        EXPECT_EQ("PIVOT over an aggregate of two arguments", test::Narrow(error.get_Param(1)));
    }
}

TEST_F(PivotTest, TwoPivotItemsGroupThePlainColumnsTwice)
{
    Execute("CREATE TABLE other (k INTEGER)");
    const auto failure = Failure("SELECT region, Q1 FROM sales PIVOT (SUM(amount) FOR quarter IN (Q1)) AS p, "
                                 "other PIVOT (SUM(k) FOR k IN (Q2)) AS q WHERE amount = k");
    EXPECT_EQ(0x57502u, failure.first) << std::hex << failure.first;
    EXPECT_EQ("region", failure.second);
}

} // namespace
} // namespace qmx
