/*
 * Keeps a time of day as one packed 32-bit encoding and converts it to and from text. The value
 * classes hold the encoding and a format, and hand all text work to the free converters at the
 * end. UTF-16 input is narrowed and then follows the 8-bit path, and UTF-16 output is printed as
 * 8-bit text and widened. The checked parsers throw on bad text, while the fast ones accept
 * whatever the scan yields. Setters clear the null flag only after the encoding is stored.
 */
#include "base/values/Value_time.h"

#include <cstdio>
#include <cstring>

#include "base/errors/xException.h"
#include "base/text/DateTimeHelpers.h"
#include "base/text/NumberText.h"
#include "base/text/TerminatedText.h"
#include "base/text/TextRoutines.h"
#include "base/values/CalendarStep.h"
#include "base/values/DateTimeBuffers.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrTimeNotMatchFormat = 0x62503;   // ERR_TIME_VALUE_NOT_MATCH_FORMAT
constexpr uint32_t kErrTimeHaveWrongNumbers = 0x62504; // ERR_TIME_VALUE_HAVE_WRONG_NUMBERS

// Text in is narrowed into this many characters and a zero; text out always has
// this many characters.
constexpr size_t kTextChars = 12;

// The four numbers as the scan read them, before they are cut to their fields.
struct ScannedTime
{
    // Zero defaults matter because the scan leaves the parts it does not reach untouched. Sixteen
    // bits match %hu and keep numbers too large for their field visible to the range test.
    uint16_t hours = 0;
    uint16_t minutes = 0;
    uint16_t seconds = 0;
    uint16_t milliseconds = 0;
};

ScannedTime ScanTime(const char* text)
{
    ScannedTime scanned;
    char gap1, gap2, gap3;
    // Each %c takes one character of any kind, so 7.30 reads like 7:30. Milliseconds are a plain
    // number, not a decimal fraction: 07:30:05:5 means 5 ms and prints as 07:30:05:005.
    std::sscanf(text, "%hu%c%hu%c%hu%c%hu", &scanned.hours, &gap1, &scanned.minutes, &gap2, &scanned.seconds, &gap3,
                &scanned.milliseconds);
    return scanned;
}

} // namespace

// Value_time_imp

const INTERFACE_ITEM* Value_time_imp::GetInterfaceTable() const
{
    // The offsets are computed on the first call and then shared by all objects; the zero entry
    // ends the list.
    static const INTERFACE_ITEM table[] = {{IID_I_Value, OffsetOf<I_Value>(this)},
                                           {IID_I_ValueTime, OffsetOf<I_ValueTime>(this)},
                                           {IID_I_Serializable, OffsetOf<I_Serializable>(this)},
                                           {0, 0}};
    return table;
}

void Value_time_imp::put_Hours(uint16_t hours)
{
    // The other three parts are read back from the old encoding, so they survive even if the value
    // was null. An hour of 33 is cut to 1.
    mValue = EncodeTime(hours, TimeMinutes(mValue), TimeSeconds(mValue), TimeMilliseconds(mValue));
    put_IsNull(false);
}

void Value_time_imp::put_Minutes(uint16_t minutes)
{
    mValue = EncodeTime(TimeHours(mValue), minutes, TimeSeconds(mValue), TimeMilliseconds(mValue));
    put_IsNull(false);
}

void Value_time_imp::put_Seconds(uint16_t seconds)
{
    mValue = EncodeTime(TimeHours(mValue), TimeMinutes(mValue), seconds, TimeMilliseconds(mValue));
    put_IsNull(false);
}

void Value_time_imp::put_Milliseconds(uint16_t milliseconds)
{
    mValue = EncodeTime(TimeHours(mValue), TimeMinutes(mValue), TimeSeconds(mValue), milliseconds);
    put_IsNull(false);
}

void Value_time_imp::get_Time(uint16_t& hours, uint16_t& minutes, uint16_t& seconds, uint16_t& milliseconds) const
{
    // The null flag is not looked at; a null value hands out whatever its encoding holds.
    hours = TimeHours(mValue);
    minutes = TimeMinutes(mValue);
    seconds = TimeSeconds(mValue);
    milliseconds = TimeMilliseconds(mValue);
}

