// Date values (type code 16): a DateEncoded held in the numeric value template,
// with a DTFormat that governs the text form.
//
// Text form: month and day of two digits, the year of four (the year remainder
// 10000, a minus before it when negative), in the format's order, joined by the
// low byte of its DateSep: 10 characters, 11 for a negative year. Parsing checks
// the text against the order's pattern (base/text/DateTimeHelpers.h), scans it,
// tests the numbers as typed (month 1-12 and day 1-31, or all three 0) and moves a
// year written with 1 to 3 characters into a century. Bad text throws xValueError:
//   0x62501 ERR_DATE_VALUE_NOT_MATCH_FORMAT (text, 1-based position): the value
//           is unchanged;
//   0x62502 ERR_DATE_VALUE_HAVE_WRONG_NUMBERS (text): the value holds the scanned
//           numbers cut to their fields.
// UTF-16 text is narrowed into a buffer of 11 characters; a longer text is
// rejected with 0x62501 at position 12.
//
// The date is not a number for the typed access: the typed puts do nothing and
// the typed gets give 0, except put_Long/put_ULong (the raw encoding, unchecked),
// get_Long/get_ULong and get_LLong (the encoding). Stream form: the encoding as a
// signed 32-bit item; packet form: put_LongParam of the encoding (most significant
// byte first, so 2005-12-31 goes as 00 0F AB 9F). Neither carries format or null.
//
// Format ownership: a caller's format is held by pointer and must outlive the
// value; a null format makes the value build its own from the locale, which it
// deletes. Clones share a caller's format and copy an own one.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/values/DTFormatHolder.h"
#include "base/values/DateTimeEncoding.h"
#include "base/values/I_ValueDate.h"
#include "base/values/Value_Nullable.h"
#include "base/values/Value_Numeric.h"

namespace qmx
{

using Value_date_base = Value_Numeric<kTypeDate, kCategoryDate, policyInPlace<type_traits<int32_t>>>;

class Value_date_imp : public I_ValueDate, public Value_date_base
{
    // One count serves all three interfaces; the template's is not used.
    QMX_IMPLEMENT_UNKNOWN

public:
    Value_date_imp(const Value_date_imp&) = delete;
    Value_date_imp& operator=(const Value_date_imp&) = delete;

    // 2201 I_Value, 1901 I_Serializable, 2203 I_ValueDate.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // I_ValueDate. The part setters cut to the field widths, check no range and
    // clear the null flag; put_Year applies the century rule, put_Date does not.
    void put_DTFormat(const DTFormat* format) override;
    const DTFormat* get_DTFormat() const override { return mFormat.get(); }
    int32_t get_Year() const override { return DateYear(mValue); }
    void put_Year(int32_t year) override;
    uint16_t get_Month() const override { return DateMonth(mValue); }
    void put_Month(uint16_t month) override;
    uint16_t get_Day() const override { return DateDay(mValue); }
    void put_Day(uint16_t day) override;
    void get_Date(int32_t& year, uint16_t& month, uint16_t& day) const override;
    void put_Date(int32_t year, uint16_t month, uint16_t day) override;

    // I_Value
    uint32_t get_MaxChars() const override { return mValue < 0 ? 11 : 10; }
    // maxChars is not consulted: the caller's buffer holds get_MaxChars() + 1 units.
    String get_String(int32_t maxChars) const override;
    UChar* get_String(UChar* out, int32_t maxChars) const override;
    char* get_String(char* out, int32_t maxChars) const override;
    using Value_date_base::put_String;
    // A null text leaves the date as it is (and still clears the null flag).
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
    void put_LLong(int64_t) override {}
    void put_ULLong(uint64_t) override {}
    uint64_t get_ULLong() const override { return 0; }
    void put_Float(float) override {}
    float get_Float() const override { return 0.0f; }
    void put_Double(double) override {}
    double get_Double() const override { return 0.0; }

