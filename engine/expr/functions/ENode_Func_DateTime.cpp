/*
 * Supplies what the date and time nodes share: reading the first argument as a date or a time,
 * turning results into text, and owning an ICU calendar. Preprocess prepares the children and then
 * calls InitSelf, which stores the format, sets the result type and derives the argument kind from
 * the first child. FillDate and FillTime later branch on that kind for each record. CopyFirstNull
 * belongs after such a read, since the read is what refreshes the argument's null flag.
 */
#include "engine/expr/functions/ENode_Func_DateTime.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <unicode/ucal.h>

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/text/NumberConversions.h"
#include "base/values/DateTimeEncoding.h"
#include "base/values/DTFormat.h"
#include "base/values/TypeCodes.h"
#include "base/values/Value_date.h"
#include "base/values/Value_datetime.h"
#include "base/values/Value_time.h"
#include "engine/expr/DateTimeText.h"
#include "engine/expr/Environment.h"
#include "engine/diagnostics/EngineErrors.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrWrongParamValue = 0x9050B;  // ERR_METHOD_WRONG_PARAM_VALUE
constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

// Room for every text form (a date-time has 23 or 24 characters) and a zero unit.
constexpr int32_t kTextRoom = 25;

struct UnitWord
{
    const char* word;
    EDateUnit unit;
};

const UnitWord kUnitWords[] = {
    {"second", EDateUnit::kSecond},   {"minute", EDateUnit::kMinute},       {"hour", EDateUnit::kHour},
    {"day", EDateUnit::kDay},         {"weekday", EDateUnit::kWeekDay},     {"dayofyear", EDateUnit::kDayOfYear},
    {"week", EDateUnit::kWeek},       {"quarter", EDateUnit::kQuarter},     {"month", EDateUnit::kMonth},
    {"year", EDateUnit::kYear},
};

uint32_t FieldTypeOf(I_ENode& node)
{
    const I_Field* field = node.GetSingleField();
    return field ? field->get_Type() : 0;
}

// The argument's text for the record, read as the date parsers want it: at most
// 24 units into a buffer of 25.
void ReadDateText(I_ENode& argument, uint32_t recId, UChar (&text)[kTextRoom])
{
    // Clearing the buffer first means an argument that writes nothing is parsed as an empty text,
    // not as leftover stack contents.
    std::fill(std::begin(text), std::end(text), UChar(0));
    argument.str_val(recId, text, kTextRoom - 1);
    // A text that fills its limit may come without a zero unit: 24 units occupy 0 to 23, and this
    // one ends them.
    text[kTextRoom - 1] = 0;
}

} // namespace

EDateUnit UnitOfWord(const String& word)
{
    for (const UnitWord& item : kUnitWords)
    {
        if (word.compare(item.word) == 0)
            return item.unit;
    }
    return EDateUnit::kNone;
}

int64_t ENode_Func_DateTime::llong_val(uint32_t recId)
{
    // A node whose value needs 64 bits, such as a date-time, has to override llong_val itself, or
    // its upper half is lost here.
    return long_val(recId);
}

double ENode_Func_DateTime::double_val(uint32_t recId)
{
    return static_cast<double>(llong_val(recId));
}

UChar* ENode_Func_DateTime::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    // The default branch needs at most 20 units, for the smallest 64-bit integer with its sign.
    UChar text[kTextRoom + 8];
    int32_t units = 0;
    const DTFormat defaults;
    // A node that has not been given a format writes its text with the default one.
    const DTFormat& format = mFormat ? *mFormat : defaults;
    switch (get_ResultType())
    {
    case kResult_Date:
    {
        const DateEncoded date = long_val(recId);
        // The flag is tested after the value call because evaluating the node is what sets it.
        if (mIsNull)
            return nullptr;
        units = Convert_date_str_fast(date, format.DateFormat, format.DateSep, text);
        break;
    }
    case kResult_Time:
    {
        const TimeEncoded time = static_cast<TimeEncoded>(long_val(recId));
        if (mIsNull)
            return nullptr;
        units = Convert_time_str_uu_fast(time, format.TimeSep, text);
        break;
    }
    case kResult_DateTime:
    {
        // A date-time fills 64 bits, the date in the upper half, so it is read through llong_val
        // and not long_val.
        const DateTimeEncoded value = llong_val(recId);
        if (mIsNull)
            return nullptr;
        units = Convert_datetime_str_fast(value, format.DateFormat, format.DateSep, format.TimeSep, text);
        break;
    }
    default:
    {
        const int64_t value = llong_val(recId);
        if (mIsNull)
            return nullptr;
        units = static_cast<int32_t>(u_lltou(value, text) - text);
        break;
    }
    }
    if (!buffer || limit < 0)
        limit = buffer ? units + 1 : 0;
    const int32_t copied = std::min(units, limit);
    std::memcpy(buffer, text, static_cast<size_t>(copied) * sizeof(UChar));
    // With 10 units of text, a limit of 11 copies all and adds the zero, a limit of 10 copies all
    // without it, and a limit of 4 cuts the text to 4 units.
    if (copied < limit)
        buffer[copied] = 0;
    return buffer + copied;
}

