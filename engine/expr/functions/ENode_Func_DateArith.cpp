/*
 * Computes date arithmetic per record: adding a count of units, the difference of two dates in a
 * unit, and moving a date to the edge of a larger period. Adding and rounding load the first
 * argument into an ICU calendar, change its fields there and encode them again; the difference
 * works on day numbers and seconds from helper nodes. Preprocess reads the unit once and has to
 * run before evaluation, and put_DTFormat opens the calendar. Without an open calendar, or without
 * the helpers, the value is NULL. Milliseconds do not take part in the calendar results.
 */
#include "engine/expr/functions/ENode_Func_DateArith.h"

#include <unicode/ucal.h>

#include "base/values/DateTimeEncoding.h"
#include "engine/expr/functions/ENode_Func_DateConvert.h"

namespace qmx
{

namespace
{

UCalendar* CalendarOf(const DateCalendar& calendar)
{
    return static_cast<UCalendar*>(calendar.get());
}

// The first argument's date and time into the calendar, milliseconds dropped.
void SetCalendar(ENode_Func_DateTime& node, uint32_t recId, UCalendar* calendar, UErrorCode& status)
{
    // The zeros stand in case the argument fills nothing in; the callers ask for its null flag
    // afterwards, before they use the calendar.
    int32_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hours = 0;
    uint16_t minutes = 0;
    uint16_t seconds = 0;
    uint16_t milliseconds = 0;
    node.FillDate(recId, year, month, day, node.get_DTFormat());
    node.FillTime(recId, hours, minutes, seconds, milliseconds, node.get_DTFormat());
    // ICU counts months from 0, so March (3) goes in as 2; ReadCalendar adds the 1 back.
    ucal_setDateTime(calendar, year, month - 1, day, hours, minutes, seconds, &status);
    // Setting date and time leaves the calendar's millisecond field alone, and the calendar is
    // reused from record to record, so it is cleared separately.
    ucal_set(calendar, UCAL_MILLISECOND, 0);
}

// The calendar's date and time, encoded with milliseconds 0.
DateTimeEncoded ReadCalendar(UCalendar* calendar, UErrorCode& status)
{
    // An ICU call does nothing once the status holds a failure, so one check after the last read
    // covers all six.
    const int32_t hours = ucal_get(calendar, UCAL_HOUR_OF_DAY, &status);
    const int32_t minutes = ucal_get(calendar, UCAL_MINUTE, &status);
    const int32_t seconds = ucal_get(calendar, UCAL_SECOND, &status);
    const int32_t year = ucal_get(calendar, UCAL_YEAR, &status);
    const int32_t month = ucal_get(calendar, UCAL_MONTH, &status) + 1;
    const int32_t day = ucal_get(calendar, UCAL_DATE, &status);
    return EncodeDateTime(EncodeDate(year, static_cast<uint16_t>(month), static_cast<uint16_t>(day)),
                          EncodeTime(static_cast<uint16_t>(hours), static_cast<uint16_t>(minutes),
                                     static_cast<uint16_t>(seconds), 0));
}

// The quotient truncated toward zero, moved one away from zero when there is a
// remainder: 8 days are 2 weeks, -8 days -2 weeks.
int64_t DivideAwayFromZero(int64_t dividend, int64_t divisor)
{
    // The direction comes from the dividend alone, so the divisor has to be positive; the callers
    // pass 7, 60 and 3600. For 90 seconds in minutes the quotient 1 becomes 2, and for -90 it
    // becomes -2.
    const int64_t quotient = dividend / divisor;
    if (dividend % divisor == 0)
        return quotient;
    return dividend >= 0 ? quotient + 1 : quotient - 1;
}

} // namespace

// dateadd

ENode_Func_Period_Add::ENode_Func_Period_Add()
{
    InitInfo();
}

ENode_Func_Period_Add::ENode_Func_Period_Add(const smart_ptr<I_ENode>& date, const smart_ptr<I_ENode>& unit,
                                             const smart_ptr<I_ENode>& count)
    : ENode_Func_DateTime(date, unit, count)
{
    InitInfo();
}

void ENode_Func_Period_Add::InitInfo()
{
    ENode_Func::InitInfo("Period_Add", 3, 3);
}

void ENode_Func_Period_Add::SetResultType()
{
    mResultType = kResult_DateTime;
}

void ENode_Func_Period_Add::put_DTFormat(const DTFormat* format)
{
    ENode_Func_DateTime::put_DTFormat(format);
    // The calendar is opened again for each new format; llong_val gives NULL while there is none.
    mCalendar.Open(format);
}

smart_ptr<I_ENode> ENode_Func_Period_Add::Preprocess(Environment* environment)
{
    ENode_Func_DateTime::Preprocess(environment);
    Param_CanBe_DateTime(1);
    I_ENode* unit = ChildAt(2);
    // The unit must be a string constant because it is turned into a calendar field once, here,
    // and not for each record.
    if (unit->get_Type() != kNode_StrConst)
        ThrowWrongParam(2);
    if (ChildAt(3)->get_ResultType() != kResult_Int)
        ThrowWrongParam(3);
    // Set back to 1 on each run, or the 3 from an earlier quarter unit would stay in force.
    mMultiplier = 1;
    switch (ReadUnitArgument(2))
    {
    case EDateUnit::kSecond:
        mField = UCAL_SECOND;
        break;
    case EDateUnit::kMinute:
        mField = UCAL_MINUTE;
        break;
    case EDateUnit::kHour:
        mField = UCAL_HOUR_OF_DAY;
        break;
    case EDateUnit::kDay:
    // Adding a weekday or a day of the year is the same as adding a day, so all three units share
    // one field.
    case EDateUnit::kWeekDay:
    case EDateUnit::kDayOfYear:
        mField = UCAL_DATE;
        break;
    case EDateUnit::kWeek:
        mField = UCAL_WEEK_OF_YEAR;
        break;
    case EDateUnit::kQuarter:
        // ICU has no quarter field, so a quarter is added as three months: a count of 5 becomes 15
        // months.
        mField = UCAL_MONTH;
        mMultiplier = 3;
        break;
    case EDateUnit::kMonth:
        mField = UCAL_MONTH;
        break;
    case EDateUnit::kYear:
    // No unit counts as years here, whereas Period_Diff answers NULL for it.
    case EDateUnit::kNone:
        mField = UCAL_YEAR;
        break;
    }
    return smart_ptr<I_ENode>();
}

int64_t ENode_Func_Period_Add::llong_val(uint32_t recId)
{
    // NULL until proven otherwise, so the early returns need not set the flag.
    mIsNull = true;
    if (get_ChildCount() < 3)
        return 0;
    I_ENode& countNode = *ChildAt(3);
    // Only the low 32 bits of the count are kept, as ucal_add takes a 32-bit amount.
    const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(countNode.llong_val(recId)));
    if (countNode.is_null())
        return 0;
    UCalendar* calendar = CalendarOf(mCalendar);
    UErrorCode status = U_ZERO_ERROR;
    if (calendar)
        SetCalendar(*this, recId, calendar, status);
    // The null flag is asked for after SetCalendar, since reading the date is what brings it up to
    // date for this record.
    if (CopyFirstNull() || !calendar)
    {
        mIsNull = true;
        return 0;
    }
    // ucal_add carries into larger fields and keeps the day within the month: 31 January 2024 plus
    // 1 month is 29 February. The product is formed unsigned, so a large count wraps instead of
    // overflowing a signed integer.
    ucal_add(calendar, static_cast<UCalendarDateFields>(mField),
             static_cast<int32_t>(static_cast<uint32_t>(count) * static_cast<uint32_t>(mMultiplier)), &status);
    // The status starts afresh, so only a failure while reading the fields back makes the value
    // NULL.
    status = U_ZERO_ERROR;
    const DateTimeEncoded value = ReadCalendar(calendar, status);
    mIsNull = U_FAILURE(status);
    return mIsNull ? 0 : value;
}

