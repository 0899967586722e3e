/*
 * Answers constant conditions without evaluating any record: either everything selected passes or
 * nothing does.
 */
#include "engine/search/plan/PNode_Select.h"

#include "base/sets/BitSet.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

void PNode_Select_All::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Select_All");
}

smart_ptr<BitSet> PNode_Select_All::Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>&)
{
    // No copy is made here, so a receiver must copy the set before changing it.
    return selection ? selection : Table().SelectAllRecords();
}

void PNode_Select_None::DumpSelf(I_OStream& stream)
{
    print(stream, "PNode_Select_None");
}

smart_ptr<BitSet> PNode_Select_None::Execute(const smart_ptr<BitSet>&, const smart_ptr<Node_Explain>&)
{
    return nullptr;
}

} // namespace qmx
