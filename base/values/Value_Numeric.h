// qmx::Value_Numeric: the values of the integer type codes (2 Boolean to 11
// Unsigned Long Long, and 30 ObjectPtr), one instance of the template per code,
// each holding one number of a fixed machine type inside the object. Instantiated
// for 12, 13, 16, 17 and 18 it is also the base of the Float, Double, Date, Time and
// DateTime values, which replace what their types do differently.
//
// Instances (code, category, number type T, bytes, text format, get_MaxChars):
//    2 Boolean             2  bool      1  "%lu" (0 or 1)   7
//    3 Byte                2  uint8_t   1  "%lu"            3
//    4 Short               1  int16_t   2  "%ld"            6
//    5 Unsigned Short      2  uint16_t  2  "%lu"            5
//    6 Medium              1  int32_t   4  "%ld"           11
//    7 Unsigned Medium     2  uint32_t  4  "%lu"           10
//    8 Long                1  int32_t   4  "%ld"           11
//    9 Unsigned Long       2  uint32_t  4  "%lu"           10
//   10 Long Long           1  int64_t   8  "%lli"          20
//   11 Unsigned Long Long  2  uint64_t  8  "%llu"          20
//   30 ObjectPtr           2  uint32_t  4  "%lu"           10
//   12 (Float base)        3  float     4  "%G"            20
//   13 (Double base)       3  double    8  "%G"            40
//   16 (Date base)         5  int32_t   4  "%ld"           11
//   17 (Time base)         6  uint32_t  4  "%lu"           10
//   18 (DateTime base)     7  int64_t   8  "%lli"          20
// Medium and Unsigned Medium are full 32-bit numbers: they differ from Long and
// Unsigned Long only in their code.
//
// Forms of the number, all without type code, null flag or length:
// - index key: the width bytes in the machine's order (little-endian here), no
//   sign bias; keys are ordered by CompareIndexValues, not by their bytes;
// - stream form: the stream's typed put of T (a binary stream writes the bytes in
//   the machine's order);
// - packet form: one parameter of the packet writer of T, most significant byte
//   first.
//
// Text: printed with the format above (no padding, no plus sign). Parsing reads up
// to the end pointer, or to the terminating zero when there is none (a null text
// changes nothing). Boolean is true for a text that starts with the digit 1 or with TRUE.
// Every other instance but Byte gives 1 for a text whose first four characters are
// T, R, U, E in any case. Otherwise the number is read as the C library reads it on
// the 32-bit target (za_atol, za_atoul and the UTF-16 readers u_utol ... u_ustoull):
// strtol for the 8- and 16-bit storages and signed 32 bits (the 8- and 16-bit ones
// keep the low bits), strtoul for unsigned 32 bits, sscanf "%lli" / "%llu" for 64
// bits. A text without a number gives 0, except that the 8-bit 64-bit readers keep
// the previous number.
//
// Nothing is allocated except by Clone, get_String to a qmx::String and put_String
// of a text of 64 characters or more up to its end pointer, nothing is
// thrown but allocation failures, and no typed access makes a virtual call.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/object/I_Unknown.h"
#include "base/text/TerminatedText.h"
#include "base/values/I_Serializable.h"
#include "base/values/I_Value.h"
#include "base/values/NumberCast.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueConversion.h"

namespace qmx
{

// Names the number type of a storage policy.
template <class T> struct type_traits
{
    using value_type = T;
};

// Keeps the number inside the value object; a new policy holds 0.
template <class Traits> class policyInPlace
{
public:
    using value_type = typename Traits::value_type;

protected:
    value_type mValue = value_type();
};

// Text forms and parsers of the number kinds, shared by every instance of one
// number type. Parse leaves `value` alone when the text holds nothing it can read
// (only the 8-bit 64-bit readers ever do that).
namespace numeric_text
{

template <class T> constexpr uint32_t MaxChars()
{
    if constexpr (std::is_same_v<T, bool>)
        return 7;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return 3;
    else if constexpr (std::is_same_v<T, int16_t>)
        return 6;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return 5;
    else if constexpr (std::is_same_v<T, int32_t>)
        return 11;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return 10;
    else if constexpr (std::is_same_v<T, float>)
        return 20;
    else if constexpr (std::is_same_v<T, double>)
        return 40;
    else
        return 20; // int64_t, uint64_t
}

// Write the text and a terminating zero to out (MaxChars<T>() + 1 units of room);
// return the address of the zero.
template <class T> char* Format(T value, char* out);
template <class T> UChar* Format(T value, UChar* out);

// `text` is not null.
template <class T> void Parse(const char* text, T& value);
template <class T> void Parse(const UChar* text, T& value);

} // namespace numeric_text

// Stream and packet forms of the number kinds.
namespace numeric_io
{

template <class T> void Write(I_OStream& stream, T value);
template <class T> void Read(I_IStream& stream, T& value);
template <class T> void Write(I_PacketSnd& packet, T value);
template <class T> void Read(I_PacketRcv& packet, T& value);

} // namespace numeric_io

template <uint32_t kCode, VALUE_CATEGORY kCategory, class Policy>
class Value_Numeric : public I_Value, public I_Serializable, public Policy
{
public:
    using value_type = typename Policy::value_type;
    static_assert(std::is_arithmetic_v<value_type>, "a numeric value stores a number");

