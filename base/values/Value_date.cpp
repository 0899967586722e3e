/*
 * Converts calendar dates to text and back, and implements the plain and nullable date values,
 * which keep a packed date in mValue and a format that gives order and separator. In the checked
 * path the UTF-16 converter narrows the text, then the char converter checks its form, scans and
 * packs the numbers and applies the century rule to short years. The fast parsers skip the checks
 * and the rule and return the year's length instead. Text out is printed as char and widened where
 * needed. Setters store the date first and clear the null flag afterwards.
 */
#include "base/values/Value_date.h"

#include <cinttypes>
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

constexpr uint32_t kErrDateNotMatchFormat = 0x62501;   // ERR_DATE_VALUE_NOT_MATCH_FORMAT
constexpr uint32_t kErrDateHaveWrongNumbers = 0x62502; // ERR_DATE_VALUE_HAVE_WRONG_NUMBERS

// Text in is narrowed into this many characters and a zero; text out is printed
// into this many characters and a zero ("-9999/12/31" is the longest).
constexpr size_t kTextInChars = 11;
constexpr size_t kTextOutChars = 11;

// The three numbers as the scan read them, before they are cut to their fields.
struct ScannedDate
{
    // sscanf leaves the fields it does not reach untouched, so these defaults are the result for
    // missing numbers. A yearLength of 4 keeps the century rule away when no text was scanned.
    int32_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t yearLength = 4;
};

char LowByte(UChar separator)
{
    return static_cast<char>(separator & 0xFF);
}

// Characters of the year as written, counted on the text after a leading minus:
// after the last separator (MDY, DMY), before the first (YMD, YDM), or between the
// first and the second (MYD, DYM); 0 when those separators are missing.
uint16_t YearLength(const char* text, EDateFormat order, char separator)
{
    // strrchr and strchr match the terminating zero when asked for it, and last + 1 would then
    // point past the text.
    if (separator == '\0')
        return 0;
    size_t length = 0;
    if (order == kMDY || order == kDMY)
    {
        // For 12/31/99 this counts the two characters after the second slash.
        const char* last = std::strrchr(text, separator);
        length = last ? std::strlen(last + 1) : 0;
    }
    else if (order == kYMD || order == kYDM)
    {
        const char* first = std::strchr(text, separator);
        length = first ? static_cast<size_t>(first - text) : 0;
    }
    else
    {
        // In 12/1999/31 the separators stand at 2 and 7, so the length is 7 - 2 - 1 = 4.
        const char* first = std::strchr(text, separator);
        const char* second = first ? std::strchr(first + 1, separator) : nullptr;
        length = second ? static_cast<size_t>(second - first - 1) : 0;
    }
    // Clamped because a plain cast would wrap: 65538 characters would come out as 2 and pass for a
    // short year.
    return static_cast<uint16_t>(length < 0xFFFF ? length : 0xFFFF);
}

