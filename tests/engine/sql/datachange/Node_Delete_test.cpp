// DELETE over a recording table: every record, a searched selection, the assigned
// count, the table in scope, dumps; and INSERT, UPDATE and DELETE on views, which run
// the view's INSTEAD OF trigger or refuse.
#include "engine/sql/datachange/Node_Delete.h"

#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/NodeFactory.h"
#include "engine/search/predicates/PredicateNodeFactory.h"
#include "engine/sql/datachange/Node_Insert.h"
#include "engine/sql/datachange/Node_Update.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_QueryWith.h"
#include "tests/engine/sql/datachange/DataChangeTestKit.h"
#include "tests/support/FakeSqlDatabaseEx.h"
#include "tests/support/ViewStubs.h"

namespace qmx
{
namespace
{

// A view with the INSTEAD OF triggers a test gives, one per event.
class TriggeredView : public test::ViewStubs<>, public Goods_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Interface lookup goes by offset from this object, so each entry must name the exact base it
    // stands for; the zero pair ends the table.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {
            {IID_I_View, OffsetOf<I_View>(this)}, {IID_I_Goods, OffsetOf<I_Goods>(this)}, {0, 0}};
        return table;
    }
    // An event without an entry gives null, which is the state in which the view tests expect a
    // statement to be refused.
    smart_ptr<I_Trigger> get_Trigger(ETriggerEvent event) const override
    {
        const auto found = mTriggers.find(event);
        return found == mTriggers.end() ? nullptr : found->second;
    }

    // Compiled already: a statement that names the view finds its query.
    smart_ptr<I_Node> get_Query() const override { return smart_ptr<I_Node>(mQuery.get()); }

    // Keyed by the event number: the cases below use 1 for insert, 2 for delete and 4 for update.
    // Tests change the map directly between runs.
    std::map<uint32_t, smart_ptr<I_Trigger>> mTriggers;
    const smart_ptr<zsql::Node_QueryExpr> mQuery{new zsql::Node_QueryWith("v")};
};

// Sets up a database with a recording table t and a view v that share one SQL environment. The
// table double logs the calls made on it, so tests can check how a statement did its work as well
// as its outcome. Results such as the affected count and the tables in scope are read from
// mEnvironment after Run.
class NodeDeleteTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        mSavedMode = gWarningsMode;
        gWarningsMode = 0;
        mDatabase = new test::FakeSqlDatabaseEx();
        mT = new test::dml::DataChangeTable(u"t");
        mT->AddColumn("a");
        smart_ptr<TableExArray> tables(new TableExArray(4, true));
        tables->AddItem(smart_ptr<I_TableEx>(mT.get()));
        mDatabase->put_Tables(tables);
        mView = new TriggeredView();
        mDatabase->AddView(String("v"), smart_ptr<I_View>(mView.get()));
        mEnvironment.reset(
            new zsql::SqlEnvironment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr));
    }
    void TearDown() override { gWarningsMode = mSavedMode; }

    // Preparation and execution share mEnvironment, so whatever a test sets there beforehand, such
    // as a starting count, is what the statement sees.
    void Run(zsql::SqlNode& node)
    {
        node.PreprocessSql(*mEnvironment);
        node.ExecuteSql(*mEnvironment, nullptr);
    }
    // a > n, written n < a: a constant first is evaluated record by record, which is
    // all the table double's fields offer (they have no searches).
    static smart_ptr<I_ENode> Greater(int64_t n)
    {
        return smart_ptr<I_ENode>(make_enode_pred_cmp(smart_ptr<I_ENode>(new ENode_Int(n)), kPred_Less,
                                                      smart_ptr<I_ENode>(new ENode_Field_Desc(std::string("a")))));
    }

    smart_ptr<test::FakeSqlDatabaseEx> mDatabase;
    smart_ptr<test::dml::DataChangeTable> mT;
    smart_ptr<TriggeredView> mView;
    std::unique_ptr<zsql::SqlEnvironment> mEnvironment;
    std::vector<std::string> mTriggerLog;
    int32_t mSavedMode = 0;
};

