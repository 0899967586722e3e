/*
 * Evaluates AND and OR over their operands in three-valued logic and simplifies them. Both share
 * one base, which is told through a flag which operand value decides the result: false for AND,
 * true for OR. OptimiseSelf simplifies the operands first, then folds constants, gives way to a
 * constant or a sole remaining operand, and lifts nested nodes of its own kind. AND goes on to
 * intersect the ranges of comparisons on one field and replaces them with comparisons built from
 * the result. Callers must go on with the node OptimiseSelf returns, which may be a different one.
 */
#include "engine/search/predicates/ENode_Pred_AndOr.h"

#include <vector>

#include "base/sets/Range.h"
#include "base/sets/RangeLists.h"
#include "base/values/I_Value.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/NodeFactory.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/search/predicates/ENode_Pred_CmpOp.h"
#include "engine/search/predicates/MakeCmpOpByRange.h"

namespace qmx
{

namespace
{

constexpr const char* kAndName = "AND";
constexpr const char* kOrName = "Or";
constexpr int32_t kNoLimit = -1;

smart_ptr<I_ENode> Constant(bool value)
{
    return smart_ptr<I_ENode>(new ENode_Int(value ? 1 : 0));
}

// The field of which `child` compares a plain leaf (operand 1) with a constant
// (operand 2), or null. Only such a comparison answers ranges whose bound stays
// the same from record to record: for any other shape (5 < f, f > f * 2) the bound
// would be whatever value the field holds at the time.
I_FieldEx* BoundedField(I_ENode* child)
{
    I_Field* single = child ? child->GetSingleField() : nullptr;
    if (!single || child->get_ChildCount() != 2)
        return nullptr;
    const auto* predicate = PredicateOf(child);
    if (!predicate || predicate->is_CompareToNull())
        return nullptr;
    const smart_ptr<I_ENode> left = child->get_Child(1);
    const smart_ptr<I_ENode> right = child->get_Child(2);
    const auto* leaf = FieldLeafOf(left.get());
    if (!leaf || !leaf->get_Field() || static_cast<I_Field*>(leaf->get_Field()) != single || !right->is_const())
        return nullptr;
    return leaf->get_Field();
}

// The type code of the ranges' values, 0 for none. Range ends compare only with
// ends of their own type, so only ranges of one type code are intersected.
uint32_t TypeOf(const I_ENode::RangeArray& ranges)
{
    // Only the first range is asked, so the ranges of one list are taken to share a type. The 0
    // for an empty list makes TryBuildRange pass the operand over.
    return ranges.get_Count() > 0 ? ranges.get_ItemAt(1)->get_Type() : 0;
}

// Whether the ranges leave out only single values between them, each excluded on
// both of its sides: (a, 5) then (5, b).
bool GapsArePoints(const I_ENode::RangeArray& ranges)
{
    for (uint32_t k = 1; k < ranges.get_Count(); ++k)
    {
        const Range& before = *ranges.get_ItemAt(k);
        const Range& after = *ranges.get_ItemAt(k + 1);
        if (!before.RightValue || !after.LeftValue || before.RightIncluded || after.LeftIncluded ||
            before.RightValue->Compare(*after.LeftValue, kCompareCollate) != 0)
            return false;
    }
    return true;
}

// The comparisons of `leaf` that accept exactly the values of the ranges (their
// union), or null when the ranges have a shape they cannot express.
smart_ptr<CmpOpArray> ComparisonsOf(const I_ENode::RangeArray& ranges, const smart_ptr<I_ENode>& leaf)
{
    const uint32_t count = ranges.get_Count();
    if (count == 1)
        return MakeCmpOpByRange(smart_ptr<const Range>(ranges.get_ItemAt(1)), leaf);
    if (!GapsArePoints(ranges))
        return nullptr;
    const Range& first = *ranges.get_ItemAt(1);
    const Range& last = *ranges.get_ItemAt(count);
    // The hull runs from the left end of the first range to the right end of the last, so the list
    // must be in ascending order. For (3, 5), (5, 10) it is (3, 10), and the loop below adds f <>
    // 5 to cut the gap out again.
    const smart_ptr<const Range> hull(new Range(first.LeftIncluded, first.LeftValue, last.RightValue, last.RightIncluded));
    smart_ptr<CmpOpArray> comparisons = MakeCmpOpByRange(hull, leaf);
    if (!comparisons)
        return nullptr;
    for (uint32_t k = 1; k < count; ++k)
    {
        const smart_ptr<I_ENode> point(make_enode_const(ranges.get_ItemAt(k)->RightValue));
        // Giving up here discards the comparisons built so far; a hull without one of its excluded
        // points would accept too much.
        if (!point)
            return nullptr;
        comparisons->AddItem(smart_ptr<I_ENode>(ENode_Pred_CmpOp::New_Pred_CmpOp(leaf, point, kPred_NotEqual)));
    }
    return comparisons;
}

} // namespace

// ---------------------------------------------------------------------------
// ENode_Pred_Connective

ENode_Pred_Connective::ENode_Pred_Connective(const char* displayName)
{
    InitInfo(displayName, 2, kNoLimit);
}

ENode_Pred_Connective::ENode_Pred_Connective(const char* displayName, const smart_ptr<ArgArray>& children)
    : ENode_Pred(children)
{
    InitInfo(displayName, 2, kNoLimit);
}

// Returns at the first operand that has the decisive value and is not NULL. With `decisive` false,
// the operands 1, NULL, 0 give a plain 0, because the 0 settles the AND despite the NULL; 1, NULL
// gives 0 with the null flag set. Without a decisive or NULL operand the result is the opposite of
// `decisive`.
int32_t ENode_Pred_Connective::Evaluate(uint32_t recId, bool decisive)
{
    bool unknown = false;
    const uint32_t count = get_ChildCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        // An absent child reads as NULL, as a bare node does.
        I_ENode* child = ChildAt(i);
        if (!child)
        {
            unknown = true;
            continue;
        }
        // The value is read before is_null is asked, because evaluating an operand is what sets
        // its null flag for this record.
        const bool value = child->long_val(recId) != 0;
        if (child->is_null())
            unknown = true;
        else if (value == decisive)
        {
            mIsNull = false;
            return decisive ? 1 : 0;
        }
    }
    mIsNull = unknown;
    return (decisive || unknown) ? 0 : 1;
}

