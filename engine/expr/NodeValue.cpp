/*
 * Evaluates an expression node for one record and wraps the outcome in a new value object. The
 * node's result type selects both the accessor that evaluates it and the type of value to create.
 * After the evaluation is_null decides between a NULL value and one that receives the result.
 */
#include "engine/expr/NodeValue.h"

#include <memory>

#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_approximate.h"
#include "engine/expr/I_ENode.h"

namespace qmx
{

namespace
{

constexpr uint16_t kNullable = 1;

// A nullable value of the type, NULL, or a plain one (no first argument: the
// factory's defaults).
smart_ptr<I_Value> MakeValue(uint32_t type, bool isNull, const void* first = nullptr, const void* second = nullptr)
{
    // What the two pointers mean depends on the type: the maximum length for a string, precision
    // and scale for a double, the format for the date and time types.
    return smart_ptr<I_Value>(internal::CreateValue(type, isNull ? kNullable : 0, first, second));
}

} // namespace

smart_ptr<I_Value> ValueOfNode(I_ENode& node, uint32_t recId, const DTFormat* format)
{
    switch (node.get_ResultType())
    {
    case I_ENode::kResult_Int:
    {
        // The evaluation must come before is_null: that call takes no record id, so it can only
        // speak of the evaluation just made. The other cases keep the same order.
        const int64_t number = node.llong_val(recId);
        smart_ptr<I_Value> value = MakeValue(kTypeLLong, node.is_null());
        if (value && !node.is_null())
            value->put_LLong(number);
        return value;
    }
    case I_ENode::kResult_Double:
    {
        const double number = node.double_val(recId);
        smart_ptr<I_Value> value =
            MakeValue(kTypeDouble, node.is_null(), &gDoubleDefaultPrecision, &gDoubleDefaultScale);
        if (value && !node.is_null())
            value->put_Double(number);
        return value;
    }
    case I_ENode::kResult_String:
    {
        // The caller owns the String that str_val returns; the unique_ptr frees it on both return
        // paths.
        const std::unique_ptr<String> text(node.str_val(recId, -1));
        if (node.is_null())
            return MakeValue(kTypeString, true);
        // A missing text that is not NULL counts as length 0 and gives an empty string value. For
        // "abc" the factory is given a maximum of 3.
        const int32_t length = text ? text->length() : 0;
        smart_ptr<I_Value> value = MakeValue(kTypeString, false, &length);
        if (value && text)
            value->put_String(*text);
        return value;
    }
    case I_ENode::kResult_DateTime:
    {
        const int64_t encoded = node.llong_val(recId);
        smart_ptr<I_Value> value = MakeValue(kTypeDateTime, node.is_null(), format);
        if (value && !node.is_null())
            value->put_LLong(encoded);
        return value;
    }
    case I_ENode::kResult_Date:
    {
        const int32_t encoded = node.long_val(recId);
        smart_ptr<I_Value> value = MakeValue(kTypeDate, node.is_null(), format);
        if (value && !node.is_null())
            value->put_Long(encoded);
        return value;
    }
    case I_ENode::kResult_Time:
    {
        const int32_t encoded = node.long_val(recId);
        smart_ptr<I_Value> value = MakeValue(kTypeTime, node.is_null(), format);
        // The time arrives as a signed 32-bit number but is stored unsigned; the cast keeps its
        // bits.
        if (value && !node.is_null())
            value->put_ULong(static_cast<uint32_t>(encoded));
        return value;
    }
    default:
        return nullptr;
    }
}

} // namespace qmx