TEST_F(NodeDeleteTest, DeleteAllAssignsTheCountTakenBeforeTheDeletion)
{
    mT->Fill(12);
    // A starting count of 30 tells assigning from adding: the result must be 12, not 42. It must
    // also be read before the records go, since afterwards the table holds 0.
    mEnvironment->mAffectedRecords = 30;
    Run(*smart_ptr<zsql::SqlNode>(zsql::make_delete("t")));
    EXPECT_EQ(12u, mEnvironment->mAffectedRecords);
    EXPECT_EQ(0u, mT->get_RecordCount());
    // A single log entry shows that the whole table went in one call and not record by record.
    EXPECT_EQ(std::vector<std::string>{"DeleteAllRecords all"}, mT->mLog);
}

TEST_F(NodeDeleteTest, ASearchedDeleteRemovesWhatTheConditionSelects)
{
    struct Case
    {
        int64_t above;
        uint32_t deleted;
    };
    // With eight records, a bound of 5 removes three and leaves five; a bound of 8 matches none,
    // and the count must still change from 30 to 0.
    for (const Case& c : {Case{5, 3}, Case{8, 0}})
    {
        // Each case needs a full table and a new environment; with the old one, the check for
        // exactly one table in scope could see the previous case's table.
        SetUp();
        mT->Fill(8);
        mEnvironment->mAffectedRecords = 30;
        Run(*smart_ptr<zsql::SqlNode>(zsql::make_delete("t", Greater(c.above))));
        EXPECT_EQ(c.deleted, mEnvironment->mAffectedRecords) << c.above;
        EXPECT_EQ(8u - c.deleted, mT->get_RecordCount()) << c.above;
        ASSERT_EQ(1u, mEnvironment->mTables->get_Count());
        // The array counts from 1. The statement gives no alias, so the table in scope must have
        // an empty one.
        EXPECT_TRUE(mEnvironment->mTables->get_ItemAt(1)->get_Alias().isEmpty());
    }
}

TEST_F(NodeDeleteTest, ASearchedUpdateMatchingNothingRunsOnlyTheBeforeTrigger)
{
    mT->put_Trigger(kTriggerTime_Before, false,
                    smart_ptr<I_Trigger>(new test::dml::RecordingTrigger("before", 1, 4, false, mTriggerLog)));
    mT->put_Trigger(kTriggerTime_After, false,
                    smart_ptr<I_Trigger>(new test::dml::RecordingTrigger("after", 2, 4, false, mTriggerLog)));
    mT->Fill(4);
    mEnvironment->mAffectedRecords = 30;
    const smart_ptr<ENode_Int> one(new ENode_Int(1));
    const smart_ptr<I_ENode> plus(make_enode(kENode_Plus, smart_ptr<I_ENode>(new ENode_Field_Desc(std::string("a"))),
                                             smart_ptr<I_ENode>(one.get())));
    // None of the four records is above 10, so the assignment a + 1 is never applied.
    Run(*smart_ptr<zsql::SqlNode>(
        zsql::make_update("t", test::dml::Columns({"a"}), test::dml::Row({plus.get()}), Greater(10))));
    EXPECT_EQ(0u, mEnvironment->mAffectedRecords);
    // The before trigger fires although nothing matches, while the after trigger must leave no
    // entry.
    EXPECT_EQ(std::vector<std::string>{"before 0"}, mTriggerLog);
}

