#include "engine/search/Query.h"

#include "base/errors/xException.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/Node_Explain.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/search/plan/Optimiser.h"
#include "engine/search/plan/PNode.h"
#include "engine/search/plan/Plan.h"
#include "engine/search/plan/Planer.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

} // namespace

Query::Query(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& where, bool flag)
    : mTable(table), mWhere(where), mFlag(flag)
{
}

// The plan goes first, then the condition it was made of, then the table.
Query::~Query()
{
    mPlan = nullptr;
    mWhere = nullptr;
}

const INTERFACE_ITEM* Query::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

void Query::Assign(const smart_ptr<I_ENode>& where)
{
    // The same condition again keeps a plan that planning would make the same; a
    // prepared statement run with new bound values then skips the planner.
    if (!mPlan || where.get() != mWhere.get() || !mPlan->AnswersAgain())
        mPlan = nullptr;
    mWhere = where;
}

smart_ptr<BitSet> Query::Execute(const smart_ptr<Node_Explain>& explain)
{
    if (!mWhere)
        throw xInternalError(kErrInternalInvalidParameter, "Query::Execute");
    // Opened before planning, so that the first run's time includes the planning.
    const smart_ptr<Node_Explain> entry = PNode::OpenEntry(explain);
    PNode::LabelEntry(entry.get(), "Table", mTable->get_Name());
    PlanOnce();
    smart_ptr<BitSet> answer = mPlan->Execute(entry);
    PNode::CloseEntry(entry.get(), "resolve WHERE statement", answer);
    return answer;
}

bool Query::ExecuteAsArraySet(const smart_ptr<Node_Explain>& explain, smart_ptr<ArraySet>& answer,
                              IndexOrderedAnswer* inIndexOrder)
{
    if (inIndexOrder)
        *inIndexOrder = IndexOrderedAnswer();
    if (explain || !mWhere)
        return false;
    PlanOnce();
    return mPlan->ExecuteAsArraySet(answer, inIndexOrder);
}

void Query::PlanOnce()
{
    if (mPlan)
        return;
    // Called for its effect: every node notes the one field it reads, which is
    // what GetSingleField answers to the planner's rules.
    mWhere->DefineUsedField();
    BuildPlan();
}

void Query::BuildPlan()
{
    mPlan = Planer(mTable, mWhere).Build();
}

void Query::OptimiseQuery()
{
    Assign(Optimiser().Execute(mWhere));
}

} // namespace qmx
