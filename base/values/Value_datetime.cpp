/*
 * Packs, parses, prints and steps date-times kept as one 64-bit number, with the date word above
 * the time word. Single-part setters unpack one half, swap a part and store it through
 * put_DateHalf or put_TimeHalf, which also clear the null flag. UTF-16 text is narrowed and handed
 * to the 8-bit parse, which checks the pattern, scans, stores, tests the numbers and last applies
 * the century rule; that order decides what the value holds after an error. Printing goes the
 * other way: the 8-bit form joins the date and time texts, and the UTF-16 form widens the result.
 */
#include "base/values/Value_datetime.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/errors/xException.h"
#include "base/text/DateTimeHelpers.h"
#include "base/text/NumberText.h"
#include "base/text/TerminatedText.h"
#include "base/text/TextRoutines.h"
#include "base/values/CalendarStep.h"
#include "base/values/DateTimeBuffers.h"
#include "base/values/Value_date.h"
#include "base/values/Value_time.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrDateTimeNotMatchFormat = 0x62505;   // ERR_DATETIME_VALUE_NOT_MATCH_FORMAT
constexpr uint32_t kErrDateTimeHaveWrongNumbers = 0x62506; // ERR_DATETIME_VALUE_HAVE_WRONG_NUMBERS

// Text in is narrowed into this many characters and a zero; text out has at most
// this many ("12/31/-0005 07:30:05:250").
constexpr size_t kTextChars = 24;

// The seven numbers as the scan read them, before they are cut to their fields.
struct ScannedDateTime
{
    int32_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hours = 0;
    uint16_t minutes = 0;
    uint16_t seconds = 0;
    uint16_t milliseconds = 0;
    // Convert_str_datetime_aa_aux applies the century rule to lengths up to 3, so 4 stands for a
    // year written in full.
    uint16_t yearLength = 4;

    // The cut to the field widths happens here, so range tests must look at the members and not at
    // the encoded result.
    DateTimeEncoded Encoded() const
    {
        return EncodeDateTime(EncodeDate(year, month, day), EncodeTime(hours, minutes, seconds, milliseconds));
    }
};

// Characters of the year as written: after the last date separator up to the last
// blank that follows it, or to the end (MDY, DMY); before the first separator, a
// leading minus included (YMD, YDM); between the first and the second (MYD, DYM).
// 0 when those separators are missing.
uint16_t YearLength(const char* text, EDateFormat order, char separator)
{
    // A zero separator would make strchr and strrchr find the end of the text, and the searches
    // from the next character would then read past it.
    if (separator == '\0')
        return 0;
    size_t length = 0;
    if (order == kMDY || order == kDMY)
    {
        const char* last = std::strrchr(text, separator);
        if (last)
        {
            // The blank before the time ends the year: in "12/31/05 07:30" the last separator is
            // at index 5 and the blank at 8, which gives 8 - 5 - 1 = 2.
            const char* blank = std::strrchr(last + 1, ' ');
            length = blank ? static_cast<size_t>(blank - last - 1) : std::strlen(last + 1);
        }
    }
    else if (order == kYMD || order == kYDM)
    {
        const char* first = std::strchr(text, separator);
        length = first ? static_cast<size_t>(first - text) : 0;
    }
    else
    {
        // For "12/2005/31" the separators are at 2 and 7, so the length is 7 - 2 - 1 = 4.
        const char* first = std::strchr(text, separator);
        const char* second = first ? std::strchr(first + 1, separator) : nullptr;
        length = second ? static_cast<size_t>(second - first - 1) : 0;
    }
    // Capped instead of cut: a length of 65538 would otherwise wrap to 2 and pass for a short
    // year.
    return static_cast<uint16_t>(length < 0xFFFF ? length : 0xFFFF);
}

