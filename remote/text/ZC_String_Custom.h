// qmx::ZC_String_Custom: the client's implementation of qmx::I_String, made by the
// client's string factory for every qmx::String of a process that runs the client.
//
// A string holds its text either as 8-bit bytes or as UTF-16 units. The 8-bit mode
// holds ASCII text alone, whose bytes are its units in the default code page
// (ClientTextRoutines.h), so that both modes count, index and compare the same
// characters and every switch between them loses nothing; such a text travels to
// a server as the bytes it was made from. Any other text is held as units: bytes
// that are not all ASCII are decoded on the way in, through the encoding they were
// given in (the default code page when none is named), and 8-bit text asked of a
// string is encoded through the encoding asked for. The argument-free GetBufferU
// widens an 8-bit text in place, GetBufferA with an encoding that keeps ASCII
// narrows an ASCII text in place, GetBufferU(n) and GetBufferA(n) start a new
// buffer in their mode, and the SetTo forms take the mode of the text they are
// given; an operation that brings non-ASCII characters into an 8-bit text widens
// it first. No operation changes the mode of a string it is handed as an argument
// except the argument-free GetBufferU of the UTF-16 forms, which widens it without
// loss. A character is a byte in 8-bit mode and a unit in UTF-16 mode.
//
// Invariants: a zero terminator follows the text; a string without storage has
// length 0 and capacity 0; an 8-bit text is ASCII. Capacity counts the characters
// that fit before the terminator. Allocation failures throw xInsufficientError
// 0x53502; a conversion that the converter refuses (an encoding that ICU does not
// know) throws xInternalError 0x99000.
#pragma once

#include <cstdint>
#include <string>

#include "base/text/I_String.h"

namespace qmx
{

class I_Converter;

class ZC_String_Custom final : public I_String
{
public:
    // Empty UTF-16, no storage.
    ZC_String_Custom() = default;
    // The mode and a copy of the text; capacity = length.
    ZC_String_Custom(const ZC_String_Custom& other);
    ZC_String_Custom& operator=(const ZC_String_Custom&) = delete;
    ~ZC_String_Custom() override;

    // Copies of the text (-1: up to its terminator), capacity = length; a null text
    // gives an empty string without storage. Bytes are read through the converter
    // (null: the default code page): an ASCII text of a converter that keeps ASCII
    // stays 8-bit, any other is decoded into units. A null or empty text of bytes
    // gives an empty 8-bit string.
    static ZC_String_Custom* MakeUnits(const UChar* text, int32_t length);
    static ZC_String_Custom* MakeBytes(const char* text, int32_t length, I_Converter* converter);
    // Room for `capacity` characters, filled with min(capacity, count) copies (a
    // fill byte that is not ASCII is read as the default code page's character).
    static ZC_String_Custom* MakeFilled(int32_t capacity, UChar fill, int32_t count);
    static ZC_String_Custom* MakeFilled(int32_t capacity, char fill, int32_t count);

    int32_t AddRef() const override { return int32_t(++mRefCount); }
    int32_t Release() const override;
    void* QueryInterface(uint32_t id) const override;
    const INTERFACE_ITEM* GetInterfaceTable() const;

    I_String* Clone() const override;

    // The other's bytes when it is single-byte, else its units; the other is not
    // changed. A string may be set to a text that lies in its own buffer.
    void SetTo(const smart_ptr<const I_String>& other) override;
    // Null empties the string (its mode stays); otherwise a copy, capacity = length,
    // in the text's mode (bytes of the default code page that are not all ASCII as
    // units).
    void SetTo(const UChar* text, int32_t length) override;
    void SetTo(const char* text, int32_t length) override;

    // A string without storage sorts before one with storage; otherwise the unit
    // order of the two texts.
    int32_t Compare(const smart_ptr<const I_String>& other) const override;
    // With a length of 0 or more only the first `length` units take part (a prefix
    // compare); with -1 the whole texts, so that a longer text never equals its
    // prefix. An empty string answers 0 for a null or empty text or a length of 0
    // and -1 otherwise; such a text against a non-empty string answers 1.
    int32_t Compare(const UChar* text, int32_t length) const override;
    // Whole texts (the bytes up to the terminator, or `length` bytes, read in the
    // default code page); null answers 1.
    int32_t Compare(const char* text, int32_t length) const override;
    // Ignoring case (towlower of each character, bytes read in the default code
    // page); options are not used. A null text answers 1; the empty text equals
    // only an empty string.
    int32_t CaseCompare(const smart_ptr<const I_String>& other, uint32_t options) const override;
    int32_t CaseCompare(const UChar* text, int32_t length, uint32_t options) const override;
    int32_t CaseCompare(const char* text, int32_t length, uint32_t options) const override;
    // Proper prefix (suffix): the other is shorter and this text begins (ends) with it.
    bool StartsWith(const smart_ptr<const I_String>& other) const override;
    bool EndsWith(const smart_ptr<const I_String>& other) const override;

