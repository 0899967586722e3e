// DateTime values (type code 18): a DateTimeEncoded (the DateEncoded in the high
// 32 bits, the TimeEncoded in the low 32) held in the numeric value template, with
// a DTFormat that gives the date order, both separators and the century rule.
//
// Text form: the date text of a date value, one blank, the time text of a time
// value: 23 characters, 24 with a negative year, as in 12/31/2005 07:30:05:250.
// Text in: a date, optionally followed by one blank and a time (minutes, seconds
// and milliseconds optional from the right); a text without a time gives midnight.
// The numbers are tested as typed (month 1-12 and day 1-31, or all three date
// numbers 0; hours up to 24, minutes and seconds up to 59), and a year written with
// 1 to 3 characters gets a century. Bad text throws xValueError:
//   0x62505 ERR_DATETIME_VALUE_NOT_MATCH_FORMAT (text, 1-based position): the value
//           is unchanged;
//   0x62506 ERR_DATETIME_VALUE_HAVE_WRONG_NUMBERS (text): the value holds the
//           scanned numbers cut to their fields.
// UTF-16 text is narrowed into a buffer of 24 characters; a longer text cannot be
// a date-time and is rejected with 0x62505.
//
// The date-time is not a number for the typed access: every typed put does nothing
// and every typed get gives 0, except put_LLong/get_LLong (the raw encoding,
// unchecked). Stream form: the encoding as a signed 64-bit item (the time word
// first in memory); packet form: put_LLongParam. Index key: the 8 bytes in the
// machine's order, time half first. Neither form carries format or null flag.
//
// put_Year and put_Date apply the century rule; put_DateTime does not. Format
// ownership is that of the date values (base/values/DTFormatHolder.h).
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/values/DTFormatHolder.h"
#include "base/values/DateTimeEncoding.h"
#include "base/values/I_ValueDateTime.h"
#include "base/values/Value_NullFlag.h"
#include "base/values/Value_Numeric.h"

namespace qmx
{

using Value_datetime_base = Value_Numeric<kTypeDateTime, kCategoryDateTime, policyInPlace<type_traits<int64_t>>>;

class Value_datetime_imp : public I_ValueDateTime, public Value_datetime_base
{
    // One count serves all three interfaces; the template's is not used.
    QMX_IMPLEMENT_UNKNOWN

public:
    Value_datetime_imp& operator=(const Value_datetime_imp&) = delete;

    // 2201 I_Value, 2204 I_ValueDateTime, 1901 I_Serializable.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // I_ValueDateTime. Each setter replaces its bits only (cut to the field widths),
    // checks no range and clears the null flag.
    void put_DTFormat(const DTFormat* format) override { mFormat.Reset(format); }
    const DTFormat* get_DTFormat() const override { return mFormat.get(); }
    int32_t get_Year() const override { return DateYear(DateOf(mValue)); }
    void put_Year(int32_t year) override;
    uint16_t get_Month() const override { return DateMonth(DateOf(mValue)); }
    void put_Month(uint16_t month) override;
    uint16_t get_Day() const override { return DateDay(DateOf(mValue)); }
    void put_Day(uint16_t day) override;
    void get_Date(int32_t& year, uint16_t& month, uint16_t& day) const override;
    // The century rule applies to year; the time half stays.
    void put_Date(int32_t year, uint16_t month, uint16_t day) override;

    uint16_t get_Hours() const override { return TimeHours(TimeOf(mValue)); }
    void put_Hours(uint16_t hours) override;
    uint16_t get_Minutes() const override { return TimeMinutes(TimeOf(mValue)); }
    void put_Minutes(uint16_t minutes) override;
    uint16_t get_Seconds() const override { return TimeSeconds(TimeOf(mValue)); }
    void put_Seconds(uint16_t seconds) override;
    uint16_t get_Milliseconds() const override { return TimeMilliseconds(TimeOf(mValue)); }
    void put_Milliseconds(uint16_t milliseconds) override;
    void get_Time(uint16_t& hours, uint16_t& minutes, uint16_t& seconds, uint16_t& milliseconds) const override;
    // The date half stays.
    void put_Time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds) override;

