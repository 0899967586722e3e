// UPDATE and DELETE over a table of the engine: the bulk and the per-record updates,
// the searched and the whole-table deletions write and remove real records.
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/io/I_Property.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/NodeFactory.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/tables/Table.h"
#include "engine/search/predicates/PredicateNodeFactory.h"
#include "engine/sql/datachange/Node_Delete.h"
#include "engine/sql/datachange/Node_Update.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "tests/support/FakeSqlDatabaseEx.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// Runs UPDATE and DELETE nodes against a real RAM table named t, whose single Long column a starts
// as 1 to 8 in record order. Each test checks both the count that Run reports and the values left
// in the records, so a right count with wrong writes still fails.
class DataChangeOnTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        // The warnings mode is a global, so the old value is kept here and put back in TearDown;
        // otherwise the 0 would carry over into later tests.
        mSavedMode = gWarningsMode;
        gWarningsMode = 0;
        mDatabase = new test::FakeSqlDatabaseEx();
        mTable = new Table(mDatabase.get(), String("t"), 7, kTblPermanent, kStorage_RAM, 1);
        mTable->get_Storage()->Create();
        mA = mTable->CreateField(String("a"), kTypeLong, 0, nullptr);
        for (int32_t value = 1; value <= 8; ++value)
        {
            // A record is built in the table's buffer: blank it, write a through the Completion
            // access, then add it. The next round overwrites the same buffer.
            mTable->SetBlank(kValueAccess_Completion);
            mA->get_Value(kValueAccess_Completion)->put_Long(value);
            mTable->AddRecord();
        }
        smart_ptr<TableExArray> tables(new TableExArray(4, true));
        tables->AddItem(smart_ptr<I_TableEx>(mTable.get()));
        // Statements name their table only as "t", so the table has to be in the database's list
        // before any of them is prepared.
        mDatabase->put_Tables(tables);
    }
    void TearDown() override { gWarningsMode = mSavedMode; }

    // Holds the node for the whole call, prepares and executes it in one fresh environment, and
    // returns the affected count.
    uint32_t Run(zsql::SqlNode* made)
    {
        const smart_ptr<zsql::SqlNode> node(made);
        zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr);
        // No test here expects 99, so a statement that failed to set the count would show up, even
        // where the right answer is 0.
        environment.mAffectedRecords = 99;
        node->PreprocessSql(environment);
        node->ExecuteSql(environment, nullptr);
        return environment.mAffectedRecords;
    }
    static smart_ptr<I_ENode> A() { return smart_ptr<I_ENode>(new ENode_Field_Desc(std::string("a"))); }
    static smart_ptr<I_ENode> Above(int64_t n)
    {
        return smart_ptr<I_ENode>(make_enode_pred_cmp(A(), kPred_Greater, smart_ptr<I_ENode>(new ENode_Int(n))));
    }
    static smart_ptr<ENodeArray> ColumnA()
    {
        smart_ptr<ENodeArray> columns(new ENodeArray(1, true));
        columns->AddItem(A());
        return columns;
    }
    static smart_ptr<zsql::ValueRow> Value(I_ENode* value)
    {
        smart_ptr<zsql::ValueRow> row(new zsql::ValueRow(1, true));
        row->AddItem(smart_ptr<I_ENode>(value));
        return row;
    }
    // The values of a in record order.
    std::string Values()
    {
        std::string text;
        for (bool more = mTable->FirstRecord(); more; more = mTable->NextRecord())
            text += (text.empty() ? "" : " ") + std::to_string(mA->get_Value()->get_Long());
        return text;
    }

    smart_ptr<test::FakeSqlDatabaseEx> mDatabase;
    smart_ptr<Table> mTable;
    smart_ptr<I_Field> mA;
    int32_t mSavedMode = 0;
};

TEST_F(DataChangeOnTablesTest, UpdatesWriteTheRecords)
{
    // Above(5) picks 6, 7 and 8, so three records become 0 and the rest keep their values.
    EXPECT_EQ(3u, Run(zsql::make_update("t", ColumnA(), Value(new ENode_Int(0)), Above(5))));
    EXPECT_EQ("1 2 3 4 5 0 0 0", Values());
    // With a null condition every record is updated, and the expression reads each record's own
    // old value: 1 becomes 11, and the zeros of the first update become 10.
    EXPECT_EQ(8u, Run(zsql::make_update("t", ColumnA(),
                                        Value(make_enode(kENode_Plus, A(), smart_ptr<I_ENode>(new ENode_Int(10)))),
                                        nullptr)));
    EXPECT_EQ("11 12 13 14 15 10 10 10", Values());
}

TEST_F(DataChangeOnTablesTest, DeletionsRemoveTheRecords)
{
    EXPECT_EQ(3u, Run(zsql::make_delete("t", Above(5))));
    EXPECT_EQ("1 2 3 4 5", Values());
    // The same condition now finds nothing above 5, so the count must be 0; the five records left
    // go with the unconditional delete.
    EXPECT_EQ(0u, Run(zsql::make_delete("t", Above(5))));
    EXPECT_EQ(5u, mTable->get_RecordCount());
    EXPECT_EQ(5u, Run(zsql::make_delete("t")));
    EXPECT_EQ(0u, mTable->get_RecordCount());
}

} // namespace
} // namespace qmx
