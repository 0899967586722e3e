// The six comparison operators of a search condition and their typed classes.
//
// An operator class (ENode_Pred_Equal, _Greater, _GreaterEqual, _Less, _LessEqual,
// _NotEqual) knows what the planner and AND/OR read without evaluating: its
// predicate type, the ranges of left-operand values it accepts (toRange, the right
// operand being the bound) and, for Equal, the compared constant (toValue). It is
// never made by itself, only as the base of its four typed classes, which evaluate
// a record:
//   _Int     llong_val of both operands, signed 64-bit;
//   _Double  double_val of both, exact IEEE comparison (a NaN makes every test
//            false except NotEqual, which is true);
//   _Str     str_val into the fixed buffers of ENode_Pred_CmpOp_Str, no
//            allocation, compared by CollatedOrder (DomainOrder.h);
//   _Text    str_val as new Strings, compared by CollatedOrder (DomainOrder.h); a null String is
//            a NULL operand;
//   _Binary  the values of two binary operands (DomainOrder.h), compared by the
//            values' Compare: length first, then the bytes, as the field's index
//            orders its keys.
// long_val reads the left operand first and answers 0 with the null flag set as
// soon as an operand is NULL, without reading the right one after a NULL left;
// otherwise 1 or 0 with the flag clear.
//
// Display names: the operator's text ("EQUAL", ">", ">=", "<", "<=", "<>"), which
// each typed class replaces by its own ("Equal_Int" ... "NotEqual_Text"). Exactly
// two operands. The factory is ENode_Pred_CmpOp::New_Pred_CmpOp.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/search/predicates/DomainOrder.h"
#include "engine/search/predicates/ENode_Pred_CmpOp.h"
#include "engine/search/predicates/ENode_Pred_CmpOp_Str.h"