// Reads the text with one sscanf chosen by the place of the year, and measures the year separately
// from the text, since the number alone cannot tell "05" from "0005". It tests nothing; the caller
// judges the numbers.
ScannedDateTime ScanDateTime(const char* text, const DTFormat& format)
{
    ScannedDateTime s;
    // A minus at the very start is stepped over here and applied to the year at the end, even in
    // orders where the month or day comes first.
    const char* numbers = *text == '-' ? text + 1 : text;

    // The date numbers in text order: `first` and `second` are month and day in the
    // order's sequence, the year stands before, between or after them. The year is
    // read as an unsigned 32-bit number (a minus before it wraps it to the negative
    // year), the other numbers as unsigned 16-bit.
    uint16_t* first = &s.month;
    uint16_t* second = &s.day;
    int yearAt = 0;
    switch (format.DateFormat)
    {
    case kMDY:
        yearAt = 2;
        break;
    case kDMY:
        // The first number of the text now lands in the day: "31/12/2005" gives day 31 and month
        // 12.
        std::swap(first, second);
        yearAt = 2;
        break;
    case kYMD:
        break;
    case kYDM:
        std::swap(first, second);
        break;
    case kMYD:
        yearAt = 1;
        break;
    case kDYM:
        std::swap(first, second);
        yearAt = 1;
        break;
    default:
        s.yearLength = 0;
        return s;
    }
    uint32_t year = 0;
    // These take the single characters between the numbers and are not looked at again.
    char g1, g2, g3, g4, g5, g6;
    // The year needs a 32-bit conversion and the others 16-bit ones, so its place calls for a
    // format string of its own and not just swapped pointers. The count that sscanf returns is not
    // needed: it stops where the text ends, so "12/31/2005" leaves the four time numbers at 0,
    // which is midnight.
    if (yearAt == 0)
        std::sscanf(numbers, "%" SCNu32 "%c%hu%c%hu%c%hu%c%hu%c%hu%c%hu", &year, &g1, first, &g2, second, &g3, &s.hours,
                    &g4, &s.minutes, &g5, &s.seconds, &g6, &s.milliseconds);
    else if (yearAt == 1)
        std::sscanf(numbers, "%hu%c%" SCNu32 "%c%hu%c%hu%c%hu%c%hu%c%hu", first, &g1, &year, &g2, second, &g3, &s.hours,
                    &g4, &s.minutes, &g5, &s.seconds, &g6, &s.milliseconds);
    else
        std::sscanf(numbers, "%hu%c%hu%c%" SCNu32 "%c%hu%c%hu%c%hu%c%hu", first, &g1, second, &g2, &year, &g3, &s.hours,
                    &g4, &s.minutes, &g5, &s.seconds, &g6, &s.milliseconds);
    // Measured on the whole text, so a leading minus counts: "-99/12/31" in year-first order has
    // length 3.
    s.yearLength = YearLength(text, format.DateFormat, SeparatorByte(format.DateSep));
    if (numbers != text)
        year = 0u - year;
    s.year = static_cast<int32_t>(year);
    return s;
}

} // namespace

// Value_datetime_imp

const INTERFACE_ITEM* Value_datetime_imp::GetInterfaceTable() const
{
    // Built once, at the first call, and shared by all later calls; the pair of zeros is the last
    // entry.
    static const INTERFACE_ITEM table[] = {{IID_I_Value, OffsetOf<I_Value>(this)},
                                           {IID_I_ValueDateTime, OffsetOf<I_ValueDateTime>(this)},
                                           {IID_I_Serializable, OffsetOf<I_Serializable>(this)},
                                           {0, 0}};
    return table;
}

// Swaps the date word and carries the time word over unchanged. Because the null flag is cleared
// as well, setting one part of a null value makes it a real value whose other parts are whatever
// was stored.
void Value_datetime_imp::put_DateHalf(DateEncoded date)
{
    mValue = EncodeDateTime(date, TimeOf(mValue));
    put_IsNull(false);
}

// Counterpart of put_DateHalf: the date word is carried over, and the null flag is cleared.
void Value_datetime_imp::put_TimeHalf(TimeEncoded time)
{
    mValue = EncodeDateTime(DateOf(mValue), time);
    put_IsNull(false);
}

// The century rule reads the current format, so a caller who wants another rule must set the
// format before the year.
void Value_datetime_imp::put_Year(int32_t year)
{
    const DateEncoded date = DateOf(mValue);
    put_DateHalf(EncodeDate(ApplyCenturyRule(year, *mFormat), DateMonth(date), DateDay(date)));
}

// Only the field width limits the month: 13 is stored as 13, while 17 is cut to 1.
void Value_datetime_imp::put_Month(uint16_t month)
{
    const DateEncoded date = DateOf(mValue);
    put_DateHalf(EncodeDate(DateYear(date), month, DateDay(date)));
}

void Value_datetime_imp::put_Day(uint16_t day)
{
    const DateEncoded date = DateOf(mValue);
    put_DateHalf(EncodeDate(DateYear(date), DateMonth(date), day));
}

