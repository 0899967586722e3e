// The binary values: qmx::Value_Raw, the byte-buffer base, with qmx::Value_Raw_T
// (Fixed Binary 21 and VarBinary 22) and its nullable variant qmx::Value_Raw_Null_T.
//
// A value owns one heap buffer and keeps the data length apart from the allocation:
//   start <= end of data <= end of allocation
// get_Length and get_ByteLength are the data length, get_Allocated the allocation,
// get_StorageSize the allocation plus the storage overhead fixed at construction
// (2 for Fixed Binary, 0 for VarBinary, given by the factories). The buffer never
// grows by itself: data is cut to the allocation. Buffers are allocated zero-filled,
// and with gEraseInformation bytes that the data stops using are zeroed again.
//
// Stream form (the stream's own encoding of each item) and packet form (the same
// items through put_BoolParam, put_ULongParam and put_BinaryParam; the whole form
// counts as one packet parameter):
//   item         type                        present
//   no buffer    bool, true without a buffer  always
//   data length  unsigned 32-bit             with a buffer
//   data         that many bytes             length > 0
// No null flag travels: a null value with a buffer is written as an empty value and
// reads back as a non-null empty one; the caller's framing carries the null flag.
// Reading replaces the buffer by one of exactly the received length (none for 0).
//
// Index form (the key of an index entry), 2 + allocation bytes:
//   bytes 0-1   u16 data length, big-endian whatever the volume's byte order
//   bytes 2 ..  the data, then zeros up to the allocation
// Compared as bytes, keys order as the values do: by length first, then by the data.
// An index over binary values is made with a base value 2 bytes wider than the values
// it stores, so that its entries have room for the length.
//
// Binary values have no typed content (typed puts do nothing, typed gets give 0) and
// no text form of their own: text puts store the bytes of the text, text gets copy
// raw bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/object/I_Unknown.h"
#include "base/values/I_Serializable.h"
#include "base/values/I_Value.h"
#include "base/values/I_ValueBinary.h"
#include "base/values/TypeCodes.h"

namespace qmx
{

template <class T> struct type_traits;

// Binary values zero the bytes that they stop using.
inline constexpr bool gEraseInformation = true;

class Value_Raw : public I_Value, public I_ValueBinary, public I_Serializable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // No buffer, overhead 0.
    Value_Raw();
    // A zero-filled buffer of `size` bytes (none for 0), data length 0; the storage
    // overhead is the low 8 bits of `overhead`.
    Value_Raw(uint32_t size, uint32_t overhead);
    // The same overhead and allocation and a copy of the data; remote flag false.
    Value_Raw(const Value_Raw& other);
    ~Value_Raw() override;
    Value_Raw& operator=(const Value_Raw&) = delete;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Buffer management.

    // Forgets the buffer without releasing it.
    void InitSelf() { mStart = mEndAlloc = mEndData = nullptr; }
    // A new zero-filled buffer of `size` bytes (none for 0), data length 0. No
    // buffer may be held.
    void Alloc(uint32_t size);
    // Releases the buffer.
    void Clear();
    // A non-empty range replaces the buffer by one of exactly its size holding a
    // copy of it (the range may lie in the current buffer); an empty range changes
    // nothing. Returns the buffer start.
    uint8_t* AllocCopy(const uint8_t* first, const uint8_t* last);
    // A buffer of get_Allocated() + n bytes holding the data, the rest zero; returns
    // the new allocation. Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER
    // (0x99513) when that size does not fit in 32 bits.
    uint32_t GrowBy(uint32_t n);
    // A buffer of `size` bytes (none for 0) holding the first min(size, length)
    // bytes of the data; returns the bytes kept.
    uint32_t TruncateTo(uint32_t size);

    // I_Value. Clone, get_Category, get_Type, get_TypeString and the three
    // comparisons are the subclasses'.

    uint32_t get_Allocated() const override { return static_cast<uint32_t>(mEndAlloc - mStart); }
    // Grows or truncates to exactly `size` bytes; always true.
    bool put_Allocated(uint32_t size) override;
    uint32_t get_ByteLength() const override { return DataLength(); }
    // The data length becomes min(length, allocation); a Fixed Binary value zeroes
    // the bytes from there to the end of the allocation.
    void put_ByteLength(uint32_t length) override;
    uint32_t get_ByteLengthForIndex() const override;

    bool get_IsNullable() const override { return false; }
    bool get_IsNull() const override { return false; }
    // True empties the data (and zeroes the first byte of a buffer); false does nothing.
    void put_IsNull(bool isNull) override;
    bool get_IsRemote() const override { return mIsRemote; }
    void put_IsRemote(bool isRemote) override { mIsRemote = isRemote; }

    uint32_t get_Length() const override { return DataLength(); }
    // All bits set: binary text has no limit.
    uint32_t get_MaxChars() const override { return UINT32_MAX; }
    uint32_t get_StorageSize() const override { return mOverhead + get_Allocated(); }

