/*
 * Evaluates a cast by converting the operand's value, for each record, into one value object that
 * the node holds and reuses. The constructor settles the target type; Preprocess then takes the
 * date format, makes the value object and derives the result type from the target's category. The
 * value accessors go through Converted, which refills the object and sets the NULL flag, so a
 * value must be read before the next evaluation.
 */
#include "engine/expr/functions/ENode_Func_Cast.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/io/I_Stream.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueConversion.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/Environment.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/NodeValue.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrWrongParamValue = 0x9050B; // ERR_METHOD_WRONG_PARAM_VALUE
constexpr uint16_t kNullable = 1;

bool IsCalendar(uint32_t category)
{
    return category == kCategoryDate || category == kCategoryTime || category == kCategoryDateTime;
}

} // namespace

ENode_Func_Cast::ENode_Func_Cast(const smart_ptr<I_ENode>& operand, const smart_ptr<ENode_TypeDef>& target)
    : ENode_Func(operand), mTarget(target), mTargetType(target ? static_cast<uint32_t>(target->mType) : 0)
{
    // Decimal has no value class; a Double with the same precision and scale is
    // the nearest the conversions offer.
    if (mTargetType == kTypeDecimal)
        mTargetType = kTypeDouble;
    InitInfo("CAST", 1, 1);
}

// The two pointers carry different things by target type, and what they point to must keep its
// exact width: a signed 32-bit count for texts, an unsigned one for binaries, 16-bit precision and
// scale for Float and Double. The locals live until the call has returned.
smart_ptr<I_Value> ENode_Func_Cast::MakeTarget() const
{
    const uint32_t length = mTarget ? mTarget->mLength : 0;
    // Clamped before the cast, which would otherwise turn a length of 4000000000 into a negative
    // count; it becomes 2147483647.
    const int32_t characters = static_cast<int32_t>(std::min<uint32_t>(length, std::numeric_limits<int32_t>::max()));
    const uint16_t precision = mTarget ? mTarget->mPrecision : 0;
    const uint16_t scale = mTarget ? mTarget->mScale : 0;
    const void* first = nullptr;
    const void* second = nullptr;
    switch (mTargetType)
    {
    case kTypeString:
    case kTypeVarChar:
    case kTypeText:
        first = &characters;
        break;
    case kTypeFixedBinary:
    case kTypeVarBinary:
        first = &length;
        break;
    case kTypeFloat:
    case kTypeDouble:
        // A precision of 0 counts as not declared, and the scale is then left out too.
        first = precision ? &precision : nullptr;
        second = precision ? &scale : nullptr;
        break;
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
        first = mFormat;
        break;
    default:
        break;
    }
    return smart_ptr<I_Value>(internal::CreateValue(mTargetType, kNullable, first, second));
}

smart_ptr<I_Value> ENode_Func_Cast::Converted(uint32_t recId)
{
    // NULL is assumed until the very end, so each early return below leaves the flag right.
    mIsNull = true;
    I_ENode* operand = ChildAt(1);
    const smart_ptr<I_Value> source = operand ? ValueOfNode(*operand, recId, mFormat) : nullptr;
    if (!source || source->get_IsNull())
        return nullptr;
    // Preprocess makes this object; the test covers an evaluation before it, when the format is
    // still null.
    if (!mConverted)
        mConverted = MakeTarget();
    const smart_ptr<I_Value>& target = mConverted;
    if (!target)
        return nullptr;
    // A nullable value starts NULL, and the conversions write only the data.
    target->put_IsNull(false);
    // The conversions turn a date-time into the text of its encoded number.
    if (IsCalendar(source->get_Category()) && target->get_Category() == kCategoryString)
        target->put_String(source->get_String(-1));
    else if (!ConvertValue(source.get(), target.get()))
        return nullptr;
    if (target->get_IsNull())
        return nullptr;
    mIsNull = false;
    return target;
}

int32_t ENode_Func_Cast::long_val(uint32_t recId)
{
    const smart_ptr<I_Value> value = Converted(recId);
    return value ? value->get_Long() : 0;
}