void ENode_Pred_Connective::OptimiseChilds()
{
    const uint32_t count = get_ChildCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        I_ENode* child = ChildAt(i);
        if (!child)
            continue;
        // A null answer leaves the operand in place.
        if (smart_ptr<I_ENode> replacement = child->OptimiseSelf())
            ReplaceChild(i, replacement);
    }
}

// Returns true when a constant operand decides the whole result, and removes the constants that
// cannot influence it: 1 in an AND, 0 in an OR. The position advances only when an operand stays,
// since a removal moves the next one into its place.
bool ENode_Pred_Connective::FoldConstants(bool decisive)
{
    for (uint32_t p = 1; p <= get_ChildCount();)
    {
        I_ENode* child = ChildAt(p);
        if (!child || !child->is_const())
        {
            ++p;
            continue;
        }
        const bool value = child->long_val(0) != 0;
        // A NULL constant is neither decisive nor neutral: x AND NULL is never true, so dropping
        // the NULL would change the result.
        if (child->is_null())
            ++p;
        else if (value == decisive)
            return true;
        else
            RemoveChild(p);
    }
    return false;
}

// An AND whose operands were all removed is 1 and an OR is 0, which is the `neutral` value passed
// in. Null means that at least two operands are left and the connective is still needed.
smart_ptr<I_ENode> ENode_Pred_Connective::Remainder(bool neutral) const
{
    if (get_ChildCount() == 0)
        return Constant(neutral);
    if (get_ChildCount() == 1)
        return get_Child(1);
    return nullptr;
}

template <class Same> void ENode_Pred_Connective::MoveUp()
{
    for (uint32_t p = 1; p <= get_ChildCount();)
    {
        const smart_ptr<I_ENode> child = get_Child(p);
        if (!dynamic_cast<Same*>(child.get()))
        {
            ++p;
            continue;
        }
        // `child` keeps the nested node alive after its removal while its operands are copied.
        // They are appended at the end, where this loop still reaches them, so deeper nesting is
        // flattened too: (a AND b) AND c becomes c, a, b.
        RemoveChild(p);
        const uint32_t count = child->get_ChildCount();
        for (uint32_t j = 1; j <= count; ++j)
            AddChild(child->get_Child(j));
    }
}

// ---------------------------------------------------------------------------
// ENode_Pred_And

ENode_Pred_And::ENode_Pred_And() : ENode_Pred_Connective(kAndName) {}

ENode_Pred_And::ENode_Pred_And(const smart_ptr<ArgArray>& children) : ENode_Pred_Connective(kAndName, children) {}

int32_t ENode_Pred_And::long_val(uint32_t recId)
{
    return Evaluate(recId, false);
}

