/*
 * Supplies the fallback format, the century rule and the expected forms quoted in messages. The
 * form functions build on each other, so the date-time form follows changes to either part.
 */
#include "base/values/DateTimeEncoding.h"

namespace qmx
{

const DTFormat& DTFormatOrDefault(const DTFormat* format)
{
    static const DTFormat kDefaults;
    return format ? *format : kDefaults;
}

int32_t ApplyCenturyRule(int32_t year, const DTFormat& format)
{
    if (format.CenturyBound == 0 || year < 0 || year > 99)
        return year;
    // The bound itself takes Century2: with a bound of 50 and the default centuries, 50 gives 2050
    // and 51 gives 1951.
    return year + (year > format.CenturyBound ? format.Century1 : format.Century2);
}

std::string DateFormText(const DTFormat& format)
{
    static const char* const kOrders[] = {"MDY", "DMY", "YMD", "MYD", "DYM", "YDM"};
    // The enum value indexes kOrders, so both must keep the same order; values outside the range
    // fall back to MDY.
    const int32_t index = format.DateFormat >= kMDY && format.DateFormat <= kYDM ? format.DateFormat : kMDY;
    const char separator = format.DateSep > 0 && format.DateSep < 0x80 ? static_cast<char>(format.DateSep) : '?';
    std::string text;
    for (const char* part = kOrders[index]; *part; ++part)
    {
        if (!text.empty())
            text += separator;
        text += *part == 'Y' ? "YYYY" : *part == 'M' ? "MM" : "DD";
    }
    return text;
}

std::string TimeFormText(const DTFormat& format)
{
    const char separator = format.TimeSep > 0 && format.TimeSep < 0x80 ? static_cast<char>(format.TimeSep) : '?';
    return std::string("HH") + separator + "MM" + separator + "SS";
}

std::string DateTimeFormText(const DTFormat& format)
{
    return DateFormText(format) + " " + TimeFormText(format);
}

} // namespace qmx
