// The derived-table members of Node_TableExpr: running a query that stands in FROM,
// deciding whether the outer block may read its result directly, and preparing the
// outer block against the derived columns once they exist.
#include "engine/sql/query/Node_TableExpr.h"

#include <algorithm>
#include <string>

#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "engine/sql/frontend/ConvertToMaterialTable.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/query/Node_Select.h"
#include "engine/sql/query/Node_Table_Join.h"
#include "engine/sql/query/Node_Table_NonJoin.h"

namespace qmx
{
namespace zsql
{

namespace
{

// A result over a plain table.
constexpr uint32_t kStorageOverTable = 4;

// While a derived query runs in the statement environment, the statement's ORDER BY,
// LIMIT and OFFSET are not its own: they are taken away and the operand mark is set,
// and everything is put back on every exit.
class HeldBackOrdering
{
public:
    explicit HeldBackOrdering(SqlEnvironment* environment) : mEnvironment(environment)
    {
        if (mEnvironment == nullptr)
            return;
        mNoOrdering = mEnvironment->mNoOrdering;
        mSortOrder = mEnvironment->mSortOrder;
        mLimit = mEnvironment->mLimit;
        mOffset = mEnvironment->mOffset;
        mEnvironment->mNoOrdering = true;
        mEnvironment->mSortOrder = nullptr;
        mEnvironment->mLimit = SqlEnvironment::kNoLimit;
        mEnvironment->mOffset = 0;
    }
    ~HeldBackOrdering()
    {
        if (mEnvironment == nullptr)
            return;
        mEnvironment->mNoOrdering = mNoOrdering;
        mEnvironment->mSortOrder = mSortOrder;
        mEnvironment->mLimit = mLimit;
        mEnvironment->mOffset = mOffset;
    }
    HeldBackOrdering(const HeldBackOrdering&) = delete;
    HeldBackOrdering& operator=(const HeldBackOrdering&) = delete;

private:
    SqlEnvironment* const mEnvironment;
    bool mNoOrdering = false;
    smart_ptr<SortOrder> mSortOrder;
    uint32_t mLimit = SqlEnvironment::kNoLimit;
    uint32_t mOffset = 0;
};

// Puts the deferred mark back on every exit, so that a later run prepares again.
class DeferredMark
{
public:
    explicit DeferredMark(bool& mark) : mMark(mark) { mMark = false; }
    ~DeferredMark() { mMark = true; }
    DeferredMark(const DeferredMark&) = delete;
    DeferredMark& operator=(const DeferredMark&) = delete;

private:
    bool& mMark;
};

// While the parts of a block over one view or derived table are bound at a run, the
// block's own environment holds what a block over a stored table registers at
// preparation: the tables of an enclosing query that a correlated block reads, then
// the derived table, and nothing that a statement around the block registered. So
// they are bound, as over a stored table, in the environment that holds the
// statement's bound values (which bound parameters keep reading through it), the
// routine's parameters and the view's column names. Its table list is put back on
// every exit.
class DerivedScope
{
public:
    DerivedScope(SqlEnvironment& environment, const smart_ptr<I_TableEx>& table, const String& name)
        : mEnvironment(environment), mTables(environment.mTables)
    {
        const uint32_t outer = mTables ? std::min<uint32_t>(environment.mOuterTableCount, mTables->get_Count()) : 0;
        smart_ptr<Environment::TableList> tables(new Environment::TableList(outer + 1, true));
        for (uint32_t i = 1; i <= outer; ++i)
            tables->AddItem(mTables->get_ItemAt(i));
        tables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(table, name)));
        mEnvironment.mTables = tables;
    }
    ~DerivedScope() { mEnvironment.mTables = mTables; }
    DerivedScope(const DerivedScope&) = delete;
    DerivedScope& operator=(const DerivedScope&) = delete;

private:
    SqlEnvironment& mEnvironment;
    const smart_ptr<Environment::TableList> mTables;
};

} // namespace

smart_ptr<I_TableEx> Node_TableExpr::Execute_Select_From_Select(const smart_ptr<Node_Table_NonJoin>& reference,
                                                                SqlEnvironment& environment,
                                                                const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<Node_QueryExpr>& query = reference->get_Query();
    SqlEnvironment* own = query ? query->mEnvironment : nullptr;
    {
        const HeldBackOrdering heldBack(own == nullptr ? &environment : nullptr);
        reference->ExecuteSql(environment, explain);
    }
    const smart_ptr<I_TableEx> table = reference->get_ResTable();
    if (!IsMaterialTableRequired(environment, table, reference))
    {
        // The result reads through the source's result, whose cursor owns the tables
        // under it; the source's node drops that cursor when it runs again (a view)
        // or goes with the statement's tree (WITH), so this result's cursor keeps it.
        AddCursorSource(query->get_Cursor());
        return table;
    }
    const smart_ptr<I_TableEx> copy = ConvertToMaterialTable(environment, table);
    if (own != nullptr)
        own->mCursor = nullptr;
    return copy;
}

bool Node_TableExpr::IsMaterialTableRequired(SqlEnvironment& environment, const smart_ptr<I_TableEx>& table,
                                             const smart_ptr<Node_Table_NonJoin>& reference)
{
    if (environment.mSortOrder)
        return true;
    const Table_Indirect* result = dynamic_cast<const Table_Indirect*>(table.get());
    if (result == nullptr || !result->get_HoldsOriginalAsIs())
        return true;
    const smart_ptr<Node_QueryExpr>& query = reference->get_Query();
    // A derived table of the FROM list is copied as one run in the statement's
    // environment is, wherever it was prepared.
    if (!query || query->mEnvironment == nullptr || reference->get_IsDerivedApart())
        return true;
    return query->mEnvironment->mIsSetOperation;
}

smart_ptr<I_TableEx> Node_TableExpr::Execute_Select_From1_Derived(const smart_ptr<Node_Table_NonJoin>& reference,
                                                                  SqlEnvironment& environment,
                                                                  const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<I_TableEx> table = Execute_Select_From_Select(reference, environment, explain);
    AddCursorTable(smart_ptr<I_Table>(table.get()));
    if (!mFromQueryDeferred)
        return CreateResultTable_WithWhere(environment, table, kStorageOverTable, explain);

    const std::string& name = reference->mCorrelationName.empty() ? reference->mTableName : reference->mCorrelationName;
    {
        const DerivedScope scope(environment, table, toString(name));
        mSelectList->PreprocessSql(environment);
        {
            // WHERE and GROUP BY were passed over while the columns were unknown. GROUP
            // BY is bound before the select list is checked against it.
            const DeferredMark preparing(mFromQueryDeferred);
            PreprocessSql_Where(environment);
            PreprocessSql_GroupBy(environment);
        }
        PreprocessSelectList(environment);
        // The statement's ORDER BY names waited for this select list; its keys name
        // this run's columns. A derived query of the FROM list runs under the operand
        // mark: the statement's ORDER BY is not its own.
        if (environment.mOrderByAtRun && !environment.mNoOrdering)
            environment.mSortOrder = environment.mOrderByAtRun->SortOrderOfRun(environment);
    }
    return CreateResultTable_WithWhere(environment, table, kStorageOverTable, explain);
}

} // namespace zsql
} // namespace qmx
