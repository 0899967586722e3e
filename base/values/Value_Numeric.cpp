/*
 * Converts the stored number types to and from text, streams and packets. Format writes narrow
 * text, and its UTF-16 overload widens that result; Parse goes through the shared ParseText, which
 * picks a reader by number type and character width. Write and Read move the number alone, the
 * packet pair choosing its call by type. The functions share no state, and the explicit
 * instantiations at the end make the templates usable from other units.
 */
#include "base/values/Value_Numeric.h"

#include <cinttypes>
#include <cstdio>

#include "base/io/I_Stream.h"
#include "base/object/I_Packet.h"
#include "base/text/NumberConversions.h"
#include "base/text/TextRoutines.h"

namespace qmx
{

namespace numeric_text
{

namespace
{

// The first four characters are T, R, U, E, each in either case. Stops at the
// first mismatch, so a shorter text is never read past its terminating zero.
template <class CharT> bool StartsWithTrue(const CharT* text)
{
    static const char kTrue[] = "TRUE";
    for (int i = 0; i < 4; ++i)
    {
        // The second test is the lower-case letter: for T, 84 - 65 + 97 = 116, which is t. Only a
        // prefix is compared, so TRUEST passes as well.
        if (text[i] != kTrue[i] && text[i] != kTrue[i] - 'A' + 'a')
            return false;
    }
    return true;
}

// The readers of one width, 8-bit (as the C library reads on the 32-bit target)
// and UTF-16. The 64-bit ones tell whether a number was read at all.
int32_t ReadLong(const char* text)
{
    return za_atol(text);
}
int32_t ReadLong(const UChar* text)
{
    return u_utol(text);
}
uint32_t ReadULong(const char* text)
{
    return za_atoul(text);
}
uint32_t ReadULong(const UChar* text)
{
    return u_ustoul(text);
}
bool ReadLLong(const char* text, int64_t& value)
{
    // sscanf gives 1 only after a conversion; for abc it gives 0 and for an empty text EOF, and
    // value is then left unwritten.
    return std::sscanf(text, "%" SCNi64, &value) == 1;
}
bool ReadLLong(const UChar* text, int64_t& value)
{
    // This conversion has no way to report a missing number, so value is overwritten whatever the
    // text holds, unlike in the narrow overload.
    value = u_utoll(text);
    return true;
}
bool ReadULLong(const char* text, uint64_t& value)
{
    // The unsigned conversion takes a minus sign too: -1 is read as 18446744073709551615.
    return std::sscanf(text, "%" SCNu64, &value) == 1;
}
bool ReadULLong(const UChar* text, uint64_t& value)
{
    value = u_ustoull(text);
    return true;
}
double ReadDouble(const char* text)
{
    return za_atof(text);
}
double ReadDouble(const UChar* text)
{
    return u_utof(text);
}
float ReadFloat(const char* text)
{
    return za_atoff(text);
}
float ReadFloat(const UChar* text)
{
    return u_utoff(text);
}

// Expects a zero-terminated text, not null, since the first character is read unconditionally. The
// type tests are settled at compile time, so each instance keeps a single path.
template <class T, class CharT> void ParseText(const CharT* text, T& value)
{
    // Only the first character is tested for 1: 10 gives true, while 01 gives false.
    if constexpr (std::is_same_v<T, bool>)
    {
        // No number is read: the text 2 gives false.
        value = text[0] == '1' || StartsWithTrue(text);
        return;
    }
    else
    {
        // Byte values do not know the TRUE rule.
        if constexpr (!std::is_same_v<T, uint8_t>)
        {
            // Tested before any number is read, so True gives 1 in an integer, a float or a double
            // alike.
            if (StartsWithTrue(text))
            {
                value = 1;
                return;
            }
        }
        // Needs its own reader: 4294967295 is beyond the signed 32-bit result of ReadLong.
        if constexpr (std::is_same_v<T, uint32_t>)
            value = ReadULong(text);
        else if constexpr (std::is_same_v<T, int64_t>)
        {
            // The local is read only after a successful conversion. A narrow text without a number
            // therefore leaves value as it was, so value is both input and output.
            int64_t number;
            if (ReadLLong(text, number))
                value = number;
        }
        else if constexpr (std::is_same_v<T, uint64_t>)
        {
            uint64_t number;
            if (ReadULLong(text, number))
                value = number;
        }
        else if constexpr (std::is_same_v<T, float>)
            value = ReadFloat(text);
        else if constexpr (std::is_same_v<T, double>)
            value = ReadDouble(text);
        else // 8 and 16 bits, signed 32 bits: strtol, then the low bits
            value = NumberCast<T>(ReadLong(text));
    }
}

} // namespace

// Returns the end of the text rather than its start; the UTF-16 overload relies on this to get the
// length. The caller provides room for MaxChars<T>() characters and the terminator.
template <class T> char* Format(T value, char* out)
{
    // The narrow unsigned types share the 32-bit routine, and a bool comes out as 1 or 0.
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> ||
                  std::is_same_v<T, uint32_t>)
        return za_ultoa(static_cast<uint32_t>(value), out);
    else if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t>)
        return za_ltoa(static_cast<int32_t>(value), out);
    else if constexpr (std::is_same_v<T, int64_t>)
        return za_lltoa(value, out);
    else if constexpr (std::is_same_v<T, uint64_t>)
        return za_ulltoa(value, out);
    else
    {
        constexpr int kRoom = static_cast<int>(MaxChars<T>()) + 1;
        // %G keeps six significant digits: 1234567 becomes 1.23457E+06, so parsing the text back
        // need not give the same number.
        const int n = std::snprintf(out, kRoom, "%G", static_cast<double>(value));
        // snprintf returns the length the full text would have had, which may exceed what was
        // stored. With a room of 16 and a result of 20, the end is out + 15, where the terminator
        // stands; a negative result gives out itself.
        return out + (n < 0 ? 0 : n < kRoom ? n : kRoom - 1);
    }
}

