/*
 * Number literals read without failing on size: integers stop at a maximum, and decimals use a
 * fixed locale.
 */
#include "engine/sql/grammar/LiteralNumbers.h"

#include <clocale>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace qmx
{
namespace zsql
{

int64_t ReadSaturatedInteger(const std::string& digits)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (const char c : digits)
    {
        if (c < '0' || c > '9')
            break;
        const int digit = c - '0';
        // Tested before multiplying, so the value never overflows: at 922337203685477580 a digit 7
        // still fits and an 8 returns the maximum.
        if (value > (kMax - digit) / 10)
            return kMax;
        value = value * 10 + digit;
    }
    return value;
}

uint32_t ReadUIntNumber(const std::string& digits)
{
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    const int64_t number = ReadSaturatedInteger(digits);
    // The cap is the signed maximum: 4000000000 gives 2147483647.
    return static_cast<uint32_t>(number > kMax ? kMax : number);
}

double ReadDecimalDouble(const std::string& text)
{
    // Made once and kept for the life of the process.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // The "C" locale keeps the point as decimal separator whatever the host has set.
    return strtod_l(text.c_str(), nullptr, cLocale);
}

} // namespace zsql
} // namespace qmx
