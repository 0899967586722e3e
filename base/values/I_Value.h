// qmx::I_Value: one typed datum (a field's current value, a default, a search key,
// a bound parameter, a constant, a range bound).
//
// The slot order below is a binary contract between libzbase, libzcore, libzremote
// and the host: values made by one library are called by the others. Every typed
// pair occupies two slots, the put first.
//
// Rules shared by every value class:
// - Comparisons answer exactly -1, 0 or 1. A null value is less than any non-null
//   value and two null values are equal.
// - Compare and the index comparisons expect a value or key of this value's own
//   type: they read the other storage through begin() as their own kind. Values of
//   different types are compared by converting one of them first.
// - The value operations report no errors of their own: unparsable text gives the
//   class's fallback, out-of-range numbers are cut to the storage's width.
// - A value is used by one thread at a time.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"

namespace qmx
{

// The family a value belongs to; callers that move a result into a value choose
// the typed put by it.
enum VALUE_CATEGORY : int32_t
{
    kCategorySigned = 1,      // Short, Medium, Long, Long Long
    kCategoryUnsigned = 2,    // Boolean, Byte, the unsigned integers, ObjectPtr
    kCategoryApproximate = 3, // Float, Double
    kCategoryString = 4,      // String, VarChar, Text
    kCategoryDate = 5,
    kCategoryTime = 6,
    kCategoryDateTime = 7,
    kCategoryBinary = 8 // Fixed Binary, VarBinary
};

// How text is compared; only the string values look at it.
enum COMPARE_TYPE : int32_t
{
    kCompareCollate = 0, // under the value's collator
    kCompareBinary = 1   // by the bytes of the text
};

class I_Value : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Value;

    // A new value of the same class and settings, holding one reference for the
    // caller, with this value's remote flag. With copyData the content (and the
    // null state of a nullable class) is copied; otherwise the clone is empty.
    virtual smart_ptr<I_Value> Clone(bool copyData) const = 0;

    // Bytes of storage held (a number's width; a buffer's allocation).
    virtual uint32_t get_Allocated() const = 0;
    // Whether the allocation now has `size` bytes; fixed-width values return false.
    virtual bool put_Allocated(uint32_t size) = 0;
    // Bytes of the current content.
    virtual uint32_t get_ByteLength() const = 0;
    virtual void put_ByteLength(uint32_t length) = 0;
    // get_ByteLength capped at 255: the bytes of this value's index key.
    virtual uint32_t get_ByteLengthForIndex() const = 0;
    virtual VALUE_CATEGORY get_Category() const = 0;

    virtual bool get_IsNullable() const = 0;
    virtual bool get_IsNull() const = 0;
    // True: a nullable value becomes null; every value clears its content.
    // False: clears the null flag and keeps the content.
    virtual void put_IsNull(bool isNull) = 0;
    // Set on values made for remote objects; copied by Clone and by conversion.
    virtual bool get_IsRemote() const = 0;
    virtual void put_IsRemote(bool isRemote) = 0;

    // Width of a number, characters of a string, bytes of binary data.
    virtual uint32_t get_Length() const = 0;
    // The most characters the text form can need (all bits set: no limit). Text
    // buffers passed to get_String hold get_MaxChars() + 1 units.
    virtual uint32_t get_MaxChars() const = 0;
    // Bytes the value takes when stored.
    virtual uint32_t get_StorageSize() const = 0;
    virtual uint32_t get_Type() const = 0;
    // The type code's name; the encoding is not used.
    virtual String get_TypeString(const char* encoding) const = 0;

    // The storage, from its first byte to just past its last. Converters write a
    // target's storage through begin(), so the pointer is writable.
    virtual uint8_t* begin() const = 0;
    virtual uint8_t* end() const = 0;

    // Null other makes this null; otherwise the content becomes other's, converted
    // when other is of another type.
    virtual void Assign(const I_Value& other) = 0;

    // Index keys: the storage in the machine's byte order, reversed when swap is
    // true (keys kept in the opposite order). CopyFromIndex clears the null flag.
    virtual void CopyToIndex(void* key, bool swap) const = 0;
    virtual void CopyFromIndex(const void* key, bool swap) = 0;

    // The sign of (this - other); other null gives 1 from a non-null value.
    virtual int32_t Compare(const I_Value& other, COMPARE_TYPE kind) const = 0;
    // The sign of (value - key): `value` is compared, this value only supplies the
    // rules of its type. keyLength limits string comparisons only.
    virtual int32_t CompareToIndexValue(const smart_ptr<const I_Value>& value, const void* key, uint32_t keyLength,
                                        bool swap) const = 0;
    // The sign of (key1 - key2) for two keys of this value's type.
    virtual int32_t CompareIndexValues(const void* key1, const void* key2, bool swap) const = 0;

    // The text form; variable-length classes stop after maxChars characters
    // (-1: no limit). A null value gives the empty string.
    virtual String get_String(int32_t maxChars) const = 0;
    // The text form written to out; returns the end of what was written (for
    // numbers the address of the terminating zero).
    virtual char* get_String(char* out, int32_t maxChars) const = 0;
    virtual UChar* get_String(UChar* out, int32_t maxChars) const = 0;
    // Parses text into the value; a null last means up to the terminating zero.
    virtual void put_String(const String& text) = 0;
    virtual void put_String(const UChar* first, const UChar* last) = 0;
    virtual void put_String(const char* first, const char* last) = 0;

    virtual void put_Boolean(bool value) = 0;
    virtual bool get_Boolean() const = 0;
    virtual void put_Byte(uint8_t value) = 0;
    virtual uint8_t get_Byte() const = 0;
    virtual void put_Short(int16_t value) = 0;
    virtual int16_t get_Short() const = 0;
    virtual void put_UShort(uint16_t value) = 0;
    virtual uint16_t get_UShort() const = 0;
    virtual void put_Medium(int32_t value) = 0;
    virtual int32_t get_Medium() const = 0;
    virtual void put_Long(int32_t value) = 0;
    virtual int32_t get_Long() const = 0;
    virtual void put_ULong(uint32_t value) = 0;
    virtual uint32_t get_ULong() const = 0;
    virtual void put_LLong(int64_t value) = 0;
    virtual int64_t get_LLong() const = 0;
    virtual void put_ULLong(uint64_t value) = 0;
    virtual uint64_t get_ULLong() const = 0;
    virtual void put_Float(float value) = 0;
    virtual float get_Float() const = 0;
    virtual void put_Double(double value) = 0;
    virtual double get_Double() const = 0;

    // Reverses the storage's bytes; a key of this type in place; a key copied from
    // source to target.
    virtual void SwapBytes() = 0;
    virtual void SwapBytes(void* key) const = 0;
    virtual void SwapBytes(const void* source, void* target) = 0;

    // The first value of the type (clears the null flag), and the next one.
    virtual void Init() = 0;
    virtual void Increment() = 0;
};

} // namespace qmx
