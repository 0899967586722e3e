// The numbers of SQL literals, read from the digits the scanner kept.
#pragma once

#include <cstdint>
#include <string>

namespace qmx
{
namespace zsql
{

// Decimal digits as a signed 64-bit number; leading zeros do not change the base,
// and a value above 2^63 - 1 is taken as 2^63 - 1 (never a wrapped value). A
// character other than a digit ends the number.
int64_t ReadSaturatedInteger(const std::string& digits);

// The number of an unsigned-integer token (a LIMIT count, an ORDER BY position, a
// record id, an index prefix length) or of a bound parameter, written in decimal,
// read as a signed 32-bit number: leading zeros allowed, a value above 2147483647
// taken as 2147483647, so that no text wraps to a small number in 32 bits.
uint32_t ReadUIntNumber(const std::string& digits);

// A decimal floating-point number as strtod reads it in the "C" locale, whatever
// locale the host set: '.' is the decimal separator, a number beyond the double
// range gives an infinity.
double ReadDecimalDouble(const std::string& text);

} // namespace zsql
} // namespace qmx