// datediff

ENode_Func_Period_Diff::ENode_Func_Period_Diff()
{
    InitInfo();
}

ENode_Func_Period_Diff::ENode_Func_Period_Diff(const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second,
                                               const smart_ptr<I_ENode>& unit)
    : ENode_Func_DateTime(first, second, unit)
{
    InitInfo();
}

void ENode_Func_Period_Diff::InitInfo()
{
    ENode_Func::InitInfo("Period_Diff", 3, 3);
}

void ENode_Func_Period_Diff::SetResultType()
{
    mResultType = kResult_Int;
}

smart_ptr<I_ENode> ENode_Func_Period_Diff::Preprocess(Environment* environment)
{
    ENode_Func_DateTime::Preprocess(environment);
    Param_CanBe_DateTime(1);
    Param_CanBe_DateTime(2);
    mUnit = ReadUnitArgument(3);
    // Fetched after the base's Preprocess, so the helpers share the arguments as that step leaves
    // them.
    const smart_ptr<I_ENode> first = get_Child(1);
    const smart_ptr<I_ENode> second = get_Child(2);
    mFirstDays = smart_ptr<ENode_Func_DateTime>(new ENode_Func_To_Days(first));
    mSecondDays = smart_ptr<ENode_Func_DateTime>(new ENode_Func_To_Days(second));
    mFirstSeconds = smart_ptr<ENode_Func_DateTime>(new ENode_Func_Time_To_Sek(first));
    mSecondSeconds = smart_ptr<ENode_Func_DateTime>(new ENode_Func_Time_To_Sek(second));
    // The helpers are not children of this node, so they are set up by hand with its date format.
    for (ENode_Func_DateTime* inner : {mFirstDays.get(), mSecondDays.get(), mFirstSeconds.get(), mSecondSeconds.get()})
        inner->InitSelf(get_DTFormat());
    return smart_ptr<I_ENode>();
}

