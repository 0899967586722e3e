// qmx::String_ICU: the engine's implementation behind every qmx::String while
// libzcore is bound. The text is UTF-16 in an owned, growable buffer.
//
// Invariants after every operation: without a buffer, capacity and length are 0;
// with one, length < capacity (the capacity counts the terminating zero) and the
// unit at index length is zero. Lengths count UTF-16 units, so a surrogate pair
// counts two. 8-bit arguments are converted with the default converter.
//
// Growth: whenever a change needs more room than the buffer has, the new capacity
// is new length + extra + 1, where extra is 16 up to a new length of 15 and a
// quarter of the new length beyond, so that runs of appends reallocate rarely.
//
// A copied text that fits in kInlineUnits units (the zero included) is kept in the
// object itself, so that making a short string costs one allocation, not two; the
// capacity stays the one above, and only a buffer of its own is freed or handed out.
//
// The objects' own blocks are kept for reuse: each thread keeps up to kKeptBlocks
// freed ones and hands them to its next strings, so that the strings made and
// dropped for every value a host reads cost no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text/I_String.h"

namespace qmx
{

class I_Converter;

// A new[] buffer of length + 1 units holding the first `length` units of `text` and
// a zero; a length of -1 is first replaced by the units before the zero. A null
// text gives null and leaves `length` alone. The receiver delete[]s the buffer.
UChar* AllocByCopyU(const UChar* text, int32_t& length);

// A new[] buffer of capacity + 1 units holding min(length, capacity) units of
// `text` (-1: up to its zero) and a zero after them; a null text gives a buffer
// holding only the zero. The receiver delete[]s the buffer.
UChar* AllocAndCopyU(int32_t capacity, const UChar* text, int32_t length);

class String_ICU final : public I_String
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Without a buffer (the form made from a null pointer).
    String_ICU() noexcept {}
    // A copy of `length` units (-1: up to the zero); capacity length + 1. A null
    // text gives a string without a buffer.
    String_ICU(const UChar* text, int32_t length);
    // The text converted by the named encoding (null: the default converter) or by
    // `converter`; the conversion helpers throw qmx::xInternalError on failure.
    String_ICU(const char* text, int32_t length, const char* encoding);
    String_ICU(const char* text, int32_t length, I_Converter* converter);
    // Room for `capacity` units (capacity + 1 with the zero), the first `count` set
    // to `fill`. Throws qmx::xInsufficientError (ERR_INSUFFICIENT_MEMORY) when the
    // buffer cannot be had and qmx::xInternalError (ERR_INTERNAL_INVALID_PARAMETER)
    // for a negative capacity or a count outside 0..capacity.
    String_ICU(int32_t capacity, UChar fill, int32_t count);
    // A copy of the text with capacity length + 1.
    String_ICU(const String_ICU& other);
    String_ICU& operator=(const String_ICU&) = delete;
    ~String_ICU() override;

    // A block this thread kept, else a new one; the freed block is kept while the
    // thread keeps fewer than kKeptBlocks.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    static constexpr int32_t kKeptBlocks = 16;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    I_String* Clone() const override;

    void SetTo(const smart_ptr<const I_String>& other) override;
    void SetTo(const UChar* text, int32_t length) override;
    void SetTo(const char* text, int32_t length) override;

    int32_t Compare(const smart_ptr<const I_String>& other) const override;
    int32_t Compare(const UChar* text, int32_t length) const override;
    int32_t Compare(const char* text, int32_t length) const override;
    int32_t CaseCompare(const smart_ptr<const I_String>& other, uint32_t options) const override;
    int32_t CaseCompare(const UChar* text, int32_t length, uint32_t options) const override;
    int32_t CaseCompare(const char* text, int32_t length, uint32_t options) const override;
    bool StartsWith(const smart_ptr<const I_String>& other) const override;
    bool EndsWith(const smart_ptr<const I_String>& other) const override;

    int32_t get_Capacity() const override { return mCapacity; }
    int32_t get_Length() const override { return mLength; }
    bool get_IsEmpty() const override { return mLength == 0; }

    UChar* GetBufferU(int32_t size) override;
    const UChar* GetBufferU() const override { return mBuffer; }
    void ReleaseBufferU(int32_t length) override;
    UChar* GetBufferOwnershipU() override;
    char* GetBufferA(int32_t size) override;
    const char* GetBufferA(const char* encoding) const override;
    void ReleaseBufferA(int32_t length) override;
    char* GetBufferOwnershipA() override;