    Value_Numeric() = default;
    // The number, with the count at 0 and the remote flag false.
    explicit Value_Numeric(value_type value) { this->mValue = value; }
    Value_Numeric& operator=(const Value_Numeric&) = delete;

    QMX_IMPLEMENT_UNKNOWN

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {
            {IID_I_Value, OffsetOf<I_Value>(this)}, {IID_I_Serializable, OffsetOf<I_Serializable>(this)}, {0, 0}};
        return table;
    }

    // I_Value

    smart_ptr<I_Value> Clone(bool copyData) const override
    {
        Value_Numeric* clone = new Value_Numeric(*this);
        smart_ptr<I_Value> holder(clone);
        if (!copyData)
            clone->put_IsNull(true);
        return holder;
    }

    uint32_t get_Allocated() const override { return kWidth; }
    bool put_Allocated(uint32_t) override { return false; }
    uint32_t get_ByteLength() const override { return kWidth; }
    void put_ByteLength(uint32_t) override {}
    uint32_t get_ByteLengthForIndex() const override { return kWidth; }
    VALUE_CATEGORY get_Category() const override { return kCategory; }

    bool get_IsNullable() const override { return false; }
    bool get_IsNull() const override { return false; }
    // A plain number is never null: true only clears it.
    void put_IsNull(bool isNull) override
    {
        if (isNull)
            this->mValue = value_type();
    }
    bool get_IsRemote() const override { return mIsRemote; }
    void put_IsRemote(bool isRemote) override { mIsRemote = isRemote; }

    uint32_t get_Length() const override { return kWidth; }
    uint32_t get_MaxChars() const override { return numeric_text::MaxChars<value_type>(); }
    uint32_t get_StorageSize() const override { return kWidth; }
    uint32_t get_Type() const override { return kCode; }
    String get_TypeString(const char* encoding) const override { return TypeCode2String(kCode, encoding); }