    void get_DateTime(int32_t& year, uint16_t& month, uint16_t& day, uint16_t& hours, uint16_t& minutes,
                      uint16_t& seconds, uint16_t& milliseconds) const override;
    // Both halves replaced; no century rule.
    void put_DateTime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes, uint16_t seconds,
                      uint16_t milliseconds) override;

    // I_Value
    uint32_t get_MaxChars() const override { return mValue < 0 ? 24 : 23; }
    // maxChars is not consulted: the caller's buffer holds get_MaxChars() + 1 units.
    String get_String(int32_t maxChars) const override;
    UChar* get_String(UChar* out, int32_t maxChars) const override;
    char* get_String(char* out, int32_t maxChars) const override;
    using Value_datetime_base::put_String;
    // A null text leaves the value as it is (and still clears the null flag).
    void put_String(const UChar* first, const UChar* last) override;
    // The text ends at last, or at its zero when last is null.
    void put_String(const char* first, const char* last) override;

    void put_Boolean(bool) override {}
    bool get_Boolean() const override { return false; }
    void put_Byte(uint8_t) override {}
    uint8_t get_Byte() const override { return 0; }
    void put_Short(int16_t) override {}
    int16_t get_Short() const override { return 0; }
    void put_UShort(uint16_t) override {}
    uint16_t get_UShort() const override { return 0; }
    void put_Medium(int32_t) override {}
    int32_t get_Medium() const override { return 0; }
    void put_Long(int32_t) override {}
    int32_t get_Long() const override { return 0; }
    void put_ULong(uint32_t) override {}
    uint32_t get_ULong() const override { return 0; }
    void put_ULLong(uint64_t) override {}
    uint64_t get_ULLong() const override { return 0; }
    void put_Float(float) override {}
    float get_Float() const override { return 0.0f; }
    void put_Double(double) override {}
    double get_Double() const override { return 0.0; }

    // January 1 of year 1 through put_Year (2001 with the defaults), 00:00:00.001.
    void Init() override;
    // The next value: the time as for time values, but the milliseconds restart at
    // 1 after a carry; a time past 24:59:59.999 moves to the next date slot (every
    // month has 31) at 00:00:00.001; after 9999-12-31, and from 0, Init.
    void Increment() override;

protected:
    Value_datetime_imp(DateTimeEncoded value, const DTFormat* format) : Value_datetime_base(value), mFormat(format) {}
    // For clones: the value and remote flag are copied, the format is shared or
    // copied as the holder copies it; no reference.
    Value_datetime_imp(const Value_datetime_imp& other)
        : I_ValueDateTime(), Value_datetime_base(other), mFormat(other.mFormat)
    {
    }

private:
    void put_DateHalf(DateEncoded date);
    void put_TimeHalf(TimeEncoded time);

    DTFormatHolder mFormat;
};

class Value_datetime : public Value_datetime_imp
{
public:
    // The empty date-time 0.
    explicit Value_datetime(const DTFormat* format);
    // put_DateTime of the seven parts (no century rule).
    Value_datetime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes, uint16_t seconds,
                   uint16_t milliseconds, const DTFormat* format);
    // Both halves of other; remote flag false, no reference.
    Value_datetime(const Value_datetime& other, const DTFormat* format);

    smart_ptr<I_Value> Clone(bool copyData) const override;

protected:
    Value_datetime(const Value_datetime& other) = default;
};

extern template class Value_NullFlag<Value_datetime>;

// Null after construction without parts (see base/values/Value_NullFlag.h).
class Value_datetime_null : public Value_NullFlag<Value_datetime>
{
public:
    explicit Value_datetime_null(const DTFormat* format);
    // Not null.
    Value_datetime_null(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes, uint16_t seconds,
                        uint16_t milliseconds, const DTFormat* format);
    // Both halves and the null state of other.
    Value_datetime_null(const Value_datetime_null& other, const DTFormat* format);

    smart_ptr<I_Value> Clone(bool copyData) const override;

protected:
    Value_datetime_null(const Value_datetime_null& other) = default;
};

// Unchecked scan of 8-bit text in the format's order: one sscanf of the three date
// numbers and then hours, minutes, seconds, milliseconds, any one character between
// two numbers (the blank included); numbers not reached stay 0; a leading "-"
// negates the year. Returns the length of the year as written, which decides the
// century rule; a null text gives 0 and 4, an order outside kMDY ... kYDM 0 and 0.
uint16_t Convert_str_datetime_aa_fast(const char* text, const DTFormat* format, DateTimeEncoded& value);
// Validating parse of 8-bit text (see the top of this file); a null text does nothing.
void Convert_str_datetime_aa_aux(const char* text, const DTFormat* format, DateTimeEncoded& value);
// The same for UTF-16 text from text to end (a null end: to the zero unit).
void Convert_str_datetime_uu_aux(const UChar* text, const UChar* end, const DTFormat* format, DateTimeEncoded& value);
// Unchecked scan of UTF-16 text from text to end (a null end: to the zero unit);
// only the first 24 characters are looked at.
uint16_t Convert_str_datetime_uu_fast(const UChar* text, const UChar* end, const DTFormat* format,
                                      DateTimeEncoded& value);
// Prints the value and a zero into buffer, which holds 25 characters; returns the
// characters written (23 or 24; 0 for an order outside kMDY ... kYDM). The UTF-16
// form uses the low bytes of the separators.
int32_t Convert_datetime_str_fast(const DateTimeEncoded& value, EDateFormat order, char dateSeparator,
                                  char timeSeparator, char* buffer);
int32_t Convert_datetime_str_fast(const DateTimeEncoded& value, EDateFormat order, UChar dateSeparator,
                                  UChar timeSeparator, UChar* buffer);
// Text to date-time: the source's UTF-16 units from begin to end parsed with the
// target's format straight into the target's encoding; the target's null state is
// left to the caller. A target that is not a date-time value is left alone.
void Convert_str_datetime(const I_Value* source, I_Value* target);
// Date-time to text: the source's text (its own format) with a zero unit written at
// the target string value's begin, cut to the target's allocation, and the target's
// byte length set to 2 x the characters. A source that is not a date-time value, or
// a target without room for the zero unit, changes nothing.
void Convert_datetime_str(const I_Value* source, I_Value* target);

} // namespace qmx
