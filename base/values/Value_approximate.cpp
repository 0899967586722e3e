/*
 * Prints a float or double as text, and constructs, clones and fills the plain and nullable value
 * objects that hold one. The three text getters all end in Format, which picks the printf form
 * from the scale and hands a text that is too long to ShortenFixed. Text coming in goes to the
 * numeric base class first and then clears the null flag; the nullable class clears the flag first
 * for typed numbers. The template bodies live here, so other translation units link to the
 * explicit instantiations at the end.
 */
#include "base/values/Value_approximate.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "base/text/TextRoutines.h"

namespace qmx
{

// A const at namespace scope is local to its file unless it was declared extern before; the
// header's declarations make these four visible elsewhere. The two scales also act as markers:
// Format prints with %G when the scale equals the type's default.
const uint16_t gFloatDefaultPrecision = 6;
const uint16_t gFloatDefaultScale = 5;
const uint16_t gDoubleDefaultPrecision = 15;
const uint16_t gDoubleDefaultScale = 6;

namespace
{

template <class T> uint16_t DefaultPrecision()
{
    return std::is_same_v<T, float> ? gFloatDefaultPrecision : gDoubleDefaultPrecision;
}

template <class T> uint16_t DefaultScale()
{
    return std::is_same_v<T, float> ? gFloatDefaultScale : gDoubleDefaultScale;
}

// A fixed-point text longer than `most` characters, of which `text` holds the
// first most + 1: it keeps the first `most` when they hold the sign and every
// integer digit (less a point left at the end); otherwise the number is written in
// the exponent form, which always fits. Returns the characters kept.
int32_t ShortenFixed(char* text, int32_t most, double x)
{
    int32_t i = text[0] == '-' ? 1 : 0;
    // Stops at the decimal point or at index most + 1, so it never reads beyond the characters
    // that were printed.
    while (i <= most && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i > most)
    {
        // Cutting here would drop integer digits and show a wrong magnitude. A Float of 1e20 with
        // scale 2 has 21 integer digits, one more than its 20 characters, and becomes 1E+20.
        const int n = std::snprintf(text, static_cast<size_t>(most) + 1, "%G", x);
        return n < 0 ? 0 : n;
    }
    // i is now the position of the decimal point.
    const int32_t n = i >= most - 1 ? i : most;
    // With most at 20, a point at index 19 or 20 is cut off together with the decimals. 1.5 with
    // scale 30 has its point at index 1 and keeps 20 characters, 1.500000000000000000.
    text[n] = '\0';
    return n;
}

} // namespace

// Value_approximate_imp

template <uint32_t kCode, class T> const INTERFACE_ITEM* Value_approximate_imp<kCode, T>::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Value, OffsetOf<I_Value>(this)},
                                           {IID_I_Serializable, OffsetOf<I_Serializable>(this)},
                                           {IID_I_ValueApproximate, OffsetOf<I_ValueApproximate>(this)},
                                           {0, 0}};
    return table;
}

template <uint32_t kCode, class T> int32_t Value_approximate_imp<kCode, T>::Format(char* out) const
{
    constexpr int32_t kMost = static_cast<int32_t>(numeric_text::MaxChars<T>());
    // One character more than the caller's room shows whether a cut fixed-point
    // text still holds every integer digit.
    char text[kMost + 2];
    const double x = this->mValue;
    const uint16_t scale = get_Scale();
    int n;
    // Only the number counts, not how it was set: a Float given scale 5 explicitly still prints
    // one half as 0.5, while scale 2 gives 0.50.
    if (scale == DefaultScale<T>())
        n = std::snprintf(text, sizeof text, "%G", x);
    else
        n = std::snprintf(text, sizeof text, "%.*f", static_cast<int>(scale), x);
    // snprintf returns the length the whole text would have had, not what it stored, so n can
    // exceed the array and must come down to kMost before the copy.
    if (n < 0)
        n = 0;
    else if (n > kMost)
        n = ShortenFixed(text, kMost, x);
    std::memcpy(out, text, static_cast<size_t>(n));
    out[n] = '\0';
    return n;
}

template <uint32_t kCode, class T> String Value_approximate_imp<kCode, T>::get_String(int32_t) const
{
    String text;
    UChar* buffer = text.getBuffer(static_cast<int32_t>(numeric_text::MaxChars<T>()) + 1);
    // The distance from buffer to the returned end is the text length; the -1 is a filler, since
    // that overload ignores its second argument.
    const UChar* last = get_String(buffer, -1);
    text.releaseBuffer(static_cast<int32_t>(last - buffer));
    return text;
}

