// Conversions between numbers and decimal text, 8-bit (za_) and UTF-16 (u_).
//
// The integer widths are the 32-bit machine's: a "long" is int32_t and an
// "unsigned long" uint32_t, so the readers clamp what the wider conversions of
// this platform produce to what they give for 32-bit longs (3000000000 reads as
// 2147483647 through za_atol, 4294967296 and -1 as 4294967295 through za_atoul).
//
// Readers skip leading white space, accept a sign and stop at the first character
// that does not belong to the number; a null text or one without a number gives 0.
// An out-of-range number gives what the system's conversion gives at that width.
//
// Writers take a caller buffer with room for the text and its terminator (the
// k...TextSize constants) and return a pointer to the terminating zero.
#pragma once

#include <cstdint>

#include "base/text/UChar.h"

namespace qmx
{

// Buffer sizes of the writers, the terminator included.
constexpr int kLongTextSize = 12;   // "-2147483648"
constexpr int kULongTextSize = 11;  // "4294967295"
constexpr int kLLongTextSize = 21;  // "-9223372036854775808", "18446744073709551615"
constexpr int kDoubleTextSize = 14; // "%g": "-2.22507e-308"

// strtol, base 10.
int32_t za_atol(const char* text);
// "%ld" of the 32-bit value.
char* za_ltoa(int32_t value, char* buffer);
// strtoul, base 10: a leading minus negates modulo 2^32.
uint32_t za_atoul(const char* text);
// "%lu".
char* za_ultoa(uint32_t value, char* buffer);
// strtod of the "C" locale (correctly rounded, a point before the decimals), whatever
// the process locale.
double za_atof(const char* text);
// strtof of the "C" locale: read straight to the nearest float, never through a
// double, whose rounding could land on the midpoint of two floats.
float za_atoff(const char* text);
// "%g".
char* za_ftoa(double value, char* buffer);
// "%lli": a leading 0x reads hexadecimal, a leading 0 octal.
int64_t za_atoll(const char* text);
// "%lli".
char* za_lltoa(int64_t value, char* buffer);
// "%llu".
uint64_t za_atoull(const char* text);
// "%llu".
char* za_ulltoa(uint64_t value, char* buffer);

// The UTF-16 readers look only at the first characters of the text, at most as
// many as the type's longest text (11 for u_utol, 10 for u_ustoul, 20 for u_utoll
// and u_ustoull, 40 for u_utof and u_utoff); characters beyond are ignored, so leading blanks
// shorten what can be read. They narrow those characters with pzu_u2a and read
// them like the 8-bit readers (u_utol reads a sign and digits followed by ASCII
// directly, the same answer). The writers widen the 8-bit text with pzu_a2u,
// terminated, and return a pointer to the terminating zero. Both need the text
// routines of a loaded library.
constexpr int32_t kLongParsedUnits = 11; // the most characters u_utol reads
int32_t u_utol(const UChar* text);
uint32_t u_ustoul(const UChar* text);
double u_utof(const UChar* text);
float u_utoff(const UChar* text);
int64_t u_utoll(const UChar* text);
uint64_t u_ustoull(const UChar* text);
UChar* u_ltou(int32_t value, UChar* buffer);
UChar* u_ultous(uint32_t value, UChar* buffer);
UChar* u_ftos(double value, UChar* buffer);
UChar* u_lltou(int64_t value, UChar* buffer);
UChar* u_ulltous(uint64_t value, UChar* buffer);

} // namespace qmx