    uint8_t* begin() const override { return const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(&this->mValue)); }
    uint8_t* end() const override { return begin() + kWidth; }

    // A null other clears the number; a value of this type is copied; a value of
    // any other type is converted into the number (text is parsed with this
    // value's own rules and format). A pair without a conversion leaves the number
    // as it is, and a conversion error is dropped.
    void Assign(const I_Value& other) override
    {
        if (other.get_IsNull())
        {
            put_IsNull(true);
            return;
        }
        put_IsNull(false);
        if (other.get_Type() == kCode)
            this->mValue = Load(other.begin());
        else
            internal::AssignConverted(other, *this);
    }

    void CopyToIndex(void* key, bool swap) const override
    {
        const value_type v = swap ? Reversed(this->mValue) : this->mValue;
        std::memcpy(key, &v, kWidth);
    }
    void CopyFromIndex(const void* key, bool swap) override
    {
        this->mValue = Load(key);
        put_IsNull(false);
        if (swap)
            this->mValue = Reversed(this->mValue);
    }

    int32_t Compare(const I_Value& other, COMPARE_TYPE) const override
    {
        if (other.get_IsNull())
            return 1;
        return Sign(this->mValue, Load(other.begin()));
    }
    int32_t CompareToIndexValue(const smart_ptr<const I_Value>& value, const void* key, uint32_t,
                                bool swap) const override
    {
        return Sign(Load(value->begin()), LoadKey(key, swap));
    }
    int32_t CompareIndexValues(const void* key1, const void* key2, bool swap) const override
    {
        return Sign(LoadKey(key1, swap), LoadKey(key2, swap));
    }

    // maxChars is ignored: the whole number is always written.
    String get_String(int32_t) const override
    {
        String text;
        UChar* buffer = text.getBuffer(static_cast<int32_t>(numeric_text::MaxChars<value_type>()) + 1);
        UChar* last = numeric_text::Format(this->mValue, buffer);
        text.releaseBuffer(static_cast<int32_t>(last - buffer));
        return text;
    }
    char* get_String(char* out, int32_t) const override { return numeric_text::Format(this->mValue, out); }
    UChar* get_String(UChar* out, int32_t) const override { return numeric_text::Format(this->mValue, out); }

    // Goes through the two text forms below, so the overrides of subclasses run.
    void put_String(const String& text) override
    {
        if (text.isSingleByte())
            put_String(text.getBufferA(nullptr), static_cast<const char*>(nullptr));
        else
            put_String(text.c_str(), static_cast<const UChar*>(nullptr));
    }
    // The text ends at last, or at its zero when last is null. A null text leaves
    // the number as it is.
    void put_String(const UChar* first, const UChar* last) override
    {
        if (first)
            numeric_text::Parse(TerminatedText<UChar>(first, last).c_str(), this->mValue);
    }
    void put_String(const char* first, const char* last) override
    {
        if (first)
            numeric_text::Parse(TerminatedText<char>(first, last).c_str(), this->mValue);
    }

    void put_Boolean(bool value) override { Store(value); }
    bool get_Boolean() const override { return NumberCast<bool>(this->mValue); }
    void put_Byte(uint8_t value) override { Store(value); }
    uint8_t get_Byte() const override { return NumberCast<uint8_t>(this->mValue); }
    void put_Short(int16_t value) override { Store(value); }
    int16_t get_Short() const override { return NumberCast<int16_t>(this->mValue); }
    void put_UShort(uint16_t value) override { Store(value); }
    uint16_t get_UShort() const override { return NumberCast<uint16_t>(this->mValue); }
    void put_Medium(int32_t value) override { Store(value); }
    int32_t get_Medium() const override { return NumberCast<int32_t>(this->mValue); }
    void put_Long(int32_t value) override { Store(value); }
    int32_t get_Long() const override { return NumberCast<int32_t>(this->mValue); }
    void put_ULong(uint32_t value) override { Store(value); }
    uint32_t get_ULong() const override { return NumberCast<uint32_t>(this->mValue); }
    void put_LLong(int64_t value) override { Store(value); }
    int64_t get_LLong() const override { return NumberCast<int64_t>(this->mValue); }
    void put_ULLong(uint64_t value) override { Store(value); }
    uint64_t get_ULLong() const override { return NumberCast<uint64_t>(this->mValue); }
    void put_Float(float value) override { Store(value); }
    float get_Float() const override { return NumberCast<float>(this->mValue); }
    void put_Double(double value) override { Store(value); }
    double get_Double() const override { return NumberCast<double>(this->mValue); }

    void SwapBytes() override { this->mValue = Reversed(this->mValue); }
    void SwapBytes(void* key) const override
    {
        const value_type v = Reversed(Load(key));
        std::memcpy(key, &v, kWidth);
    }
    void SwapBytes(const void* source, void* target) override
    {
        const value_type v = Reversed(Load(source));
        std::memcpy(target, &v, kWidth);
    }

    void Init() override
    {
        put_IsNull(false);
        this->mValue = NumberCast<value_type>(1);
    }
    // Integers wrap around at their width; Boolean becomes true.
    void Increment() override
    {
        if constexpr (std::is_same_v<value_type, bool>)
            this->mValue = true;
        else if constexpr (std::is_integral_v<value_type>)
            this->mValue = static_cast<value_type>(static_cast<std::make_unsigned_t<value_type>>(this->mValue) + 1u);
        else
            this->mValue = static_cast<value_type>(this->mValue + 1);
    }

    // I_Serializable: the flag is not consulted.

    void From(const smart_ptr<I_IStream>& stream, bool) override { numeric_io::Read(*stream, this->mValue); }
    void From(I_PacketRcv* packet, bool) override { numeric_io::Read(*packet, this->mValue); }
    void To(const smart_ptr<I_OStream>& stream, bool) const override { numeric_io::Write(*stream, this->mValue); }
    void To(I_PacketSnd* packet, bool) const override { numeric_io::Write(*packet, this->mValue); }

