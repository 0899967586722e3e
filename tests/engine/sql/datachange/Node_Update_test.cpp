// UPDATE over a recording table: the bulk and the per-record paths, the 36-record
// rule with the fields in action, statement triggers, BLOB data, NULL, views, the
// dump, and a table dropped between preparation and execution.
#include "engine/sql/datachange/Node_Update.h"

#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_KeywordConst.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/NodeFactory.h"
#include "engine/search/predicates/PredicateNodeFactory.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "tests/engine/sql/datachange/DataChangeTestKit.h"
#include "tests/support/FakeSqlDatabaseEx.h"

namespace qmx
{
namespace
{

using test::dml::DataChangeTable;

// Statements over a recording table t(a, b, c). The table logs how it is read and written, and the
// tests tell the bulk path from the per-record path by that log rather than by the stored values
// alone.
class NodeUpdateTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        mSavedMode = gWarningsMode;
        gWarningsMode = 0;
        mDatabase = new test::FakeSqlDatabaseEx();
        mT = new DataChangeTable(u"t");
        // The order fixes the field numbers that ValueOf takes: a is 1, b is 2 and c is 3.
        for (const char* name : {"a", "b", "c"})
            mT->AddColumn(name);
        Register();
        mEnvironment.reset(
            new zsql::SqlEnvironment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr));
    }
    void TearDown() override { gWarningsMode = mSavedMode; }

    // Gives the database a new list holding just the current mT, so it has to run after mT is
    // created.
    void Register()
    {
        smart_ptr<TableExArray> tables(new TableExArray(4, true));
        tables->AddItem(smart_ptr<I_TableEx>(mT.get()));
        mDatabase->put_Tables(tables);
    }

    // UPDATE t SET <columns> = <values> [WHERE], prepared and run.
    smart_ptr<zsql::Node_Update> Update(std::initializer_list<const char*> columns, smart_ptr<zsql::ValueRow> values,
                                        I_ENode* where = nullptr)
    {
        // A null condition means no WHERE. The node is returned so that a test can execute it
        // again or look at its fields in action.
        smart_ptr<zsql::Node_Update> node(
            zsql::make_update("t", test::dml::Columns(columns), values, smart_ptr<I_ENode>(where)));
        node->PreprocessSql(*mEnvironment);
        node->ExecuteSql(*mEnvironment, nullptr);
        return node;
    }
    static I_ENode* Field(const char* name) { return new ENode_Field_Desc(std::string(name)); }
    // Takes over the raw left operand and returns a raw node, which the caller must hand to an
    // owner at once, as Row does with its items.
    static I_ENode* Plus(I_ENode* left, int64_t right)
    {
        return make_enode(kENode_Plus, smart_ptr<I_ENode>(left), smart_ptr<I_ENode>(new ENode_Int(right)));
    }
    int32_t Count(const std::string& prefix) const
    {
        int32_t n = 0;
        // Compares only the start of each line, since entries carry arguments: the prefix
        // "UpdateAllRecords" counts both "UpdateAllRecords all" and "UpdateAllRecords 2".
        for (const std::string& line : mT->mLog)
            n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }

    smart_ptr<test::FakeSqlDatabaseEx> mDatabase;
    smart_ptr<DataChangeTable> mT;
    std::unique_ptr<zsql::SqlEnvironment> mEnvironment;
    int32_t mSavedMode = 0;
    std::vector<std::string> mTriggerLog;
};

// A constant that counts its evaluations.
class CountedInt : public ENode_Int
{
public:
    // Keeps a reference to the caller's counter, which must therefore outlive the node.
    explicit CountedInt(int64_t value, int32_t& count) : ENode_Int(value), mCount(count) {}
    // Both integer getters are overridden, so an evaluation is counted whichever of them the
    // update uses. The qualified call goes straight to the base class and does not count again.
    int64_t llong_val(uint32_t recId) override
    {
        ++mCount;
        return ENode_Int::llong_val(recId);
    }
    int32_t long_val(uint32_t recId) override
    {
        ++mCount;
        return ENode_Int::long_val(recId);
    }

private:
    int32_t& mCount;
};

TEST_F(NodeUpdateTest, AConstantGoesTheBulkPathEvaluatedOnceOverAThousandRecords)
{
    mT->Fill(1000);
    // A leftover 7 from an earlier statement must be replaced and not added to: the expected count
    // is 1000, not 1007.
    mEnvironment->mAffectedRecords = 7;
    int32_t evaluations = 0;
    Update({"a"}, test::dml::Row({new CountedInt(5, evaluations)}));
    EXPECT_EQ(1, evaluations);
    // The whole log is compared. A single entry means that the thousand records were written by
    // one call, with none of them read or positioned on first.
    EXPECT_EQ(std::vector<std::string>{"UpdateAllRecords all"}, mT->mLog);
    EXPECT_EQ(1000u, mEnvironment->mAffectedRecords);
    for (uint32_t id : {1u, 500u, 1000u})
    {
        EXPECT_EQ(5, mT->ValueOf(1, id)->get_Long()) << id;
        EXPECT_EQ(static_cast<int32_t>(id), mT->ValueOf(2, id)->get_Long()) << "b is not in action";
    }
}

