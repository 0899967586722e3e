/*
 * Turns one date or time argument into an integer part, either straight from the decoded fields or
 * through an ICU calendar. Preparation runs the base class first, which stores the format and
 * settles how the argument is read, and then checks the argument's type. Evaluation reads the
 * argument through FillDate or FillTime and copies its null flag afterwards. A calendar node keeps
 * one calendar, opened in preparation and given a new date for each record.
 */
#include "engine/expr/functions/ENode_Func_DateParts.h"

#include <string>

#include <unicode/ucal.h>

#include "engine/diagnostics/EngineErrors.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrWrongParamValue = 0x9050B; // ERR_METHOD_WRONG_PARAM_VALUE

struct DateParts
{
    int32_t year;
    uint16_t month, day;
};

struct TimeParts
{
    uint16_t hours, minutes, seconds, milliseconds;
};

DateParts DateOf(ENode_Func_DateTime& node, uint32_t recId)
{
    DateParts parts{};
    node.FillDate(recId, parts.year, parts.month, parts.day, node.get_DTFormat());
    return parts;
}

TimeParts TimeOf(ENode_Func_DateTime& node, uint32_t recId)
{
    TimeParts parts{};
    node.FillTime(recId, parts.hours, parts.minutes, parts.seconds, parts.milliseconds, node.get_DTFormat());
    return parts;
}

} // namespace

int32_t YearPart::Value(ENode_Func_DateTime& node, uint32_t recId)
{
    return DateOf(node, recId).year;
}

int32_t MonthPart::Value(ENode_Func_DateTime& node, uint32_t recId)
{
    return DateOf(node, recId).month;
}

int32_t DayOfMonthPart::Value(ENode_Func_DateTime& node, uint32_t recId)
{
    return DateOf(node, recId).day;
}

int32_t QuarterPart::Value(ENode_Func_DateTime& node, uint32_t recId)
{
    // Integer division groups the months by three: March gives 5 / 3 = 1, April 6 / 3 = 2 and
    // December 14 / 3 = 4.
    return (DateOf(node, recId).month + 2) / 3;
}

int32_t HourPart::Value(ENode_Func_DateTime& node, uint32_t recId)
{
    return TimeOf(node, recId).hours;
}

int32_t MinutePart::Value(ENode_Func_DateTime& node, uint32_t recId)
{
    return TimeOf(node, recId).minutes;
}

int32_t SecondPart::Value(ENode_Func_DateTime& node, uint32_t recId)
{
    return TimeOf(node, recId).seconds;
}

template <class P> ENode_Func_PlainPart<P>::ENode_Func_PlainPart()
{
    InitInfo();
}

template <class P> ENode_Func_PlainPart<P>::ENode_Func_PlainPart(const smart_ptr<I_ENode>& date)
    : ENode_Func_DateTime(date)
{
    InitInfo();
}

template <class P> void ENode_Func_PlainPart<P>::InitInfo()
{
    // The qualified name is needed because this class's own InitInfo() hides the base overload.
    ENode_Func::InitInfo(P::kName, 1, 1);
}

template <class P> int32_t ENode_Func_PlainPart<P>::long_val(uint32_t recId)
{
    // The read comes first because it brings the argument's null flag up to date for this record;
    // for NULL the value read is dropped.
    const int32_t value = P::Value(*this, recId);
    return CopyFirstNull() ? 0 : value;
}

template <class P> smart_ptr<I_ENode> ENode_Func_PlainPart<P>::Preprocess(Environment* environment)
{
    ENode_Func_DateTime::Preprocess(environment);
    Param_CanBe_DateTime(1);
    return smart_ptr<I_ENode>();
}

template <class P> void ENode_Func_PlainPart<P>::SetResultType()
{
    mResultType = kResult_Int;
}

// The member templates are defined in this source file, so other files can link only to the
// instantiations listed here; a new part needs its own line.
template class ENode_Func_PlainPart<YearPart>;
template class ENode_Func_PlainPart<MonthPart>;
template class ENode_Func_PlainPart<DayOfMonthPart>;
template class ENode_Func_PlainPart<QuarterPart>;
template class ENode_Func_PlainPart<HourPart>;
template class ENode_Func_PlainPart<MinutePart>;
template class ENode_Func_PlainPart<SecondPart>;

