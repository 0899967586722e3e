// Float (type code 12) and Double (13) values: one IEEE 754 number held in the
// numeric value template, with a precision and a scale (I_ValueApproximate). The
// scale selects the text form; the precision is only carried and copied for
// whoever describes a column.
//
// Text form, printf's on the double (a Float is widened exactly first):
// - scale equal to the type's default (5 for Float, 6 for Double): "%G", six
//   significant digits, 1.23457E+06, 0.0001, 1E-05, -0, INF, NAN;
// - any other scale s: "%.*f" with s decimals, 1234567.00, inf, nan.
// The text never has more than get_MaxChars characters (20 for Float, 40 for
// Double): a longer fixed-point text keeps its first get_MaxChars characters when
// they hold all the integer digits (the decimals are cut, a trailing point goes),
// and otherwise the value prints in the "%G" form.
//
// Text in: a text starting with T, R, U, E (any case) gives 1, else strtod (a
// Float: strtof, rounded once) of the text in the "C" locale (UTF-16: of its first
// 40 units); no number gives 0, no error is reported.
// Typed access, comparison (a NaN compares greater, +0 equals -0), index key (the
// IEEE bytes in the machine's order, reversed with swap), stream form (the IEEE
// bytes in the machine's order) and packet form (put_FloatParam/put_DoubleParam,
// most significant byte first) are the numeric template's; no form carries the
// precision, the scale or the null flag. Nothing here throws.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/values/I_ValueApproximate.h"
#include "base/values/Value_NullFlag.h"
#include "base/values/Value_Numeric.h"

namespace qmx
{

extern const uint16_t gFloatDefaultPrecision;  // 6
extern const uint16_t gFloatDefaultScale;      // 5
extern const uint16_t gDoubleDefaultPrecision; // 15
extern const uint16_t gDoubleDefaultScale;     // 6

// Precision and scale, kept as given: any 16-bit number is accepted.
class Value_Approximate_Imp : public I_ValueApproximate
{
public:
    uint16_t get_Precision() const override { return mPrecision; }
    void put_Precision(uint16_t precision) override { mPrecision = precision; }
    uint16_t get_Scale() const override { return mScale; }
    void put_Scale(uint16_t scale) override { mScale = scale; }

protected:
    Value_Approximate_Imp(uint16_t precision, uint16_t scale) : mPrecision(precision), mScale(scale) {}
    Value_Approximate_Imp(const Value_Approximate_Imp& other) = default;
    Value_Approximate_Imp& operator=(const Value_Approximate_Imp&) = delete;

private:
    uint16_t mPrecision;
    uint16_t mScale;
};

// T is float for code 12 and double for code 13.
template <uint32_t kCode, class T>
class Value_approximate_imp : public Value_Approximate_Imp,
                              public Value_Numeric<kCode, kCategoryApproximate, policyInPlace<type_traits<T>>>
{
    // One count serves all three interfaces; the template's is not used.
    QMX_IMPLEMENT_UNKNOWN

public:
    using Base = Value_Numeric<kCode, kCategoryApproximate, policyInPlace<type_traits<T>>>;

    Value_approximate_imp& operator=(const Value_approximate_imp&) = delete;

    // 2201 I_Value, 1901 I_Serializable, 2206 I_ValueApproximate.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // maxChars is not consulted: the caller's buffer holds get_MaxChars() + 1 units.
    String get_String(int32_t maxChars) const override;
    UChar* get_String(UChar* out, int32_t maxChars) const override;
    char* get_String(char* out, int32_t maxChars) const override;
    using Base::put_String;
    // The text ends at last, or at its zero when last is null. A null text keeps the
    // number. The null flag is cleared last.
    void put_String(const UChar* first, const UChar* last) override;
    void put_String(const char* first, const char* last) override;

protected:
    Value_approximate_imp(uint16_t precision, uint16_t scale) : Value_Approximate_Imp(precision, scale) {}
    // For clones: number, precision, scale and remote flag; no reference.
    Value_approximate_imp(const Value_approximate_imp& other) : Value_Approximate_Imp(other), Base(other) {}

private:
    // The text form and a zero into out, which holds get_MaxChars() + 1
    // characters; returns the characters before the zero.
    int32_t Format(char* out) const;
};

template <uint32_t kCode, class T> class Value_approximate : public Value_approximate_imp<kCode, T>
{
public:
    // The type's default precision and scale; the number 0.
    Value_approximate();
    Value_approximate(uint16_t precision, uint16_t scale);

    smart_ptr<I_Value> Clone(bool copyData) const override;

protected:
    Value_approximate(const Value_approximate& other) = default;
};

// Null after construction (see base/values/Value_NullFlag.h); every typed put and
// put_String make it non-null, the stream and packet readers and Increment do not.
template <uint32_t kCode, class T> class Value_approximate_null : public Value_NullFlag<Value_approximate<kCode, T>>
{
    using Plain = Value_approximate<kCode, T>;

public:
    Value_approximate_null();
    Value_approximate_null(uint16_t precision, uint16_t scale);

    smart_ptr<I_Value> Clone(bool copyData) const override;

    void put_Boolean(bool value) override;
    void put_Byte(uint8_t value) override;
    void put_Short(int16_t value) override;
    void put_UShort(uint16_t value) override;
    void put_Medium(int32_t value) override;
    void put_Long(int32_t value) override;
    void put_ULong(uint32_t value) override;
    void put_LLong(int64_t value) override;
    void put_ULLong(uint64_t value) override;
    void put_Float(float value) override;
    void put_Double(double value) override;

protected:
    Value_approximate_null(const Value_approximate_null& other) = default;
};

using Value_float_imp = Value_approximate_imp<kTypeFloat, float>;
using Value_float = Value_approximate<kTypeFloat, float>;
using Value_float_null = Value_approximate_null<kTypeFloat, float>;
using Value_double_imp = Value_approximate_imp<kTypeDouble, double>;
using Value_double = Value_approximate<kTypeDouble, double>;
using Value_double_null = Value_approximate_null<kTypeDouble, double>;

// Compiled once, in libzbase.
extern template class Value_approximate_imp<kTypeFloat, float>;
extern template class Value_approximate<kTypeFloat, float>;
extern template class Value_NullFlag<Value_approximate<kTypeFloat, float>>;
extern template class Value_approximate_null<kTypeFloat, float>;
extern template class Value_approximate_imp<kTypeDouble, double>;
extern template class Value_approximate<kTypeDouble, double>;
extern template class Value_NullFlag<Value_approximate<kTypeDouble, double>>;
extern template class Value_approximate_null<kTypeDouble, double>;

} // namespace qmx