bool ENode_Pred_And::ProceedChildConsts()
{
    // The result has the opposite sense to the one in ENode_Pred_Or: false here means that a
    // constant 0 has decided the AND.
    return !FoldConstants(false);
}

void ENode_Pred_And::MoveUpAndNodes()
{
    MoveUp<ENode_Pred_And>();
}

smart_ptr<I_ENode> ENode_Pred_And::OptimiseSelf()
{
    OptimiseChilds();
    if (!ProceedChildConsts())
        return Constant(false);
    if (smart_ptr<I_ENode> replacement = Remainder(true))
        return replacement;
    // Lifting comes before the range step so that comparisons from nested ANDs can be paired with
    // those of this node.
    MoveUpAndNodes();
    return TryBuildRange();
}

// Takes each operand with a bounded range and intersects it with the later ones on the same field.
// For f > 3 AND f < 10 AND f <> 5 the range shrinks from (3, ) to (3, 10) and then splits into (3,
// 5), (5, 10). Operands without a partner, or whose result cannot be expressed as comparisons,
// stay as they were.
smart_ptr<I_ENode> ENode_Pred_And::TryBuildRange()
{
    CmpOpArray merged(10, true);
    for (uint32_t i = 1; i <= get_ChildCount();)
    {
        I_ENode* x = ChildAt(i);
        I_FieldEx* field = BoundedField(x);
        smart_ptr<RangeArray> ranges = field ? x->toRange() : nullptr;
        const uint32_t type = ranges ? TypeOf(*ranges) : 0;
        if (type == 0)
        {
            ++i;
            continue;
        }
        std::vector<uint32_t> partners;
        // Looking only forward is enough, since earlier operands have already been tried against
        // this one.
        for (uint32_t j = i + 1; j <= get_ChildCount(); ++j)
        {
            I_ENode* y = ChildAt(j);
            if (BoundedField(y) != field)
                continue;
            const smart_ptr<RangeArray> other = y->toRange();
            if (!other || TypeOf(*other) != type)
                continue;
            ranges = DoIntersection(smart_ptr<const RangeList>(ranges), smart_ptr<const RangeList>(other));
            // A null intersection means that no value satisfies both sides, as with f < 3 AND f >
            // 5.
            if (!ranges)
                return Constant(false);
            partners.push_back(j);
        }
        const smart_ptr<CmpOpArray> comparisons =
            partners.empty() ? nullptr
                             : ComparisonsOf(*ranges, ENode_Field::Factory(nullptr, field, kTriggerRef_None));
        // The operands are still untouched at this point, so the original comparisons remain in
        // force when no replacement could be built.
        if (!comparisons)
        {
            ++i;
            continue;
        }
        // The partners lie after i: removing them from the last keeps the positions valid.
        for (auto j = partners.rbegin(); j != partners.rend(); ++j)
            RemoveChild(*j);
        RemoveChild(i);
        for (uint32_t k = 1; k <= comparisons->get_Count(); ++k)
            merged.AddItem(comparisons->get_ItemAt(k));
    }
    // The new comparisons are added only after the loop; added earlier, they would be picked up as
    // operands and intersected again.
    for (uint32_t k = 1; k <= merged.get_Count(); ++k)
        AddChild(merged.get_ItemAt(k));
    return smart_ptr<I_ENode>(this);
}

// ---------------------------------------------------------------------------
// ENode_Pred_Or

ENode_Pred_Or::ENode_Pred_Or() : ENode_Pred_Connective(kOrName) {}

ENode_Pred_Or::ENode_Pred_Or(const smart_ptr<ArgArray>& children) : ENode_Pred_Connective(kOrName, children) {}

int32_t ENode_Pred_Or::long_val(uint32_t recId)
{
    return Evaluate(recId, true);
}

bool ENode_Pred_Or::ProceedChildConsts()
{
    // True means that a constant other than 0 has decided the OR.
    return FoldConstants(true);
}

void ENode_Pred_Or::MoveUpOrNodes()
{
    MoveUp<ENode_Pred_Or>();
}

smart_ptr<I_ENode> ENode_Pred_Or::OptimiseSelf()
{
    OptimiseChilds();
    if (ProceedChildConsts())
        return Constant(true);
    if (smart_ptr<I_ENode> replacement = Remainder(false))
        return replacement;
    // OR stops after lifting nested ORs; ranges on one field stay separate operands here.
    MoveUpOrNodes();
    return smart_ptr<I_ENode>(this);
}

} // namespace qmx
