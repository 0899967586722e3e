/*
 * Checks how a table reference of a query resolves its name and what it leaves in the SQL
 * environment. The fixture puts one table into the database and an initially empty set of views
 * beside it; a test then prepares references with PreprocessSql and, for a view or derived table,
 * materialises them with PreprocessSql_View. The environment's table list is the shared state: a
 * reference's join column index is its place there, counted from 1, and stays 0 while the
 * reference still stands for a query. Fake queries count their calls, so the tests can tell
 * preparation from execution.
 */
#include "engine/sql/query/Node_Table_NonJoin.h"

#include <cstdint>
#include <map>
#include <string>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/query/GetTableOrView.h"
#include "engine/sql/query/Node_QueryWith.h"
#include "tests/engine/sql/query/QueryTestKit.h"

namespace qmx
{
namespace
{

using test::SelectTestTable;
using zsql::Node_Table_NonJoin;

// A cursor over a table of its own.
class TableCursor : public test::FakeCursor
{
public:
    explicit TableCursor(const smart_ptr<I_Table>& table) : FakeCursor(u"result"), mTable(table) {}
    smart_ptr<I_Table> get_Table() const override { return mTable; }

private:
    smart_ptr<I_Table> mTable;
};

// A query whose every execution leaves a new cursor over its result table; it
// counts its preparations and executions.
class ResultQuery : public zsql::Node_QueryExpr
{
public:
    ResultQuery() : mResult(new SelectTestTable(u"", true)) { mResult->AddColumn("x"); }

    void PreprocessSql(zsql::SqlEnvironment&) override { ++mPrepared; }
    void ExecuteSql(zsql::SqlEnvironment& environment, smart_ptr<Node_Explain>) override
    {
        ++mExecuted;
        // The cursor is new but the table is the same mResult each time, which lets a test compare
        // a materialised reference's mTable with it by address.
        mCursor = new TableCursor(smart_ptr<I_Table>(mResult.get()));
        environment.mCursor = mCursor;
    }
    void Dump(I_OStream& stream) override { print(stream, "ResultQuery"); }

    const smart_ptr<SelectTestTable> mResult;
    int mPrepared = 0;
    int mExecuted = 0;
};

// Finds views by name without regard to case. The map orders its keys by bytes, so the lookup
// scans the entries instead of using find; no match gives null.
class Views : public zsql::I_SqlViews
{
public:
    smart_ptr<zsql::Node_QueryExpr> FindViewQuery(const String& name) override
    {
        for (const auto& [viewName, query] : mViews)
            if (String(viewName.c_str()).caseCompare(name) == 0)
                return query;
        return nullptr;
    }

    std::map<std::string, smart_ptr<zsql::Node_QueryExpr>> mViews;
};

class TableRefTest : public test::QueryTest
{
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        mTables = new TableExArray(4, true);
        mTables->AddItem(smart_ptr<I_TableEx>(mT.get()));
        mDatabase->put_Tables(mTables);
        // The environment gets the address of the fixture's mViews, so a view that a test adds
        // after set-up is still found.
        mEnvironment->mViews = &mViews;
    }

    smart_ptr<Node_Table_NonJoin> Named(const char* name, const char* correlation = "")
    {
        return smart_ptr<Node_Table_NonJoin>(new Node_Table_NonJoin(name, correlation));
    }

    // The name of the entry at that place of the table list.
    std::string EntryName(uint32_t place) const
    {
        return test::Narrow(mEnvironment->mTables->get_ItemAt(place)->get_Alias());
    }