TEST_F(NodeUpdateTest, AValueReadingTheRecordGoesRecordByRecordFromItsOwnOldValue)
{
    // The second argument scales the values: a holds 10, 20, 30, 40 and 50. Each record must end
    // at its own value plus 1, so 11 to 51; a value evaluated once would give the same number
    // everywhere.
    mT->Fill(5, 10);
    Update({"a"}, test::dml::Row({Plus(Field("a"), 1)}));
    EXPECT_EQ(0, Count("UpdateAllRecords"));
    EXPECT_EQ(5, Count("UpdateRecordRow"));
    for (uint32_t id = 1; id <= 5; ++id)
        EXPECT_EQ(static_cast<int32_t>(id) * 10 + 1, mT->ValueOf(1, id)->get_Long()) << id;
    EXPECT_EQ(5u, mEnvironment->mAffectedRecords);
}

TEST_F(NodeUpdateTest, Above36RecordsOnlyTheFieldsInActionAreRead)
{
    struct Case
    {
        uint32_t records;
        int64_t whereAbove; // WHERE a > n; -1 for none
        uint32_t updated;
        const char* firstRead;
    };
    // The limit applies to the records being updated, not to the size of the table. Of 40 records,
    // a > 4 selects 5 to 40, which is 36 and still a full read; a > 3 selects 4 to 40, which is 37
    // and reads named fields.
    const Case cases[] = {
        {36, -1, 36, "FirstRecord"},
        {37, -1, 37, "FirstRecord_ex a c"},
        {40, 4, 36, "put_RecID 5"},
        {40, 3, 37, "put_RecID_ex 4 a c"},
    };
    for (const Case& c : cases)
    {
        // Each case needs a new table, log and environment, so the fixture is built again;
        // constraints and records of the case before would change the result.
        SetUp();
        // c stands in a check constraint, b only in an index: a (the SET column),
        // then c (the constraint's other field) are in action, b is not.
        mT->AddConstraint(smart_ptr<I_Constraint>(
            new test::dml::FieldsConstraint(kConstraint_Index, {mT->get_FieldEx(String("b"))})));
        // The constraint names c before a, yet the expected list is "a c": the SET column leads,
        // and a field already in the list is not repeated.
        mT->AddConstraint(smart_ptr<I_Constraint>(new test::dml::FieldsConstraint(
            kConstraint_Check, {mT->get_FieldEx(String("c")), mT->get_FieldEx(String("a"))})));
        mT->Fill(c.records);
        // n < a: a constant first is evaluated record by record, which is all the
        // table double's fields offer (they have no searches).
        I_ENode* where = c.whereAbove < 0 ? nullptr
                                          : make_enode_pred_cmp(smart_ptr<I_ENode>(new ENode_Int(c.whereAbove)),
                                                                kPred_Less, smart_ptr<I_ENode>(Field("a")));
        const smart_ptr<zsql::Node_Update> node = Update({"a"}, test::dml::Row({Plus(Field("a"), 1)}), where);
        ASSERT_FALSE(mT->mLog.empty());
        // The first entry shows how the first record was reached: by a full read, or by the _ex
        // call followed by the names of the fields it reads.
        EXPECT_EQ(c.firstRead, mT->mLog.front()) << c.records << " " << c.whereAbove;
        EXPECT_EQ(static_cast<int32_t>(c.updated), Count("UpdateRecordRow"));
        EXPECT_EQ(c.updated, mEnvironment->mAffectedRecords);
        // The last record is selected in all four cases and held its own id, so with 40 records it
        // must now hold 41.
        EXPECT_EQ(c.records + 1, static_cast<uint32_t>(mT->ValueOf(1, c.records)->get_Long()));
        // The list is built when more than 36 records are updated; with 36 or fewer a new node has
        // none.
        EXPECT_EQ(c.updated > 36, static_cast<bool>(node->get_FieldsInAction())) << c.records;
    }
}