// The helpers hold their own references to the two dates. Without passing a new child on, they
// would go on reading the old one. The unit at position 3 needs nothing here, as no helper holds
// it, and before Preprocess there are no helpers to update.
void ENode_Func_Period_Diff::ReplaceChild(uint32_t index, const smart_ptr<I_ENode>& child)
{
    ENode_Func_DateTime::ReplaceChild(index, child);
    if (index != 1 && index != 2)
        return;
    const smart_ptr<ENode_Func_DateTime>& days = index == 1 ? mFirstDays : mSecondDays;
    const smart_ptr<ENode_Func_DateTime>& seconds = index == 1 ? mFirstSeconds : mSecondSeconds;
    for (ENode_Func_DateTime* inner : {days.get(), seconds.get()})
        if (inner)
            inner->ReplaceChild(1, child);
}

// First minus second, so a later first date gives a positive number. On false, `days` is left
// untouched. Each null flag is read straight after its own evaluation.
bool ENode_Func_Period_Diff::DayDifference(uint32_t recId, int64_t& days)
{
    const int64_t first = mFirstDays->long_val(recId);
    if (mFirstDays->is_null())
        return false;
    const int64_t second = mSecondDays->long_val(recId);
    if (mSecondDays->is_null())
        return false;
    days = first - second;
    return true;
}

bool ENode_Func_Period_Diff::SecondDifference(uint32_t recId, int64_t& seconds)
{
    int64_t days = 0;
    if (!DayDifference(recId, days))
        return false;
    const int64_t first = mFirstSeconds->long_val(recId);
    if (mFirstSeconds->is_null())
        return false;
    const int64_t second = mSecondSeconds->long_val(recId);
    if (mSecondSeconds->is_null())
        return false;
    // The times of day correct the whole days: 2 January 00:00:10 against 1 January 23:59:50 gives
    // 86400 + 10 - 86390 = 20 seconds.
    seconds = days * 86400 + first - second;
    return true;
}

bool ENode_Func_Period_Diff::MonthsAndYears(uint32_t recId, int32_t& yearDifference, int32_t& monthDifference)
{
    int64_t days = 0;
    // Called only for its NULL check; the day count is not used further.
    if (!DayDifference(recId, days))
        return false;
    int32_t year1 = 0;
    int32_t year2 = 0;
    uint16_t month1 = 0;
    uint16_t month2 = 0;
    uint16_t day = 0;
    // Both reads share `day`, because the day of the month plays no part in month, quarter and
    // year differences.
    mFirstDays->FillDate(recId, year1, month1, day, get_DTFormat());
    mSecondDays->FillDate(recId, year2, month2, day, get_DTFormat());
    yearDifference = year1 - year2;
    // The month difference may be negative and only makes sense with the years: January 2024
    // against December 2023 gives 1 year and -11 months.
    monthDifference = static_cast<int32_t>(month1) - static_cast<int32_t>(month2);
    return true;
}