    smart_ptr<TableExArray> mTables;
    Views mViews;
};

TEST_F(TableRefTest, TheWithNameBindsOnlyWithTheSameBytes)
{
    const smart_ptr<zsql::Node_QueryWith> with(new zsql::Node_QueryWith("t"));
    // Both references below are prepared under this WITH name "t"; "T" misses it and falls through
    // to the database, where the table matches despite the case.
    mEnvironment->mCurrentWith = with.get();

    const smart_ptr<Node_Table_NonJoin> exact = Named("t");
    exact->PreprocessSql(*mEnvironment);
    EXPECT_EQ(static_cast<zsql::Node_QueryExpr*>(with.get()), exact->get_Query().get());
    EXPECT_EQ(0u, mEnvironment->mTables->get_Count()) << "the database was not consulted";
    EXPECT_EQ(0u, exact->get_JoinColumnIndex());

    const smart_ptr<Node_Table_NonJoin> otherCase = Named("T");
    otherCase->PreprocessSql(*mEnvironment);
    EXPECT_FALSE(otherCase->get_Query());
    EXPECT_EQ(static_cast<I_TableEx*>(mT.get()), otherCase->mTable.get());
    EXPECT_EQ(1u, otherCase->get_JoinColumnIndex());
}

TEST_F(TableRefTest, NamesThatAreNoTableOrBothAreRefused)
{
    ExpectError<xTableError>([&] { Named("Nope")->PreprocessSql(*mEnvironment); }, 0x70503, "Nope");
    // The view "T" and the table both answer to "t" when case is ignored, so the name is
    // ambiguous. Neither failure may leave an entry in the table list.
    mViews.mViews["T"] = new ResultQuery();
    ExpectError<xDBError>([&] { Named("t")->PreprocessSql(*mEnvironment); }, 0x51508, "t");
    EXPECT_EQ(0u, mEnvironment->mTables->get_Count());
}

TEST_F(TableRefTest, EveryReferenceRegistersItsOwnEntry)
{
    // Both references name the same table, yet they take places 1 and 2; without a correlation
    // name the entry's alias is empty.
    const smart_ptr<Node_Table_NonJoin> first = Named("t");
    const smart_ptr<Node_Table_NonJoin> second = Named("t", "u");
    first->PreprocessSql(*mEnvironment);
    second->PreprocessSql(*mEnvironment);
    EXPECT_EQ(1u, first->get_JoinColumnIndex());
    EXPECT_EQ(2u, second->get_JoinColumnIndex());
    EXPECT_EQ("", EntryName(1));
    EXPECT_EQ("u", EntryName(2));

    // A view's entry answers to its correlation name, as a table's does.
    const smart_ptr<ResultQuery> viewQuery(new ResultQuery());
    mViews.mViews["v"] = viewQuery;
    const smart_ptr<Node_Table_NonJoin> view = Named("v", "w");
    view->PreprocessSql(*mEnvironment);
    EXPECT_EQ(0, viewQuery->mPrepared) << "a view's query comes prepared";
    EXPECT_EQ(0u, view->get_JoinColumnIndex());
    // Materialising runs the view's query once and registers its result table after the two
    // entries above, hence place 3.
    view->PreprocessSql_View(*mEnvironment);
    EXPECT_EQ(1, viewQuery->mExecuted);
    EXPECT_EQ(3u, view->get_JoinColumnIndex());
    EXPECT_EQ("w", EntryName(3));
    EXPECT_EQ(static_cast<I_TableEx*>(viewQuery->mResult.get()), view->mTable.get());
    view->ExecuteSql(*mEnvironment, nullptr);
    EXPECT_EQ(1, viewQuery->mExecuted) << "a materialised view runs no more";
}

TEST_F(TableRefTest, DerivedTableReadsIndexZeroUntilItIsMaterialised)
{
    const smart_ptr<ResultQuery> query(new ResultQuery());
    const smart_ptr<Node_Table_NonJoin> derived(new Node_Table_NonJoin(smart_ptr<zsql::Node_QueryExpr>(query), "d"));
    // The table already in scope takes place 1, so the derived table lands at 2 once it is
    // materialised.
    InScope(mT);
    derived->PreprocessSql(*mEnvironment);
    // Unlike a view's query, a derived table's query is prepared by the reference itself.
    EXPECT_EQ(1, query->mPrepared);
    EXPECT_EQ(0u, derived->get_JoinColumnIndex());
    ExpectError<xInternalError>([&] { derived->get_ResTable(); }, 0x99515, "Node_Table_NonJoin::get_ResTable()");

    derived->PreprocessSql_View(*mEnvironment);
    EXPECT_EQ(2u, derived->get_JoinColumnIndex());
    EXPECT_EQ("d", EntryName(2));
    // Materialising drops the query; from here the reference stands for a table.
    EXPECT_FALSE(derived->get_Query());
}

TEST_F(TableRefTest, PivotRefusesItsOwnPreparation)
{
    const smart_ptr<zsql::Node_Table_Pivot> pivot(new zsql::Node_Table_Pivot(
        Named("t"), smart_ptr<I_ENode>(new ENode_Int(1)), String("a"), nullptr, String("p")));
    ExpectError<xFeatureError>([&] { pivot->PreprocessSql(*mEnvironment); }, 0xA000,
                               "Such nesting for the pivot statement");
    // Executing the pivot neither throws nor needs a preparation. The null value list adds no line
    // to the dump between the column "a" and the alias "p".
    pivot->ExecuteSql(*mEnvironment, nullptr);
    EXPECT_EQ("Table_Pivot\n  Table_NonJoin - Table\n    t\n  ENode_Int( 1 )\n  a\n  p\n", DumpOf(*pivot));
}

TEST_F(TableRefTest, DumpsPrintOnlyTheNamesThatWereWritten)
{
    EXPECT_EQ("Table_NonJoin - Table\n  t\n", DumpOf(*Named("t")));
    EXPECT_EQ("Table_NonJoin - Table\n  t\n  x\n", DumpOf(*Named("t", "x")));
    const smart_ptr<Node_Table_NonJoin> derived(
        new Node_Table_NonJoin(smart_ptr<zsql::Node_QueryExpr>(new ResultQuery()), "d"));
    // A derived table prints its query's dump, indented, where a named one prints the table name;
    // the correlation name follows in both.
    EXPECT_EQ("Table_NonJoin - Query\n  ResultQuery\n  d\n", DumpOf(*derived));
}

} // namespace
} // namespace qmx
