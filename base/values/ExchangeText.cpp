#include "base/values/ExchangeText.h"

#include <charconv>
#include <cmath>
#include <string>

#include "base/errors/xException.h"
#include "base/values/DateTimeEncoding.h"
#include "base/values/I_Value.h"
#include "base/values/I_ValueDate.h"
#include "base/values/I_ValueDateTime.h"
#include "base/values/I_ValueTime.h"
#include "base/values/TypeCodes.h"
#include "base/values/Value_date.h"
#include "base/values/Value_datetime.h"
#include "base/values/Value_time.h"

namespace qmx
{

namespace
{

template <class T> T* As(I_Unknown* object)
{
    return static_cast<T*>(object->QueryInterface(T::kIID));
}

// Makes a date, time or date-time value use `format`; other values stay as they are.
void UseFormat(I_Value& value, const DTFormat& format)
{
    if (I_ValueDate* date = As<I_ValueDate>(&value))
        date->put_DTFormat(&format);
    else if (I_ValueDateTime* dateTime = As<I_ValueDateTime>(&value))
        dateTime->put_DTFormat(&format);
    else if (I_ValueTime* time = As<I_ValueTime>(&value))
        time->put_DTFormat(&format);
}

template <class T> String NumberText(T value)
{
    if (std::isnan(value))
        return String("nan");
    // Room for the longest shortest form, -2.2250738585072014e-308.
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return String(text, static_cast<int32_t>(result.ptr - text));
}

constexpr uint32_t kErrDateHaveWrongNumbers = 0x62502;     // ERR_DATE_VALUE_HAVE_WRONG_NUMBERS
constexpr uint32_t kErrDateTimeHaveWrongNumbers = 0x62506; // ERR_DATETIME_VALUE_HAVE_WRONG_NUMBERS
// The years a DateEncoded holds, and the digits the longest of them has.
constexpr int64_t kFirstYear = -4194304;
constexpr int64_t kLastYear = 4194303;
constexpr int32_t kYearDigits = 7;
// Digits of a year that the value classes write and read themselves.
constexpr int32_t kShortYearDigits = 4;

bool IsDigit(UChar unit)
{
    return unit >= u'0' && unit <= u'9';
}

// Walks `pattern` over the text: 'y' a year of 4 to 7 digits after an optional
// minus (first only), 'd' a digit, any other character itself; true when both end
// together.
bool Matches(const UChar* at, const UChar* end, const char* pattern)
{
    if (*pattern == 'y')
    {
        if (at != end && *at == u'-')
            ++at;
        int32_t digits = 0;
        for (; at != end && IsDigit(*at) && digits < kYearDigits; ++at)
            ++digits;
        if (digits < kShortYearDigits)
            return false;
        ++pattern;
    }
    for (; *pattern; ++pattern, ++at)
    {
        if (at == end)
            return false;
        if (*pattern == 'd' ? !IsDigit(*at) : *at != static_cast<UChar>(*pattern))
            return false;
    }
    return at == end;
}

// The characters of the year at the start of an exchange-form text, minus included.
int32_t YearLength(const UChar* first, const UChar* end)
{
    const UChar* at = first;
    if (at != end && *at == u'-')
        ++at;
    while (at != end && IsDigit(*at))
        ++at;
    return static_cast<int32_t>(at - first);
}

// The value classes print the year remainder 10000 in four digits: a year beyond
// them gets its own digits in front of the month.
String WithWholeYear(const String& shown, int32_t year)
{
    if (year >= -9999 && year <= 9999)
        return shown;
    const int32_t printed = YearLength(shown.begin(), shown.end());
    String text(std::to_string(year).c_str());
    text.append(shown.begin() + printed, shown.length() - printed);
    return text;
}

// The encoding of a text in the exchange form of the type, read by the value
// classes' own readers in the exchange format. They take four-digit years, so a
// longer year is read apart: the readers see 2000 in its place and check the rest.
int64_t ReadExchangeForm(uint32_t type, const UChar* first, const UChar* end)
{
    if (type == kTypeTime)
    {
        TimeEncoded time = 0;
        Convert_str_time_uu_aux(first, end, &ExchangeDTFormat(), time);
        return time;
    }
    const int32_t yearLength = YearLength(first, end);
    const bool negative = *first == u'-';
    const bool longYear = yearLength - (negative ? 1 : 0) > kShortYearDigits;
    int64_t year = 0;
    String text(first, static_cast<int32_t>(end - first));
    if (longYear)
    {
        for (const UChar* at = first + (negative ? 1 : 0); at < first + yearLength; ++at)
            year = year * 10 + (*at - u'0');
        year = negative ? -year : year;
        String stand("2000");
        stand += text.mid(yearLength, text.length() - yearLength);
        text = stand;
    }
    const uint32_t wrongNumbers = type == kTypeDate ? kErrDateHaveWrongNumbers : kErrDateTimeHaveWrongNumbers;
    if (year < kFirstYear || year > kLastYear)
        throw xValueError(wrongNumbers, String(first, static_cast<int32_t>(end - first)).c_str());
    try
    {
        if (type == kTypeDate)
        {
            DateEncoded date = 0;
            Convert_str_date_uu_aux(text.begin(), text.end(), &ExchangeDTFormat(), date);
            return longYear ? EncodeDate(static_cast<int32_t>(year), DateMonth(date), DateDay(date)) : date;
        }
        DateTimeEncoded stamp = 0;
        Convert_str_datetime_uu_aux(text.begin(), text.end(), &ExchangeDTFormat(), stamp);
        const DateEncoded date = DateOf(stamp);
        return longYear ? EncodeDateTime(EncodeDate(static_cast<int32_t>(year), DateMonth(date), DateDay(date)),
                                         TimeOf(stamp))
                        : stamp;
    }
    catch (const xValueError& error)
    {
        if (!longYear)
            throw;
        // The error names the text as written, not the one with the stand-in year.
        throw xValueError(error.get_ErrorCode(), String(first, static_cast<int32_t>(end - first)).c_str());
    }
}

const UChar* EndOf(const UChar* first, const UChar* last)
{
    if (last)
        return last;
    while (*first)
        ++first;
    return first;
}

} // namespace

const DTFormat& ExchangeDTFormat()
{
    static const DTFormat format = []
    {
        DTFormat made;
        made.DateFormat = kYMD;
        made.DateSep = u'-';
        made.TimeSep = u':';
        return made;
    }();
    return format;
}

String ExactNumberText(double value)
{
    return NumberText(value);
}

String ExactNumberText(float value)
{
    return NumberText(value);
}

bool HasUnpairedSurrogate(const String& text)
{
    const UChar* const units = text.begin();
    const int32_t length = text.length();
    for (int32_t i = 0; i < length; ++i)
    {
        const UChar unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            ++i;
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            return true;
    }
    return false;
}

String ExchangeText(const I_Value& value)
{
    switch (value.get_Type())
    {
    case kTypeFloat:
        return ExactNumberText(value.get_Float());
    case kTypeDouble:
        return ExactNumberText(value.get_Double());
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
    {
        const smart_ptr<I_Value> shown = value.Clone(true);
        UseFormat(*shown, ExchangeDTFormat());
        if (value.get_Type() == kTypeTime)
            return shown->get_String(-1);
        const int64_t encoded = value.get_LLong();
        const DateEncoded date = value.get_Type() == kTypeDate ? static_cast<DateEncoded>(encoded) : DateOf(encoded);
        return WithWholeYear(shown->get_String(-1), DateYear(date));
    }
    default:
        return value.get_String(-1);
    }
}

bool HasExchangeForm(uint32_t type, const UChar* first, const UChar* last)
{
    if (!first)
        return false;
    const UChar* end = EndOf(first, last);
    switch (type)
    {
    case kTypeDate:
        return Matches(first, end, "y-dd-dd");
    case kTypeTime:
        return Matches(first, end, "dd:dd:dd:ddd");
    case kTypeDateTime:
        return Matches(first, end, "y-dd-dd dd:dd:dd:ddd");
    default:
        return false;
    }
}

void PutExchangeText(I_Value& value, const UChar* first, const UChar* last)
{
    if (!HasExchangeForm(value.get_Type(), first, last))
    {
        value.put_String(first, last);
        return;
    }
    const int64_t encoded = ExchangeFormEncoding(value.get_Type(), first, last);
    // The raw encodings go in as they are and leave the null state alone.
    if (value.get_Type() == kTypeDate)
        value.put_Long(static_cast<DateEncoded>(encoded));
    else if (value.get_Type() == kTypeTime)
        value.put_ULong(static_cast<TimeEncoded>(encoded));
    else
        value.put_LLong(encoded);
    value.put_IsNull(false);
}

int64_t ExchangeFormEncoding(uint32_t type, const UChar* first, const UChar* last)
{
    return ReadExchangeForm(type, first, EndOf(first, last));
}

} // namespace qmx