int32_t ENode_Func_Period_Diff::long_val(uint32_t recId)
{
    return static_cast<int32_t>(llong_val(recId));
}

int64_t ENode_Func_Period_Diff::llong_val(uint32_t recId)
{
    // Each early return below leaves the value NULL; the flag is cleared only after a unit's case
    // has produced a value.
    mIsNull = true;
    if (!mFirstDays)
        return 0;
    int64_t value = 0;
    int32_t years = 0;
    int32_t months = 0;
    switch (mUnit)
    {
    case EDateUnit::kSecond:
    case EDateUnit::kMinute:
    case EDateUnit::kHour:
    {
        int64_t seconds = 0;
        if (!SecondDifference(recId, seconds))
            return 0;
        // Seconds are given as they are, while minutes and hours count a started unit as whole: a
        // difference of 20 seconds is 1 minute and also 1 hour.
        value = mUnit == EDateUnit::kSecond ? seconds
                                            : DivideAwayFromZero(seconds, mUnit == EDateUnit::kMinute ? 60 : 3600);
        break;
    }
    case EDateUnit::kDay:
    case EDateUnit::kWeekDay:
    case EDateUnit::kDayOfYear:
    case EDateUnit::kWeek:
    {
        int64_t days = 0;
        if (!DayDifference(recId, days))
            return 0;
        value = mUnit == EDateUnit::kWeek ? DivideAwayFromZero(days, 7) : days;
        break;
    }
    case EDateUnit::kMonth:
        if (!MonthsAndYears(recId, years, months))
            return 0;
        // 1 year and -11 months make 12 - 11 = 1 month, even if only a day lies between the dates.
        value = years * 12 + months;
        break;
    case EDateUnit::kQuarter:
        if (!MonthsAndYears(recId, years, months))
            return 0;
        // The division truncates toward zero: 1 year and -11 months give 4 - 3 = 1 quarter.
        value = years * 4 + months / 3;
        break;
    case EDateUnit::kYear:
        if (!MonthsAndYears(recId, years, months))
            return 0;
        // Only the year numbers count, so 1 January 2024 against 31 December 2023 is 1.
        value = years;
        break;
    case EDateUnit::kNone:
        return 0;
    }
    mIsNull = false;
    return value;
}

// dateround, datetrunc

ENode_Func_DateRound::ENode_Func_DateRound(bool truncate) : mTruncate(truncate)
{
    // Has to follow the setting of mTruncate, from which InitInfo takes the display name.
    InitInfo();
}

ENode_Func_DateRound::ENode_Func_DateRound(const smart_ptr<I_ENode>& date, const smart_ptr<I_ENode>& unit,
                                           bool truncate)
    : ENode_Func_DateTime(date, unit), mTruncate(truncate)
{
    InitInfo();
}

void ENode_Func_DateRound::InitInfo()
{
    ENode_Func::InitInfo(mTruncate ? "DateTrunc" : "DateRound", 2, 2);
}

void ENode_Func_DateRound::SetResultType()
{
    mResultType = kResult_DateTime;
}

void ENode_Func_DateRound::put_DTFormat(const DTFormat* format)
{
    ENode_Func_DateTime::put_DTFormat(format);
    mCalendar.Open(format);
}

smart_ptr<I_ENode> ENode_Func_DateRound::Preprocess(Environment* environment)
{
    ENode_Func_DateTime::Preprocess(environment);
    Param_CanBe_DateTime(1);
    mUnit = ReadUnitArgument(2);
    return smart_ptr<I_ENode>();
}