    // January 1 of year 1 through put_Year, so the century rule applies (2001 with
    // the defaults).
    void Init() override;
    // The next date in encoding order: every month has 31 day slots; after
    // 9999-12-31, and from the empty date, Init.
    void Increment() override;

protected:
    Value_date_imp(DateEncoded date, const DTFormat* format) : Value_date_base(date), mFormat(format) {}
    // For clones: the format is shared or copied as the holder copies it.
    Value_date_imp(DateEncoded date, const DTFormatHolder& format) : Value_date_base(date), mFormat(format) {}

    const DTFormatHolder& get_FormatHolder() const { return mFormat; }

private:
    DTFormatHolder mFormat;
};

class Value_date : public Value_date_imp
{
public:
    // The empty date 0.
    explicit Value_date(const DTFormat* format);
    // put_Date(year, month, day): no century rule.
    Value_date(int32_t year, uint16_t month, uint16_t day, const DTFormat* format);
    // The encoding of other; remote flag false, no reference.
    Value_date(const Value_date& other, const DTFormat* format);

    smart_ptr<I_Value> Clone(bool copyData) const override;

protected:
    Value_date(DateEncoded date, const DTFormatHolder& format) : Value_date_imp(date, format) {}
};

// Null after construction without a date. Null sorts before every date; a null
// value holds 0, its text forms are empty (for a positive maxChars) and
// get_String(maxChars) gives the empty string.
class Value_date_null : public Value_date, private policyNullable<policyInPlace<type_traits<int32_t>>>
{
public:
    explicit Value_date_null(const DTFormat* format);
    // Not null.
    Value_date_null(int32_t year, uint16_t month, uint16_t day, const DTFormat* format);
    // The encoding and the null state of other.
    Value_date_null(const Value_date& other, const DTFormat* format);

    // With maxChars 0 or less a null value prints its stored date (0).
    String get_String(int32_t maxChars) const override;
    UChar* get_String(UChar* out, int32_t maxChars) const override;
    char* get_String(char* out, int32_t maxChars) const override;
    smart_ptr<I_Value> Clone(bool copyData) const override;
    bool get_IsNullable() const override { return true; }
    bool get_IsNull() const override { return mIsNull; }
    void put_IsNull(bool isNull) override;
    int32_t Compare(const I_Value& other, COMPARE_TYPE kind) const override;

private:
    Value_date_null(DateEncoded date, const DTFormatHolder& format, bool isNull);
};

// Unchecked scan of 8-bit text in the format's order (sscanf, any one character
// between the numbers; numbers not reached stay 0; a leading "-" negates the
// year). Returns the length of the year as written, which decides the century
// rule; a null text gives the date 0 and 4.
uint16_t Convert_str_date_aa_fast(const char* text, const DTFormat* format, DateEncoded& date);
// Validating parse of 8-bit text (see the top of this file); a null text does nothing.
void Convert_str_date_aa_aux(const char* text, const DTFormat* format, DateEncoded& date);
// The same for UTF-16 text from text to end (a null end: to the zero unit).
void Convert_str_date_uu_aux(const UChar* text, const UChar* end, const DTFormat* format, DateEncoded& date);
// Unchecked scan of UTF-16 text from text to end (a null end: to the zero unit);
// only the first 11 characters are looked at.
uint16_t Convert_str_date_uu_fast(const UChar* text, const UChar* end, const DTFormat* format, DateEncoded& date);
// Prints the date and a zero into buffer, which holds 12 characters; returns the
// characters written (at most 11; 0 for an order outside kMDY ... kYDM). The UTF-16
// form uses the low byte of the separator.
int32_t Convert_date_str_fast(const DateEncoded& date, EDateFormat order, char separator, char* buffer);
int32_t Convert_date_str_fast(const DateEncoded& date, EDateFormat order, UChar separator, UChar* buffer);
// Text to date: the source's UTF-16 units from begin to end parsed with the
// target's format straight into the target date's encoding; the target's null
// state is left to the caller. A target that is not a date value is left alone.
void Convert_str_date(const I_Value* source, I_Value* target);
// Date to text: the source date's text (its own format) with a zero unit written at
// the target string value's begin, cut to the target's allocation, and the target's
// byte length set to 2 x the characters. A source that is not a date value, or a
// target without room for the zero unit, changes nothing.
void Convert_date_str(const I_Value* source, I_Value* target);

} // namespace qmx