void Value_datetime_imp::get_Date(int32_t& year, uint16_t& month, uint16_t& day) const
{
    const DateEncoded date = DateOf(mValue);
    year = DateYear(date);
    month = DateMonth(date);
    day = DateDay(date);
}

void Value_datetime_imp::put_Date(int32_t year, uint16_t month, uint16_t day)
{
    put_DateHalf(EncodeDate(ApplyCenturyRule(year, *mFormat), month, day));
}

void Value_datetime_imp::put_Hours(uint16_t hours)
{
    const TimeEncoded time = TimeOf(mValue);
    put_TimeHalf(EncodeTime(hours, TimeMinutes(time), TimeSeconds(time), TimeMilliseconds(time)));
}

void Value_datetime_imp::put_Minutes(uint16_t minutes)
{
    const TimeEncoded time = TimeOf(mValue);
    put_TimeHalf(EncodeTime(TimeHours(time), minutes, TimeSeconds(time), TimeMilliseconds(time)));
}

void Value_datetime_imp::put_Seconds(uint16_t seconds)
{
    const TimeEncoded time = TimeOf(mValue);
    put_TimeHalf(EncodeTime(TimeHours(time), TimeMinutes(time), seconds, TimeMilliseconds(time)));
}

void Value_datetime_imp::put_Milliseconds(uint16_t milliseconds)
{
    const TimeEncoded time = TimeOf(mValue);
    put_TimeHalf(EncodeTime(TimeHours(time), TimeMinutes(time), TimeSeconds(time), milliseconds));
}

void Value_datetime_imp::get_Time(uint16_t& hours, uint16_t& minutes, uint16_t& seconds, uint16_t& milliseconds) const
{
    const TimeEncoded time = TimeOf(mValue);
    hours = TimeHours(time);
    minutes = TimeMinutes(time);
    seconds = TimeSeconds(time);
    milliseconds = TimeMilliseconds(time);
}

void Value_datetime_imp::put_Time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds)
{
    put_TimeHalf(EncodeTime(hours, minutes, seconds, milliseconds));
}

void Value_datetime_imp::get_DateTime(int32_t& year, uint16_t& month, uint16_t& day, uint16_t& hours, uint16_t& minutes,
                                      uint16_t& seconds, uint16_t& milliseconds) const
{
    get_Date(year, month, day);
    get_Time(hours, minutes, seconds, milliseconds);
}

// The year is taken literally: year 1 stays 1 here, whereas put_Date turns it into 2001 with the
// default format.
void Value_datetime_imp::put_DateTime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                                      uint16_t seconds, uint16_t milliseconds)
{
    mValue = EncodeDateTime(EncodeDate(year, month, day), EncodeTime(hours, minutes, seconds, milliseconds));
    put_IsNull(false);
}

String Value_datetime_imp::get_String(int32_t) const
{
    String text;
    // Room for the longest text and its zero. For an unknown order n is 0 and the string comes out
    // empty.
    UChar* buffer = text.getBuffer(static_cast<int32_t>(kTextChars) + 1);
    const int32_t n =
        Convert_datetime_str_fast(mValue, mFormat->DateFormat, mFormat->DateSep, mFormat->TimeSep, buffer);
    text.releaseBuffer(n);
    return text;
}

// Returns the position of the closing zero, so a caller can go on writing from there.
UChar* Value_datetime_imp::get_String(UChar* out, int32_t) const
{
    return out + Convert_datetime_str_fast(mValue, mFormat->DateFormat, mFormat->DateSep, mFormat->TimeSep, out);
}

char* Value_datetime_imp::get_String(char* out, int32_t) const
{
    return out + Convert_datetime_str_fast(mValue, mFormat->DateFormat, SeparatorByte(mFormat->DateSep),
                                           SeparatorByte(mFormat->TimeSep), out);
}

void Value_datetime_imp::put_String(const UChar* first, const UChar* last)
{
    // The parse writes straight into mValue. If it throws, the next line is not reached and a null
    // value keeps its null flag.
    Convert_str_datetime_uu_aux(first, last, mFormat.get(), mValue);
    put_IsNull(false);
}

void Value_datetime_imp::put_String(const char* first, const char* last)
{
    // The scan and the searches need a zero at the end, which a range given by two pointers may
    // lack. The temporary lives until the call has returned.
    Convert_str_datetime_aa_aux(TerminatedText<char>(first, last).c_str(), mFormat.get(), mValue);
    put_IsNull(false);
}