namespace qmx
{

// An operator class: the predicate type, the ranges, and the test `Holds` that its
// typed classes apply to the two values (for _Str to the comparison's answer and
// 0). `extra` declares further overrides.
// clang-format off
#define QMX_DECLARE_CMP_OPERATOR(Op, predType, op, extra)                                                              \
    class ENode_Pred_##Op : public ENode_Pred_CmpOp                                                                    \
    {                                                                                                                  \
    public:                                                                                                            \
        ENode_Pred_##Op(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right);                              \
        EPredType get_PredType() const override { return predType; }                                                   \
        smart_ptr<RangeArray> toRange() override;                                                                      \
        extra                                                                                                          \
        template <class T> static bool Holds(const T& left, const T& right) { return left op right; }                 \
    };
// clang-format on

// Equal: [v, v]; its toValue is the right operand's toValue, the compared constant.
QMX_DECLARE_CMP_OPERATOR(Equal, kPred_Equal, ==, smart_ptr<I_Value> toValue() override;)
// Greater: (v, +inf).
QMX_DECLARE_CMP_OPERATOR(Greater, kPred_Greater, >, )
// GreaterEqual: [v, +inf).
QMX_DECLARE_CMP_OPERATOR(GreaterEqual, kPred_GreaterEqual, >=, )
// Less: (-inf, v).
QMX_DECLARE_CMP_OPERATOR(Less, kPred_Less, <, )
// LessEqual: (-inf, v].
QMX_DECLARE_CMP_OPERATOR(LessEqual, kPred_LessEqual, <=, )
// NotEqual: (-inf, v) then (v, +inf).
QMX_DECLARE_CMP_OPERATOR(NotEqual, kPred_NotEqual, !=, )

#undef QMX_DECLARE_CMP_OPERATOR

// How a typed class reads its two operands and applies the operator's test. Each
// policy gives Value (what a read answers), ReadLeft and ReadRight, IsNull (the
// operand was NULL for that read) and Test (given the operands and their values).
struct CmpIntOperands
{
    using Value = int64_t;
    CmpIntOperands(const smart_ptr<I_ENode>&, const smart_ptr<I_ENode>&) {}
    static Value ReadLeft(I_ENode& operand, uint32_t recId) { return operand.llong_val(recId); }
    static Value ReadRight(I_ENode& operand, uint32_t recId) { return operand.llong_val(recId); }
    static bool IsNull(const I_ENode& operand, Value) { return operand.is_null(); }
    template <class Op> static bool Test(I_ENode&, Value left, I_ENode&, Value right)
    {
        return Op::Holds(left, right);
    }
};

struct CmpDoubleOperands
{
    using Value = double;
    CmpDoubleOperands(const smart_ptr<I_ENode>&, const smart_ptr<I_ENode>&) {}
    static Value ReadLeft(I_ENode& operand, uint32_t recId) { return operand.double_val(recId); }
    static Value ReadRight(I_ENode& operand, uint32_t recId) { return operand.double_val(recId); }
    static bool IsNull(const I_ENode& operand, Value) { return operand.is_null(); }
    template <class Op> static bool Test(I_ENode&, Value left, I_ENode&, Value right)
    {
        return Op::Holds(left, right);
    }
};

// Texts as new Strings, released on every path; a null String is a NULL operand.
struct CmpTextOperands
{
    using Value = std::unique_ptr<String>;
    CmpTextOperands(const smart_ptr<I_ENode>&, const smart_ptr<I_ENode>&) {}
    static Value ReadLeft(I_ENode& operand, uint32_t recId) { return Value(operand.str_val(recId, -1)); }
    static Value ReadRight(I_ENode& operand, uint32_t recId) { return Value(operand.str_val(recId, -1)); }
    static bool IsNull(const I_ENode&, const Value& text) { return !text; }
    template <class Op> static bool Test(I_ENode& left, const Value& leftText, I_ENode& right, const Value& rightText)
    {
        return Op::Holds(CollatedOrder(left, leftText->c_str(), leftText->length(), right, rightText->c_str(),
                                       rightText->length()),
                         0);
    }
};

// Binary values; none, or a null value, is a NULL operand.
struct CmpBinaryOperands
{
    using Value = smart_ptr<I_Value>;
    CmpBinaryOperands(const smart_ptr<I_ENode>&, const smart_ptr<I_ENode>&) {}
    static Value ReadLeft(I_ENode& operand, uint32_t recId) { return BinaryValueOf(operand, recId); }
    static Value ReadRight(I_ENode& operand, uint32_t recId) { return BinaryValueOf(operand, recId); }
    static bool IsNull(const I_ENode&, const Value& value) { return !value || value->get_IsNull(); }
    template <class Op> static bool Test(I_ENode&, const Value& left, I_ENode&, const Value& right)
    {
        return Op::Holds(left->Compare(*right, kCompareCollate), 0);
    }
};

// Texts in the buffers sized at construction, grown when an operand announces more.
class CmpStrOperands : public ENode_Pred_CmpOp_Str
{
public:
    using Value = const UChar*;
    CmpStrOperands(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right) : ENode_Pred_CmpOp_Str(left, right)
    {
    }
    Value ReadLeft(I_ENode& operand, uint32_t recId)
    {
        return ReadText(operand, recId, mLeftBuffer, mLeftLength);
    }
    Value ReadRight(I_ENode& operand, uint32_t recId)
    {
        return ReadText(operand, recId, mRightBuffer, mRightLength);
    }
    static bool IsNull(const I_ENode& operand, Value) { return operand.is_null(); }
    template <class Op> static bool Test(I_ENode& left, Value leftText, I_ENode& right, Value rightText)
    {
        return Op::Holds(CollatedOrder(left, leftText, -1, right, rightText, -1), 0);
    }
};

// A typed class of operator Op: evaluation of a record.
template <class Op, class Operands> class ENode_Pred_CmpTyped : public Op, public Operands
{
public:
    int32_t long_val(uint32_t recId) override
    {
        if (this->get_ChildCount() < 2)
        {
            this->mIsNull = true;
            return 0;
        }
        I_ENode& left = *this->ChildAt(1);
        const typename Operands::Value leftValue = this->ReadLeft(left, recId);
        if ((this->mIsNull = Operands::IsNull(left, leftValue)))
            return 0;
        I_ENode& right = *this->ChildAt(2);
        const typename Operands::Value rightValue = this->ReadRight(right, recId);
        if ((this->mIsNull = Operands::IsNull(right, rightValue)))
            return 0;
        return Operands::template Test<Op>(left, leftValue, right, rightValue) ? 1 : 0;
    }

protected:
    ENode_Pred_CmpTyped(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right, const char* name)
        : Op(left, right), Operands(left, right)
    {
        this->mDisplayName = name;
    }
};

// The _Str class of operator Op, whose Preprocess turns it into Text, the _Text
// class of the same operator: a prepared predicate has a variable length, so a
// preprocessed _Str comparison never stays in a tree.
template <class Op, class Text> class ENode_Pred_CmpStr : public ENode_Pred_CmpTyped<Op, CmpStrOperands>
{
public:
    // The function node's Preprocess (operands prepared, length type worked out
    // again), then the Text comparison over the operands as they now stand; none
    // when the length type is not variable.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override
    {
        Op::Preprocess(environment);
        if (this->GetLengthType() != I_ENode::kLength_Variable)
            return nullptr;
        return smart_ptr<I_ENode>(new Text(this->get_Child(1), this->get_Child(2)));
    }

protected:
    using ENode_Pred_CmpTyped<Op, CmpStrOperands>::ENode_Pred_CmpTyped;
};

// The five typed classes of an operator, named after it.
#define QMX_DECLARE_TYPED_CMPS(Op)                                                                                     \
    class ENode_Pred_##Op##_Int final : public ENode_Pred_CmpTyped<ENode_Pred_##Op, CmpIntOperands>                    \
    {                                                                                                                  \
    public:                                                                                                            \
        ENode_Pred_##Op##_Int(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)                         \
            : ENode_Pred_CmpTyped(left, right, #Op "_Int")                                                             \
        {                                                                                                              \
        }                                                                                                              \
    };                                                                                                                 \
    class ENode_Pred_##Op##_Double final : public ENode_Pred_CmpTyped<ENode_Pred_##Op, CmpDoubleOperands>              \
    {                                                                                                                  \
    public:                                                                                                            \
        ENode_Pred_##Op##_Double(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)                      \
            : ENode_Pred_CmpTyped(left, right, #Op "_Double")                                                          \
        {                                                                                                              \
        }                                                                                                              \
    };                                                                                                                 \
    class ENode_Pred_##Op##_Text final : public ENode_Pred_CmpTyped<ENode_Pred_##Op, CmpTextOperands>                  \
    {                                                                                                                  \
    public:                                                                                                            \
        ENode_Pred_##Op##_Text(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)                        \
            : ENode_Pred_CmpTyped(left, right, #Op "_Text")                                                            \
        {                                                                                                              \
        }                                                                                                              \
    };                                                                                                                 \
    class ENode_Pred_##Op##_Str final : public ENode_Pred_CmpStr<ENode_Pred_##Op, ENode_Pred_##Op##_Text>              \
    {                                                                                                                  \
    public:                                                                                                            \
        ENode_Pred_##Op##_Str(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)                         \
            : ENode_Pred_CmpStr(left, right, #Op "_Str")                                                               \
        {                                                                                                              \
        }                                                                                                              \
    };                                                                                                                 \
    class ENode_Pred_##Op##_Binary final : public ENode_Pred_CmpTyped<ENode_Pred_##Op, CmpBinaryOperands>              \
    {                                                                                                                  \
    public:                                                                                                            \
        ENode_Pred_##Op##_Binary(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)                      \
            : ENode_Pred_CmpTyped(left, right, #Op "_Binary")                                                          \
        {                                                                                                              \
        }                                                                                                              \
    };

QMX_DECLARE_TYPED_CMPS(Equal)
QMX_DECLARE_TYPED_CMPS(Greater)
QMX_DECLARE_TYPED_CMPS(GreaterEqual)
QMX_DECLARE_TYPED_CMPS(Less)
QMX_DECLARE_TYPED_CMPS(LessEqual)
QMX_DECLARE_TYPED_CMPS(NotEqual)

#undef QMX_DECLARE_TYPED_CMPS

} // namespace qmx