ScannedDate ScanDate(const char* text, const DTFormat& format)
{
    ScannedDate scanned;
    if (!text)
        return scanned;
    // A leading minus belongs to the year even when the month or day comes first, so it is taken
    // off before the scan. Left in place, %hu would accept it and turn -12 into 65524.
    const bool negative = *text == '-';
    if (negative)
        ++text;

    // The year is read as a signed 32-bit number, month and day as unsigned 16-bit.
    char gap1 = 0, gap2 = 0;
    // Each %c takes exactly one character, whatever it is; the gaps are not compared with the
    // format's separator. A text without separators, such as 20240131 in year-first order, goes
    // wholly into the year and leaves month and day at 0.
    switch (format.DateFormat)
    {
    case kMDY:
        std::sscanf(text, "%hu%c%hu%c%" SCNd32, &scanned.month, &gap1, &scanned.day, &gap2, &scanned.year);
        break;
    case kDMY:
        std::sscanf(text, "%hu%c%hu%c%" SCNd32, &scanned.day, &gap1, &scanned.month, &gap2, &scanned.year);
        break;
    case kYMD:
        std::sscanf(text, "%" SCNd32 "%c%hu%c%hu", &scanned.year, &gap1, &scanned.month, &gap2, &scanned.day);
        break;
    case kYDM:
        std::sscanf(text, "%" SCNd32 "%c%hu%c%hu", &scanned.year, &gap1, &scanned.day, &gap2, &scanned.month);
        break;
    case kMYD:
        std::sscanf(text, "%hu%c%" SCNd32 "%c%hu", &scanned.month, &gap1, &scanned.year, &gap2, &scanned.day);
        break;
    case kDYM:
        std::sscanf(text, "%hu%c%" SCNd32 "%c%hu", &scanned.day, &gap1, &scanned.year, &gap2, &scanned.month);
        break;
    default:
        return scanned;
    }
    // Measured after the minus has been skipped, so -99/12/31 has a year of length 2, not 3.
    scanned.yearLength = YearLength(text, format.DateFormat, LowByte(format.DateSep));
    // Negated in unsigned arithmetic, because negating the lowest 32-bit number as a signed value
    // would overflow.
    if (negative)
        scanned.year = static_cast<int32_t>(0u - static_cast<uint32_t>(scanned.year));
    return scanned;
}

// The UTF-16 text from text to end (null: to its zero unit), counted in units.
size_t LengthOf(const UChar* text, const UChar* end)
{
    if (!end)
        return static_cast<size_t>(pzu_strlen(text));
    // An end at or before the start counts as an empty text, which keeps the difference from
    // turning into a huge size_t.
    return end > text ? static_cast<size_t>(end - text) : 0;
}

} // namespace

// Value_date_imp

const INTERFACE_ITEM* Value_date_imp::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Value, OffsetOf<I_Value>(this)},
                                           {IID_I_Serializable, OffsetOf<I_Serializable>(this)},
                                           {IID_I_ValueDate, OffsetOf<I_ValueDate>(this)},
                                           {0, 0}};
    return table;
}

// The packed date stays as it is; the new format affects later text in both directions and the
// century rule in put_Year.
void Value_date_imp::put_DTFormat(const DTFormat* format)
{
    mFormat.Reset(format);
}

void Value_date_imp::put_Year(int32_t year)
{
    // The rule applies to the number itself, as there is no written length to go by. put_Date and
    // the constructors pack the year as given.
    const int32_t y = ApplyCenturyRule(year, *mFormat);
    mValue = EncodeDate(y, DateMonth(mValue), DateDay(mValue));
    // Must follow the store only in the sense that clearing the flag leaves mValue alone; in the
    // nullable class it is put_IsNull(true) that zeroes it.
    put_IsNull(false);
}

void Value_date_imp::put_Month(uint16_t month)
{
    mValue = EncodeDate(DateYear(mValue), month, DateDay(mValue));
    put_IsNull(false);
}

void Value_date_imp::put_Day(uint16_t day)
{
    mValue = EncodeDate(DateYear(mValue), DateMonth(mValue), day);
    put_IsNull(false);
}

void Value_date_imp::get_Date(int32_t& year, uint16_t& month, uint16_t& day) const
{
    year = DateYear(mValue);
    month = DateMonth(mValue);
    day = DateDay(mValue);
}

void Value_date_imp::put_Date(int32_t year, uint16_t month, uint16_t day)
{
    mValue = EncodeDate(year, month, day);
    put_IsNull(false);
}

String Value_date_imp::get_String(int32_t) const
{
    String text;
    UChar* buffer = text.getBuffer(static_cast<int32_t>(kTextOutChars) + 1);
    // The UTF-16 buffer and separator select the overload that widens. An order outside the six
    // known ones yields length 0 and so an empty String.
    const int32_t n = Convert_date_str_fast(mValue, mFormat->DateFormat, mFormat->DateSep, buffer);
    text.releaseBuffer(n);
    return text;
}

