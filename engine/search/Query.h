// qmx::Query: the search of one table for the records that satisfy a condition
// tree, the entry that every searcher of the engine uses (WHERE on one table,
// searched UPDATE and DELETE, result tables refreshing their selection, key
// constraints, links on several values).
//
// The query holds the table and the caller's condition tree itself (not a copy).
// It plans lazily: the first Execute after construction or after Assign lets every
// node of the tree note the one field it reads (DefineUsedField) and has a Planer
// build the Plan; later runs reuse that plan. Assign with the very tree the query
// holds keeps the plan when the plan answers that planning now would make the same
// one (Plan::AnswersAgain: the bound value objects it holds are still the tree's).
// Planning leaves the tree as it was.
//
// The answer is a BitSet of the table's records, or null; both null and an empty
// set mean that no record matched.
//
// Reference counted on its own (0 after construction); its interface table lists
// I_Unknown only. Releasing it releases the plan first, then the condition and the
// table.
#pragma once

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_TableQuery.h"

namespace qmx
{

class ArraySet;
class BitSet;
class I_ENode;
class I_TableEx;
class Node_Explain;
class Plan;

class Query : public I_TableQuery
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // No plan yet. The flag is kept with the query and changes nothing it does.
    Query(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& where, bool flag);
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    ~Query() override;

    // One row: 1 I_Unknown.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Takes the new condition and drops the plan: the next Execute plans anew.
    void Assign(const smart_ptr<I_ENode>& where) override;
    // The records of the table that satisfy the condition, planning first when
    // there is no plan. With an explain entry, one child is appended to it (FOR
    // "Table" [table name], DO "resolve WHERE statement", ROWS the answer's count),
    // before any planning, and the plan's entries go under it; without one nothing
    // is recorded and no clock is read.
    // A query without a condition throws xInternalError
    // ERR_INTERNAL_INVALID_PARAMETER (0x99513) "Query::Execute" before anything is
    // recorded. Exceptions of planning and of the plan pass through: a failed
    // planning leaves no plan (the next Execute plans again), a failed run keeps
    // the plan; the explain child stays, without end time, DO and ROWS.
    smart_ptr<BitSet> Execute(const smart_ptr<Node_Explain>& explain) override;
    // Answered by PNode::ExecuteAsArraySet where the plan's nodes can.
    bool ExecuteAsArraySet(const smart_ptr<Node_Explain>& explain, smart_ptr<ArraySet>& answer,
                           IndexOrderedAnswer* inIndexOrder) override;
    // A Planer over the table and the condition builds the plan kept from now on.
    void BuildPlan();
    // Puts the optimised condition (Optimiser) in place of the condition, as Assign
    // does. Execute never optimises: a caller that wants it calls this first.
    void OptimiseQuery();

    const smart_ptr<I_ENode>& get_Where() const { return mWhere; }
    // Null until planned.
    const smart_ptr<Plan>& get_Plan() const { return mPlan; }

private:
    // Plans when there is no plan.
    void PlanOnce();

    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_ENode> mWhere;
    smart_ptr<Plan> mPlan;
    [[maybe_unused]] bool mFlag; // read by none of the operations
};

} // namespace qmx
