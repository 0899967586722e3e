// The OR rules of the planner: the equalities and range comparisons of one field
// become one search of values and ranges; every other operand is planned by itself
// under a PNode_Pred_Or, which unites the answers.
#include <vector>

#include "base/object/I_Field.h"
#include "base/sets/Range.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/I_ENode.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/search/plan/PNode_Field.h"
#include "engine/search/plan/PNode_Pred.h"
#include "engine/search/plan/Planer.h"

namespace qmx
{

// The working state of one group of operands: the merged values and ranges, made
// on first need, and the OR node that collects what is planned by itself.
struct Planer::OrGroup
{
    smart_ptr<PNode_Field::ValueArray> values;
    smart_ptr<PNode_Field::RangeArray> ranges;
    smart_ptr<PNode_Pred_Or>& orNode;
    const smart_ptr<Plan>& plan;

    void Append(const smart_ptr<PNode>& node)
    {
        if (!orNode)
            orNode = new PNode_Pred_Or(plan);
        orNode->AppendPNode(node);
    }
};

smart_ptr<PNode> Planer::Process_Or(const smart_ptr<ENode_Pred>& predicate)
{
    if (I_Field* field = predicate->GetSingleField())
        return Process_Or_Single_Field(predicate, field);
    return Process_Or_N_Field(predicate);
}

smart_ptr<PNode> Planer::Process_Or_Single_Field(const smart_ptr<ENode_Pred>& predicate, I_Field* field)
{
    smart_ptr<PNode_Pred_Or> orNode;
    OrGroup group{nullptr, nullptr, orNode, mPlan};
    for (uint32_t i = 1; i <= predicate->get_ChildCount(); ++i)
        Process_Or_Single_N_Field_aux1(predicate->get_Child(i), group);
    const smart_ptr<PNode> merged = Process_Or_Single_N_Field_aux2(group, field);
    if (!orNode)
        return merged ? merged : FallbackScan(predicate);
    if (merged)
        orNode->AppendPNode(merged);
    return orNode;
}

smart_ptr<PNode> Planer::Process_Or_N_Field(const smart_ptr<ENode_Pred>& predicate)
{
    smart_ptr<PNode_Pred_Or> orNode(new PNode_Pred_Or(mPlan));
    const uint32_t count = predicate->get_ChildCount();
    // The planner's own record of what is planned: the OR keeps all its operands,
    // so planning the same tree again gives the same plan.
    std::vector<bool> planned(count + 1, false);
    for (uint32_t first = 1; first <= count; ++first)
    {
        if (planned[first])
            continue;
        I_Field* field = predicate->get_Child(first)->GetSingleField();
        if (!field)
        {
            // This operand and the ones right after it that read no single field.
            for (uint32_t i = first; i <= count && !planned[i] && !predicate->get_Child(i)->GetSingleField(); ++i)
            {
                orNode->AppendPNode(ScanQueryTree(predicate->get_Child(i)));
                planned[i] = true;
            }
            continue;
        }
        OrGroup group{nullptr, nullptr, orNode, mPlan};
        for (uint32_t i = first; i <= count; ++i)
        {
            if (planned[i] || predicate->get_Child(i)->GetSingleField() != field)
                continue;
            Process_Or_Single_N_Field_aux1(predicate->get_Child(i), group);
            planned[i] = true;
        }
        if (const smart_ptr<PNode> merged = Process_Or_Single_N_Field_aux2(group, field))
            orNode->AppendPNode(merged);
    }
    return orNode;
}

void Planer::Process_Or_Single_N_Field_aux1(const smart_ptr<I_ENode>& operand, OrGroup& group)
{
    const auto* predicate = PredicateOf(operand.get());
    bool mergeable = predicate != nullptr;
    if (mergeable && operand->get_ChildCount() == 2)
    {
        const smart_ptr<I_ENode> searched = operand->get_Child(1);
        const smart_ptr<I_ENode> constant = operand->get_Child(2);
        mergeable = operand->GetSingleField() && searched && searched->get_Type() == I_ENode::kNode_Field &&
                    constant && constant->is_const();
        // A comparison with NULL selects nothing, which no search of the value NULL
        // answers: it is left to its own plan.
        if (mergeable)
        {
            const smart_ptr<I_Value> value = constant->toValue();
            mergeable = value && !value->get_IsNull();
        }
    }
    if (mergeable)
    {
        switch (predicate->get_PredType())
        {
        case kPred_Less:
        case kPred_LessEqual:
        case kPred_NotEqual:
        case kPred_GreaterEqual:
        case kPred_Greater:
            if (const smart_ptr<I_ENode::RangeArray> ranges = operand->toRange())
            {
                if (!group.ranges)
                    group.ranges = new PNode_Field::RangeArray(10, true);
                for (uint32_t i = 1; i <= ranges->get_Count(); ++i)
                    group.ranges->AddItem(ranges->get_ItemAt(i));
                return;
            }
            break;
        case kPred_Equal:
            if (const smart_ptr<I_Value> value = operand->toValue())
            {
                if (!group.values)
                    group.values = new PNode_Field::ValueArray(10, true);
                group.values->AddItem(value);
                return;
            }
            break;
        default:
            break;
        }
    }
    group.Append(ScanQueryTree(operand));
}

smart_ptr<PNode> Planer::Process_Or_Single_N_Field_aux2(OrGroup& group, I_Field* field)
{
    const smart_ptr<I_FieldEx> fieldEx(static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)));
    const uint32_t values = group.values ? group.values->get_Count() : 0;
    const uint32_t ranges = group.ranges ? group.ranges->get_Count() : 0;
    if (values && ranges)
        return new PNode_Field_AVR(mPlan, fieldEx, group.values, group.ranges);
    if (values == 1)
        return new PNode_Field_Value(mPlan, fieldEx, group.values->get_ItemAt(1));
    if (values)
        return new PNode_Field_AV(mPlan, fieldEx, group.values);
    if (ranges == 1)
        return new PNode_Field_Range(mPlan, fieldEx, group.ranges->get_ItemAt(1));
    if (ranges)
        return new PNode_Field_AR(mPlan, fieldEx, group.ranges);
    return nullptr;
}

} // namespace qmx