UChar* Value_date_imp::get_String(UChar* out, int32_t) const
{
    return out + Convert_date_str_fast(mValue, mFormat->DateFormat, mFormat->DateSep, out);
}

char* Value_date_imp::get_String(char* out, int32_t) const
{
    return out + Convert_date_str_fast(mValue, mFormat->DateFormat, LowByte(mFormat->DateSep), out);
}

void Value_date_imp::put_String(const UChar* first, const UChar* last)
{
    Convert_str_date_uu_aux(first, last, mFormat.get(), mValue);
    // Reached only when the conversion returns, so a refused text does not clear the null flag. A
    // null text changes no date but does clear it.
    put_IsNull(false);
}

void Value_date_imp::put_String(const char* first, const char* last)
{
    // The temporary lives until the end of the full expression, so its c_str() stays valid
    // throughout the call.
    Convert_str_date_aa_aux(TerminatedText<char>(first, last).c_str(), mFormat.get(), mValue);
    put_IsNull(false);
}

void Value_date_imp::Init()
{
    put_Day(1);
    put_Month(1);
    // Goes through the century rule like any other put_Year, so the stored year is whatever
    // ApplyCenturyRule makes of 1 under the current format.
    put_Year(1);
}

void Value_date_imp::Increment()
{
    // The zero test comes first, so StepDate is not called for an empty date. A nullable value set
    // to null holds 0 as well, so incrementing it runs Init and leaves it non-null.
    if (mValue == 0 || !StepDate(*this))
        Init();
}

// Value_date

Value_date::Value_date(const DTFormat* format) : Value_date_imp(0, format) {}

Value_date::Value_date(int32_t year, uint16_t month, uint16_t day, const DTFormat* format)
    : Value_date_imp(EncodeDate(year, month, day), format)
{
}

// Takes only the date from other; the format comes from the second argument, not from other.
Value_date::Value_date(const Value_date& other, const DTFormat* format) : Value_date_imp(other.get_Long(), format) {}

smart_ptr<I_Value> Value_date::Clone(bool copyData) const
{
    // The clone gets this object's format holder even when no data is copied.
    Value_date* clone = new Value_date(copyData ? mValue : 0, get_FormatHolder());
    smart_ptr<I_Value> holder(clone);
    if (!copyData)
        clone->put_IsNull(true);
    clone->put_IsRemote(get_IsRemote());
    return holder;
}

// Value_date_null

// The policy's null flag starts true.
Value_date_null::Value_date_null(const DTFormat* format) : Value_date(format) {}

Value_date_null::Value_date_null(int32_t year, uint16_t month, uint16_t day, const DTFormat* format)
    : Value_date(year, month, day, format)
{
    // Assigned directly, since the flag starts true and would otherwise hide the date just packed.
    mIsNull = false;
}

Value_date_null::Value_date_null(const Value_date& other, const DTFormat* format) : Value_date(other, format)
{
    mIsNull = other.get_IsNull();
}

Value_date_null::Value_date_null(DateEncoded date, const DTFormatHolder& format, bool isNull) : Value_date(date, format)
{
    // Not done through put_IsNull, which would zero the date when isNull is true; the clone keeps
    // exactly the number it was given.
    mIsNull = isNull;
}

String Value_date_null::get_String(int32_t maxChars) const
{
    if (mIsNull)
        return String::sEmpty();
    return Value_date::get_String(maxChars);
}

UChar* Value_date_null::get_String(UChar* out, int32_t maxChars) const
{
    // With maxChars zero or negative the shortcut is not taken, and even a null value prints its
    // stored number as the plain class does. Otherwise the returned pointer equals out, which
    // tells the caller the length is 0.
    if (mIsNull && maxChars > 0)
    {
        *out = 0;
        return out;
    }
    return Value_date::get_String(out, maxChars);
}

