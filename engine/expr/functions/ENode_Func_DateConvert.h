// The clock functions and the conversions between dates, times and numbers, all
// date and time nodes (ENode_Func_DateTime) answering through long_val, except Now
// (llong_val).
//
// ENode_Func_Now ("Now", no argument, date-time), ENode_Func_CurrDate ("CurDate",
//   date), ENode_Func_CurrTime ("CurTime", time): the local clock, read at every
//   evaluation, never NULL. With no arguments they count as constant nodes, so
//   whatever folds constants folds them too.
// ENode_Func_GetDate ("GetDate", date) and ENode_Func_GetTime ("GetTime", time):
//   the date or the time of day of the argument (milliseconds kept).
// ENode_Func_Time_To_Sek ("Time_To_Sek", integer): hours * 3600 + minutes * 60 +
//   seconds of the argument.
// ENode_Func_To_Days ("To_Days", integer): the day number of the argument's date
//   (GetDaysCount: a year below 200 is read as a two-digit year).
// ENode_Func_Sec_To_Time ("Sec_To_Time", time): a count of seconds as a time;
//   NULL for a negative count or one of 86400 or more.
// ENode_Func_From_Days ("From_Days", date): the date of a day number; NULL outside
//   366 (1 January of year 1) to 3652499.
//
// The first four with an argument refuse one that is not a date, time, date-time
// or text, Sec_To_Time and From_Days one that is not an integer:
// ERR_METHOD_WRONG_PARAM_VALUE (0x9050B) with the display name and "1". A NULL
// argument gives NULL.
//
// Slot order: those of ENode_Func_DateTime, with the accessor, Preprocess (not the
// clock functions) and SetResultType overridden.
#pragma once

#include <cstdint>

#include "engine/expr/functions/ENode_Func_DateTime.h"

namespace qmx
{

// The days of the months of a common year, January first.
extern const uint8_t* days_in_month;

// 366 for a leap year of the Gregorian calendar, else 365 (year 0 is common).
int32_t calc_days_in_year(int32_t year);
// The date of a day number; year, month and day 0 outside 366 .. 3652499.
void get_date_from_daynr(int32_t dayNumber, int32_t& year, uint16_t& month, uint16_t& day);

class ENode_Func_Now final : public ENode_Func_DateTime
{
public:
    ENode_Func_Now();

    int64_t llong_val(uint32_t recId) override;
    void SetResultType() override;
};

class ENode_Func_CurrDate final : public ENode_Func_DateTime
{
public:
    ENode_Func_CurrDate();

    int32_t long_val(uint32_t recId) override;
    void SetResultType() override;
};

class ENode_Func_CurrTime final : public ENode_Func_DateTime
{
public:
    ENode_Func_CurrTime();

    int32_t long_val(uint32_t recId) override;
    void SetResultType() override;
};

// The one-argument conversions. C has kName, kResult, kTakesDate (the argument is
// a date, time, date-time or text; else an integer) and Value(node, record,
// NULL out).
template <class C> class ENode_Func_DateConvert final : public ENode_Func_DateTime
{
public:
    ENode_Func_DateConvert();
    explicit ENode_Func_DateConvert(const smart_ptr<I_ENode>& argument);

    int32_t long_val(uint32_t recId) override;
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void SetResultType() override;

private:
    void InitInfo();
};

struct GetDateConversion
{
    static constexpr const char* kName = "GetDate";
    static constexpr ENode::ResultType kResult = ENode::kResult_Date;
    static constexpr bool kTakesDate = true;
    static int32_t Value(ENode_Func_DateTime& node, uint32_t recId, bool& isNull);
};

struct GetTimeConversion
{
    static constexpr const char* kName = "GetTime";
    static constexpr ENode::ResultType kResult = ENode::kResult_Time;
    static constexpr bool kTakesDate = true;
    static int32_t Value(ENode_Func_DateTime& node, uint32_t recId, bool& isNull);
};

struct TimeToSekConversion
{
    static constexpr const char* kName = "Time_To_Sek";
    static constexpr ENode::ResultType kResult = ENode::kResult_Int;
    static constexpr bool kTakesDate = true;
    static int32_t Value(ENode_Func_DateTime& node, uint32_t recId, bool& isNull);
};

struct ToDaysConversion
{
    static constexpr const char* kName = "To_Days";
    static constexpr ENode::ResultType kResult = ENode::kResult_Int;
    static constexpr bool kTakesDate = true;
    static int32_t Value(ENode_Func_DateTime& node, uint32_t recId, bool& isNull);
};

struct SecToTimeConversion
{
    static constexpr const char* kName = "Sec_To_Time";
    static constexpr ENode::ResultType kResult = ENode::kResult_Time;
    static constexpr bool kTakesDate = false;
    static int32_t Value(ENode_Func_DateTime& node, uint32_t recId, bool& isNull);
};

struct FromDaysConversion
{
    static constexpr const char* kName = "From_Days";
    static constexpr ENode::ResultType kResult = ENode::kResult_Date;
    static constexpr bool kTakesDate = false;
    static int32_t Value(ENode_Func_DateTime& node, uint32_t recId, bool& isNull);
};

using ENode_Func_GetDate = ENode_Func_DateConvert<GetDateConversion>;
using ENode_Func_GetTime = ENode_Func_DateConvert<GetTimeConversion>;
using ENode_Func_Time_To_Sek = ENode_Func_DateConvert<TimeToSekConversion>;
using ENode_Func_To_Days = ENode_Func_DateConvert<ToDaysConversion>;
using ENode_Func_Sec_To_Time = ENode_Func_DateConvert<SecToTimeConversion>;
using ENode_Func_From_Days = ENode_Func_DateConvert<FromDaysConversion>;

} // namespace qmx
