// The implementation side of qmx::String: the loaded library (engine or client)
// installs a factory that makes these objects; libzbase only holds handles.
//
// Conventions of every operation: positions are 0-based unit indexes, lengths
// count UTF-16 units, and a length of -1 means "up to the terminating zero".
// Objects are born with a reference count of 0; the handle takes the first one.
// The slot order below is the binary contract between the libraries.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_Converter;

// Last argument of the 8-bit constructors of qmx::String; nothing reads it.
enum EStringImpType : int32_t
{
    kStringImp_Default = 0
};

class I_String : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_String;

    // A new implementation with the same text, with no reference taken yet.
    virtual I_String* Clone() const = 0;

    virtual void SetTo(const smart_ptr<const I_String>& other) = 0;
    // A null text or a length of 0 empties the string.
    virtual void SetTo(const UChar* text, int32_t length) = 0;
    // Converted with the implementation's own converter.
    virtual void SetTo(const char* text, int32_t length) = 0;

    // Negative, zero or positive.
    virtual int32_t Compare(const smart_ptr<const I_String>& other) const = 0;
    virtual int32_t Compare(const UChar* text, int32_t length) const = 0;
    virtual int32_t Compare(const char* text, int32_t length) const = 0;
    // `options` are case-folding options, passed through to the case folding.
    virtual int32_t CaseCompare(const smart_ptr<const I_String>& other, uint32_t options) const = 0;
    virtual int32_t CaseCompare(const UChar* text, int32_t length, uint32_t options) const = 0;
    virtual int32_t CaseCompare(const char* text, int32_t length, uint32_t options) const = 0;
    virtual bool StartsWith(const smart_ptr<const I_String>& other) const = 0;
    virtual bool EndsWith(const smart_ptr<const I_String>& other) const = 0;

    virtual int32_t get_Capacity() const = 0;
    virtual int32_t get_Length() const = 0;
    virtual bool get_IsEmpty() const = 0;

    // A writable buffer of at least `size` units; ReleaseBufferU ends the writing.
    virtual UChar* GetBufferU(int32_t size) = 0;
    // The zero-terminated text.
    virtual const UChar* GetBufferU() const = 0;
    // The text now has `length` units (-1: up to the first zero unit).
    virtual void ReleaseBufferU(int32_t length) = 0;
    // Hands the buffer to the caller, who frees it with delete[]; the string is left empty.
    virtual UChar* GetBufferOwnershipU() = 0;
    // A writable 8-bit buffer of at least `size` bytes, converted back by ReleaseBufferA.
    virtual char* GetBufferA(int32_t size) = 0;
    // The text as zero-terminated 8-bit text in that encoding (null: the string's own
    // converter); valid until the string changes or is asked again.
    virtual const char* GetBufferA(const char* encoding) const = 0;
    virtual void ReleaseBufferA(int32_t length) = 0;
    // Hands an 8-bit copy of the text to the caller, who frees it with delete[].
    virtual char* GetBufferOwnershipA() = 0;

    // The text becomes the number, in decimal (_10) or hexadecimal (_16).
    virtual void ConvertInt_10(int32_t value) = 0;
    virtual void ConvertUInt_10(uint32_t value) = 0;
    virtual void ConvertLLong_10(int64_t value) = 0;
    virtual void ConvertULLong_10(uint64_t value) = 0;
    virtual void ConvertInt_16(int32_t value) = 0;
    virtual void ConvertLLong_16(int64_t value) = 0;
    virtual void ConvertDouble(double value) = 0;
    virtual void ConvertAndAppendInt_10(int32_t value) = 0;
    virtual void ConvertAndAppendUInt_10(uint32_t value) = 0;
    virtual void ConvertAndAppendLLong_10(int64_t value) = 0;
    virtual void ConvertAndAppendULLong_10(uint64_t value) = 0;
    virtual void ConvertAndAppendDouble(double value) = 0;

    virtual int32_t ParseInt() const = 0;
    virtual uint32_t ParseUInt() const = 0;
    virtual int64_t ParseLLong() const = 0;
    virtual uint64_t ParseULLong() const = 0;
    virtual double ParseDouble() const = 0;

    virtual void Append(const smart_ptr<const I_String>& other) = 0;
    virtual void Append(const UChar* text, int32_t length) = 0;
    virtual void Append(const char* text, int32_t length) = 0;
    virtual void Append(UChar unit) = 0;

    // New implementations, each held by the returned pointer.
    virtual smart_ptr<I_String> Mid(int32_t position, int32_t count) const = 0;
    virtual smart_ptr<I_String> Left(int32_t count) const = 0;
    virtual smart_ptr<I_String> Right(int32_t count) const = 0;

    virtual void Insert(int32_t position, const smart_ptr<const I_String>& other) = 0;
    virtual void Remove() = 0;
    // A position of 0 or less with the largest count empties the whole string.
    virtual void Remove(int32_t position, int32_t count) = 0;
    virtual void Reverse() = 0;
    // True when the text was longer than `length` and has been cut to it.
    virtual bool Truncate(int32_t length) = 0;
    virtual void Trim() = 0;
    virtual void Replace(int32_t position, int32_t count, const smart_ptr<const I_String>& other) = 0;
    virtual void ToUpper() = 0;
    virtual void ToLower() = 0;

    // Positions, or -1 when nothing is found.
    virtual int32_t Find(UChar unit, int32_t start) const = 0;
    virtual int32_t ReverseFind(UChar unit) const = 0;
    virtual int32_t FindOneOf(const UChar* set, int32_t start) const = 0;
    virtual int32_t FindOneOf(const char* set, int32_t start) const = 0;
    virtual int32_t Find(const UChar* text, int32_t start) const = 0;
    virtual int32_t IndexOf(const smart_ptr<const I_String>& other) const = 0;

    virtual UChar get_CharAt(int32_t position) const = 0;
    virtual void put_CharAt(int32_t position, UChar unit) = 0;
    virtual void put_CharAt(int32_t position, char character) = 0;

    virtual void AddXmlEncoding() = 0;
    virtual void RemoveXmlEncoding() = 0;
    virtual void Escape(UChar unit) = 0;

    // Whether the string's 8-bit form uses one byte per character.
    virtual bool get_IsSingleByte() const = 0;
};

class I_StringFactory : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_StringFactory;

    // Each form returns a new implementation with no reference taken.
    // Zero-terminated; null gives an empty string.
    virtual I_String* CreateString(const UChar* text) = 0;
    // The units from `begin` up to, not including, `end`.
    virtual I_String* CreateString(const UChar* begin, const UChar* end) = 0;
    virtual I_String* CreateString(const UChar* text, int32_t length) = 0;
    // Converted from that encoding (null: the default one).
    virtual I_String* CreateString(const char* text, int32_t length, const char* encoding) = 0;
    virtual I_String* CreateString(const char* text, int32_t length, I_Converter* converter) = 0;
    // `count` copies of the fill unit in room for `capacity` units.
    virtual I_String* CreateString(int32_t capacity, UChar fill, int32_t count) = 0;
    virtual I_String* CreateString(int32_t capacity, char fill, int32_t count) = 0;
};

} // namespace qmx
