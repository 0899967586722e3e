/*
 * Answers the clock functions and converts between dates, times and whole numbers, with the
 * day-number arithmetic this needs. The conversions share one template: its long_val makes sure
 * there is an argument, hands the record to the Value function of the conversion struct, and turns
 * a NULL result into 0. Value has the argument evaluated first and reads the argument's null flag
 * afterwards. The argument's type is checked in Preprocess and not again per record.
 */
#include "engine/expr/functions/ENode_Func_DateConvert.h"

#include "base/text/DateTimeHelpers.h"
#include "base/values/DateTimeEncoding.h"

namespace qmx
{

namespace
{

// February has 28 days here; get_date_from_daynr handles 29 February by itself.
constexpr uint8_t kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr int32_t kFirstDayNumber = 366;     // 1 January of year 1
constexpr int32_t kLastDayNumber = 3652499;  // 15 March 10000
constexpr int32_t kSecondsPerDay = 86400;

// The argument's integer for the record, its null flag copied.
int32_t ReadCount(ENode_Func_DateTime& node, uint32_t recId, bool& isNull)
{
    const smart_ptr<I_ENode> argument = node.get_Child(1);
    if (!argument)
    {
        isNull = true;
        return 0;
    }
    const int32_t value = argument->long_val(recId);
    // Read after long_val, because the flag tells about the evaluation just made.
    isNull = argument->is_null();
    return value;
}

} // namespace

// The table has internal linkage, so other sources reach it through this pointer.
const uint8_t* days_in_month = kDaysInMonth;

int32_t calc_days_in_year(int32_t year)
{
    // 1900 is a common year, 2000 a leap year. Year 0 would pass the test by 400, so it is
    // excluded by name; its 365 days agree with 1 January of year 1 being day 366.
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) && year != 0;
    return leap ? 366 : 365;
}

void get_date_from_daynr(int32_t dayNumber, int32_t& year, uint16_t& month, uint16_t& day)
{
    year = 0;
    month = 0;
    day = 0;
    if (dayNumber < kFirstDayNumber || dayNumber > kLastDayNumber)
        return;
    // Estimates the year from an average of 365.25 days. The estimate can be too low near the end
    // of a year but not too high, so the loop below only has to move forward.
    int32_t y = static_cast<int32_t>(static_cast<int64_t>(dayNumber) * 100 / 36525);
    // The day within year y, counted from 1. The earlier years are taken off with a leap day for
    // every fourth one, and the first term gives back the century years that have none. For 366, y
    // is 1 and d is 0 + 366 - 365 - 0 = 1.
    int32_t d = ((y - 1) / 100 * 3 + 3) / 4 + dayNumber - y * 365 - (y - 1) / 4;
    int32_t length = calc_days_in_year(y);
    // Day number 3652499 starts as day 440 of 9999 and becomes day 75 of 10000.
    while (length < d)
    {
        d -= length;
        ++y;
        length = calc_days_in_year(y);
    }
    bool leapDay = false;
    // The month table knows no 29 February, so from day 60 of a leap year on, the count is lowered
    // by one. Day 60 itself becomes 59, which the table reads as 28 February, and leapDay adds the
    // day back at the end. Day 61 becomes 60, which is 1 March.
    if (length == 366 && d >= 60)
    {
        --d;
        leapDay = d == 59;
    }
    int32_t m = 0;
    while (m < 11 && kDaysInMonth[m] < d)
    {
        d -= kDaysInMonth[m];
        ++m;
    }
    year = y;
    month = static_cast<uint16_t>(m + 1);
    day = static_cast<uint16_t>(d + (leapDay ? 1 : 0));
}

ENode_Func_Now::ENode_Func_Now()
{
    InitInfo("Now", 0, 0);
}

int64_t ENode_Func_Now::llong_val(uint32_t)
{
    mIsNull = false;
    return GetCurrentDateTime();
}

void ENode_Func_Now::SetResultType()
{
    mResultType = kResult_DateTime;
}

ENode_Func_CurrDate::ENode_Func_CurrDate()
{
    InitInfo("CurDate", 0, 0);
}

int32_t ENode_Func_CurrDate::long_val(uint32_t)
{
    mIsNull = false;
    int32_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    GetCurrentDate(year, month, day);
    return EncodeDate(year, month, day);
}

void ENode_Func_CurrDate::SetResultType()
{
    mResultType = kResult_Date;
}

ENode_Func_CurrTime::ENode_Func_CurrTime()
{
    InitInfo("CurTime", 0, 0);
}

int32_t ENode_Func_CurrTime::long_val(uint32_t)
{
    mIsNull = false;
    uint16_t hours = 0;
    uint16_t minutes = 0;
    uint16_t seconds = 0;
    uint16_t milliseconds = 0;
    GetCurrTime(hours, minutes, seconds, milliseconds);
    return static_cast<int32_t>(EncodeTime(hours, minutes, seconds, milliseconds));
}

void ENode_Func_CurrTime::SetResultType()
{
    mResultType = kResult_Time;
}