template <class T> UChar* Format(T value, UChar* out)
{
    char text[MaxChars<T>() + 1];
    // The length leaves out the terminator: -42 gives 3.
    const int32_t n = static_cast<int32_t>(Format(value, text) - text);
    pzu_a2u(text, out, n, true);
    return out + n;
}

template <class T> void Parse(const char* text, T& value)
{
    ParseText(text, value);
}

template <class T> void Parse(const UChar* text, T& value)
{
    ParseText(text, value);
}

} // namespace numeric_text

namespace numeric_io
{

template <class T> void Write(I_OStream& stream, T value)
{
    // T itself selects the overload of put, so converting value first could select a different
    // one.
    stream.put(value);
}

template <class T> void Read(I_IStream& stream, T& value)
{
    stream.get(value);
}

template <class T> void Write(I_PacketSnd& packet, T value)
{
    // Each type has its own named call, and Read below has to keep the same pairing, or the two
    // sides would disagree on the form. A type without a branch would drop into the last one and
    // be sent as a double, so a new kind needs a branch in both functions.
    if constexpr (std::is_same_v<T, bool>)
        packet.put_BoolParam(value);
    else if constexpr (std::is_same_v<T, uint8_t>)
        packet.put_UCharParam(value);
    else if constexpr (std::is_same_v<T, int16_t>)
        packet.put_ShortParam(value);
    else if constexpr (std::is_same_v<T, uint16_t>)
        packet.put_UShortParam(value);
    else if constexpr (std::is_same_v<T, int32_t>)
        packet.put_LongParam(value);
    else if constexpr (std::is_same_v<T, uint32_t>)
        packet.put_ULongParam(value);
    else if constexpr (std::is_same_v<T, int64_t>)
        packet.put_LLongParam(value);
    else if constexpr (std::is_same_v<T, uint64_t>)
        packet.put_ULLongParam(value);
    else if constexpr (std::is_same_v<T, float>)
        packet.put_FloatParam(value);
    else
        packet.put_DoubleParam(value);
}

template <class T> void Read(I_PacketRcv& packet, T& value)
{
    // Mirrors the chain in Write, with double again as the remaining case.
    if constexpr (std::is_same_v<T, bool>)
        value = packet.get_BoolParam();
    else if constexpr (std::is_same_v<T, uint8_t>)
        value = packet.get_UCharParam();
    else if constexpr (std::is_same_v<T, int16_t>)
        value = packet.get_ShortParam();
    else if constexpr (std::is_same_v<T, uint16_t>)
        value = packet.get_UShortParam();
    else if constexpr (std::is_same_v<T, int32_t>)
        value = packet.get_LongParam();
    else if constexpr (std::is_same_v<T, uint32_t>)
        value = packet.get_ULongParam();
    else if constexpr (std::is_same_v<T, int64_t>)
        value = packet.get_LLongParam();
    else if constexpr (std::is_same_v<T, uint64_t>)
        value = packet.get_ULLongParam();
    else if constexpr (std::is_same_v<T, float>)
        value = packet.get_FloatParam();
    else
        value = packet.get_DoubleParam();
}

} // namespace numeric_io