char* Value_date_null::get_String(char* out, int32_t maxChars) const
{
    if (mIsNull && maxChars > 0)
    {
        *out = '\0';
        return out;
    }
    return Value_date::get_String(out, maxChars);
}

smart_ptr<I_Value> Value_date_null::Clone(bool copyData) const
{
    // Without copyData the flag passed is false and the date 0; put_IsNull(true) below then makes
    // the clone null. With copyData the date and the flag travel together.
    Value_date_null* clone = new Value_date_null(copyData ? mValue : 0, get_FormatHolder(), copyData && mIsNull);
    smart_ptr<I_Value> holder(clone);
    if (!copyData)
        clone->put_IsNull(true);
    clone->put_IsRemote(get_IsRemote());
    return holder;
}

void Value_date_null::put_IsNull(bool isNull)
{
    mIsNull = isNull;
    // The old date is lost for good: a later put_IsNull(false) gives a non-null value holding 0.
    if (isNull)
        mValue = 0;
}

int32_t Value_date_null::Compare(const I_Value& other, COMPARE_TYPE kind) const
{
    // Two nulls are equal and a null sorts before any non-null value, whatever kind says. A null
    // on the other side only is left to the plain comparison.
    if (mIsNull)
        return other.get_IsNull() ? 0 : -1;
    return Value_date::Compare(other, kind);
}

// Free converters

uint16_t Convert_str_date_aa_fast(const char* text, const DTFormat* format, DateEncoded& date)
{
    // Nothing is checked and nothing throws for a bad form: unread numbers are 0 and oversized
    // ones are cut by EncodeDate. The caller can use the returned length to decide on the century
    // rule.
    const ScannedDate scanned = ScanDate(text, DTFormatOrDefault(format));
    date = EncodeDate(scanned.year, scanned.month, scanned.day);
    return scanned.yearLength;
}

void Convert_str_date_aa_aux(const char* text, const DTFormat* format, DateEncoded& date)
{
    // A null text leaves the caller's date unchanged, unlike the fast parsers, which set it.
    if (!text)
        return;
    const DTFormat& f = DTFormatOrDefault(format);
    const int32_t position = CheckDateStringFormat(text, &f);
    // Zero means the text matches the format; any other number is reported in the error as the
    // position.
    if (position != 0)
        throw xValueError(kErrDateNotMatchFormat, text, ToCharPtr(position).c_str(), DateFormText(f).c_str());

    const ScannedDate scanned = ScanDate(text, f);
    date = EncodeDate(scanned.year, scanned.month, scanned.day);
    // The numbers as typed: 17 must not pass as month 1 after the cut to 4 bits.
    const bool empty = scanned.year == 0 && scanned.month == 0 && scanned.day == 0;
    // The day is tested against 31 for every month, so the month's real length plays no part here.
    const bool inRange = scanned.month >= 1 && scanned.month <= 12 && scanned.day >= 1 && scanned.day <= 31;
    // Three zeros are let through as the empty date, although month 0 and day 0 are out of range
    // on their own.
    if (!empty && !inRange)
        throw xValueError(kErrDateHaveWrongNumbers, text);
    // The written length decides, not the value: in month-first order 12/31/99 goes through the
    // century rule, while 12/31/0099 has four characters and stays year 99.
    if (scanned.yearLength <= 3)
        date = EncodeDate(ApplyCenturyRule(DateYear(date), f), DateMonth(date), DateDay(date));
}

void Convert_str_date_uu_aux(const UChar* text, const UChar* end, const DTFormat* format, DateEncoded& date)
{
    if (!text)
        return;
    const size_t length = LengthOf(text, end);
    // Refused before narrowing, because the local buffer holds 11 characters and a zero. The
    // reported position is 12, the first character too many.
    if (length > kTextInChars)
    {
        // Built from the counted length, since a text given with an end pointer need not have a
        // zero there.
        const String whole(text, static_cast<int32_t>(length));
        const String form(DateFormText(DTFormatOrDefault(format)).c_str());
        throw xValueError(kErrDateNotMatchFormat, whole.c_str(), ToUCharPtr(kTextInChars + 1).c_str(), form.c_str());
    }
    char narrow[kTextInChars + 1];
    pzu_u2a(text, narrow, static_cast<int32_t>(length), true);
    Convert_str_date_aa_aux(narrow, format, date);
}

