/*
 * Evaluates a range test of one operand against two bounds, and folds it when constants settle it
 * early. long_val chooses how the operands are read (binary, double, text or 64-bit integer) and
 * passes that reading to Inside, whose three-way answer it turns into the truth value and the null
 * flag. The small holder structs give Inside one interface, operator* and operator<, whatever the
 * kind of value. OptimiseSelf optimises the operands, then compares the constant ones by
 * OrderInDomain in the domain that get_Domain works out from the present result types.
 */
#include "engine/search/predicates/ENode_Pred_Between.h"

#include <memory>

#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/expr/ENode_Int.h"
#include "engine/search/predicates/DomainOrder.h"

namespace qmx
{

namespace
{

// 1 inside, 0 outside, -1 unknown: a NULL value, or a NULL bound while the other
// bound does not put the value outside. The three are read in the order value, low,
// high.
template <class Read> int32_t Inside(I_ENode& value, I_ENode& low, I_ENode& high, Read read)
{
    const auto v = read(value);
    // The null flag tells of the operand's latest read, so it is asked only after that read; a
    // NULL value ends here with neither bound read.
    if (value.is_null())
        return -1;
    const auto lo = read(low);
    const bool lowKnown = !low.is_null();
    const auto hi = read(high);
    const bool highKnown = !high.is_null();
    // Only a strict "less than" puts the value outside, which is what includes both bounds: 5 in
    // 5..9 fails both 5 < 5 and 9 < 5 and counts as inside. The known flags must be tested first,
    // because a Binary holder of a NULL bound may have no value to dereference.
    if ((lowKnown && *v < *lo) || (highKnown && *hi < *v))
        return 0;
    return lowKnown && highKnown ? 1 : -1;
}

// Holders that compare through operator<, so that texts and numbers share Inside.
template <class T> struct Plain
{
    T value;
    const T& operator*() const { return value; }
};

// A text with the operand it is read from, ordered by CollatedOrder.
struct Text
{
    std::unique_ptr<String> text;
    // Not owned: the node's child keeps it alive while Inside runs. It is kept because
    // CollatedOrder takes the operands as well as their texts.
    I_ENode* operand;
    const Text& operator*() const { return *this; }
    bool operator<(const Text& other) const
    {
        return CollatedOrder(*operand, text ? text->c_str() : nullptr, text ? text->length() : 0, *other.operand,
                             other.text ? other.text->c_str() : nullptr, other.text ? other.text->length() : 0) < 0;
    }
};

// A binary operand's value, ordered by the values' Compare. Inside reads it only
// when the operand is not NULL, so a value is there.
struct Binary
{
    smart_ptr<I_Value> value;
    const Binary& operator*() const { return *this; }
    bool operator<(const Binary& other) const { return value->Compare(*other.value, kCompareCollate) < 0; }
};

} // namespace

ENode_Pred_Between::ENode_Pred_Between(const smart_ptr<I_ENode>& value, const smart_ptr<I_ENode>& low,
                                       const smart_ptr<I_ENode>& high, bool isNot)
    : ENode_Pred_CmpOp(value, low, high), mIsNot(isNot)
{
    InitInfo("BETWEEN", 3, 4);
}

ENode_Pred_Between::~ENode_Pred_Between() = default;

int32_t ENode_Pred_Between::long_val(uint32_t recId)
{
    mIsNull = false;
    I_ENode& value = *ChildAt(1);
    I_ENode& low = *ChildAt(2);
    I_ENode& high = *ChildAt(3);
    const ResultType domain = get_Domain();
    int32_t inside = 0;
    // Asked before the domain, since binary operands have no result type by which the domain could
    // tell them.
    if (IsBinaryOperand(value) && IsBinaryOperand(low) && IsBinaryOperand(high))
        inside = Inside(value, low, high, [recId](I_ENode& e) { return Binary{BinaryValueOf(e, recId)}; });
    else if (domain == kResult_Double)
        inside = Inside(value, low, high, [recId](I_ENode& e) { return Plain<double>{e.double_val(recId)}; });
    else if (domain == kResult_String)
        inside = Inside(value, low, high,
                        [recId](I_ENode& e) { return Text{std::unique_ptr<String>(e.str_val(recId, -1)), &e}; });
    else
        inside = Inside(value, low, high, [recId](I_ENode& e) { return Plain<int64_t>{e.llong_val(recId)}; });
    mIsNull = inside < 0;
    // UNKNOWN must leave before the NOT flag is applied, or NOT BETWEEN would turn it into true.
    if (mIsNull)
        return 0;
    // The flag inverts a known answer: inside gives 1 for BETWEEN and 0 for NOT BETWEEN, outside
    // the reverse.
    return (inside == 1) != mIsNot ? 1 : 0;
}

I_ENode::ResultType ENode_Pred_Between::get_Domain() const
{
    const ResultType domain = NumericDomain(ChildAt(1)->get_ResultType(), ChildAt(2)->get_ResultType());
    return NumericDomain(domain, ChildAt(3)->get_ResultType());
}

smart_ptr<I_ENode> ENode_Pred_Between::OptimiseSelf()
{
    smart_ptr<I_ENode> answer;
    if (SameFieldLeaves(ChildAt(1), ChildAt(2)) && SameFieldLeaves(ChildAt(1), ChildAt(3)))
        answer = new ENode_Int(mIsNot ? 0 : 1);
    else
    {
        OptimiseOperands();
        // Asked only now because OptimiseOperands may have put constants in the place of the
        // operands.
        const bool value = ChildAt(1)->is_const();
        const bool low = ChildAt(2)->is_const();
        const bool high = ChildAt(3)->is_const();
        if (!value && low && high)
            answer = FoldConstantBounds();
        else if (value && low && !high)
            answer = FoldOutside(*ChildAt(2), *ChildAt(1));
        else if (value && high && !low)
            answer = FoldOutside(*ChildAt(1), *ChildAt(3));
    }
    // Three constants match none of the branches above, each of which needs an operand that is not
    // constant; record 0 serves because constants do not depend on the record.
    if (is_const())
        answer = new ENode_Int(llong_val(0));
    return answer;
}

smart_ptr<I_ENode> ENode_Pred_Between::FoldConstantBounds()
{
    // An empty order equals neither 0 nor 1, so bounds that cannot be ordered leave the node as it
    // is. For example x BETWEEN 5 AND 5 gives order 0 and becomes x = 5, while x BETWEEN 9 AND 3
    // gives order 1 and becomes the constant 0.
    const std::optional<int> order = OrderInDomain(*ChildAt(2), *ChildAt(3), 0, get_Domain(), false);
    if (order == 0)
        return ENode_Pred_CmpOp::New_Pred_CmpOp(get_Child(1), get_Child(2), mIsNot ? kPred_NotEqual : kPred_Equal);
    if (order == 1)
        return new ENode_Int(mIsNot ? 1 : 0);
    return nullptr;
}

smart_ptr<I_ENode> ENode_Pred_Between::FoldOutside(I_ENode& first, I_ENode& second)
{
    if (OrderInDomain(first, second, 0, get_Domain(), false) == 1)
        return new ENode_Int(mIsNot ? 1 : 0);
    return nullptr;
}

const char* ENode_Pred_Between::get_NodeName() const
{
    return mIsNot ? "NOT BETWEEN" : "BETWEEN";
}

} // namespace qmx
