// Conversion between type codes.
//
// A matrix of 33 rows (source code) by 33 columns (target code) holds in each cell
// either nothing or one converter, which reads the source's storage through begin()
// (and end() for text) and writes the target's storage through the target's
// begin(), setting the byte length of text targets. Converters never touch null
// flags and never allocate; the only ones that throw are those from text to date,
// time and date-time (xValueError, the parse errors of those values).
//
// Storage kinds and row tables; codes without a row have no column either:
//   2 Boolean bool (Arr_Bool)            3 Byte uint8_t (Arr_Byte)
//   4 Short int16_t (Arr_Short)          5 Unsigned Short uint16_t (Arr_UShort)
//   6, 8 int32_t (Arr_Long)              16 Date int32_t (Arr_Date)
//   7, 9, 28, 30 uint32_t (Arr_ULong)    17 Time uint32_t (Arr_Time)
//   10 int64_t (Arr_LLong)               18 DateTime int64_t (Arr_DateTime)
//   11, 29, 31, 32 uint64_t (Arr_ULLong) 12 float (Arr_Float)  13 double (Arr_Double)
//   19, 20, 24 UTF-16 text (Arr_Str)
// A date, time or date-time source converts as its encoded number (Arr_Date,
// Arr_Time and Arr_DateTime hold the cells of Arr_Long, Arr_ULong and Arr_LLong);
// text converts into them by parsing with the target's own format.
#pragma once

#include <array>
#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/values/I_Value.h"

namespace qmx
{

using Convertor = void (*)(const I_Value* source, I_Value* target);

constexpr uint32_t kConversionCodes = 33;
using ConvertorRow = std::array<Convertor, kConversionCodes>;

// Indexed by source code; null where the code has no row.
extern const std::array<const ConvertorRow*, kConversionCodes> Arr_T_T;

// Indexed by target code; null where no conversion exists.
extern const ConvertorRow Arr_Bool;
extern const ConvertorRow Arr_Byte;
extern const ConvertorRow Arr_Short;
extern const ConvertorRow Arr_UShort;
extern const ConvertorRow Arr_Long;
extern const ConvertorRow Arr_ULong;
extern const ConvertorRow Arr_LLong;
extern const ConvertorRow Arr_ULLong;
extern const ConvertorRow Arr_Float;
extern const ConvertorRow Arr_Double;
extern const ConvertorRow Arr_Date;
extern const ConvertorRow Arr_Time;
extern const ConvertorRow Arr_DateTime;
extern const ConvertorRow Arr_Str;

// The cell, or null when the source code has no row (codes above 32 included) or
// the cell is empty.
Convertor get_Convertor(uint32_t sourceType, uint32_t targetType);

// Runs the cell of (sourceType, targetType) on the two values and returns true;
// false, leaving the target unchanged, when there is no cell. Exceptions of the
// converter pass through.
bool ConvertValue(uint32_t sourceType, uint32_t targetType, const I_Value* source, I_Value* target);
// The same with the codes of the two values' get_Type.
bool ConvertValue(const I_Value* source, I_Value* target);
// A new value of targetType holding the converted source, remote when the source
// is. It is made through the value registry, nullable exactly when the source is
// null, with the address of n as its first argument (n: the source's length for a
// text source, otherwise its maximum characters), except that a date, time or
// date-time target takes its own default format. A null source gives a null target
// whether or not a cell exists. Null when no factory or no cell exists; an
// exception of the converter passes through.
smart_ptr<I_Value> ConvertValue(const I_Value& source, uint32_t targetType);

// One cell fetched once, for callers that convert many values of one pair of types.
struct TypeConverter
{
    TypeConverter(uint32_t sourceType, uint32_t targetType) : mConvertor(get_Convertor(sourceType, targetType)) {}

    Convertor mConvertor; // null when no cell exists
};

// Compares two values of possibly different types: the one with fewer maximum
// characters (the left one on a tie) is converted to the other's type first, then
// the two are compared with the collating kind. Answers -1, 0 or 1. When the value
// cannot be converted (no cell or no factory), the values are ordered by their
// type codes instead.
int32_t SmartCompare(smart_ptr<const I_Value> left, smart_ptr<const I_Value> right);

namespace internal
{

// The conversion step of the value classes' Assign: ConvertValue(&source, &target)
// with any xException of the converter dropped (the target keeps what the
// converter wrote); a pair without a cell leaves the target unchanged.
void AssignConverted(const I_Value& source, I_Value& target);

} // namespace internal

} // namespace qmx
