/*
 * Evaluates an expression for one record and stores the result in an existing value, with the
 * conversion chosen by the target's category. Numbers are stored directly, while text, binary,
 * date and time targets go through helpers, and the date and time ones also look at the
 * expression's result type. The null flag is copied from the expression last, after the evaluation
 * it describes.
 */
#include "engine/expr/AssignToValue.h"

#include <memory>

#include "base/text/String.h"
#include "base/values/DateTimeEncoding.h"
#include "base/values/I_Value.h"
#include "base/values/I_ValueBinary.h"
#include "base/values/I_ValueDate.h"
#include "base/values/I_ValueDateTime.h"
#include "base/values/I_ValueTime.h"
#include "base/values/TypeCodes.h"
#include "base/values/Value_date.h"
#include "base/values/Value_datetime.h"
#include "base/values/Value_time.h"
#include "engine/expr/I_ENode.h"

namespace qmx
{

namespace
{

// The expression's text as 8-bit text of the default code page; null when it gives none.
class NarrowText
{
public:
    // Owns the string that the expression returns. A caller keeps this object in a local variable
    // so that the narrow buffer stays valid during the conversion.
    NarrowText(I_ENode& node, uint32_t recId) : mText(node.str_val(recId, -1)) {}
    const char* get() const { return mText ? mText->getBufferA(nullptr) : nullptr; }

private:
    std::unique_ptr<String> mText;
};

// Gives the display format attached to the target, or null when the target does not offer the
// interface asked for.
template <class DateInterface> const DTFormat* FormatOf(const I_Value& value)
{
    const auto* side = static_cast<const DateInterface*>(value.QueryInterface(DateInterface::kIID));
    return side ? side->get_DTFormat() : nullptr;
}

void AssignString(I_Value& value, I_ENode& node, uint32_t recId)
{
    const std::unique_ptr<String> text(node.str_val(recId, -1));
    // A missing text and an empty one are both stored as the empty string. Whether the value
    // counts as null is settled afterwards by AssignToValue.
    if (text && !text->isEmpty())
        value.put_String(text->begin(), text->end());
    else
        value.put_String(String());
}

// A binary result of either binary type gives its bytes; any other gives the bytes
// of its text.
void AssignBinary(I_Value& value, I_ENode& node, uint32_t recId)
{
    const smart_ptr<I_Value> source = node.toValue();
    I_ValueBinary* bytes = static_cast<I_ValueBinary*>(value.QueryInterface(IID_I_ValueBinary));
    // When the target does not offer the binary interface, even a binary result takes the text
    // path below.
    if (source && source->get_Category() == kCategoryBinary && bytes)
    {
        // A null source has its bytes left unread.
        if (source->get_IsNull())
            value.put_IsNull(true);
        else
            bytes->put_Data(source->begin(), source->get_Length());
        return;
    }
    const std::unique_ptr<String> text(node.str_val(recId, -1));
    value.put_String(text ? *text : String());
}

void AssignDate(I_Value& value, I_ENode& node, uint32_t recId)
{
    switch (node.get_ResultType())
    {
    case I_ENode::kResult_String:
    {
        const NarrowText text(node, recId);
        // The conversion writes straight into the value's own storage, so that storage must be
        // laid out as a DateEncoded. The time and date-time helpers rely on the same for their
        // types.
        Convert_str_date_aa_aux(text.get(), FormatOf<I_ValueDate>(value),
                                *reinterpret_cast<DateEncoded*>(value.begin()));
        break;
    }
    case I_ENode::kResult_DateTime:
        // Only the date part of the 64-bit date-time is kept.
        value.put_Long(DateOf(node.llong_val(recId)));
        break;
    case I_ENode::kResult_Time:
        // A time carries no date, so the encoded date becomes 0.
        value.put_Long(0);
        break;
    default:
        // Other results, a date among them, are taken as an encoded date and cut to 32 bits.
        value.put_Long(static_cast<int32_t>(node.llong_val(recId)));
        break;
    }
}

void AssignTime(I_Value& value, I_ENode& node, uint32_t recId)
{
    switch (node.get_ResultType())
    {
    case I_ENode::kResult_String:
    {
        const NarrowText text(node, recId);
        Convert_str_time_aa_aux(text.get(), FormatOf<I_ValueTime>(value),
                                *reinterpret_cast<TimeEncoded*>(value.begin()));
        break;
    }
    case I_ENode::kResult_Date:
        // A date carries no time of day, so the encoded time becomes 0.
        value.put_ULong(0);
        break;
    default: // a date-time's low half is its time part
        // The cast keeps the low 32 bits: 0x0000000500000007 gives 7.
        value.put_ULong(static_cast<uint32_t>(node.llong_val(recId)));
        break;
    }
}

void AssignDateTime(I_Value& value, I_ENode& node, uint32_t recId)
{
    switch (node.get_ResultType())
    {
    case I_ENode::kResult_String:
    {
        const NarrowText text(node, recId);
        Convert_str_datetime_aa_aux(text.get(), FormatOf<I_ValueDateTime>(value),
                                    *reinterpret_cast<DateTimeEncoded*>(value.begin()));
        break;
    }
    case I_ENode::kResult_Date:
        // The missing half is filled with 0: the time here, the date in the case below.
        value.put_LLong(EncodeDateTime(node.long_val(recId), 0));
        break;
    case I_ENode::kResult_Time:
        value.put_LLong(EncodeDateTime(0, static_cast<TimeEncoded>(node.llong_val(recId))));
        break;
    default:
        // A date-time result is already in the target's encoding and passes through whole, as does
        // the number of other result types.
        value.put_LLong(node.llong_val(recId));
        break;
    }
}

} // namespace

void AssignToValue(const smart_ptr<I_Value>& value, const smart_ptr<I_ENode>& node, uint32_t recId)
{
    if (!value)
        return;
    if (!node)
    {
        // Without an expression the value becomes null, and its former content is not otherwise
        // changed here.
        value->put_IsNull(true);
        return;
    }
    switch (value->get_Category())
    {
    case kCategorySigned:
        value->put_LLong(node->llong_val(recId));
        break;
    case kCategoryUnsigned:
    {
        // The integer result is computed in 64 bits; targets of 32 bits or fewer take
        // its low half, an Unsigned Long Long all of it.
        const uint64_t bits = static_cast<uint64_t>(node->llong_val(recId));
        // A result of -1 becomes 4294967295 for a 32-bit target and 18446744073709551615 for an
        // Unsigned Long Long.
        value->put_ULLong(value->get_Type() == kTypeULLong ? bits : static_cast<uint32_t>(bits));
        break;
    }
    case kCategoryApproximate:
        value->put_Double(node->double_val(recId));
        break;
    case kCategoryString:
        AssignString(*value, *node, recId);
        break;
    case kCategoryDate:
        AssignDate(*value, *node, recId);
        break;
    case kCategoryTime:
        AssignTime(*value, *node, recId);
        break;
    case kCategoryDateTime:
        AssignDateTime(*value, *node, recId);
        break;
    case kCategoryBinary:
        AssignBinary(*value, *node, recId);
        break;
    // A target of another category gets no new content and the expression is not evaluated; only
    // the null flag below is set.
    default:
        break;
    }
    // This comes last because is_null takes no record number and so reports the state the
    // expression is in now. It also replaces the flag that AssignBinary may have set.
    value->put_IsNull(node->is_null());
}

} // namespace qmx