void Value_time_imp::put_Time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds)
{
    mValue = EncodeTime(hours, minutes, seconds, milliseconds);
    put_IsNull(false);
}

String Value_time_imp::get_String(int32_t) const
{
    String text;
    UChar* buffer = text.getBuffer(static_cast<int32_t>(kTextChars) + 1);
    // The buffer has one unit more than the text for the closing zero; n leaves that zero out of
    // the string's length.
    const int32_t n = Convert_time_str_uu_fast(mValue, mFormat->TimeSep, buffer);
    text.releaseBuffer(n);
    return text;
}

UChar* Value_time_imp::get_String(UChar* out, int32_t) const
{
    // The result points at the closing zero, so a caller can go on writing there.
    return out + Convert_time_str_uu_fast(mValue, mFormat->TimeSep, out);
}

char* Value_time_imp::get_String(char* out, int32_t) const
{
    return out + Convert_time_str_aa_fast(mValue, SeparatorByte(mFormat->TimeSep), out);
}

void Value_time_imp::put_String(const UChar* first, const UChar* last)
{
    // If the parser throws, the null flag keeps its old state, even where the encoding has already
    // changed.
    Convert_str_time_uu_aux(first, last, mFormat.get(), mValue);
    put_IsNull(false);
}

void Value_time_imp::put_String(const char* first, const char* last)
{
    // The terminated copy is a temporary that lives until the call returns, so the parser must not
    // keep the pointer.
    Convert_str_time_aa_aux(TerminatedText<char>(first, last).c_str(), mFormat.get(), mValue);
    put_IsNull(false);
}

void Value_time_imp::Init()
{
    // Together the four setters replace every field, so the old time does not matter. The
    // resulting encoding is 1, and the value is no longer null.
    put_Hours(0);
    put_Minutes(0);
    put_Seconds(0);
    put_Milliseconds(1);
}

void Value_time_imp::Increment()
{
    // Zero is tested first, so midnight goes to 00:00:00.001 without StepClock being called.
    if (mValue == 0 || !StepClock(*this, 0))
        Init();
}

// Value_time

Value_time::Value_time(const DTFormat* format) : Value_time_imp(0, format) {}

Value_time::Value_time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds,
                       const DTFormat* format)
    : Value_time_imp(EncodeTime(hours, minutes, seconds, milliseconds), format)
{
}

// Only the raw encoding is taken from other; the new value uses the format given here.
Value_time::Value_time(const Value_time& other, const DTFormat* format) : Value_time_imp(other.get_ULong(), format) {}

smart_ptr<I_Value> Value_time::Clone(bool copyData) const
{
    return AdoptClone(new Value_time(*this), copyData);
}

// Value_time_null

Value_time_null::Value_time_null(const DTFormat* format) : Value_NullFlag(true, format) {}

Value_time_null::Value_time_null(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds,
                                 const DTFormat* format)
    : Value_NullFlag(false, hours, minutes, seconds, milliseconds, format)
{
}

// The null state is passed separately because the cast reduces other to its plain time part.
Value_time_null::Value_time_null(const Value_time_null& other, const DTFormat* format)
    : Value_NullFlag(other.get_IsNull(), static_cast<const Value_time&>(other), format)
{
}

smart_ptr<I_Value> Value_time_null::Clone(bool copyData) const
{
    return AdoptClone(new Value_time_null(*this), copyData);
}

// Free converters

void Convert_str_time_aa_fast(const char* text, const DTFormat*, TimeEncoded& time)
{
    // Unlike the checked parser, which leaves the target alone on null text, this one overwrites
    // it with 0.
    if (!text)
    {
        time = 0;
        return;
    }
    const ScannedTime scanned = ScanTime(text);
    time = EncodeTime(scanned.hours, scanned.minutes, scanned.seconds, scanned.milliseconds);
}

