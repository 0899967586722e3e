#include "engine/search/plan/Plan.h"

#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/Node_Explain.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/search/plan/PNode.h"

namespace qmx
{

Plan::Plan(const smart_ptr<I_TableEx>& table) : mTable(table) {}

// The tree goes before the table it searches.
Plan::~Plan()
{
    mRoot = nullptr;
}

const INTERFACE_ITEM* Plan::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

smart_ptr<BitSet> Plan::Execute(const smart_ptr<Node_Explain>& explain)
{
    return mRoot ? mRoot->Execute(nullptr, explain) : nullptr;
}

bool Plan::ExecuteAsArraySet(smart_ptr<ArraySet>& answer, IndexOrderedAnswer* inIndexOrder)
{
    return mRoot && mRoot->ExecuteAsArraySet(answer, inIndexOrder);
}

void Plan::put_RunsAgainWith(std::vector<ConstantRead> reads)
{
    mRunsAgain = true;
    mConstantReads = std::move(reads);
}

bool Plan::AnswersAgain() const
{
    if (!mRunsAgain)
        return false;
    for (const ConstantRead& read : mConstantReads)
    {
        // A NULL constant is planned as a scan, and another object may be of
        // another type: either way the planner would choose anew.
        const smart_ptr<I_Value> now = read.first->toValue();
        if (!now || now.get() != read.second.get() || now->get_IsNull())
            return false;
    }
    return true;
}

} // namespace qmx