// The unit names the part to be dropped, and the calendar goes to the start of the next larger
// period: seconds to the minute, hours to the day, days to the month, months to the year. Rounding
// then goes one such period further: 10:20:35 by second gives 10:20:00 truncated and 10:21:00
// rounded.
void ENode_Func_DateRound::MoveCalendar(void* handle) const
{
    UCalendar* calendar = static_cast<UCalendar*>(handle);
    // Each step's status is its own and not looked at: a failure shows when the
    // fields are read back.
    UErrorCode status = U_ZERO_ERROR;
    const bool round = !mTruncate;
    // Leaves milliseconds out, as SetCalendar has already cleared them.
    const auto clearTimeOfDay = [calendar] {
        ucal_set(calendar, UCAL_HOUR_OF_DAY, 0);
        ucal_set(calendar, UCAL_MINUTE, 0);
        ucal_set(calendar, UCAL_SECOND, 0);
    };
    switch (mUnit)
    {
    case EDateUnit::kSecond:
        if (round)
            ucal_add(calendar, UCAL_MINUTE, 1, &status);
        ucal_set(calendar, UCAL_SECOND, 0);
        break;
    case EDateUnit::kMinute:
        if (round)
            ucal_add(calendar, UCAL_HOUR_OF_DAY, 1, &status);
        ucal_set(calendar, UCAL_MINUTE, 0);
        ucal_set(calendar, UCAL_SECOND, 0);
        break;
    case EDateUnit::kHour:
        if (round)
            ucal_add(calendar, UCAL_DATE, 1, &status);
        clearTimeOfDay();
        break;
    case EDateUnit::kDay:
        // On the 15th this adds -14 and lands on the 1st. Doing so before the month is added keeps
        // that step from being shortened by a month with fewer days.
        ucal_add(calendar, UCAL_DATE, 1 - ucal_get(calendar, UCAL_DATE, &status), &status);
        if (round)
            ucal_add(calendar, UCAL_MONTH, 1, &status);
        clearTimeOfDay();
        break;
    case EDateUnit::kWeekDay:
    {
        const int32_t firstDay = DateCalendar::WeekStartsOnMonday(get_DTFormat()) ? UCAL_MONDAY : UCAL_SUNDAY;
        const int32_t weekDay = ucal_get(calendar, UCAL_DAY_OF_WEEK, &status);
        // Days back to the start of the week, from 0 to 6. ICU numbers Sunday 1 and Monday 2, so a
        // Sunday in a week that starts on Monday gives (1 - 2 + 7) % 7 = 6; without the 7 it would
        // be -1.
        ucal_add(calendar, UCAL_DATE, -((weekDay - firstDay + 7) % 7), &status);
        if (round)
            ucal_add(calendar, UCAL_WEEK_OF_YEAR, 1, &status);
        clearTimeOfDay();
        break;
    }
    case EDateUnit::kWeek:
        ucal_add(calendar, UCAL_WEEK_OF_YEAR, -ucal_get(calendar, UCAL_WEEK_OF_YEAR, &status), &status);
        if (round)
            ucal_add(calendar, UCAL_WEEK_OF_YEAR, 1, &status);
        clearTimeOfDay();
        break;
    case EDateUnit::kQuarter:
    case EDateUnit::kDayOfYear:
    case EDateUnit::kMonth:
        // Day 60 of the year adds -59 and reaches 1 January, whichever of the three units was
        // given.
        ucal_add(calendar, UCAL_DATE, 1 - ucal_get(calendar, UCAL_DAY_OF_YEAR, &status), &status);
        if (round)
            ucal_add(calendar, UCAL_YEAR, 1, &status);
        clearTimeOfDay();
        break;
    case EDateUnit::kYear:
        ucal_set(calendar, UCAL_MONTH, UCAL_JANUARY);
        ucal_set(calendar, UCAL_DATE, 1);
        // Goes to the first year of the hundred: 2024 gives 1 January 2000 truncated and 1 January
        // 2100 rounded.
        ucal_add(calendar, UCAL_YEAR, -(ucal_get(calendar, UCAL_YEAR, &status) % 100), &status);
        if (round)
            ucal_add(calendar, UCAL_YEAR, 100, &status);
        clearTimeOfDay();
        break;
    // Without a unit the calendar stays where it is, so the date comes back with only its
    // milliseconds dropped.
    case EDateUnit::kNone:
        break;
    }
}

int64_t ENode_Func_DateRound::llong_val(uint32_t recId)
{
    UCalendar* calendar = CalendarOf(mCalendar);
    UErrorCode status = U_ZERO_ERROR;
    if (calendar)
        SetCalendar(*this, recId, calendar, status);
    if (CopyFirstNull() || !calendar)
    {
        mIsNull = true;
        return 0;
    }
    MoveCalendar(calendar);
    // This is the status SetCalendar used, not reset in between, so a failure there also ends in
    // NULL.
    const DateTimeEncoded value = ReadCalendar(calendar, status);
    mIsNull = U_FAILURE(status);
    return mIsNull ? 0 : value;
}

} // namespace qmx