uint16_t Convert_str_date_uu_fast(const UChar* text, const UChar* end, const DTFormat* format, DateEncoded& date)
{
    if (!text)
    {
        date = 0;
        return 4;
    }
    size_t length = LengthOf(text, end);
    // A longer text is cut, not refused: 1999/12/31 23:59 in year-first order keeps its first 11
    // characters and still gives the right date.
    if (length > kTextInChars)
        length = kTextInChars;
    char narrow[kTextInChars + 1];
    pzu_u2a(text, narrow, static_cast<int32_t>(length), true);
    return Convert_str_date_aa_fast(narrow, format, date);
}

int32_t Convert_date_str_fast(const DateEncoded& date, EDateFormat order, char separator, char* buffer)
{
    // The remainder keeps the sign, so the text has at most 11 characters.
    const int32_t year = DateYear(date) % 10000;
    const unsigned month = DateMonth(date);
    const unsigned day = DateDay(date);
    constexpr size_t kRoom = kTextOutChars + 1;
    int n = 0;
    // The precision counts digits without the sign, so year -44 prints as -0044, with the minus
    // directly before the year wherever the order puts it. The buffer must have room for 12
    // characters.
    switch (order)
    {
    case kMDY:
        n = std::snprintf(buffer, kRoom, "%.2u%c%.2u%c%.4" PRId32, month, separator, day, separator, year);
        break;
    case kDMY:
        n = std::snprintf(buffer, kRoom, "%.2u%c%.2u%c%.4" PRId32, day, separator, month, separator, year);
        break;
    case kYMD:
        n = std::snprintf(buffer, kRoom, "%.4" PRId32 "%c%.2u%c%.2u", year, separator, month, separator, day);
        break;
    case kYDM:
        n = std::snprintf(buffer, kRoom, "%.4" PRId32 "%c%.2u%c%.2u", year, separator, day, separator, month);
        break;
    case kMYD:
        n = std::snprintf(buffer, kRoom, "%.2u%c%.4" PRId32 "%c%.2u", month, separator, year, separator, day);
        break;
    case kDYM:
        n = std::snprintf(buffer, kRoom, "%.2u%c%.4" PRId32 "%c%.2u", day, separator, year, separator, month);
        break;
    default:
        buffer[0] = '\0';
        break;
    }
    return n < 0 ? 0 : n;
}

int32_t Convert_date_str_fast(const DateEncoded& date, EDateFormat order, UChar separator, UChar* buffer)
{
    char text[kTextOutChars + 1];
    // The separator is cut to its low byte, so the UTF-16 text shows the same separator as the
    // char text.
    const int32_t n = Convert_date_str_fast(date, order, LowByte(separator), text);
    pzu_a2u(text, buffer, n, true);
    return n;
}

void Convert_str_date(const I_Value* source, I_Value* target)
{
    // Uses the same checked converter as put_String for UTF-16, so form errors, range errors and
    // the century rule apply here too.
    ParseTextIntoTemporal<I_ValueDate, DateEncoded>(source, target, Convert_str_date_uu_aux);
}

void Convert_date_str(const I_Value* source, I_Value* target)
{
    // The lambda splits the format into order and separator and, through its UChar pointer,
    // settles which overload of Convert_date_str_fast is meant.
    PrintTemporalIntoText<I_ValueDate, DateEncoded, kTextOutChars>(
        source, target, [](const DateEncoded& date, const DTFormat& format, UChar* text)
        { return Convert_date_str_fast(date, format.DateFormat, format.DateSep, text); });
}

} // namespace qmx