TEST_F(NodeUpdateTest, TheFieldsInActionHoldTheFieldsThatTheValueReads)
{
    mT->Fill(40);
    // No constraint exists here, so b can come into the list only through the value expression
    // that reads it. Leaving it out would compute a from a field that was not read.
    const smart_ptr<zsql::Node_Update> node = Update({"a"}, test::dml::Row({Plus(Field("b"), 1)}));
    EXPECT_EQ("FirstRecord_ex a b", mT->mLog.front());
    EXPECT_EQ(41, mT->ValueOf(1, 40)->get_Long());

    // Fewer records later: the list of the last execution that built one is passed on.
    mT->DeleteAllRecords(nullptr);
    mT->Fill(3);
    // The check looks at the first entry, which would otherwise still be that of the execution
    // over 40 records.
    mT->mLog.clear();
    // Executed again without a new preparation, so the node still has the list it built over 40
    // records and uses it for 3.
    node->ExecuteSql(*mEnvironment, nullptr);
    EXPECT_EQ("FirstRecord_ex a b", mT->mLog.front());
    EXPECT_EQ(3u, mEnvironment->mAffectedRecords);
}

TEST_F(NodeUpdateTest, StatementTriggersRunAroundThePerRecordPathAndOnlyBeforeWhenNothingMatches)
{
    mT->put_Trigger(kTriggerTime_Before, false,
                    smart_ptr<I_Trigger>(new test::dml::RecordingTrigger("before", 1, 4, false, mTriggerLog)));
    mT->put_Trigger(kTriggerTime_After, false,
                    smart_ptr<I_Trigger>(new test::dml::RecordingTrigger("after", 2, 4, false, mTriggerLog)));
    mT->Fill(2);
    // The value reads the record, which sends the statement down the per-record path.
    Update({"a"}, test::dml::Row({Plus(Field("a"), 1)}));
    EXPECT_EQ((std::vector<std::string>{"before 0", "after 0"}), mTriggerLog);

    // An empty selection: the BEFORE trigger only, and the count is 0.
    mTriggerLog.clear();
    mEnvironment->mAffectedRecords = 9;
    // The fields and values may be null here because the selection is empty: no record is reached
    // that would need them.
    const uint32_t updated = zsql::UpdateRecordsAlgorithm(smart_ptr<I_TableEx>(mT.get()), nullptr, nullptr, nullptr,
                                                          smart_ptr<BitSet>(new BitSet(10)));
    EXPECT_EQ(0u, updated);
    EXPECT_EQ(std::vector<std::string>{"before 0"}, mTriggerLog);
}

TEST_F(NodeUpdateTest, ASelectionUpdatesItsRecordsOnly)
{
    mT->Fill(5);
    smart_ptr<BitSet> selection(new BitSet(10));
    selection->Append(2);
    selection->Append(4);
    const smart_ptr<zsql::Node_Update> node(
        zsql::make_update("t", test::dml::Columns({"a"}), test::dml::Row({Plus(Field("a"), 100)}), nullptr));
    // Prepared but not executed. This brings t into the scope of the environment, against which
    // the separately built value below resolves its field a.
    node->PreprocessSql(*mEnvironment);
    mT->mLog.clear();
    // The values as the node prepared them, through the per-record algorithm.
    const smart_ptr<ENodeArray> columns = test::dml::Columns({"a"});
    const smart_ptr<I_ENode::FieldExArray> fields =
        Preprocess_ArrayOfFieldDesc(columns, smart_ptr<I_Table>(mT.get()), true);
    smart_ptr<zsql::ValueRow> values = test::dml::Row({Plus(Field("a"), 100)});
    // The algorithm is called directly, so the value must be prepared by hand first; normally the
    // node does this in its own preparation.
    values->get_ItemAt(1)->Preprocess(mEnvironment.get());
    EXPECT_EQ(2u, zsql::UpdateRecordsAlgorithm(smart_ptr<I_TableEx>(mT.get()), nullptr, fields, values, selection));
    // Each selected record is positioned on and then written, in ascending order; records 1, 3 and
    // 5 are not touched.
    EXPECT_EQ((std::vector<std::string>{"put_RecID 2", "UpdateRecordRow", "put_RecID 4", "UpdateRecordRow"}), mT->mLog);
    EXPECT_EQ(1, mT->ValueOf(1, 1)->get_Long());
    EXPECT_EQ(102, mT->ValueOf(1, 2)->get_Long());
    EXPECT_EQ(104, mT->ValueOf(1, 4)->get_Long());

    mT->mLog.clear();
    const smart_ptr<zsql::ValueRow> constant = test::dml::Row({new ENode_Int(0)});
    // The bulk form takes the same selection but makes one call for both records, which the log
    // shows as "UpdateAllRecords 2".
    EXPECT_EQ(2u, zsql::UpdateRecordsAlgorithm_Bulk(smart_ptr<I_TableEx>(mT.get()), fields, constant, selection));
    EXPECT_EQ(std::vector<std::string>{"UpdateAllRecords 2"}, mT->mLog);
    EXPECT_EQ(0, mT->ValueOf(1, 4)->get_Long());
    EXPECT_EQ(5, mT->ValueOf(1, 5)->get_Long());
}

