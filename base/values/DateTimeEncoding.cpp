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
    return year + (year > format.CenturyBound ? format.Century1 : format.Century2);
}

} // namespace qmx
