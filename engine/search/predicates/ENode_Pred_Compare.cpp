#include "engine/search/predicates/ENode_Pred_Compare.h"

#include <initializer_list>

#include "base/sets/Range.h"
#include "base/values/I_Value.h"

namespace qmx
{

namespace
{

// One range of an operator, v being the right operand's value: each end is v or
// open; an open end is passed as not included.
struct RangeShape
{
    bool leftIsValue;
    bool rightIsValue;
};

// The right operand's toValue (none without one).
smart_ptr<I_Value> BoundOf(const ENode_Pred_CmpOp& node)
{
    const smart_ptr<I_ENode> right = node.get_Child(2);
    return right ? right->toValue() : nullptr;
}

// The ranges in order, never null. The end that is v is included as `included`
// says; with no value (v null) every range is still built, so Equal's [v, v]
// becomes the empty range and the others every value.
smart_ptr<I_ENode::RangeArray> RangesOf(const ENode_Pred_CmpOp& node, bool included,
                                        std::initializer_list<RangeShape> shapes)
{
    const smart_ptr<const I_Value> bound(BoundOf(node));
    smart_ptr<I_ENode::RangeArray> ranges(new I_ENode::RangeArray(10, true));
    for (const RangeShape& shape : shapes)
    {
        ranges->AddItem(
            smart_ptr<Range>(new Range(shape.leftIsValue && included, shape.leftIsValue ? bound : nullptr,
                                       shape.rightIsValue ? bound : nullptr, shape.rightIsValue && included)));
    }
    return ranges;
}

} // namespace

// Every operator admits exactly its two operands.
#define QMX_DEFINE_CMP_OPERATOR(Op, text, included, ...)                                                               \
    ENode_Pred_##Op::ENode_Pred_##Op(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)                  \
        : ENode_Pred_CmpOp(left, right)                                                                                \
    {                                                                                                                  \
        InitInfo(text, 2, 2);                                                                                          \
    }                                                                                                                  \
    smart_ptr<I_ENode::RangeArray> ENode_Pred_##Op::toRange()                                                          \
    {                                                                                                                  \
        return RangesOf(*this, included, {__VA_ARGS__});                                                               \
    }

QMX_DEFINE_CMP_OPERATOR(Equal, "EQUAL", true, RangeShape{true, true})
QMX_DEFINE_CMP_OPERATOR(Greater, ">", false, RangeShape{true, false})
QMX_DEFINE_CMP_OPERATOR(GreaterEqual, ">=", true, RangeShape{true, false})
QMX_DEFINE_CMP_OPERATOR(Less, "<", false, RangeShape{false, true})
QMX_DEFINE_CMP_OPERATOR(LessEqual, "<=", true, RangeShape{false, true})
QMX_DEFINE_CMP_OPERATOR(NotEqual, "<>", false, RangeShape{false, true}, RangeShape{true, false})

#undef QMX_DEFINE_CMP_OPERATOR

smart_ptr<I_Value> ENode_Pred_Equal::toValue()
{
    return BoundOf(*this);
}

} // namespace qmx
