// A UTF-16 string implementation and its factory, standing in for the ones that
// the engine and the client install into qmx::String::sFactory.
//
// The text is a std::u16string. Its own 8-bit form is ISO-8859-1 (one byte per unit,
// units above 0xFF become '?'); a converter or an encoding name given to the factory
// is used for that one conversion. Case operations and trimming know ASCII only.
#pragma once

#include <cstdint>
#include <string>

#include "base/text/I_String.h"

namespace qmx
{
namespace test
{

class TestString : public I_String
{
    QMX_IMPLEMENT_UNKNOWN

public:
    TestString();
    explicit TestString(std::u16string text);
    TestString(const TestString& other);
    ~TestString() override;

    // A string of `count` copies of `fill` in room for `capacity` units, as the
    // engine's factory makes it: get_Capacity then reports capacity + 1 (the zero
    // included). Throws qmx::xInternalError 0x99513 unless 0 <= count <= capacity.
    static TestString* Reserved(int32_t capacity, UChar fill, int32_t count);

    // Number of TestString objects alive in the process.
    static int32_t get_LiveCount() { return sLiveCount; }

    // ISO-8859-1 both ways; `length` -1 means up to the zero byte (unit).
    static std::u16string Widen(const char* text, int32_t length);
    static std::string Narrow(const std::u16string& text);
    // Through `converter`; a converter failure throws qmx::xInternalError 0x99000.
    static std::u16string Decode(const char* text, int32_t length, I_Converter* converter);
    static std::string Encode(const std::u16string& text, I_Converter* converter);

    const std::u16string& get_Text() const { return mText; }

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
    int32_t get_Capacity() const override;
    int32_t get_Length() const override;
    bool get_IsEmpty() const override;
    UChar* GetBufferU(int32_t size) override;
    const UChar* GetBufferU() const override;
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
    // Writes & < > " ' as &amp; &lt; &gt; &quot; &apos; (and reads them back).
    void AddXmlEncoding() override;
    void RemoveXmlEncoding() override;
    // Puts `unit` before every occurrence of itself and of the quote characters ' and ".
    void Escape(UChar unit) override;
    bool get_IsSingleByte() const override { return true; }

    const INTERFACE_ITEM* GetInterfaceTable() const;

private:
    static int32_t sLiveCount;

    // The text of another implementation (any I_String, through its buffer).
    static std::u16string TextOf(const smart_ptr<const I_String>& other);
    // Clamps a position into 0..length.
    size_t Clamp(int32_t position) const;
    int32_t CompareWith(const std::u16string& other, bool foldCase) const;

    std::u16string mText;
    // Room asked for at creation, the terminating zero included; the text's length
    // + 1 once it grows past it.
    int32_t mCapacity = 0;
    // The 8-bit form handed out by GetBufferA.
    mutable std::string mBytes;
};

// Makes TestString objects. One process-wide instance (Instance()); reference
// counting never deletes it.
class TestStringFactory : public I_StringFactory
{
public:
    static TestStringFactory* Instance();

    int32_t AddRef() const override { return ++mRefCount; }
    int32_t Release() const override { return --mRefCount; }
    void* QueryInterface(uint32_t id) const override;

    I_String* CreateString(const UChar* text) override;
    I_String* CreateString(const UChar* begin, const UChar* end) override;
    I_String* CreateString(const UChar* text, int32_t length) override;
    I_String* CreateString(const char* text, int32_t length, const char* encoding) override;
    I_String* CreateString(const char* text, int32_t length, I_Converter* converter) override;
    // As the engine's: room for `capacity` units; a count of -1 means the capacity.
    I_String* CreateString(int32_t capacity, UChar fill, int32_t count) override;
    // The fill byte is widened with its sign, as the engine does.
    I_String* CreateString(int32_t capacity, char fill, int32_t count) override;

private:
    mutable int32_t mRefCount = 0;
};

} // namespace test
} // namespace qmx