int32_t ENode_Func_CalendarPart::long_val(uint32_t recId)
{
    const DateParts date = DateOf(*this, recId);
    if (CopyFirstNull())
        return 0;
    UCalendar* calendar = static_cast<UCalendar*>(mCalendar.get());
    // NULL is assumed until the calendar has answered, so the early returns below need not set the
    // flag.
    mIsNull = true;
    if (!calendar)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts months from 0, so December is passed as 11. A failed status makes the following
    // ICU call do nothing, so one check covers both. Rolling over, 30 February 2023 becomes 2
    // March, day 61 of the year.
    ucal_setDate(calendar, date.year, date.month - 1, date.day, &status);
    const int32_t value = ucal_get(calendar, static_cast<UCalendarDateFields>(CalendarField()), &status);
    if (U_FAILURE(status))
        return 0;
    mIsNull = false;
    return value;
}

smart_ptr<I_ENode> ENode_Func_CalendarPart::Preprocess(Environment* environment)
{
    ENode_Func_DateTime::Preprocess(environment);
    Param_CanBe_DateTime(1);
    return smart_ptr<I_ENode>();
}

void ENode_Func_CalendarPart::SetResultType()
{
    mResultType = kResult_Int;
}

void ENode_Func_CalendarPart::put_DTFormat(const DTFormat* format)
{
    ENode_Func_DateTime::put_DTFormat(format);
    // Opening again puts back the default week settings, so anything set on the calendar earlier
    // is lost.
    mCalendar.Open(format);
}

ENode_Func_WeekDay::ENode_Func_WeekDay()
{
    InitInfo("WeekDay", 1, 1);
}

ENode_Func_WeekDay::ENode_Func_WeekDay(const smart_ptr<I_ENode>& date) : ENode_Func_CalendarPart(date)
{
    InitInfo("WeekDay", 1, 1);
}

int32_t ENode_Func_WeekDay::CalendarField() const
{
    return UCAL_DAY_OF_WEEK;
}

ENode_Func_DayOfYear::ENode_Func_DayOfYear()
{
    InitInfo("DayOfYear", 1, 1);
}

ENode_Func_DayOfYear::ENode_Func_DayOfYear(const smart_ptr<I_ENode>& date) : ENode_Func_CalendarPart(date)
{
    InitInfo("DayOfYear", 1, 1);
}

int32_t ENode_Func_DayOfYear::CalendarField() const
{
    return UCAL_DAY_OF_YEAR;
}

ENode_Func_Week::ENode_Func_Week()
{
    InitInfo("Week", 1, 3);
}

ENode_Func_Week::ENode_Func_Week(const smart_ptr<I_ENode>& date) : ENode_Func_CalendarPart(date)
{
    InitInfo("Week", 1, 3);
}

ENode_Func_Week::ENode_Func_Week(const smart_ptr<I_ENode>& date, const smart_ptr<I_ENode>& firstDay)
    : ENode_Func_CalendarPart(date, firstDay)
{
    InitInfo("Week", 1, 3);
}

int32_t ENode_Func_Week::CalendarField() const
{
    // This field depends on the calendar's week settings. With a Sunday start and one minimal day,
    // 31 December 2024 already falls in week 1 of 2025.
    return UCAL_WEEK_OF_YEAR;
}

smart_ptr<I_ENode> ENode_Func_Week::Preprocess(Environment* environment)
{
    // This must come first: it opens the calendar, and the setters below do nothing without one.
    ENode_Func_CalendarPart::Preprocess(environment);
    if (get_ChildCount() >= 2)
    {
        const int32_t firstDay = ChildAt(2)->long_val(0);
        // The unsigned cast rejects negatives with the same comparison, as -1 becomes 4294967295.
        if (static_cast<uint32_t>(firstDay) > 6)
            throw xMethodError(kErrWrongParamValue, get_NodeName(), std::to_string(firstDay).c_str());
        // ICU numbers the days from 1, so 0 becomes Sunday (1) and 6 becomes Saturday (7).
        mCalendar.SetFirstDayOfWeek(firstDay + 1);
    }
    if (get_ChildCount() >= 3)
        mCalendar.SetMinimalDaysInFirstWeek(ChildAt(3)->long_val(0) & 0xFF);
    return smart_ptr<I_ENode>();
}

} // namespace qmx
