// Date arithmetic with a unit word (a string constant, read once at preparation:
// "second", "minute", "hour", "day", "weekday", "dayofyear", "week", "quarter",
// "month", "year", lower case only).
//
// ENode_Func_Period_Add ("Period_Add"; date, unit, integer count): the date-time
//   moved by the count of units through the node's ICU calendar, which carries
//   into larger fields and keeps the day inside a shorter month (31 January plus
//   one month is the last day of February). Milliseconds are dropped; the count
//   is taken as its low 32 bits.
// ENode_Func_Period_Diff ("Period_Diff"; first date, second date, unit): the
//   first minus the second in the unit, a 64-bit integer. Days and seconds come
//   from inner To_Days and Time_To_Sek nodes over both arguments; minutes, hours
//   and weeks are rounded away from zero; months, quarters and years are
//   differences of the calendar parts (days play no part).
// ENode_Func_DateRound ("DateRound" rounding, "DateTrunc" truncating; date,
//   unit): datetrunc clears the unit's smaller fields, giving the start of the
//   minute, hour, day, month ... that holds the value (see each unit's steps in
//   the source); dateround gives the start of the next one, also on a boundary.
//
// Refusals at preparation, all xMethodError ERR_METHOD_WRONG_PARAM_VALUE (0x9050B)
// with the display name and the argument's number: a date argument that cannot be
// a date or time; a unit that is no string constant or no unit word; a dateadd
// count whose result type is not integer. NULL arguments and calendar failures
// give NULL.
//
// Slot order: those of ENode_Func_DateTime, with llong_val (and long_val for
// Period_Diff), Preprocess, SetResultType and (Period_Add, DateRound) put_DTFormat
// overridden.
#pragma once

#include <cstdint>

#include "engine/expr/functions/ENode_Func_DateTime.h"

namespace qmx
{

class ENode_Func_Period_Add final : public ENode_Func_DateTime
{
public:
    ENode_Func_Period_Add();
    ENode_Func_Period_Add(const smart_ptr<I_ENode>& date, const smart_ptr<I_ENode>& unit,
                          const smart_ptr<I_ENode>& count);

    int64_t llong_val(uint32_t recId) override;
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void SetResultType() override;
    void put_DTFormat(const DTFormat* format) override;

private:
    void InitInfo();

    DateCalendar mCalendar;
    int32_t mField = 0;      // the ICU calendar field added
    int32_t mMultiplier = 1; // 3 for quarters
};

class ENode_Func_Period_Diff final : public ENode_Func_DateTime
{
public:
    ENode_Func_Period_Diff();
    ENode_Func_Period_Diff(const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second,
                           const smart_ptr<I_ENode>& unit);

    // The difference cut to 32 bits.
    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void SetResultType() override;
    // The inner nodes over that argument read the new child too (a join rebinds the
    // arguments to the fields of its result).
    void ReplaceChild(uint32_t index, const smart_ptr<I_ENode>& child) override;

private:
    void InitInfo();
    // D and S of the record: the day and the second differences; false when NULL.
    bool DayDifference(uint32_t recId, int64_t& days);
    bool SecondDifference(uint32_t recId, int64_t& seconds);
    // The calendar parts of both arguments; false when NULL.
    bool MonthsAndYears(uint32_t recId, int32_t& yearDifference, int32_t& monthDifference);

    EDateUnit mUnit = EDateUnit::kNone;
    // Made at preparation: To_Days and Time_To_Sek over the first and the second
    // argument.
    smart_ptr<ENode_Func_DateTime> mFirstDays, mSecondDays, mFirstSeconds, mSecondSeconds;
};

class ENode_Func_DateRound final : public ENode_Func_DateTime
{
public:
    explicit ENode_Func_DateRound(bool truncate);
    ENode_Func_DateRound(const smart_ptr<I_ENode>& date, const smart_ptr<I_ENode>& unit, bool truncate);

    int64_t llong_val(uint32_t recId) override;
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void SetResultType() override;
    void put_DTFormat(const DTFormat* format) override;

    bool get_Truncate() const { return mTruncate; }

private:
    void InitInfo();
    // Moves the calendar to the start of the unit (and on by one larger unit when
    // rounding).
    void MoveCalendar(void* calendar) const;

    bool mTruncate;
    EDateUnit mUnit = EDateUnit::kNone;
    DateCalendar mCalendar;
};

} // namespace qmx