// The number kinds of the instances.
#define QMX_NUMERIC_KIND(T)                                                                                            \
    template char* numeric_text::Format<T>(T, char*);                                                                  \
    template UChar* numeric_text::Format<T>(T, UChar*);                                                                \
    template void numeric_text::Parse<T>(const char*, T&);                                                             \
    template void numeric_text::Parse<T>(const UChar*, T&);                                                            \
    template void numeric_io::Write<T>(I_OStream&, T);                                                                 \
    template void numeric_io::Read<T>(I_IStream&, T&);                                                                 \
    template void numeric_io::Write<T>(I_PacketSnd&, T);                                                               \
    template void numeric_io::Read<T>(I_PacketRcv&, T&);

// One line for each stored type, not for each type code: int32_t serves kTypeMedium, kTypeLong and
// kTypeDate. The templates are defined only in this file, so other units can link against just the
// types listed here.
QMX_NUMERIC_KIND(bool)
QMX_NUMERIC_KIND(uint8_t)
QMX_NUMERIC_KIND(int16_t)
QMX_NUMERIC_KIND(uint16_t)
QMX_NUMERIC_KIND(int32_t)
QMX_NUMERIC_KIND(uint32_t)
QMX_NUMERIC_KIND(int64_t)
QMX_NUMERIC_KIND(uint64_t)
QMX_NUMERIC_KIND(float)
QMX_NUMERIC_KIND(double)

#undef QMX_NUMERIC_KIND

template class Value_Numeric<kTypeBoolean, kCategoryUnsigned, policyInPlace<type_traits<bool>>>;
template class Value_Numeric<kTypeByte, kCategoryUnsigned, policyInPlace<type_traits<uint8_t>>>;
template class Value_Numeric<kTypeShort, kCategorySigned, policyInPlace<type_traits<int16_t>>>;
template class Value_Numeric<kTypeUShort, kCategoryUnsigned, policyInPlace<type_traits<uint16_t>>>;
template class Value_Numeric<kTypeMedium, kCategorySigned, policyInPlace<type_traits<int32_t>>>;
template class Value_Numeric<kTypeUMedium, kCategoryUnsigned, policyInPlace<type_traits<uint32_t>>>;
template class Value_Numeric<kTypeLong, kCategorySigned, policyInPlace<type_traits<int32_t>>>;
template class Value_Numeric<kTypeULong, kCategoryUnsigned, policyInPlace<type_traits<uint32_t>>>;
template class Value_Numeric<kTypeLLong, kCategorySigned, policyInPlace<type_traits<int64_t>>>;
template class Value_Numeric<kTypeULLong, kCategoryUnsigned, policyInPlace<type_traits<uint64_t>>>;
template class Value_Numeric<kTypeObjectPtr, kCategoryUnsigned, policyInPlace<type_traits<uint32_t>>>;
// From here on the codes have no Value_Numeric_Nullable instance; Value_NullFlag is instantiated
// for Value_float, Value_double, Value_time and Value_datetime instead.
template class Value_Numeric<kTypeFloat, kCategoryApproximate, policyInPlace<type_traits<float>>>;
template class Value_Numeric<kTypeDouble, kCategoryApproximate, policyInPlace<type_traits<double>>>;
// Dates, times and date-times add no number kind of their own: they are held as int32_t, uint32_t
// and int64_t, and differ from the integer values by code and category.
template class Value_Numeric<kTypeDate, kCategoryDate, policyInPlace<type_traits<int32_t>>>;
template class Value_Numeric<kTypeTime, kCategoryTime, policyInPlace<type_traits<uint32_t>>>;
template class Value_Numeric<kTypeDateTime, kCategoryDateTime, policyInPlace<type_traits<int64_t>>>;

} // namespace qmx