void Convert_str_time_aa_aux(const char* text, const DTFormat* format, TimeEncoded& time)
{
    if (!text)
        return;
    // The check runs before time is written, so a format error leaves the old value intact. A
    // nonzero result is the position reported in the error.
    const int32_t position = CheckTimeStringFormat(text, format);
    if (position != 0)
        throw xValueError(kErrTimeNotMatchFormat, text, ToCharPtr(position).c_str(),
                          TimeFormText(DTFormatOrDefault(format)).c_str());

    const ScannedTime scanned = ScanTime(text);
    // Stored before the range test, so the caller's time changes even when the numbers are
    // rejected: 7:75 leaves 07:11, as 75 modulo 64 is 11, and then throws. Each part is tested
    // alone, so 24:59:59:999 passes.
    time = EncodeTime(scanned.hours, scanned.minutes, scanned.seconds, scanned.milliseconds);
    // The numbers as typed: 32 must not pass as hour 0 after the cut to 5 bits.
    if (scanned.hours > 24 || scanned.minutes > 59 || scanned.seconds > 59 || scanned.milliseconds > 999)
        throw xValueError(kErrTimeHaveWrongNumbers, text);
}

void Convert_str_time_uu_aux(const UChar* text, const UChar* end, const DTFormat* format, TimeEncoded& time)
{
    if (!text)
        return;
    char narrow[kTextChars + 1];
    // Text that is too long or does not fit the format throws here. What remains is short enough
    // for the buffer, and the 8-bit parser below adds the range test.
    NarrowCheckedText(text, TextUnits(text, end), narrow, kTextChars, CheckTimeStringFormat, format,
                      kErrTimeNotMatchFormat, TimeFormText);
    Convert_str_time_aa_aux(narrow, format, time);
}

void Convert_str_time_uu_fast(const UChar* text, const UChar* end, const DTFormat* format, TimeEncoded& time)
{
    if (!text)
    {
        time = 0;
        return;
    }
    char narrow[kTextChars + 1];
    // Longer text is cut without an error, so 07:30:05:2509 is read as 07:30:05:250.
    NarrowCutText(text, TextUnits(text, end), narrow, kTextChars);
    Convert_str_time_aa_fast(narrow, format, time);
}

// The millisecond field can hold up to 32767, so the remainder keeps it to three digits: 1250
// prints as 250. That fixes the length at 12 characters, and the buffer must hold 13.
int32_t Convert_time_str_aa_fast(const TimeEncoded& time, char separator, char* buffer)
{
    // Hours have 5 bits, minutes and seconds 6, so no part needs more than 2 digits.
    const int n = std::snprintf(buffer, kTextChars + 1, "%.2u%c%.2u%c%.2u%c%.3u", unsigned{TimeHours(time)}, separator,
                                unsigned{TimeMinutes(time)}, separator, unsigned{TimeSeconds(time)}, separator,
                                TimeMilliseconds(time) % 1000u);
    // A failed print counts as no characters, so callers that add the result to a pointer never
    // step backwards.
    return n < 0 ? 0 : n;
}

int32_t Convert_time_str_uu_fast(const TimeEncoded& time, UChar separator, UChar* buffer)
{
    char text[kTextChars + 1];
    // The separator is reduced to one byte first, since the printing is done in 8-bit text.
    const int32_t n = Convert_time_str_aa_fast(time, SeparatorByte(separator), text);
    pzu_a2u(text, buffer, n, true);
    return n;
}

void Convert_str_time(const I_Value* source, I_Value* target)
{
    // Uses the checked parser, so bad source text throws instead of yielding a partial time.
    ParseTextIntoTemporal<I_ValueTime, TimeEncoded>(source, target, Convert_str_time_uu_aux);
}

void Convert_time_str(const I_Value* source, I_Value* target)
{
    // The lambda adapts the converter, which wants only the separator, to a helper that supplies
    // the whole format.
    PrintTemporalIntoText<I_ValueTime, TimeEncoded, kTextChars>(
        source, target, [](const TimeEncoded& time, const DTFormat& format, UChar* text)
        { return Convert_time_str_uu_fast(time, format.TimeSep, text); });
}

} // namespace qmx
