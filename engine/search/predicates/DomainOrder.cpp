/*
 * Orders two operands in a chosen comparison domain, and picks out the operands that are compared
 * as binary values instead. NumericDomain settles the domain, OrderInDomain reads both operands in
 * it, and texts go on to CollatedOrder, which looks for a collator before it compares.
 * BinaryValueOf expects an operand that IsBinaryOperand has accepted. Nothing is remembered
 * between calls.
 */
#include "engine/search/predicates/DomainOrder.h"

#include <memory>

#include <unicode/ustring.h>

#include "base/object/I_Field.h"
#include "base/text/I_Localizable.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"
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
    // Comparing instead of subtracting keeps 64-bit integers that lie far apart from overflowing.
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int32_t CollatedOrder(I_ENode& left, const UChar* leftText, int32_t leftLength, I_ENode& right,
                      const UChar* rightText, int32_t rightLength)
{
    // An empty String may have no units at all; ICU takes a null text for no text.
    static const UChar kEmpty[1] = {0};
    if (!leftText)
    {
        leftText = kEmpty;
        leftLength = 0;
    }
    if (!rightText)
    {
        rightText = kEmpty;
        rightLength = 0;
    }
    const I_Collator* collator = left.DefineUsedCollator();
    if (!collator)
        collator = right.DefineUsedCollator();
    smart_ptr<I_Localizable> system;
    // `system` is declared outside the condition so that the object the collator came from is
    // still held during the compare call below.
    if (!collator && (system = GetLocalizableSys()))
        collator = system->get_Collator();
    // The last argument asks for code point order, which differs from code unit order for
    // surrogate pairs: U+FF5E sorts before U+1F600, although its unit 0xFF5E is above 0xD83D.
    if (!collator)
        return u_strCompare(leftText, leftLength, rightText, rightLength, true);
    int32_t status = 0;
    return collator->compare(leftText, leftLength, rightText, rightLength, status);
}

I_ENode::ResultType NumericDomain(I_ENode::ResultType domain, I_ENode::ResultType other)
{
    const bool numeric = domain == I_ENode::kResult_Int || domain == I_ENode::kResult_Double;
    // An integer 2 against a double 2.5 is compared as 2.0 and 2.5; a string domain stays a string
    // domain even against a double.
    return numeric && other == I_ENode::kResult_Double ? I_ENode::kResult_Double : domain;
}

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
        // A null String is passed as a null text of length 0, so it orders as equal to an empty
        // one.
        const int32_t order = CollatedOrder(a, left ? left->c_str() : nullptr, left ? left->length() : 0, b,
                                            right ? right->c_str() : nullptr, right ? right->length() : 0);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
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
    if (const auto* leaf = FieldLeafOf(&operand))
    {
        const uint32_t type = leaf->get_Field() ? leaf->get_Field()->get_Type() : 0;
        return type == kTypeFixedBinary || type == kTypeVarBinary;
    }
    const auto* constant = dynamic_cast<const ENode_Str*>(&operand);
    return constant && constant->get_IsBinary();
}

smart_ptr<I_Value> BinaryValueOf(I_ENode& operand, uint32_t recId)
{
    if (auto* leaf = FieldLeafOf(&operand))
        return leaf->ReadValue(recId);
    return operand.toValue();
}

bool SameFieldLeaves(I_ENode* a, I_ENode* b)
{
    const auto* left = FieldLeafOf(a);
    const auto* right = FieldLeafOf(b);
    // Fields are matched by object identity, and two leaves that both lack a field do not count as
    // the same.
    return left && right && left->get_Type() == I_ENode::kNode_Field && right->get_Type() == I_ENode::kNode_Field &&
           left->get_Field() && left->get_Field() == right->get_Field();
}

} // namespace qmx
