#include "engine/search/joins/JoinRebinding.h"

#include "engine/expr/ENode_Field.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/functions/ENode_Func_Case.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/search/predicates/ENode_Pred_Primary.h"
#include "engine/search/predicates/ENode_Pred_Test.h"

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
    // A leaf that an earlier run rebound reads the result table of that run, which
    // is gone: the leaf it was made from finds the brother in this one.
    const smart_ptr<ENode_Field> source = node && node->get_BoundBeforeJoin() ? node->get_BoundBeforeJoin() : node;
    const smart_ptr<I_FieldEx> brother = GetBrother(joinTable, source);
    if (!brother)
        return nullptr;
    smart_ptr<ENode_Field> rebound = ENode_Field::Factory(nullptr, brother, kTriggerRef_None);
    if (rebound)
    {
        rebound->put_JoinColumnIndex(source->get_JoinColumnIndex());
        rebound->put_BoundBeforeJoin(source);
    }
    return rebound;
}

namespace
{

smart_ptr<I_ENode> Rebound(const smart_ptr<I_TableEx>& joinTable, const smart_ptr<I_ENode>& node);

// Rebinds each item of a list of CASE parts, putting a replacement in its place.
void RebindItems(const smart_ptr<I_TableEx>& joinTable, ArrayOfSmartPtrs<smart_ptr<I_ENode>>& items)
{
    for (uint32_t i = 1; i <= items.get_Count(); ++i)
    {
        if (const smart_ptr<I_ENode> replacement = Rebound(joinTable, items.get_ItemAt(i)))
        {
            items.RemoveItemAt(i);
            items.InsertAfterAt(replacement, i - 1);
        }
    }
}

// The parts of a CASE live in members of their own, not among its children.
void RebindCaseParts(const smart_ptr<I_TableEx>& joinTable, ENode_Func_Case& branch)
{
    if (auto* simple = dynamic_cast<ENode_Func_SimpleCase*>(&branch))
    {
        if (const smart_ptr<I_ENode> replacement = Rebound(joinTable, simple->get_Switch()))
            simple->put_Switch(replacement);
        RebindItems(joinTable, *simple->get_WhenArray());
    }
    else if (auto* searched = dynamic_cast<ENode_Func_SearchedCase*>(&branch))
    {
        // A WHEN condition is a predicate, never a field node: only its inside changes.
        const ENode_Func_SearchedCase::ConditionArray& conditions = *searched->get_WhenArray();
        for (uint32_t i = 1; i <= conditions.get_Count(); ++i)
            Rebound(joinTable, smart_ptr<I_ENode>(conditions.get_ItemAt(i).get()));
    }
    RebindItems(joinTable, *branch.get_ThenArray());
    if (const smart_ptr<I_ENode> replacement = Rebound(joinTable, branch.get_Else()))
        branch.put_Else(replacement);
}

// Rewrites the tree under the node in place; answers the node that takes the
// node's own place (for a field node that a field of the join table stands for),
// else null.
smart_ptr<I_ENode> Rebound(const smart_ptr<I_TableEx>& joinTable, const smart_ptr<I_ENode>& node)
{
    if (!node)
        return nullptr;
    if (ENode_Field* field = FieldLeafOf(node.get()))
        return smart_ptr<I_ENode>(PrepareFieldNode_AfterJoin(joinTable, smart_ptr<ENode_Field>(field)).get());
    if (ENode_Pred_Primary* predicate = dynamic_cast<ENode_Pred_Primary*>(node.get()))
        predicate->PrepareLeftExpressionAfterJoin(joinTable);
    else if (ENode_Pred_Test* test = dynamic_cast<ENode_Pred_Test*>(node.get()))
        Rebound(joinTable, test->get_Tested());
    else if (ENode_Func_Case* branch = dynamic_cast<ENode_Func_Case*>(node.get()))
        RebindCaseParts(joinTable, *branch);
    const uint32_t children = node->get_ChildCount();
    for (uint32_t i = 1; i <= children; ++i)
    {
        if (const smart_ptr<I_ENode> replacement = Rebound(joinTable, node->get_Child(i)))
            node->ReplaceChild(i, replacement);
    }
    return nullptr;
}

} // namespace

void PrepareENode_AfterJoin(const smart_ptr<I_TableEx>& joinTable, const smart_ptr<I_ENode>& node,
                            const smart_ptr<I_ENode>& parent, uint32_t index)
{
    const smart_ptr<I_ENode> replacement = Rebound(joinTable, node);
    if (replacement && parent)
        parent->ReplaceChild(index, replacement);
}

} // namespace qmx
