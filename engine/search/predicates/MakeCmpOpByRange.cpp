/*
 * Translates value ranges into comparison nodes on one expression. The overload for a single range
 * picks the operators from the bounds and their closed ends, and the overload for an array joins
 * those results into one flat list. The comparisons built here share the given expression node,
 * while each bound gets a constant of its own.
 */
#include "engine/search/predicates/MakeCmpOpByRange.h"

#include "base/sets/Range.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/NodeFactory.h"
#include "engine/search/predicates/ENode_Pred_CmpOp.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

smart_ptr<I_ENode> ConstantOf(const smart_ptr<const I_Value>& bound)
{
    smart_ptr<I_ENode> constant(make_enode_const(bound));
    // Stops here so that no comparison is built with a null operand.
    if (!constant)
        throw xInternalError(kErrInvalidParameter, "MakeCmpOpByRange");
    return constant;
}

void AddComparison(CmpOpArray& comparisons, const smart_ptr<I_ENode>& expr, EPredType type,
                   const smart_ptr<const I_Value>& bound)
{
    comparisons.AddItem(smart_ptr<I_ENode>(ENode_Pred_CmpOp::New_Pred_CmpOp(expr, ConstantOf(bound), type)));
}

} // namespace

smart_ptr<CmpOpArray> MakeCmpOpByRange(const smart_ptr<const Range>& range, const smart_ptr<I_ENode>& expr)
{
    // Null stands for a range that accepts nothing, whereas a range without bounds returns an
    // array with no items; a caller has to keep the two apart.
    if (!range || range->get_IsEmpty())
        return nullptr;
    const smart_ptr<const I_Value>& low = range->LeftValue;
    const smart_ptr<const I_Value>& high = range->RightValue;
    smart_ptr<CmpOpArray> comparisons(new CmpOpArray(2, true));
    // The bounds are compared by collation, so two that collate as equal are treated as one bound
    // below.
    if (low && high && low->Compare(*high, kCompareCollate) != 0)
    {
        AddComparison(*comparisons, expr, range->LeftIncluded ? kPred_GreaterEqual : kPred_Greater, low);
        AddComparison(*comparisons, expr, range->RightIncluded ? kPred_LessEqual : kPred_Less, high);
        return comparisons;
    }
    // At most one distinct bound is left here. With both ends closed at 5 the result is expr = 5;
    // with only a closed right bound of 9 it is expr <= 9.
    const bool lowClosed = low && range->LeftIncluded;
    const bool highClosed = high && range->RightIncluded;
    if (lowClosed && highClosed)
        AddComparison(*comparisons, expr, kPred_Equal, low);
    else if (lowClosed)
        AddComparison(*comparisons, expr, kPred_GreaterEqual, low);
    else if (highClosed)
        AddComparison(*comparisons, expr, kPred_LessEqual, high);
    else if (low)
        AddComparison(*comparisons, expr, kPred_Greater, low);
    else if (high)
        AddComparison(*comparisons, expr, kPred_Less, high);
    return comparisons;
}

smart_ptr<CmpOpArray> MakeCmpOpByRange(const smart_ptr<const ConstRangeArray>& ranges, const smart_ptr<I_ENode>& expr)
{
    smart_ptr<CmpOpArray> comparisons(new CmpOpArray(10, true));
    const uint32_t count = ranges ? ranges->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<CmpOpArray> part = MakeCmpOpByRange(smart_ptr<const Range>(ranges->get_ItemAt(i)), expr);
        // An empty range returns null, which counts as no comparisons.
        const uint32_t partCount = part ? part->get_Count() : 0;
        for (uint32_t j = 1; j <= partCount; ++j)
            comparisons->AddItem(part->get_ItemAt(j));
    }
    return comparisons;
}

} // namespace qmx
