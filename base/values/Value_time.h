// Time values (type code 17): a TimeEncoded held in the numeric value template,
// with a DTFormat whose TimeSep (its low byte) joins the parts of the text form.
//
// Text form: hours, minutes and seconds of two digits and the milliseconds
// (remainder 1000) of three, always 12 characters, as in 07:30:05:250. Text in:
// hours of 1 or 2 digits, then optionally the separator and minutes (1-2 digits),
// seconds (1-2) and milliseconds (1-3), a part being left out only with all that
// follow it; blanks, signs, points are not accepted. The numbers are tested as
// typed: hours up to 24, minutes and seconds up to 59. Bad text throws xValueError:
//   0x62503 ERR_TIME_VALUE_NOT_MATCH_FORMAT (text, 1-based position): the value is
//           unchanged;
//   0x62504 ERR_TIME_VALUE_HAVE_WRONG_NUMBERS (text): the value holds the scanned
//           numbers cut to their fields.
// UTF-16 text is narrowed into a buffer of 12 characters; a longer text cannot be
// a time and is rejected with 0x62503.
//
// The time is not a number for the typed access: the typed puts do nothing and the
// typed gets give 0, except put_Long/put_ULong (the raw encoding, unchecked),
// get_Long/get_ULong and get_LLong (the encoding, without sign). Stream form: the
// encoding as an unsigned 32-bit item; packet form: put_ULongParam (07:30:05.250
// goes as 3B C2 80 FA). Neither carries format or null flag.
//
// Format ownership is that of the date values (base/values/DTFormatHolder.h).
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/values/DTFormatHolder.h"
#include "base/values/DateTimeEncoding.h"
#include "base/values/I_ValueTime.h"
#include "base/values/Value_NullFlag.h"
#include "base/values/Value_Numeric.h"

namespace qmx
{

using Value_time_base = Value_Numeric<kTypeTime, kCategoryTime, policyInPlace<type_traits<uint32_t>>>;

class Value_time_imp : public I_ValueTime, public Value_time_base
{
    // One count serves all three interfaces; the template's is not used.
    QMX_IMPLEMENT_UNKNOWN

public:
    Value_time_imp& operator=(const Value_time_imp&) = delete;

    // 2201 I_Value, 2205 I_ValueTime, 1901 I_Serializable.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // I_ValueTime. The part setters cut to the field widths (hours modulo 32,
    // minutes and seconds modulo 64, milliseconds modulo 32768), check no range and
    // clear the null flag.
    void put_DTFormat(const DTFormat* format) override { mFormat.Reset(format); }
    const DTFormat* get_DTFormat() const override { return mFormat.get(); }
    uint16_t get_Hours() const override { return TimeHours(mValue); }
    void put_Hours(uint16_t hours) override;
    uint16_t get_Minutes() const override { return TimeMinutes(mValue); }
    void put_Minutes(uint16_t minutes) override;
    uint16_t get_Seconds() const override { return TimeSeconds(mValue); }
    void put_Seconds(uint16_t seconds) override;
    uint16_t get_Milliseconds() const override { return TimeMilliseconds(mValue); }
    void put_Milliseconds(uint16_t milliseconds) override;
    void get_Time(uint16_t& hours, uint16_t& minutes, uint16_t& seconds, uint16_t& milliseconds) const override;
    void put_Time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds) override;

    // I_Value
    uint32_t get_MaxChars() const override { return 12; }
    // maxChars is not consulted: the caller's buffer holds 13 units.
    String get_String(int32_t maxChars) const override;
    UChar* get_String(UChar* out, int32_t maxChars) const override;
    char* get_String(char* out, int32_t maxChars) const override;
    using Value_time_base::put_String;
    // A null text leaves the time as it is (and still clears the null flag).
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

    // 00:00:00.001, the smallest time that is not 0.
    void Init() override;
    // The next time in encoding order: 23:59:59.999 is followed by 24:00:00.000;
    // after 24:59:59.999, and from 0, Init.
    void Increment() override;

protected:
    Value_time_imp(TimeEncoded time, const DTFormat* format) : Value_time_base(time), mFormat(format) {}
    // For clones: the time and remote flag are copied, the format is shared or
    // copied as the holder copies it; no reference.
    Value_time_imp(const Value_time_imp& other) : I_ValueTime(), Value_time_base(other), mFormat(other.mFormat) {}

private:
    DTFormatHolder mFormat;
};

class Value_time : public Value_time_imp
{
public:
    // Midnight, 0.
    explicit Value_time(const DTFormat* format);
    // put_Time of the four parts.
    Value_time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds, const DTFormat* format);
    // The encoding of other; remote flag false, no reference.
    Value_time(const Value_time& other, const DTFormat* format);

    smart_ptr<I_Value> Clone(bool copyData) const override;

protected:
    Value_time(const Value_time& other) = default;
};

extern template class Value_NullFlag<Value_time>;

// Null after construction without parts (see base/values/Value_NullFlag.h).
class Value_time_null : public Value_NullFlag<Value_time>
{
public:
    explicit Value_time_null(const DTFormat* format);
    // Not null.
    Value_time_null(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds, const DTFormat* format);
    // The encoding and the null state of other.
    Value_time_null(const Value_time_null& other, const DTFormat* format);

    smart_ptr<I_Value> Clone(bool copyData) const override;

protected:
    Value_time_null(const Value_time_null& other) = default;
};

// Unchecked scan of 8-bit text: sscanf "%hu%c%hu%c%hu%c%hu" (any one character
// between the numbers, numbers not reached stay 0), cut to the fields. The format
// is not consulted; a null text gives 0.
void Convert_str_time_aa_fast(const char* text, const DTFormat* format, TimeEncoded& time);
// Validating parse of 8-bit text (see the top of this file); a null text does nothing.
void Convert_str_time_aa_aux(const char* text, const DTFormat* format, TimeEncoded& time);
// The same for UTF-16 text from text to end (a null end: to the zero unit).
void Convert_str_time_uu_aux(const UChar* text, const UChar* end, const DTFormat* format, TimeEncoded& time);
// Unchecked scan of UTF-16 text from text to end (a null end: to the zero unit);
// only the first 12 characters are looked at; a null text gives 0.
void Convert_str_time_uu_fast(const UChar* text, const UChar* end, const DTFormat* format, TimeEncoded& time);
// Prints the time and a zero into buffer, which holds 13 characters; returns 12.
// The UTF-16 form uses the low byte of the separator.
int32_t Convert_time_str_aa_fast(const TimeEncoded& time, char separator, char* buffer);
int32_t Convert_time_str_uu_fast(const TimeEncoded& time, UChar separator, UChar* buffer);
// Text to time: the source's UTF-16 units from begin to end parsed with the target's
// format straight into the target time's encoding; the target's null state is left
// to the caller. A target that is not a time value is left alone.
void Convert_str_time(const I_Value* source, I_Value* target);
// Time to text: the source time's 12 characters (its own format's TimeSep) with a
// zero unit written at the target string value's begin, cut to the target's
// allocation, and the target's byte length set to 2 x the characters. A source that
// is not a time value, or a target without room for the zero unit, changes nothing.
void Convert_time_str(const I_Value* source, I_Value* target);

} // namespace qmx