// Works through the setters, so a null value comes out not null. The result is never 0, because
// the millisecond is 1, and so the next Increment steps on from it instead of starting again.
void Value_datetime_imp::Init()
{
    put_Day(1);
    put_Month(1);
    put_Year(1);
    put_Hours(0);
    put_Minutes(0);
    put_Seconds(0);
    put_Milliseconds(1);
}

// Treats 0 as "not started". Otherwise the clock is stepped first, and the date only when the
// clock has run out: 2005-02-28 24:59:59.999 goes to 2005-02-29 00:00:00.001, a slot that exists
// in the encoding though not in the calendar.
void Value_datetime_imp::Increment()
{
    if (mValue == 0)
        Init();
    else if (!StepClock(*this, 1))
    {
        // The next date slot, as the date values step, and the day starts again at
        // the first time that the other carries give.
        if (StepDate(*this))
            put_Time(0, 0, 0, 1);
        else
            Init();
    }
}

// Value_datetime

Value_datetime::Value_datetime(const DTFormat* format) : Value_datetime_imp(0, format) {}

// The parts are encoded in the initializer, so no virtual setter runs during construction.
Value_datetime::Value_datetime(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                               uint16_t seconds, uint16_t milliseconds, const DTFormat* format)
    : Value_datetime_imp(
          EncodeDateTime(EncodeDate(year, month, day), EncodeTime(hours, minutes, seconds, milliseconds)), format)
{
}

// Takes only the raw encoding from other, through the one typed get that yields it; the format
// comes from the argument and not from other.
Value_datetime::Value_datetime(const Value_datetime& other, const DTFormat* format)
    : Value_datetime_imp(other.get_LLong(), format)
{
}

// Uses the protected copy constructor, which also takes over the format by the holder's rules;
// copyData is left to AdoptClone.
smart_ptr<I_Value> Value_datetime::Clone(bool copyData) const
{
    return AdoptClone(new Value_datetime(*this), copyData);
}

// Value_datetime_null

Value_datetime_null::Value_datetime_null(const DTFormat* format) : Value_NullFlag(true, format) {}

Value_datetime_null::Value_datetime_null(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes,
                                         uint16_t seconds, uint16_t milliseconds, const DTFormat* format)
    : Value_NullFlag(false, year, month, day, hours, minutes, seconds, milliseconds, format)
{
}

// The null state is passed on its own, because the constructor chosen by the cast reads nothing
// but the encoding.
Value_datetime_null::Value_datetime_null(const Value_datetime_null& other, const DTFormat* format)
    : Value_NullFlag(other.get_IsNull(), static_cast<const Value_datetime&>(other), format)
{
}

// Value_datetime::Clone would build a plain Value_datetime and so lose the null flag.
smart_ptr<I_Value> Value_datetime_null::Clone(bool copyData) const
{
    return AdoptClone(new Value_datetime_null(*this), copyData);
}

// Free converters

uint16_t Convert_str_datetime_aa_fast(const char* text, const DTFormat* format, DateTimeEncoded& value)
{
    if (!text)
    {
        value = 0;
        return 4;
    }
    const ScannedDateTime scanned = ScanDateTime(text, DTFormatOrDefault(format));
    value = scanned.Encoded();
    // The century is left to the caller: "12/31/05" in month-day-year order with "/" stores year 5
    // and returns 2.
    return scanned.yearLength;
}

