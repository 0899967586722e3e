#include "engine/search/joins/JoinRebinding.h"

#include "engine/expr/ENode_Field.h"
#include "engine/expr/I_ENode.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/search/predicates/ENode_Pred_Primary.h"

namespace qmx
{

smart_ptr<I_FieldEx> GetBrother(const smart_ptr<I_TableEx>& joinTable, const smart_ptr<ENode_Field>& node)
{
    if (!joinTable || !node)
        return nullptr;
    const uint32_t column = node->get_JoinColumnIndex();
    const I_FieldEx* field = node->get_Field();
    if (column == 0 || !field)
        return nullptr;
    const uint16_t count = joinTable->get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        smart_ptr<I_FieldEx> candidate = joinTable->get_FieldEx(i);
        if (candidate && candidate->get_JoinColumnIndex() == column && AreBrothers(candidate.get(), field))
            return candidate;
    }
    return nullptr;
}

smart_ptr<ENode_Field> PrepareFieldNode_AfterJoin(const smart_ptr<I_TableEx>& joinTable,
                                                  const smart_ptr<ENode_Field>& node)
{
    const smart_ptr<I_FieldEx> brother = GetBrother(joinTable, node);
    if (!brother)
        return nullptr;
    smart_ptr<ENode_Field> rebound = ENode_Field::Factory(nullptr, brother, kTriggerRef_None);
    if (rebound)
        rebound->put_JoinColumnIndex(node->get_JoinColumnIndex());
    return rebound;
}

void PrepareENode_AfterJoin(const smart_ptr<I_TableEx>& joinTable, const smart_ptr<I_ENode>& node,
                            const smart_ptr<I_ENode>& parent, uint32_t index)
{
    if (!node)
        return;
    if (ENode_Field* field = dynamic_cast<ENode_Field*>(node.get()))
    {
        const smart_ptr<ENode_Field> rebound = PrepareFieldNode_AfterJoin(joinTable, smart_ptr<ENode_Field>(field));
        if (rebound && parent)
            parent->ReplaceChild(index, smart_ptr<I_ENode>(rebound.get()));
    }
    else if (ENode_Pred_Primary* predicate = dynamic_cast<ENode_Pred_Primary*>(node.get()))
    {
        predicate->PrepareLeftExpressionAfterJoin(joinTable);
    }
    // The node itself, not its replacement, is walked: a field node has no children.
    const uint32_t children = node->get_ChildCount();
    for (uint32_t i = 1; i <= children; ++i)
        PrepareENode_AfterJoin(joinTable, node->get_Child(i), node, i);
}

} // namespace qmx
