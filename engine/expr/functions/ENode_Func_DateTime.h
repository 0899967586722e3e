// qmx::ENode_Func_DateTime: the base of the date and time function nodes. It keeps
// the date format of the database the expression is prepared for (the database's
// own object: later changes of its order or separators show in later evaluations),
// reads the first argument as a date or a time of day whatever it is (a text, a
// date, a time or a date-time), checks that an argument can be read so, and gives
// the accessors a derived node does not write: llong_val from long_val
// (sign-extended), double_val from llong_val, and the text by result type (date,
// time and date-time in the format's order and separators, anything else as
// decimal text of llong_val).
//
// Preparation (Preprocess): the argument count and the children as every function
// node, then InitSelf with the database's format: put_DTFormat (the calendar
// classes open their calendar there), SetResultType, a fixed maximum length of 24,
// and the argument kind from the first child. Preparing without a database, or
// with one that keeps no format, throws xInternalError ERR_INTERNAL_INVALID_PARAMETER
// (0x99513) with the display name.
//
// Reading never fails: a text that does not parse, a zero date, a time where a
// date is asked (or the reverse) reads as 1 January 1900 or as midnight. The
// callers copy the argument's null flag after reading.
//
// Slot order: those of ENode_Func (llong_val, double_val, both str_val and
// Preprocess overridden), then put_DTFormat, InitSelf.
#pragma once

#include <cstdint>

#include "engine/expr/ENode_Func.h"

namespace qmx
{

struct DTFormat;

// The unit words of dateadd, datediff, dateround, datetrunc, datepart and
// datename, compared exactly (lower case only).
enum class EDateUnit
{
    kNone,
    kSecond,
    kMinute,
    kHour,
    kDay,
    kWeekDay,
    kDayOfYear,
    kWeek,
    kQuarter,
    kMonth,
    kYear
};

EDateUnit UnitOfWord(const String& word);

class ENode_Func_DateTime : public ENode_Func
{
public:
    // How the first argument is read.
    enum EArgumentKind : uint8_t
    {
        kArg_Text = 0,
        kArg_Date = 1,
        kArg_Time = 2,
        kArg_DateTime = 3
    };

    // The length every prepared date and time node reports.
    static constexpr int32_t kTextLength = 24;

    ENode_Func_DateTime() = default;
    explicit ENode_Func_DateTime(const smart_ptr<I_ENode>& arg1) : ENode_Func(arg1) {}
    ENode_Func_DateTime(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2) : ENode_Func(arg1, arg2) {}
    ENode_Func_DateTime(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2,
                        const smart_ptr<I_ENode>& arg3)
        : ENode_Func(arg1, arg2, arg3)
    {
    }

    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    // The text by result type, at most `limit` units; a zero unit follows only when
    // there is room after the whole text. NULL writes nothing and gives null.
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    // The whole text (the limit is not used); none for NULL.
    String* str_val(uint32_t recId, int32_t limit) override;
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;

    virtual void put_DTFormat(const DTFormat* format);
    virtual void InitSelf(const DTFormat* format);

    const DTFormat* get_DTFormat() const { return mFormat; }

    // The first argument for the record as a date; 1 January 1900 when it cannot
    // be read as one.
    void FillDate(uint32_t recId, int32_t& year, uint16_t& month, uint16_t& day, const DTFormat* format);
    // The first argument as a time of day; midnight when it cannot be read as one.
    void FillTime(uint32_t recId, uint16_t& hours, uint16_t& minutes, uint16_t& seconds, uint16_t& milliseconds,
                  const DTFormat* format);
    // Accepts argument `index` (1-based) when it is a String, Date, Time or
    // DateTime field, or another node of string, date, time or date-time result;
    // else throws xMethodError ERR_METHOD_WRONG_PARAM_VALUE (0x9050B) with the
    // display name and the index.
    void Param_CanBe_DateTime(uint32_t index) const;

protected:
    // Throws xMethodError ERR_METHOD_WRONG_PARAM_VALUE with the display name and
    // the argument's index.
    [[noreturn]] void ThrowWrongParam(uint32_t index) const;
    // Argument `index` as a unit word: it must be a string constant holding one of
    // the words, else ThrowWrongParam(index).
    EDateUnit ReadUnitArgument(uint32_t index) const;
    // The first argument's null flag, copied into the node's; true when set.
    bool CopyFirstNull();

private:
    const DTFormat* mFormat = nullptr; // the database's, not owned
    EArgumentKind mArgumentKind = kArg_Text;
};

// An ICU Gregorian calendar in the default time zone and locale, owned by a date
// node: opened (again) by Open, closed with its owner. Minimal days in the first
// week 1; the week begins on Monday when the format's week-start flag (its
// reserved word) is non-zero, else on Sunday.
class DateCalendar
{
public:
    DateCalendar() = default;
    DateCalendar(const DateCalendar&) = delete;
    DateCalendar& operator=(const DateCalendar&) = delete;
    ~DateCalendar();

    void Open(const DTFormat* format);
    // None when the calendar could not be opened.
    void* get() const { return mCalendar; }
    // 1 Sunday ... 7 Saturday.
    void SetFirstDayOfWeek(int32_t day);
    void SetMinimalDaysInFirstWeek(int32_t days);
    // Whether the format makes weeks begin on Monday.
    static bool WeekStartsOnMonday(const DTFormat* format);

private:
    void Close();

    void* mCalendar = nullptr; // UCalendar*
};

} // namespace qmx