    int32_t get_Capacity() const override { return mCapacity; }
    int32_t get_Length() const override { return mLength; }
    bool get_IsEmpty() const override { return mLength == 0; }

    // A UTF-16 buffer for at least n units; an 8-bit text is dropped first, and a
    // buffer too small is replaced by an empty one of capacity n.
    UChar* GetBufferU(int32_t size) override;
    // The units; an 8-bit text is widened in place first. Null without storage.
    const UChar* GetBufferU() const override;
    // Length -1: up to the first zero unit (at most the capacity). In 8-bit mode
    // throws xInternalError 0x99514.
    void ReleaseBufferU(int32_t length) override;
    // The caller frees the buffer with delete[]; the string is left without
    // storage. In 8-bit mode throws xInternalError 0x99514.
    UChar* GetBufferOwnershipU() override;
    char* GetBufferA(int32_t size) override;
    // The text in that encoding (null: the default code page). An ASCII text in an
    // encoding that keeps ASCII is the string's own bytes (a UTF-16 one is narrowed
    // in place first); any other is encoded into a buffer of the string's that
    // holds it until the next text encoded so or the string's end, and the mode
    // stays.
    const char* GetBufferA(const char* encoding) const override;
    // The bytes written are of the default code page: any that are not ASCII are
    // decoded into units.
    void ReleaseBufferA(int32_t length) override;
    char* GetBufferOwnershipA() override;

    // The text becomes (or is followed by) the number's text, in the string's mode.
    void ConvertInt_10(int32_t value) override;
    void ConvertUInt_10(uint32_t value) override;
    void ConvertLLong_10(int64_t value) override;
    void ConvertULLong_10(uint64_t value) override;
    // "0x%X" of the 32-bit value, "0x%llX" of the 64-bit one.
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

    // The other's characters; an 8-bit string widens itself first for characters
    // that are not ASCII.
    void Append(const smart_ptr<const I_String>& other) override;
    // Converted to the string's mode on a temporary copy (bytes read in the default
    // code page). When the characters do not
    // fit into the room left (UTF-16: at most the room, 8-bit: less than the room),
    // the capacity grows by the larger of their count and 16.
    void Append(const UChar* text, int32_t length) override;
    void Append(const char* text, int32_t length) override;
    void Append(UChar unit) override;

    // New strings in this string's mode. Mid: from the position (at least 0), `count`
    // characters or, for a negative count, the rest.
    smart_ptr<I_String> Mid(int32_t position, int32_t count) const override;
    smart_ptr<I_String> Left(int32_t count) const override;
    smart_ptr<I_String> Right(int32_t count) const override;

    // Positions are clamped into the text. The inserted text is read like Append's.
    void Insert(int32_t position, const smart_ptr<const I_String>& other) override;
    // Frees the buffer; the mode stays.
    void Remove() override;
    void Remove(int32_t position, int32_t count) override;
    void Reverse() override;
    bool Truncate(int32_t length) override;
    // Drops leading and trailing white space (iswspace).
    void Trim() override;
    void Replace(int32_t position, int32_t count, const smart_ptr<const I_String>& other) override;
    // towupper / towlower of each character; an 8-bit text that maps to
    // characters beyond ASCII is widened first.
    void ToUpper() override;
    void ToLower() override;

    // 8-bit text is searched as widened characters.
    int32_t Find(UChar unit, int32_t start) const override;
    int32_t ReverseFind(UChar unit) const override;
    int32_t FindOneOf(const UChar* set, int32_t start) const override;
    int32_t FindOneOf(const char* set, int32_t start) const override;
    int32_t Find(const UChar* text, int32_t start) const override;
    int32_t IndexOf(const smart_ptr<const I_String>& other) const override;

    // 0 outside the text; a byte is widened.
    UChar get_CharAt(int32_t position) const override;
    // Only in the matching mode with a non-empty text: the position is clamped into
    // the text and the character stored there, and nothing else is written (a byte
    // that is not ASCII is the default code page's character, which widens the
    // text).
    void put_CharAt(int32_t position, UChar unit) override;
    void put_CharAt(int32_t position, char character) override;

