// The date and time part functions: integer nodes over one date, time, date-time
// or text argument (refused at preparation otherwise, with ERR_METHOD_WRONG_PARAM_VALUE
// (0x9050B), the display name and "1"). A NULL argument gives NULL; an argument
// that does not read as a date or time gives the parts of 1 January 1900 or of
// midnight. The parts are taken as the argument gives them, without range checks.
//
// ENode_Func_Year, _Month, _DayOfMonth, _Quarter ((month + 2) / 3), _Hour,
//   _Minute, _Second: display names "Year", "Month", "DayOfMonth", "Quarter",
//   "Hour", "Minute", "Second".
// ENode_Func_WeekDay ("WeekDay": 1 Sunday ... 7 Saturday, whatever day the week
//   begins on), ENode_Func_DayOfYear ("DayOfYear"), ENode_Func_Week ("Week", 1 to
//   3 arguments): read through the node's lenient ICU calendar, so a day or month
//   beyond its range rolls over; a calendar failure gives NULL. Week's second
//   argument is the first day of the week (0 Sunday ... 6 Saturday; anything else
//   is ERR_METHOD_WRONG_PARAM_VALUE with the display name and the value), its third the
//   minimal days of the first week (low 8 bits); both read once at preparation.
//
// Slot order: those of ENode_Func_DateTime, with long_val, Preprocess and
// SetResultType overridden, and put_DTFormat for the calendar classes.
#pragma once

#include "engine/expr/functions/ENode_Func_DateTime.h"

namespace qmx
{

// The parts read without a calendar. Each P has kName and Value(node, record):
// the part of the node's first argument (its null flag is copied afterwards).
template <class P> class ENode_Func_PlainPart final : public ENode_Func_DateTime
{
public:
    ENode_Func_PlainPart();
    explicit ENode_Func_PlainPart(const smart_ptr<I_ENode>& date);

    int32_t long_val(uint32_t recId) override;
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void SetResultType() override;

private:
    void InitInfo();
};

struct YearPart
{
    static constexpr const char* kName = "Year";
    static int32_t Value(ENode_Func_DateTime& node, uint32_t recId);
};

struct MonthPart
{
    static constexpr const char* kName = "Month";
    static int32_t Value(ENode_Func_DateTime& node, uint32_t recId);
};

struct DayOfMonthPart
{
    static constexpr const char* kName = "DayOfMonth";
    static int32_t Value(ENode_Func_DateTime& node, uint32_t recId);
};

struct QuarterPart
{
    static constexpr const char* kName = "Quarter";
    static int32_t Value(ENode_Func_DateTime& node, uint32_t recId);
};

struct HourPart
{
    static constexpr const char* kName = "Hour";
    static int32_t Value(ENode_Func_DateTime& node, uint32_t recId);
};

struct MinutePart
{
    static constexpr const char* kName = "Minute";
    static int32_t Value(ENode_Func_DateTime& node, uint32_t recId);
};

struct SecondPart
{
    static constexpr const char* kName = "Second";
    static int32_t Value(ENode_Func_DateTime& node, uint32_t recId);
};

using ENode_Func_Year = ENode_Func_PlainPart<YearPart>;
using ENode_Func_Month = ENode_Func_PlainPart<MonthPart>;
using ENode_Func_DayOfMonth = ENode_Func_PlainPart<DayOfMonthPart>;
using ENode_Func_Quarter = ENode_Func_PlainPart<QuarterPart>;
using ENode_Func_Hour = ENode_Func_PlainPart<HourPart>;
using ENode_Func_Minute = ENode_Func_PlainPart<MinutePart>;
using ENode_Func_Second = ENode_Func_PlainPart<SecondPart>;

// The parts read through a calendar: the ICU field of each.
class ENode_Func_CalendarPart : public ENode_Func_DateTime
{
public:
    using ENode_Func_DateTime::ENode_Func_DateTime;

    int32_t long_val(uint32_t recId) override;
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void SetResultType() override;
    void put_DTFormat(const DTFormat* format) override;

protected:
    // The ICU calendar field read (UCalendarDateFields).
    virtual int32_t CalendarField() const = 0;

    DateCalendar mCalendar;
};

class ENode_Func_WeekDay final : public ENode_Func_CalendarPart
{
public:
    ENode_Func_WeekDay();
    explicit ENode_Func_WeekDay(const smart_ptr<I_ENode>& date);

protected:
    int32_t CalendarField() const override;
};

class ENode_Func_DayOfYear final : public ENode_Func_CalendarPart
{
public:
    ENode_Func_DayOfYear();
    explicit ENode_Func_DayOfYear(const smart_ptr<I_ENode>& date);

protected:
    int32_t CalendarField() const override;
};

class ENode_Func_Week final : public ENode_Func_CalendarPart
{
public:
    ENode_Func_Week();
    explicit ENode_Func_Week(const smart_ptr<I_ENode>& date);
    ENode_Func_Week(const smart_ptr<I_ENode>& date, const smart_ptr<I_ENode>& firstDay);

    smart_ptr<I_ENode> Preprocess(Environment* environment) override;

protected:
    int32_t CalendarField() const override;
};

} // namespace qmx