String* ENode_Func_DateTime::str_val(uint32_t recId, int32_t)
{
    UChar text[kTextRoom + 8];
    const UChar* end = str_val(recId, text, kTextRoom + 8);
    if (!end || mIsNull)
        return nullptr;
    // The length comes from the returned end pointer, so no zero unit is relied on. The caller
    // owns the new String.
    return new String(text, static_cast<int32_t>(end - text));
}

smart_ptr<I_ENode> ENode_Func_DateTime::Preprocess(Environment* environment)
{
    // The children are prepared first because InitSelf looks at the first child's type and result
    // type.
    ENode_Func::Preprocess(environment);
    const DTFormat* format = environment ? environment->get_DTFormat() : nullptr;
    if (!format)
        throw xInternalError(kErrInvalidParameter, get_NodeName());
    InitSelf(format);
    return smart_ptr<I_ENode>();
}

void ENode_Func_DateTime::put_DTFormat(const DTFormat* format)
{
    mFormat = format;
}

void ENode_Func_DateTime::InitSelf(const DTFormat* format)
{
    // The virtual call lets calendar nodes open their calendar at this point, before a derived
    // Preprocess goes on to adjust it.
    put_DTFormat(format);
    SetResultType();
    mLengthType = kLength_Fixed;
    mDefinedLength = kTextLength;
    if (get_ChildCount() == 0)
        return;
    I_ENode& first = *ChildAt(1);
    const auto kindOfResult = [this](ResultType type) {
        switch (type)
        {
        case kResult_String:
            return kArg_Text;
        case kResult_Date:
            return kArg_Date;
        case kResult_Time:
            return kArg_Time;
        case kResult_DateTime:
            return kArg_DateTime;
        default:
            // Any other result type leaves the kind as it was, which is text on a first
            // preparation.
            return mArgumentKind;
        }
    };
    switch (first.get_Type())
    {
    case kNode_Func:
    case kNode_IntConst:
        mArgumentKind = kindOfResult(first.get_ResultType());
        break;
    // A field is judged by its column type, not its result type. A string column takes the default
    // branch and keeps the current kind.
    case kNode_Field:
        switch (FieldTypeOf(first))
        {
        case kTypeDate:
            mArgumentKind = kArg_Date;
            break;
        case kTypeTime:
            mArgumentKind = kArg_Time;
            break;
        case kTypeDateTime:
            mArgumentKind = kArg_DateTime;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void ENode_Func_DateTime::FillDate(uint32_t recId, int32_t& year, uint16_t& month, uint16_t& day,
                                   const DTFormat* format)
{
    year = 0;
    month = 0;
    day = 0;
    I_ENode* argument = get_ChildCount() ? ChildAt(1) : nullptr;
    if (argument)
    {
        switch (mArgumentKind)
        {
        case kArg_Text:
        {
            UChar text[kTextRoom];
            ReadDateText(*argument, recId, text);
            const DTFormat defaults;
            // StringToDate returns 0 on success. Year 0 counts as no date, so even a text that
            // parses to it falls through to 1 January 1900.
            if (StringToDate(text, year, month, day, format ? *format : defaults) == 0 && year != 0)
                return;
            break;
        }
        case kArg_Date:
        case kArg_DateTime:
        {
            const int64_t value = argument->llong_val(recId);
            // The date is the upper 32 bits of a date-time. The shift is done unsigned so no sign
            // bits are drawn in: 0x0000000500000007 gives date 5.
            const DateEncoded date = static_cast<DateEncoded>(
                static_cast<uint32_t>(mArgumentKind == kArg_Date ? value : static_cast<uint64_t>(value) >> 32));
            year = DateYear(date);
            month = DateMonth(date);
            day = DateDay(date);
            if (year != 0)
                return;
            break;
        }
        case kArg_Time:
            // The value has no date in it and is dropped, but the argument is still evaluated so
            // that its null flag belongs to this record.
            argument->llong_val(recId);
            break;
        }
    }
    // Reached with no argument, a time argument, a failed parse or a zero year.
    year = 1900;
    month = 1;
    day = 1;
}

void ENode_Func_DateTime::FillTime(uint32_t recId, uint16_t& hours, uint16_t& minutes, uint16_t& seconds,
                                   uint16_t& milliseconds, const DTFormat* format)
{
    hours = 0;
    minutes = 0;
    seconds = 0;
    milliseconds = 0;
    I_ENode* argument = get_ChildCount() ? ChildAt(1) : nullptr;
    if (!argument)
        return;
    TimeEncoded time = 0;
    switch (mArgumentKind)
    {
    case kArg_Text:
    {
        UChar text[kTextRoom];
        ReadDateText(*argument, recId, text);
        const DTFormat defaults;
        // A failed parse may have filled some of the parts, so all four are cleared to give
        // midnight.
        if (StringToTime(text, hours, minutes, seconds, milliseconds, format ? *format : defaults) != 0)
            hours = minutes = seconds = milliseconds = 0;
        return;
    }
    case kArg_Time:
        time = static_cast<TimeEncoded>(argument->long_val(recId));
        break;
    case kArg_DateTime:
        // The narrowing cast keeps the low half, where the time of day is stored. Zero is a valid
        // midnight, so no fallback is needed as in FillDate.
        time = static_cast<TimeEncoded>(static_cast<uint64_t>(argument->llong_val(recId)));
        break;
    case kArg_Date:
        // Evaluated only for its null flag; the parts stay at midnight.
        argument->llong_val(recId);
        return;
    }
    hours = TimeHours(time);
    minutes = TimeMinutes(time);
    seconds = TimeSeconds(time);
    milliseconds = TimeMilliseconds(time);
}

void ENode_Func_DateTime::Param_CanBe_DateTime(uint32_t index) const
{
    // The index is 1-based, and one outside the argument list ends in the same error as a wrong
    // type.
    I_ENode* argument = index >= 1 && index <= get_ChildCount() ? ChildAt(index) : nullptr;
    if (argument)
    {
        if (argument->get_Type() == kNode_Field)
        {
            switch (FieldTypeOf(*argument))
            {
            case kTypeString:
            case kTypeDate:
            case kTypeTime:
            case kTypeDateTime:
                return;
            default:
                break;
            }
        }
        else
        {
            switch (argument->get_ResultType())
            {
            case kResult_String:
            case kResult_Date:
            case kResult_Time:
            case kResult_DateTime:
                return;
            default:
                break;
            }
        }
    }
    ThrowWrongParam(index);
}

void ENode_Func_DateTime::ThrowWrongParam(uint32_t index) const
{
    throw xMethodError(kErrWrongParamValue, get_NodeName(), std::to_string(index).c_str());
}

EDateUnit ENode_Func_DateTime::ReadUnitArgument(uint32_t index) const
{
    I_ENode* argument = index <= get_ChildCount() ? ChildAt(index) : nullptr;
    // Only a constant is accepted, so its text can be read once with record 0 and holds for the
    // whole evaluation.
    if (!argument || argument->get_Type() != kNode_StrConst)
        ThrowWrongParam(index);
    // The returned String is owned here, and the pointer frees it even when ThrowWrongParam leaves
    // by exception.
    const std::unique_ptr<String> word(argument->str_val(0, -1));
    const EDateUnit unit = word ? UnitOfWord(*word) : EDateUnit::kNone;
    if (unit == EDateUnit::kNone)
        ThrowWrongParam(index);
    return unit;
}

bool ENode_Func_DateTime::CopyFirstNull()
{
    // A node without arguments counts as NULL.
    mIsNull = get_ChildCount() == 0 || ChildAt(1)->is_null();
    return mIsNull;
}

DateCalendar::~DateCalendar()
{
    Close();
}

void DateCalendar::Close()
{
    if (mCalendar)
        ucal_close(static_cast<UCalendar*>(mCalendar));
    mCalendar = nullptr;
}

void DateCalendar::Open(const DTFormat* format)
{
    // Closing first means a failed reopening leaves no calendar, which get() reports as null,
    // instead of one set up for an earlier format.
    Close();
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(nullptr, -1, nullptr, UCAL_GREGORIAN, &status);
    if (U_FAILURE(status))
    {
        if (calendar)
            ucal_close(calendar);
        return;
    }
    // The pointer has to be stored before the two setters run, since they act on mCalendar and
    // skip a null one. They replace the week rules taken from the default locale.
    mCalendar = calendar;
    SetMinimalDaysInFirstWeek(1);
    SetFirstDayOfWeek(WeekStartsOnMonday(format) ? UCAL_MONDAY : UCAL_SUNDAY);
}

void DateCalendar::SetFirstDayOfWeek(int32_t day)
{
    if (mCalendar)
        ucal_setAttribute(static_cast<UCalendar*>(mCalendar), UCAL_FIRST_DAY_OF_WEEK, day);
}

void DateCalendar::SetMinimalDaysInFirstWeek(int32_t days)
{
    if (mCalendar)
        ucal_setAttribute(static_cast<UCalendar*>(mCalendar), UCAL_MINIMAL_DAYS_IN_FIRST_WEEK, days);
}

bool DateCalendar::WeekStartsOnMonday(const DTFormat* format)
{
    // Without a format the week begins on Sunday.
    return format && format->Reserved != 0;
}

} // namespace qmx