int64_t ENode_Func_Cast::llong_val(uint32_t recId)
{
    const smart_ptr<I_Value> value = Converted(recId);
    if (!value)
        return 0;
    // An unsigned 64-bit target keeps its bits.
    return value->get_Type() == kTypeULLong ? static_cast<int64_t>(value->get_ULLong()) : value->get_LLong();
}

double ENode_Func_Cast::double_val(uint32_t recId)
{
    const smart_ptr<I_Value> value = Converted(recId);
    return value ? value->get_Double() : 0.0;
}

UChar* ENode_Func_Cast::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    if (!buffer)
        return nullptr;
    // Converted runs before the limit is looked at, so the NULL flag is set even for a limit of 0.
    const smart_ptr<I_Value> value = Converted(recId);
    if (!value || limit == 0)
        return value ? buffer : nullptr;
    // The limit counts the closing zero here: with a limit of 5 and the text "abcdefg", four units
    // and the zero are written and buffer + 4 is returned. A negative limit means no bound.
    const String text = value->get_String(limit > 0 ? limit - 1 : -1);
    const int32_t units = limit > 0 ? std::min(text.length(), limit - 1) : text.length();
    std::copy(text.begin(), text.begin() + units, buffer);
    buffer[units] = 0;
    return buffer + units;
}

String* ENode_Func_Cast::str_val(uint32_t recId, int32_t limit)
{
    const smart_ptr<I_Value> value = Converted(recId);
    if (!value)
        return nullptr;
    // The caller owns the new String. Unlike in the buffer form, the limit leaves no place for a
    // closing zero, so 5 gives up to five units.
    String* text = new String(value->get_String(limit));
    if (limit >= 0 && text->length() > limit)
        text->truncate(limit);
    return text;
}

bool ENode_Func_Cast::HasDeclaredLength() const
{
    return mTarget && mTarget->mLength > 0 && (mTargetType == kTypeString || mTargetType == kTypeVarChar);
}

int32_t ENode_Func_Cast::define_length(uint32_t recId)
{
    if (get_ResultType() != kResult_String)
        return 0;
    if (HasDeclaredLength())
        return static_cast<int32_t>(std::min<uint32_t>(mTarget->mLength, std::numeric_limits<int32_t>::max()));
    // Without a declared length the record is converted in full just to measure its text.
    const smart_ptr<I_Value> value = Converted(recId);
    return value ? value->get_String(-1).length() : 0;
}

void ENode_Func_Cast::setup_length_type()
{
    // The "or" binds tighter than the conditional, so a result that is not a string is fixed as
    // well, and define_length gives 0 for it.
    mLengthType = get_ResultType() != kResult_String || HasDeclaredLength() ? kLength_Fixed : kLength_Variable;
}

smart_ptr<I_ENode> ENode_Func_Cast::Preprocess(Environment* environment)
{
    ENode_Func::Preprocess(environment);
    // The format must be set before MakeTarget, which hands it to date and time targets. Making
    // the object anew also drops one made with an earlier format.
    mFormat = environment ? environment->get_DTFormat() : nullptr;
    mConverted = MakeTarget();
    if (!mConverted)
        throw xMethodError(kErrWrongParamValue, get_NodeName(), std::to_string(mTargetType).c_str());
    SetResultType();
    return nullptr;
}

void ENode_Func_Cast::SetResultType()
{
    // A throwaway object is built just to ask its category, so mConverted is not touched and the
    // method does not depend on Preprocess having run. Without an object the result type is
    // integer.
    const smart_ptr<I_Value> target = MakeTarget();
    switch (target ? target->get_Category() : kCategorySigned)
    {
    case kCategoryApproximate:
        mResultType = kResult_Double;
        break;
    case kCategoryString:
    case kCategoryBinary:
        mResultType = kResult_String;
        break;
    case kCategoryDate:
        mResultType = kResult_Date;
        break;
    case kCategoryTime:
        mResultType = kResult_Time;
        break;
    case kCategoryDateTime:
        mResultType = kResult_DateTime;
        break;
    default:
        mResultType = kResult_Int;
        break;
    }
}

void ENode_Func_Cast::DumpSelf(I_OStream& stream)
{
    ENode_Func::DumpSelf(stream);
    if (!mTarget)
        return;
    stream.IndentRight();
    mTarget->Dump(stream);
    stream.IndentLeft();
}

} // namespace qmx