TEST_F(NodeUpdateTest, NullIsStoredInEverySelectedRecord)
{
    mT->Fill(3);
    Update({"a"}, test::dml::Row({new ENode_Null()}));
    for (uint32_t id = 1; id <= 3; ++id)
        EXPECT_TRUE(mT->ValueOf(1, id)->get_IsNull()) << id;
    // b was not named in SET and keeps its value, so the NULL went to the target field and did not
    // blank the record.
    EXPECT_FALSE(mT->ValueOf(2, 1)->get_IsNull());
}

TEST_F(NodeUpdateTest, PreparationFailuresChangeNothing)
{
    mT->AddColumn("m", true);
    mT->Fill(2);
    // m was added with the second argument true, unlike the other columns, and is refused as a
    // target even though the value itself would fit.
    test::dml::ExpectThrow<xFieldError>([&] { Update({"m"}, test::dml::Row({new ENode_Int(1)})); }, 0x80504, "m");
    test::dml::ExpectThrow<xException>(
        [&] {
            // One value for each listed column, so that the repeated name is the reason for the
            // refusal and not the count.
            Update({"a", "a"}, test::dml::Row({new ENode_Int(1), new ENode_Int(2)}));
        },
        0x57502, "a");
    test::dml::ExpectThrow<zsql::xCardinalitySQLError>(
        [&] {
            Update({"a", "b"}, test::dml::Row({new ENode_Int(1)}));
        },
        0x21501);
    test::dml::ExpectThrow<xTableError>(
        [&]
        {
            // Built by hand because the Update helper names table t. Stopping after preparation
            // shows that the missing table is found there and not at execution.
            const smart_ptr<zsql::Node_Update> update(
                zsql::make_update("nosuch", test::dml::Columns({"a"}), test::dml::Row({new ENode_Int(1)}), nullptr));
            update->PreprocessSql(*mEnvironment);
        },
        0x70503, "nosuch");
    // The log was not cleared in between, so this covers all four failures at once: none of them
    // got as far as reading or writing a record.
    EXPECT_TRUE(mT->mLog.empty());
    EXPECT_EQ(1, mT->ValueOf(1, 1)->get_Long());
}

TEST_F(NodeUpdateTest, TheTableAndItsEmptyAliasComeInScopeAndItsGoodsAreUsed)
{
    mT->Fill(1);
    Update({"a"}, test::dml::Row({new ENode_Int(3)}));
    ASSERT_EQ(1u, mEnvironment->mTables->get_Count());
    EXPECT_EQ(static_cast<I_TableEx*>(mT.get()), mEnvironment->mTables->get_ItemAt(1)->get_Table().get());
    EXPECT_TRUE(mEnvironment->mTables->get_ItemAt(1)->get_Alias().isEmpty());
    ASSERT_EQ(1u, mEnvironment->mUsedObjects->get_Count());
    // The same table is found in both lists through different base classes, hence the two casts:
    // the scope holds it as a table, the used objects as goods.
    EXPECT_EQ(static_cast<I_Goods*>(mT.get()), mEnvironment->mUsedObjects->get_ItemAt(1));
}

TEST_F(NodeUpdateTest, ATableDroppedAfterPreparationIsRefusedAtExecution)
{
    mT->Fill(2);
    const smart_ptr<zsql::Node_Update> node(
        zsql::make_update("t", test::dml::Columns({"a"}), test::dml::Row({new ENode_Int(1)}), nullptr));
    node->PreprocessSql(*mEnvironment);
    // An empty list stands for the dropped table. The node was prepared while t existed, so the
    // refusal shows that the table is looked up again at execution.
    mDatabase->put_Tables(smart_ptr<TableExArray>(new TableExArray(4, true)));
    test::dml::ExpectThrow<xTableError>([&] { node->ExecuteSql(*mEnvironment, nullptr); }, 0x70503, "t");
    EXPECT_TRUE(mT->mLog.empty());
}

TEST_F(NodeUpdateTest, DumpShowsEachPairAndTheMissingCondition)
{
    const smart_ptr<zsql::Node_Update> node(
        zsql::make_update("t", test::dml::Columns({"a"}), test::dml::Row({new ENode_Int(1)}), nullptr));
    // Neither prepared nor executed: the dump works on the statement as built and shows the table
    // by its name.
    const std::string dump = DumpOf(*node);
    EXPECT_EQ(0u, dump.find("Update\n  t\n  =\n")) << dump;
    EXPECT_NE(std::string::npos, dump.find("ENode_Int( 1 )")) << dump;
    // The closing line is 6 characters long with its line break, and the missing WHERE must be the
    // last thing in the dump.
    EXPECT_EQ(dump.size() - 6, dump.rfind("  NUL\n")) << dump;
}

} // namespace
} // namespace qmx
