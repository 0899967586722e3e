#include "engine/search/plan/Plan.h"

#include "base/sets/BitSet.h"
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

} // namespace qmx
