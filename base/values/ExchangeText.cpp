#include "base/values/ExchangeText.h"

#include <charconv>
#include <cmath>

#include "base/values/I_Value.h"
#include "base/values/I_ValueDate.h"
#include "base/values/I_ValueDateTime.h"
#include "base/values/I_ValueTime.h"
#include "base/values/TypeCodes.h"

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

// Walks `pattern` over the text: 'd' a digit, '-' an optional minus (first only),
// any other character itself; true when both end together.
bool Matches(const UChar* at, const UChar* end, const char* pattern)
{
    if (*pattern == '-')
    {
        if (at != end && *at == u'-')
            ++at;
        ++pattern;
    }
    for (; *pattern; ++pattern, ++at)
    {
        if (at == end)
            return false;
        if (*pattern == 'd' ? (*at < u'0' || *at > u'9') : *at != static_cast<UChar>(*pattern))
            return false;
    }
    return at == end;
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
        return shown->get_String(-1);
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
        return Matches(first, end, "-dddd-dd-dd");
    case kTypeTime:
        return Matches(first, end, "dd:dd:dd:ddd");
    case kTypeDateTime:
        return Matches(first, end, "-dddd-dd-dd dd:dd:dd:ddd");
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
    const smart_ptr<I_Value> reader = value.Clone(false);
    UseFormat(*reader, ExchangeDTFormat());
    reader->put_String(first, last);
    value.Assign(*reader);
}

} // namespace qmx