int32_t GetDateConversion::Value(ENode_Func_DateTime& node, uint32_t recId, bool& isNull)
{
    int32_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    // FillDate must come before the null flag is read. For NULL the encoded value has no meaning,
    // and the template's long_val replaces it with 0.
    node.FillDate(recId, year, month, day, node.get_DTFormat());
    isNull = node.get_Child(1)->is_null();
    return EncodeDate(year, month, day);
}

int32_t GetTimeConversion::Value(ENode_Func_DateTime& node, uint32_t recId, bool& isNull)
{
    uint16_t hours = 0;
    uint16_t minutes = 0;
    uint16_t seconds = 0;
    uint16_t milliseconds = 0;
    node.FillTime(recId, hours, minutes, seconds, milliseconds, node.get_DTFormat());
    isNull = node.get_Child(1)->is_null();
    return static_cast<int32_t>(EncodeTime(hours, minutes, seconds, milliseconds));
}

int32_t TimeToSekConversion::Value(ENode_Func_DateTime& node, uint32_t recId, bool& isNull)
{
    uint16_t hours = 0;
    uint16_t minutes = 0;
    uint16_t seconds = 0;
    uint16_t milliseconds = 0;
    node.FillTime(recId, hours, minutes, seconds, milliseconds, node.get_DTFormat());
    isNull = node.get_Child(1)->is_null();
    // 01:02:05 gives 3600 + 120 + 5 = 3725; milliseconds are dropped.
    return isNull ? 0 : hours * 3600 + minutes * 60 + seconds;
}

int32_t ToDaysConversion::Value(ENode_Func_DateTime& node, uint32_t recId, bool& isNull)
{
    int32_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    node.FillDate(recId, year, month, day, node.get_DTFormat());
    isNull = node.get_Child(1)->is_null();
    return isNull ? 0 : GetDaysCount(year, month, day);
}

int32_t SecToTimeConversion::Value(ENode_Func_DateTime& node, uint32_t recId, bool& isNull)
{
    const int32_t s = ReadCount(node, recId, isNull);
    if (isNull)
        return 0;
    // As an unsigned number a negative count is far above 86400, so one comparison refuses both
    // ends of the range.
    if (static_cast<uint32_t>(s) >= static_cast<uint32_t>(kSecondsPerDay))
    {
        isNull = true;
        return 0;
    }
    // 3725 seconds are 62 minutes, which gives 1 hour, 2 minutes and 5 seconds. The highest count,
    // 86399, gives 23:59:59.
    const int32_t m = s / 60;
    return static_cast<int32_t>(EncodeTime(static_cast<uint16_t>((m / 60) % 24), static_cast<uint16_t>(m % 60),
                                           static_cast<uint16_t>(s % 60), 0));
}

int32_t FromDaysConversion::Value(ENode_Func_DateTime& node, uint32_t recId, bool& isNull)
{
    const int32_t n = ReadCount(node, recId, isNull);
    if (isNull)
        return 0;
    // Refused here because get_date_from_daynr reports such a number only by zero parts, which
    // would otherwise be encoded as a result.
    if (n < kFirstDayNumber || n > kLastDayNumber)
    {
        isNull = true;
        return 0;
    }
    int32_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    get_date_from_daynr(n, year, month, day);
    return EncodeDate(year, month, day);
}

template <class C> ENode_Func_DateConvert<C>::ENode_Func_DateConvert()
{
    InitInfo();
}

template <class C>
ENode_Func_DateConvert<C>::ENode_Func_DateConvert(const smart_ptr<I_ENode>& argument) : ENode_Func_DateTime(argument)
{
    InitInfo();
}

template <class C> void ENode_Func_DateConvert<C>::InitInfo()
{
    // The qualified name is needed: this class's own InitInfo without parameters hides the
    // inherited one.
    ENode_Func::InitInfo(C::kName, 1, 1);
}

template <class C> int32_t ENode_Func_DateConvert<C>::long_val(uint32_t recId)
{
    // The Value functions that read a date or time use child 1 without a test, so a node without
    // arguments has to stop here.
    if (get_ChildCount() == 0)
    {
        mIsNull = true;
        return 0;
    }
    const int32_t value = C::Value(*this, recId, mIsNull);
    return mIsNull ? 0 : value;
}

template <class C> smart_ptr<I_ENode> ENode_Func_DateConvert<C>::Preprocess(Environment* environment)
{
    ENode_Func_DateTime::Preprocess(environment);
    // Decided at compile time for each conversion; the integer conversions accept kResult_Int
    // only.
    if constexpr (C::kTakesDate)
        Param_CanBe_DateTime(1);
    else if (ChildAt(1)->get_ResultType() != kResult_Int)
        ThrowWrongParam(1);
    return smart_ptr<I_ENode>();
}

template <class C> void ENode_Func_DateConvert<C>::SetResultType()
{
    mResultType = C::kResult;
}

// The member templates are defined in this source, so other sources can link only to the
// conversions instantiated here. A new conversion struct needs its own line.
template class ENode_Func_DateConvert<GetDateConversion>;
template class ENode_Func_DateConvert<GetTimeConversion>;
template class ENode_Func_DateConvert<TimeToSekConversion>;
template class ENode_Func_DateConvert<ToDaysConversion>;
template class ENode_Func_DateConvert<SecToTimeConversion>;
template class ENode_Func_DateConvert<FromDaysConversion>;

} // namespace qmx