void Convert_str_datetime_aa_aux(const char* text, const DTFormat* format, DateTimeEncoded& value)
{
    if (!text)
        return;
    const DTFormat& f = DTFormatOrDefault(format);
    // Zero means that the text fits the pattern. A misfit throws before value is assigned, so the
    // old date-time survives.
    const int32_t position = CheckDateTimeStringFormat(text, &f);
    if (position != 0)
        throw xValueError(kErrDateTimeNotMatchFormat, text, ToCharPtr(position).c_str(),
                          DateTimeFormText(f).c_str());

    const ScannedDateTime s = ScanDateTime(text, f);
    // Stored ahead of the range test, so after a wrong-numbers error value already holds the cut
    // numbers.
    value = s.Encoded();
    // The numbers as typed: 17 must not pass as month 1 after the cut to 4 bits.
    const bool emptyDate = s.year == 0 && s.month == 0 && s.day == 0;
    // The day is not matched to the month: February 31 passes.
    const bool dateInRange = s.month >= 1 && s.month <= 12 && s.day >= 1 && s.day <= 31;
    // Hour 24 is accepted with any minutes up to 59, in line with Increment, whose last time of a
    // day is 24:59:59.999.
    const bool timeInRange = s.hours <= 24 && s.minutes <= 59 && s.seconds <= 59 && s.milliseconds <= 999;
    // The two tests are independent, so an all-zero date may carry a time.
    if (!(emptyDate || dateInRange) || !timeInRange)
        throw xValueError(kErrDateTimeHaveWrongNumbers, text);
    // Decided by the characters typed and not by the number: "0005" stays year 5, while "5" is
    // given a century. The time half is put back unchanged.
    if (s.yearLength <= 3)
    {
        const DateEncoded date = DateOf(value);
        value = EncodeDateTime(EncodeDate(ApplyCenturyRule(DateYear(date), f), DateMonth(date), DateDay(date)),
                               TimeOf(value));
    }
}

void Convert_str_datetime_uu_aux(const UChar* text, const UChar* end, const DTFormat* format, DateTimeEncoded& value)
{
    if (!text)
        return;
    char narrow[kTextChars + 1];
    // Throws before value is touched if the text is too long or does not fit the pattern.
    NarrowCheckedText(text, TextUnits(text, end), narrow, kTextChars, CheckDateTimeStringFormat, format,
                      kErrDateTimeNotMatchFormat, DateTimeFormText);
    // The number tests and the century rule exist only in the 8-bit parse, so both text widths
    // follow the same rules.
    Convert_str_datetime_aa_aux(narrow, format, value);
}

uint16_t Convert_str_datetime_uu_fast(const UChar* text, const UChar* end, const DTFormat* format,
                                      DateTimeEncoded& value)
{
    if (!text)
    {
        value = 0;
        return 4;
    }
    char narrow[kTextChars + 1];
    // Cuts a longer text silently, where the validating parse would reject it.
    NarrowCutText(text, TextUnits(text, end), narrow, kTextChars);
    return Convert_str_datetime_aa_fast(narrow, format, value);
}

int32_t Convert_datetime_str_fast(const DateTimeEncoded& value, EDateFormat order, char dateSeparator,
                                  char timeSeparator, char* buffer)
{
    // Needed ahead of the date printer, which writes nothing for such an order; the blank and the
    // time would then stand alone.
    if (order < kMDY || order > kYDM)
    {
        buffer[0] = '\0';
        return 0;
    }
    // The date text has at most 11 characters, the time text always 12.
    int32_t n = Convert_date_str_fast(DateOf(value), order, dateSeparator, buffer);
    // The blank replaces the zero that ended the date text, and the time text brings the final
    // one: 10 + 1 + 12 = 23 characters, or 24 with a negative year.
    buffer[n++] = ' ';
    n += Convert_time_str_aa_fast(TimeOf(value), timeSeparator, buffer + n);
    return n;
}

int32_t Convert_datetime_str_fast(const DateTimeEncoded& value, EDateFormat order, UChar dateSeparator,
                                  UChar timeSeparator, UChar* buffer)
{
    // Printed in 8 bits first and then widened, so the two overloads cannot drift apart.
    char text[kTextChars + 1];
    const int32_t n =
        Convert_datetime_str_fast(value, order, SeparatorByte(dateSeparator), SeparatorByte(timeSeparator), text);
    pzu_a2u(text, buffer, n, true);
    return n;
}

void Convert_str_datetime(const I_Value* source, I_Value* target)
{
    // The encoding is written directly and not through a setter, which is why the null flag does
    // not change here.
    ParseTextIntoTemporal<I_ValueDateTime, DateTimeEncoded>(source, target, Convert_str_datetime_uu_aux);
}

void Convert_datetime_str(const I_Value* source, I_Value* target)
{
    // The lambda unpacks the format into the printer's arguments, and its UChar buffer selects the
    // UTF-16 overload.
    PrintTemporalIntoText<I_ValueDateTime, DateTimeEncoded, kTextChars>(
        source, target, [](const DateTimeEncoded& value, const DTFormat& format, UChar* text)
        { return Convert_datetime_str_fast(value, format.DateFormat, format.DateSep, format.TimeSep, text); });
}

} // namespace qmx