TEST_F(NodeDeleteTest, ViewsRunTheirInsteadOfTriggerOnceOrRefuse)
{
    using Make = std::function<zsql::SqlNode*()>;
    struct Case
    {
        const char* what;
        uint32_t event;
        // A factory and not a node, because each case runs twice, once refused and once through
        // the trigger, and each run takes a node of its own.
        Make make;
    };
    const Case cases[] = {
        {"insert", 1,
         [] { return zsql::make_insert("v", smart_ptr<zsql::Node_Insert_Action>(zsql::make_insert_default())); }},
        {"update", 4,
         [] { return zsql::make_update("v", test::dml::Columns({"a"}), test::dml::Row({new ENode_Int(1)}), nullptr); }},
        {"delete", 2, [] { return zsql::make_delete("v"); }},
        {"delete where", 2, [this] { return zsql::make_delete("v", Greater(1)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without a trigger for its event the statement must throw, and the error must name the
        // view.
        mView->mTriggers.clear();
        test::dml::ExpectThrow<xViewError>([&] { Run(*smart_ptr<zsql::SqlNode>(c.make())); }, 0x88506, "v");

        mTriggerLog.clear();
        mView->mTriggers[c.event] =
            smart_ptr<I_Trigger>(new test::dml::RecordingTrigger("instead", 3, c.event, false, mTriggerLog));
        // A new environment keeps the refused run out of the used-objects count checked below.
        mEnvironment.reset(
            new zsql::SqlEnvironment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr));
        // The count must still be 6 afterwards: a statement handed to the trigger does not assign
        // it.
        mEnvironment->mAffectedRecords = 6;
        Run(*smart_ptr<zsql::SqlNode>(c.make()));
        // One entry means one firing per statement, with or without a WHERE condition.
        EXPECT_EQ(std::vector<std::string>{"instead 0"}, mTriggerLog);
        EXPECT_EQ(6u, mEnvironment->mAffectedRecords);
        ASSERT_EQ(1u, mEnvironment->mUsedObjects->get_Count());
        // The view has several bases, so the cast picks the I_Goods part, whose address is the one
        // the used-objects list holds.
        EXPECT_EQ(static_cast<I_Goods*>(mView.get()), mEnvironment->mUsedObjects->get_ItemAt(1));
        EXPECT_TRUE(mT->mLog.empty());
    }
}

TEST_F(NodeDeleteTest, ATableDroppedAfterPreparationIsRefusedAtExecution)
{
    mT->Fill(3);
    // Covers both the whole-table and the searched form, since each must notice the missing table.
    for (zsql::SqlNode* made : {static_cast<zsql::SqlNode*>(zsql::make_delete("t")),
                                static_cast<zsql::SqlNode*>(zsql::make_delete("t", Greater(1)))})
    {
        const smart_ptr<zsql::SqlNode> node(made);
        node->PreprocessSql(*mEnvironment);
        const smart_ptr<TableExArray> tables = mDatabase->get_Tables();
        // The table is swapped out between preparation and execution, so the error can only come
        // from a check made at execution. The old list is put back for the next round, whose
        // preparation needs t.
        mDatabase->put_Tables(smart_ptr<TableExArray>(new TableExArray(4, true)));
        test::dml::ExpectThrow<xTableError>([&] { node->ExecuteSql(*mEnvironment, nullptr); }, 0x70503, "t");
        mDatabase->put_Tables(tables);
    }
    EXPECT_EQ(3u, mT->get_RecordCount());
    // Neither form may have touched the dropped table, which the test still holds.
    EXPECT_TRUE(mT->mLog.empty());
}

TEST_F(NodeDeleteTest, Dumps)
{
    EXPECT_EQ("Delete\n  t\n", DumpOf(*smart_ptr<zsql::SqlNode>(zsql::make_delete("t"))));
    const std::string searched = DumpOf(*smart_ptr<zsql::SqlNode>(zsql::make_delete("t", Greater(5))));
    // Only the heading, the table name and the indent of the condition are fixed here; the size
    // check then proves that some condition text follows, without tying the test to its wording.
    EXPECT_EQ(0u, searched.find("DeleteSearched\n  t\n  ")) << searched;
    EXPECT_GT(searched.size(), std::string("DeleteSearched\n  t\n").size()) << searched;
    EXPECT_EQ(std::string::npos, searched.find("NUL")) << searched;
}

} // namespace
} // namespace qmx