    void ConvertInt_10(int32_t value) override;
    void ConvertUInt_10(uint32_t value) override;
    void ConvertLLong_10(int64_t value) override;
    void ConvertULLong_10(uint64_t value) override;
    void ConvertInt_16(int32_t value) override;
    void ConvertLLong_16(int64_t value) override;
    void ConvertDouble(double value) override;
    void ConvertAndAppendInt_10(int32_t value) override;
    void ConvertAndAppendUInt_10(uint32_t value) override;
    void ConvertAndAppendLLong_10(int64_t value) override;
    void ConvertAndAppendULLong_10(uint64_t value) override;
    void ConvertAndAppendDouble(double value) override;

    int32_t ParseInt() const override;
    uint32_t ParseUInt() const override;
    int64_t ParseLLong() const override;
    uint64_t ParseULLong() const override;
    double ParseDouble() const override;

    void Append(const smart_ptr<const I_String>& other) override;
    void Append(const UChar* text, int32_t length) override;
    void Append(const char* text, int32_t length) override;
    void Append(UChar unit) override;

    smart_ptr<I_String> Mid(int32_t position, int32_t count) const override;
    smart_ptr<I_String> Left(int32_t count) const override;
    smart_ptr<I_String> Right(int32_t count) const override;

    void Insert(int32_t position, const smart_ptr<const I_String>& other) override;
    void Remove() override;
    void Remove(int32_t position, int32_t count) override;
    void Reverse() override;
    bool Truncate(int32_t length) override;
    void Trim() override;
    void Replace(int32_t position, int32_t count, const smart_ptr<const I_String>& other) override;
    void ToUpper() override;
    void ToLower() override;

    int32_t Find(UChar unit, int32_t start) const override;
    int32_t ReverseFind(UChar unit) const override;
    int32_t FindOneOf(const UChar* set, int32_t start) const override;
    int32_t FindOneOf(const char* set, int32_t start) const override;
    int32_t Find(const UChar* text, int32_t start) const override;
    int32_t IndexOf(const smart_ptr<const I_String>& other) const override;

    UChar get_CharAt(int32_t position) const override;
    void put_CharAt(int32_t position, UChar unit) override;
    void put_CharAt(int32_t position, char character) override;

    void AddXmlEncoding() override;
    void RemoveXmlEncoding() override;
    void Escape(UChar unit) override;

    bool get_IsSingleByte() const override { return false; }

private:
    // The one routine behind Append, Insert, Replace, Remove and Trim: `count` units
    // at `start` (both clamped into the text) become `length` units of `text` (null:
    // nothing; negative: up to its zero), growing by the rule above when needed.
    void ReplaceUnits(int32_t start, int32_t count, const UChar* text, int32_t length);
    // The text becomes the ASCII characters of a number's printed form.
    void SetToAscii(const char* ascii, int32_t length);
    void AppendAscii(const char* ascii, int32_t length);
    // Full case mapping of the whole text; the length follows the mapped text.
    void MapCase(bool upper);
    // A copy of `length` units of `text` (-1: up to its zero) with capacity length + 1
    // replaces the buffer; a null text changes nothing.
    void AdoptCopy(const UChar* text, int32_t length);
    // Takes over a new[] buffer holding `length` units and a zero in `capacity` units.
    void Adopt(UChar* buffer, int32_t capacity, int32_t length);
    // A text of ASCII bytes (length -1: up to its zero) that `converter`
    // would turn into the units of the same values, widened into the buffer as
    // AdoptCopy would hold its conversion; false, changing nothing, for any other.
    bool AdoptAscii(const char* text, int32_t length, const I_Converter* converter);
    // The 8-bit form of a text of ASCII units in the default encoding when that
    // encoding keeps ASCII as it is, narrowed into mBufferA as GetBufferA would hold
    // its conversion; false, changing nothing, for any other text.
    bool NarrowAsciiIntoBufferA() const;

    static constexpr int32_t kInlineUnits = 24;

    UChar* mBuffer = nullptr;
    int32_t mCapacity = 0;
    int32_t mLength = 0;
    // The 8-bit form handed out by GetBufferA, kept until the next GetBufferA,
    // GetBufferOwnershipA or destruction; mBufferASize bytes long.
    mutable char* mBufferA = nullptr;
    mutable int32_t mBufferASize = 0;
    UChar mInline[kInlineUnits];
};

} // namespace qmx