protected:
    static constexpr uint32_t kWidth = sizeof(value_type);

    // Subclasses copy the number and the remote flag; the copy starts with no reference.
    Value_Numeric(const Value_Numeric& other) : I_Value(), I_Serializable(), Policy(other), mIsRemote(other.mIsRemote)
    {
    }

    // The number at p, which need not be aligned. A Boolean byte other than 0
    // reads as true, so no byte of a key or file makes an invalid bool.
    static value_type Load(const void* p)
    {
        if constexpr (std::is_same_v<value_type, bool>)
        {
            uint8_t byte;
            std::memcpy(&byte, p, 1);
            return byte != 0;
        }
        else
        {
            value_type v;
            std::memcpy(&v, p, kWidth);
            return v;
        }
    }
    static value_type LoadKey(const void* key, bool swap) { return swap ? Reversed(Load(key)) : Load(key); }

    // The number with its bytes in the opposite order; one-byte numbers unchanged.
    static value_type Reversed(value_type v)
    {
        if constexpr (kWidth == 1)
            return v;
        else
        {
            using Bits = std::conditional_t<kWidth == 2, uint16_t, std::conditional_t<kWidth == 4, uint32_t, uint64_t>>;
            Bits bits;
            std::memcpy(&bits, &v, kWidth);
            if constexpr (kWidth == 2)
                bits = __builtin_bswap16(bits);
            else if constexpr (kWidth == 4)
                bits = __builtin_bswap32(bits);
            else
                bits = __builtin_bswap64(bits);
            std::memcpy(&v, &bits, kWidth);
            return v;
        }
    }

    // -1, 0 or 1; a NaN on either side gives 1.
    static int32_t Sign(value_type a, value_type b)
    {
        if (a == b)
            return 0;
        return a < b ? -1 : 1;
    }

    template <class A> void Store(A value) { this->mValue = NumberCast<value_type>(value); }

private:
    bool mIsRemote = false;
};

// The standard instances are compiled once, in libzbase.
extern template class Value_Numeric<kTypeBoolean, kCategoryUnsigned, policyInPlace<type_traits<bool>>>;
extern template class Value_Numeric<kTypeByte, kCategoryUnsigned, policyInPlace<type_traits<uint8_t>>>;
extern template class Value_Numeric<kTypeShort, kCategorySigned, policyInPlace<type_traits<int16_t>>>;
extern template class Value_Numeric<kTypeUShort, kCategoryUnsigned, policyInPlace<type_traits<uint16_t>>>;
extern template class Value_Numeric<kTypeMedium, kCategorySigned, policyInPlace<type_traits<int32_t>>>;
extern template class Value_Numeric<kTypeUMedium, kCategoryUnsigned, policyInPlace<type_traits<uint32_t>>>;
extern template class Value_Numeric<kTypeLong, kCategorySigned, policyInPlace<type_traits<int32_t>>>;
extern template class Value_Numeric<kTypeULong, kCategoryUnsigned, policyInPlace<type_traits<uint32_t>>>;
extern template class Value_Numeric<kTypeLLong, kCategorySigned, policyInPlace<type_traits<int64_t>>>;
extern template class Value_Numeric<kTypeULLong, kCategoryUnsigned, policyInPlace<type_traits<uint64_t>>>;
extern template class Value_Numeric<kTypeObjectPtr, kCategoryUnsigned, policyInPlace<type_traits<uint32_t>>>;
extern template class Value_Numeric<kTypeFloat, kCategoryApproximate, policyInPlace<type_traits<float>>>;
extern template class Value_Numeric<kTypeDouble, kCategoryApproximate, policyInPlace<type_traits<double>>>;
extern template class Value_Numeric<kTypeDate, kCategoryDate, policyInPlace<type_traits<int32_t>>>;
extern template class Value_Numeric<kTypeTime, kCategoryTime, policyInPlace<type_traits<uint32_t>>>;
extern template class Value_Numeric<kTypeDateTime, kCategoryDateTime, policyInPlace<type_traits<int64_t>>>;

} // namespace qmx