    // Do nothing on the client.
    void AddXmlEncoding() override {}
    void RemoveXmlEncoding() override {}
    void Escape(UChar) override {}

    bool get_IsSingleByte() const override { return !mIsUnicode; }

private:
    UChar* Units() const { return static_cast<UChar*>(mBuffer); }
    char* Bytes() const { return static_cast<char*>(mBuffer); }
    // Frees the buffer: no storage, length and capacity 0; the mode stays.
    void Free() const;
    // Keeps the 8-bit invariant: bytes that are not all ASCII in the default code
    // page are decoded into units (the capacity kept, or grown to the length).
    void Settle() const;
    // An 8-bit text becomes the same characters as units.
    void WidenInPlace() const;
    // The characters as units, without changing the string: its own in UTF-16 mode,
    // else a widened copy made in `copy`.
    const UChar* UnitsView(std::u16string& copy) const;
    void AdoptUnits(UChar* buffer, int32_t capacity, int32_t length) const;
    void AdoptBytes(char* buffer, int32_t capacity, int32_t length) const;
    // The character at i, widened in 8-bit mode.
    UChar At(int32_t i) const { return mIsUnicode ? Units()[i] : UChar(static_cast<unsigned char>(Bytes()[i])); }
    void AppendUnits(const UChar* text, int32_t length);
    void AppendBytes(const char* text, int32_t length);
    // Replaces `count` characters at `position` by the text (in this mode).
    void Splice(int32_t position, int32_t count, const void* text, int32_t length);
    void SpliceString(int32_t position, int32_t count, const smart_ptr<const I_String>& other);
    // The number's text in this string's mode, set or appended.
    void PutNumber(const char* text, bool append);
    void MapCase(UChar (*map)(UChar));
    smart_ptr<I_String> Part(int32_t position, int32_t count) const;

    mutable uint32_t mRefCount = 0;
    // UChar[] or char[] as the mode says; the mode changes of the const
    // GetBufferU/GetBufferA replace it.
    mutable void* mBuffer = nullptr;
    mutable int32_t mCapacity = 0;
    mutable int32_t mLength = 0;
    mutable bool mIsUnicode = true;
    // The text in the encoding that GetBufferA last made it in, when it is not the
    // string's own bytes.
    mutable char* mEncoded = nullptr;
};

// The client's string factory: one per process, never deleted; its reference count
// is kept but frees nothing. Every form answers a new ZC_String_Custom with
// reference count 0 and capacity equal to its length, except the fill forms.
class ZC_StringFactory final : public I_StringFactory
{
public:
    int32_t AddRef() const override { return int32_t(++mRefCount); }
    int32_t Release() const override { return int32_t(--mRefCount); }
    void* QueryInterface(uint32_t id) const override;
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // UTF-16; null gives an empty string without storage.
    I_String* CreateString(const UChar* text) override;
    I_String* CreateString(const UChar* begin, const UChar* end) override;
    I_String* CreateString(const UChar* text, int32_t length) override;
    // Read through the encoding (null: the default code page) or the converter
    // (null: the same), as MakeBytes does. A null or empty text gives an empty 8-bit
    // string without storage.
    I_String* CreateString(const char* text, int32_t length, const char* encoding) override;
    I_String* CreateString(const char* text, int32_t length, I_Converter* converter) override;
    // Room for `capacity` characters; throws xInsufficientError 0x53502 when that
    // room cannot be had.
    I_String* CreateString(int32_t capacity, UChar fill, int32_t count) override;
    I_String* CreateString(int32_t capacity, char fill, int32_t count) override;

private:
    mutable uint32_t mRefCount = 0;
};

I_StringFactory* GetStringFactory();

// Buffer helpers, allocating with new[]; the caller owns the result.
// Room for `capacity` characters and a terminator, holding min(length, capacity)
// characters of the text (-1: its own length); an empty text for a null source.
char* AllocAndCopyA(int32_t capacity, const char* text, int32_t length);
UChar* AllocAndCopyU(int32_t capacity, const UChar* text, int32_t length);
// Null for a null text. A copy of min(own length, *length) characters (-1: no
// limit) and a terminator; *length receives the count copied.
char* AllocByCopyA(const char* text, int32_t& length);
UChar* AllocByCopyU(const UChar* text, int32_t& length);

} // namespace qmx