    uint8_t* begin() const override { return mStart; }
    uint8_t* end() const override { return mEndData; }

    // A null other makes this null; a value of the same type gives its bytes
    // through put_Data, and an empty one makes this empty and not null. No
    // conversion reaches a binary type, so a value of another type changes nothing.
    void Assign(const I_Value& other) override;

    // The index form; the byte order is not consulted.
    void CopyToIndex(void* key, bool swap) const override;
    // The data of an index form, cut to the allocation; the value is not null.
    void CopyFromIndex(const void* key, bool swap) override;

    // Copies min(maxChars, length) raw bytes to out, no terminator; returns out, or
    // null (nothing copied) for maxChars <= 0 or a null out. The UTF-16 form copies
    // the same bytes into the unit buffer.
    String get_String(int32_t maxChars) const override;
    char* get_String(char* out, int32_t maxChars) const override;
    UChar* get_String(UChar* out, int32_t maxChars) const override;
    // The bytes of the text through put_Data: 8-bit text up to `last` or its zero
    // byte, UTF-16 text two bytes per unit (low byte first) up to `last` or its zero
    // unit; a qmx::String gives its 8-bit text when single-byte, else its units.
    void put_String(const String& text) override;
    void put_String(const UChar* first, const UChar* last) override;
    void put_String(const char* first, const char* last) override;

    void put_Boolean(bool) override {}
    bool get_Boolean() const override { return false; }
    void put_Byte(uint8_t) override {}
    uint8_t get_Byte() const override { return 0; }
    void put_Short(int16_t) override {}
    int16_t get_Short() const override { return 0; }
    void put_UShort(uint16_t) override {}
    uint16_t get_UShort() const override { return 0; }
    void put_Medium(int32_t) override {}
    int32_t get_Medium() const override { return 0; }
    void put_Long(int32_t) override {}
    int32_t get_Long() const override { return 0; }
    void put_ULong(uint32_t) override {}
    uint32_t get_ULong() const override { return 0; }
    void put_LLong(int64_t) override {}
    int64_t get_LLong() const override { return 0; }
    void put_ULLong(uint64_t) override {}
    uint64_t get_ULLong() const override { return 0; }
    void put_Float(float) override {}
    float get_Float() const override { return 0.0f; }
    void put_Double(double) override {}
    double get_Double() const override { return 0.0; }

    void SwapBytes() override {}
    void SwapBytes(void*) const override {}
    void SwapBytes(const void*, void*) override {}

    // Without a buffer: null. Otherwise the whole allocation becomes the letter a
    // and the data, and the value is not null.
    void Init() override;
    // Every data byte becomes a when the first byte (signed) is past y, else that
    // byte plus 1. Nothing without a buffer.
    void Increment() override;

    // The data length becomes min(n, allocation); returns it.
    virtual uint32_t put_Length(uint32_t n);

    // I_Serializable; the flag is not consulted. A reader throws xExternalError
    // ERR_STREAM_READ_ERROR (0x6050A) when the stream ends before the data; a
    // packet reports a short packet itself. After a failed read the value holds no
    // buffer.
    void From(const smart_ptr<I_IStream>& stream, bool flag) override;
    void From(I_PacketRcv* packet, bool flag) override;
    void To(const smart_ptr<I_OStream>& stream, bool flag) const override;
    void To(I_PacketSnd* packet, bool flag) const override;

    // I_ValueBinary. get_Data copies min(n, length) bytes; 0 for a null out, n = 0 or
    // empty data. put_Data with null bytes or n = 0 makes the value null; otherwise
    // it is not null and holds the first min(n, allocation) bytes (the buffer never
    // grows; without one nothing is stored).
    uint32_t get_Data(uint8_t* out, uint32_t n) const override;
    void put_Data(const uint8_t* bytes, uint32_t n) override;

protected:
    uint32_t DataLength() const { return static_cast<uint32_t>(mEndData - mStart); }
    uint8_t get_Overhead() const { return mOverhead; }

    // -1, 0 or 1 for n bytes compared as unsigned numbers, the first difference deciding.
    static int32_t CompareBytes(const void* a, const void* b, uint32_t n)
    {
        const int c = n ? std::memcmp(a, b, n) : 0;
        return (c > 0) - (c < 0);
    }
    // The data length of an index form, at most the allocation: a damaged key never
    // leads a comparison past the key.
    uint32_t KeyLength(const void* key) const
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(key);
        const uint32_t length = uint32_t(bytes[0]) << 8 | bytes[1];
        return length < get_Allocated() ? length : get_Allocated();
    }
    static const void* KeyData(const void* key) { return static_cast<const uint8_t*>(key) + kKeyLengthBytes; }
    static constexpr uint32_t kKeyLengthBytes = 2;

