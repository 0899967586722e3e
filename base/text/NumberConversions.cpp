#include "base/text/NumberConversions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <locale.h>

#include "base/text/TextRoutines.h"

namespace qmx
{

namespace
{

// Room for the longest text any UTF-16 reader narrows (u_utof's 40) and the zero.
constexpr int32_t kNarrowSize = 41;

constexpr int32_t kULongDigits = 10;
constexpr int32_t kLLongDigits = 20;
constexpr int32_t kDoubleDigits = 40;

// Writes with snprintf into `size` bytes; returns the terminating zero.
template <class T> char* Format(char* buffer, int size, const char* format, T value)
{
    const int written = std::snprintf(buffer, static_cast<size_t>(size), format, value);
    if (written < 0)
    {
        buffer[0] = 0;
        return buffer;
    }
    return buffer + (written < size ? written : size - 1);
}

// The decimal digits of `value` at `buffer`, then the zero; returns the zero. What
// printf's "%llu" writes, without parsing a format.
char* WriteDigits(uint64_t value, char* buffer)
{
    char reversed[kLLongDigits];
    int32_t count = 0;
    do
    {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *buffer++ = reversed[--count];
    *buffer = 0;
    return buffer;
}

// A minus for a negative value, then its magnitude's digits; returns the zero.
char* WriteSignedDigits(int64_t value, char* buffer)
{
    if (value >= 0)
        return WriteDigits(static_cast<uint64_t>(value), buffer);
    *buffer = '-';
    return WriteDigits(0 - static_cast<uint64_t>(value), buffer + 1);
}

// The first `limit` characters of the text (fewer when it ends earlier), narrowed
// to 8 bits and terminated in `narrow`.
void Narrow(const UChar* text, int32_t limit, char* narrow)
{
    int32_t count = 0;
    while (count < limit && text[count] != 0)
        ++count;
    pzu_u2a(text, narrow, count, true);
}

// Made once and kept for the life of the process.
locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool IsDigitUnit(UChar unit)
{
    return unit >= u'0' && unit <= u'9';
}

// The reading of u_utol without narrowing, for a text that starts with a sign or a
// digit and whose digits end at an ASCII unit, at its end or at the last unit read.
// Signs and digits narrow to themselves with every converter, and an ASCII unit to
// itself or to a zero, either of which ends the number; a unit beyond ASCII may
// narrow to a digit (a converter that keeps the low byte), and leading blanks
// differ between converters: false for those texts, which are narrowed.
bool ReadPlainLong(const UChar* text, int32_t* value)
{
    int32_t at = 0;
    const bool negative = text[0] == u'-';
    if (negative || text[0] == u'+')
        at = 1;
    if (!IsDigitUnit(text[at]))
        return false;
    // At most 11 digits: no overflow of 64 bits before the clamp.
    int64_t magnitude = 0;
    for (; at < kLongParsedUnits && IsDigitUnit(text[at]); ++at)
        magnitude = magnitude * 10 + (text[at] - u'0');
    if (at < kLongParsedUnits && text[at] >= 0x80)
        return false;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    *value = static_cast<int32_t>(std::clamp<int64_t>(signedValue, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
    return true;
}

template <class Writer, class T> UChar* Widen(Writer write, T value, UChar* buffer)
{
    char text[kLLongTextSize];
    const int32_t count = static_cast<int32_t>(write(value, text) - text);
    pzu_a2u(text, buffer, count, true);
    return buffer + count;
}

} // namespace

int32_t za_atol(const char* text)
{
    if (!text)
        return 0;
    // The wide conversion saturates far beyond 32 bits, so clamping it gives the
    // 32-bit strtol's LONG_MAX / LONG_MIN on overflow.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

char* za_ltoa(int32_t value, char* buffer)
{
    return WriteSignedDigits(value, buffer);
}

uint32_t za_atoul(const char* text)
{
    if (!text)
        return 0;
    // The 32-bit strtoul: the magnitude saturates at 4294967295, and only a
    // magnitude in range is negated (modulo 2^32) by a leading minus.
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return 0;
    errno = 0;
    const unsigned long long magnitude = std::strtoull(p, nullptr, 10);
    if (errno == ERANGE || magnitude > std::numeric_limits<uint32_t>::max())
        return std::numeric_limits<uint32_t>::max();
    const uint32_t value = static_cast<uint32_t>(magnitude);
    return negative ? 0u - value : value;
}

char* za_ultoa(uint32_t value, char* buffer)
{
    return WriteDigits(value, buffer);
}

double za_atof(const char* text)
{
    return text ? strtod_l(text, nullptr, CLocale()) : 0.0;
}

float za_atoff(const char* text)
{
    return text ? strtof_l(text, nullptr, CLocale()) : 0.0f;
}

char* za_ftoa(double value, char* buffer)
{
    return Format(buffer, kDoubleTextSize, "%g", value);
}

int64_t za_atoll(const char* text)
{
    // Base 0 is the conversion of "%lli", with a defined result on overflow.
    return text ? static_cast<int64_t>(std::strtoll(text, nullptr, 0)) : 0;
}

char* za_lltoa(int64_t value, char* buffer)
{
    return WriteSignedDigits(value, buffer);
}

uint64_t za_atoull(const char* text)
{
    return text ? static_cast<uint64_t>(std::strtoull(text, nullptr, 10)) : 0;
}

char* za_ulltoa(uint64_t value, char* buffer)
{
    return WriteDigits(value, buffer);
}

int32_t u_utol(const UChar* text)
{
    if (!text)
        return 0;
    int32_t plain = 0;
    if (ReadPlainLong(text, &plain))
        return plain;
    char narrow[kNarrowSize];
    Narrow(text, kLongParsedUnits, narrow);
    return za_atol(narrow);
}

uint32_t u_ustoul(const UChar* text)
{
    if (!text)
        return 0;
    char narrow[kNarrowSize];
    Narrow(text, kULongDigits, narrow);
    return za_atoul(narrow);
}

double u_utof(const UChar* text)
{
    if (!text)
        return 0.0;
    char narrow[kNarrowSize];
    Narrow(text, kDoubleDigits, narrow);
    return za_atof(narrow);
}

float u_utoff(const UChar* text)
{
    if (!text)
        return 0.0f;
    char narrow[kNarrowSize];
    Narrow(text, kDoubleDigits, narrow);
    return za_atoff(narrow);
}

int64_t u_utoll(const UChar* text)
{
    if (!text)
        return 0;
    char narrow[kNarrowSize];
    Narrow(text, kLLongDigits, narrow);
    return za_atoll(narrow);
}

uint64_t u_ustoull(const UChar* text)
{
    if (!text)
        return 0;
    char narrow[kNarrowSize];
    Narrow(text, kLLongDigits, narrow);
    return za_atoull(narrow);
}

UChar* u_ltou(int32_t value, UChar* buffer)
{
    return Widen(za_ltoa, value, buffer);
}

UChar* u_ultous(uint32_t value, UChar* buffer)
{
    return Widen(za_ultoa, value, buffer);
}

UChar* u_ftos(double value, UChar* buffer)
{
    return Widen(za_ftoa, value, buffer);
}

UChar* u_lltou(int64_t value, UChar* buffer)
{
    return Widen(za_lltoa, value, buffer);
}

UChar* u_ulltous(uint64_t value, UChar* buffer)
{
    return Widen(za_ulltoa, value, buffer);
}

} // namespace qmx