template <uint32_t kCode, class T> UChar* Value_approximate_imp<kCode, T>::get_String(UChar* out, int32_t) const
{
    char text[numeric_text::MaxChars<T>() + 1];
    const int32_t n = Format(text);
    pzu_a2u(text, out, n, true);
    return out + n;
}

template <uint32_t kCode, class T> char* Value_approximate_imp<kCode, T>::get_String(char* out, int32_t) const
{
    return out + Format(out);
}

template <uint32_t kCode, class T>
void Value_approximate_imp<kCode, T>::put_String(const UChar* first, const UChar* last)
{
    Base::put_String(first, last);
    // Runs whatever the base class made of the text, so a text without a number also leaves the
    // value non-null.
    this->put_IsNull(false);
}

template <uint32_t kCode, class T> void Value_approximate_imp<kCode, T>::put_String(const char* first, const char* last)
{
    Base::put_String(first, last);
    this->put_IsNull(false);
}

// Value_approximate

template <uint32_t kCode, class T>
Value_approximate<kCode, T>::Value_approximate()
    : Value_approximate_imp<kCode, T>(DefaultPrecision<T>(), DefaultScale<T>())
{
}

template <uint32_t kCode, class T>
Value_approximate<kCode, T>::Value_approximate(uint16_t precision, uint16_t scale)
    : Value_approximate_imp<kCode, T>(precision, scale)
{
}

template <uint32_t kCode, class T> smart_ptr<I_Value> Value_approximate<kCode, T>::Clone(bool copyData) const
{
    // The copy is made in full either way; copyData is acted on by AdoptClone. The nullable class
    // needs its own override, because a copy made here would be a plain value.
    return AdoptClone(new Value_approximate(*this), copyData);
}

// Value_approximate_null

template <uint32_t kCode, class T>
Value_approximate_null<kCode, T>::Value_approximate_null() : Value_NullFlag<Plain>(true)
{
}

template <uint32_t kCode, class T>
Value_approximate_null<kCode, T>::Value_approximate_null(uint16_t precision, uint16_t scale)
    : Value_NullFlag<Plain>(true, precision, scale)
{
}

template <uint32_t kCode, class T> smart_ptr<I_Value> Value_approximate_null<kCode, T>::Clone(bool copyData) const
{
    return AdoptClone(new Value_approximate_null(*this), copyData);
}

// Each typed put makes the value non-null, then stores as the plain value does.
#define QMX_NULLABLE_PUT(Name, Type)                                                                                   \
    template <uint32_t kCode, class T> void Value_approximate_null<kCode, T>::Name(Type value)                         \
    {                                                                                                                  \
        this->put_IsNull(false);                                                                                       \
        Plain::Name(value);                                                                                            \
    }

// The qualified Plain:: call bypasses virtual dispatch, so a put does not call itself again.
// put_String needs no entry, as the inherited one already calls put_IsNull(false).
QMX_NULLABLE_PUT(put_Boolean, bool)
QMX_NULLABLE_PUT(put_Byte, uint8_t)
QMX_NULLABLE_PUT(put_Short, int16_t)
QMX_NULLABLE_PUT(put_UShort, uint16_t)
QMX_NULLABLE_PUT(put_Medium, int32_t)
QMX_NULLABLE_PUT(put_Long, int32_t)
QMX_NULLABLE_PUT(put_ULong, uint32_t)
QMX_NULLABLE_PUT(put_LLong, int64_t)
QMX_NULLABLE_PUT(put_ULLong, uint64_t)
QMX_NULLABLE_PUT(put_Float, float)
QMX_NULLABLE_PUT(put_Double, double)

#undef QMX_NULLABLE_PUT

template class Value_approximate_imp<kTypeFloat, float>;
// Instantiating a class explicitly does not do the same for its base classes, hence one line for
// each level. A further type needs its lines here and the matching extern lines in the header.
template class Value_approximate<kTypeFloat, float>;
template class Value_approximate_null<kTypeFloat, float>;
template class Value_approximate_imp<kTypeDouble, double>;
template class Value_approximate<kTypeDouble, double>;
template class Value_approximate_null<kTypeDouble, double>;

} // namespace qmx