private:
    // Takes over `buffer` (or none) as an allocation of `size` bytes holding `length`
    // bytes of data; the old buffer must be released already.
    void Adopt(uint8_t* buffer, uint32_t size, uint32_t length);

    uint8_t* mStart = nullptr;
    uint8_t* mEndAlloc = nullptr;
    uint8_t* mEndData = nullptr;
    uint8_t mOverhead = 0;
    bool mIsRemote = false;
};

// Fixed Binary (21) and VarBinary (22). Both compare by length first, then by the
// bytes, so values of different lengths never compare equal and every pair orders
// consistently; the kind of comparison is ignored and null is not consulted. The
// index comparisons order index forms (keys) the same way; a key's length counts as
// at most this value's allocation (the index's base value); keyLength and swap are
// ignored.
template <class Traits, uint32_t kCode> class Value_Raw_T : public Value_Raw
{
    static_assert(kCode == kTypeFixedBinary || kCode == kTypeVarBinary, "a binary type code");

public:
    Value_Raw_T() = default;
    Value_Raw_T(uint32_t size, uint32_t overhead) : Value_Raw(size, overhead) {}
    Value_Raw_T(const Value_Raw_T& other) = default;

    // copyData: a copy (same overhead, allocation and data); otherwise an empty value
    // with the same allocation and overhead. The remote flag is this value's.
    smart_ptr<I_Value> Clone(bool copyData) const override
    {
        Value_Raw_T* clone = copyData ? new Value_Raw_T(*this) : new Value_Raw_T(get_Allocated(), get_Overhead());
        smart_ptr<I_Value> holder(clone);
        if (!copyData)
            clone->put_IsNull(true);
        clone->put_IsRemote(get_IsRemote());
        return holder;
    }

    VALUE_CATEGORY get_Category() const override { return kCategoryBinary; }
    uint32_t get_Type() const override { return kCode; }
    String get_TypeString(const char* encoding) const override { return TypeCode2String(kCode, encoding); }

    int32_t Compare(const I_Value& other, COMPARE_TYPE) const override
    {
        const uint32_t n = DataLength();
        const uint32_t m = other.get_Length();
        if (n != m)
            return n < m ? -1 : 1;
        return CompareBytes(begin(), other.begin(), n);
    }
    int32_t CompareToIndexValue(const smart_ptr<const I_Value>& value, const void* key, uint32_t, bool) const override
    {
        const uint32_t n = value->get_Length();
        const uint32_t m = KeyLength(key);
        if (n != m)
            return n < m ? -1 : 1;
        return CompareBytes(value->begin(), KeyData(key), n);
    }
    int32_t CompareIndexValues(const void* key1, const void* key2, bool) const override
    {
        const uint32_t n = KeyLength(key1);
        const uint32_t m = KeyLength(key2);
        if (n != m)
            return n < m ? -1 : 1;
        return CompareBytes(KeyData(key1), KeyData(key2), n);
    }
};

// The nullable Fixed Binary and VarBinary values: null after construction; empty
// data (put_Data of nothing, a reader's no-buffer form) makes them null, content
// makes them non-null. A null value sorts before any non-null one.
template <class Traits, uint32_t kCode> class Value_Raw_Null_T : public Value_Raw_T<Traits, kCode>
{
    using Base = Value_Raw_T<Traits, kCode>;

public:
    Value_Raw_Null_T() = default;
    Value_Raw_Null_T(uint32_t size, uint32_t overhead) : Base(size, overhead) {}
    Value_Raw_Null_T(const Value_Raw_Null_T& other) = default;

    // As Value_Raw_T's; a copy keeps the null flag, an empty clone is null.
    smart_ptr<I_Value> Clone(bool copyData) const override
    {
        Value_Raw_Null_T* clone =
            copyData ? new Value_Raw_Null_T(*this) : new Value_Raw_Null_T(this->get_Allocated(), this->get_Overhead());
        smart_ptr<I_Value> holder(clone);
        clone->put_IsRemote(this->get_IsRemote());
        return holder;
    }

    bool get_IsNullable() const override { return true; }
    bool get_IsNull() const override { return mIsNull; }
    void put_IsNull(bool isNull) override
    {
        mIsNull = isNull;
        if (isNull)
            Value_Raw::put_IsNull(true);
    }

    void Assign(const I_Value& other) override
    {
        if (other.get_IsNull())
        {
            put_IsNull(true);
            return;
        }
        mIsNull = false;
        Value_Raw::Assign(other);
    }

    int32_t Compare(const I_Value& other, COMPARE_TYPE kind) const override
    {
        const bool otherNull = other.get_IsNull();
        if (mIsNull || otherNull)
            return mIsNull == otherNull ? 0 : (mIsNull ? -1 : 1);
        return Base::Compare(other, kind);
    }

private:
    bool mIsNull = true;
};

} // namespace qmx
