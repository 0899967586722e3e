#include "engine/search/predicates/DomainOrder.h"

#include <memory>

#include "base/object/I_Field.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Str.h"
#include "engine/interfaces/I_FieldEx.h"

namespace qmx
{

namespace
{

template <class T> int Order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

std::optional<int> OrderInDomain(I_ENode& a, I_ENode& b, uint32_t recId, I_ENode::ResultType domain,
                                 bool integersOtherwise)
{
    switch (domain)
    {
    case I_ENode::kResult_Double:
        return Order(a.double_val(recId), b.double_val(recId));
    case I_ENode::kResult_String:
    {
        const std::unique_ptr<String> left(a.str_val(recId, -1));
        const std::unique_ptr<String> right(b.str_val(recId, -1));
        const String empty;
        return Order(left ? *left : empty, right ? *right : empty);
    }
    case I_ENode::kResult_Int:
        return Order(a.llong_val(recId), b.llong_val(recId));
    default:
        if (integersOtherwise)
            return Order(a.llong_val(recId), b.llong_val(recId));
        return std::nullopt;
    }
}

bool IsBinaryOperand(const I_ENode& operand)
{
    if (const auto* leaf = dynamic_cast<const ENode_Field*>(&operand))
    {
        const uint32_t type = leaf->get_Field() ? leaf->get_Field()->get_Type() : 0;
        return type == kTypeFixedBinary || type == kTypeVarBinary;
    }
    const auto* constant = dynamic_cast<const ENode_Str*>(&operand);
    return constant && constant->get_IsBinary();
}

smart_ptr<I_Value> BinaryValueOf(I_ENode& operand, uint32_t recId)
{
    if (auto* leaf = dynamic_cast<ENode_Field*>(&operand))
        return leaf->ReadValue(recId);
    return operand.toValue();
}

bool SameFieldLeaves(I_ENode* a, I_ENode* b)
{
    const auto* left = dynamic_cast<const ENode_Field*>(a);
    const auto* right = dynamic_cast<const ENode_Field*>(b);
    return left && right && left->get_Type() == I_ENode::kNode_Field && right->get_Type() == I_ENode::kNode_Field &&
           left->get_Field() && left->get_Field() == right->get_Field();
}

} // namespace qmx
