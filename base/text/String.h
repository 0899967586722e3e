// qmx::String: the UTF-16 text type of every interface, with value semantics.
//
// Units are qmx::UChar (char16_t, see base/text/UChar.h); wide text of the platform
// stays wchar_t. The class is only a handle: the text lives in a qmx::I_String made
// by the factory that the loaded library installs into String::sFactory. Each handle
// holds exactly one reference to its own implementation; copies clone the text, so
// two strings never share an implementation. A text value (Value_string) may hold one
// more reference to the implementation behind the string it handed out last, and
// writes into it again only once it holds the only reference.
//
// No string can be made before sFactory is set. Without a factory only destruction,
// isEmpty() of a string without implementation and Cleanup() work.
#pragma once

#include <cstdint>

#include "base/text/I_String.h"

namespace qmx
{

class String
{
public:
    // Empty.
    String();
    String(const UChar* text, int32_t length = -1);
    String(const UChar* begin, const UChar* end);
    // Converted from `encoding`, or from the default one when it is null.
    String(const char* text, int32_t length = -1, const char* encoding = nullptr,
           EStringImpType type = kStringImp_Default);
    String(const char* text, int32_t length, I_Converter* converter, EStringImpType type = kStringImp_Default);
    // `count` copies of the fill unit (or character) in room for `capacity` units.
    String(int32_t capacity, UChar fill, int32_t count);
    String(int32_t capacity, char fill, int32_t count);
    String(const String& other);
    // A clone of that implementation.
    explicit String(const smart_ptr<const I_String>& imp);
    // Releases the implementation only while a factory is installed: once the library
    // that made it has shut down, its code may be gone.
    virtual ~String();

    String& operator=(const String& other);
    String& operator=(const UChar* text);
    String& operator=(const char* text);
    String& setTo(const String& other);
    String& setTo(const UChar* text, int32_t length);
    String& setTo(const char* text, int32_t length);
    void clear() noexcept;

    String& operator+=(const String& other);
    String& operator+=(const UChar* text);
    String& operator+=(const char* text);
    String& operator+=(UChar unit);
    String& operator<<(const String& other) { return *this += other; }
    String& append(const UChar* text, int32_t length);
    String& append(const char* text, int32_t length);
    String& addInt(int32_t value);
    String& addUInt(uint32_t value);
    String& addLLong(int64_t value);
    String& addULLong(uint64_t value);
    String& addDouble(double value);

    int32_t compare(const String& other) const;
    int32_t compare(const UChar* text, int32_t length = -1) const;
    int32_t compare(const char* text, int32_t length = -1) const;
    int32_t caseCompare(const String& other, uint32_t options = 0) const;
    int32_t caseCompare(const UChar* text, int32_t length = -1, uint32_t options = 0) const;
    int32_t caseCompare(const char* text, int32_t length = -1, uint32_t options = 0) const;
    bool operator==(const String& other) const { return compare(other) == 0; }
    bool operator!=(const String& other) const { return compare(other) != 0; }
    bool operator<(const String& other) const { return compare(other) < 0; }
    bool operator>(const String& other) const { return compare(other) > 0; }
    bool operator<=(const String& other) const { return compare(other) <= 0; }
    bool operator>=(const String& other) const { return compare(other) >= 0; }
    bool operator==(const UChar* text) const { return compare(text, -1) == 0; }
    bool operator!=(const UChar* text) const { return compare(text, -1) != 0; }
    bool operator==(const char* text) const { return compare(text, -1) == 0; }
    bool operator!=(const char* text) const { return compare(text, -1) != 0; }
    // Same length and the same code units: no collation, no case folding.
    bool sameUnits(const String& other) const;
    bool startsWith(const String& other) const;
    bool endsWith(const String& other) const;
    int32_t indexOf(const String& other) const;

    int32_t length() const;
    int32_t getCapacity() const;
    // True also when the string has no implementation.
    bool isEmpty() const;
    const UChar* getBuffer() const;
    UChar* getBuffer(int32_t size);
    String& releaseBuffer(int32_t length);
    char* getBufferA(int32_t size);
    String& releaseBufferA(int32_t length);
    const char* getBufferA(const char* encoding) const;
    // The caller frees the returned array with delete[]; null when it cannot be had.
    UChar* getBufferOwnership() noexcept;
    char* getBufferOwnershipA() noexcept;
    const UChar* c_str() const { return getBuffer(); }
    const UChar* begin() const { return getBuffer(); }
    // begin() plus length() units; null when there is no text.
    const UChar* end() const;

    String& setInt(int32_t value);
    String& setUInt(uint32_t value);
    String& setLLong(int64_t value);
    String& setULLong(uint64_t value);
    String& setDouble(double value);
    String& setIntAsHex(int32_t value);
    String& setLLongAsHex(int64_t value);
    int32_t parseInt() const;
    uint32_t parseUInt() const;
    int64_t parseLLong() const;
    uint64_t parseULLong() const;
    double parseDouble() const;

    String& remove();
    String& remove(int32_t position, int32_t count);
    String& reverse();
    bool truncate(int32_t length);
    String& trim();
    String& toUpper();
    String& toLower();
    String& insert(int32_t position, const String& other);
    String& replace(int32_t position, int32_t count, const String& other);
    String& setCharAt(int32_t position, UChar unit);
    String& setCharAt(int32_t position, char character);
    String& addXmlEncoding();
    String& removeXmlEncoding();
    String& escape(UChar unit);

    // Positions, or -1.
    int32_t find(UChar unit, int32_t start = 0) const;
    int32_t find(const UChar* text, int32_t start = 0) const;
    int32_t reverseFind(UChar unit) const;
    int32_t findOneOf(const UChar* set, int32_t start = 0) const;
    int32_t findOneOf(const char* set, int32_t start = 0) const;
    UChar operator[](int32_t position) const { return charAt(position); }
    UChar charAt(int32_t position) const;

    String mid(int32_t position, int32_t count) const;
    String left(int32_t count) const;
    String right(int32_t count) const;

    bool isSingleByte() const;

    // The shared empty string, made on first use.
    static const String& sEmpty();
    // Deletes the shared empty string; the next sEmpty() makes a new one.
    static void Cleanup();

    static I_StringFactory* sFactory;
    // Exported text pointers that nothing sets: they stay null, and a string made
    // from a null text is empty.
    static const UChar* sEmptyPtr;
    static const char* sEmptyPtrA;

private:
    // A text value hands out strings over an implementation it keeps for reuse.
    friend class Value_string;

    struct AdoptTag
    {
    };
    // Takes over the reference that `imp` holds.
    String(smart_ptr<I_String>&& imp, AdoptTag);
    struct ShareTag
    {
    };
    // Takes one more reference to `imp`, which is not null.
    String(I_String* imp, ShareTag) : mImp(imp) { mImp->AddRef(); }
    // Takes the first reference to a fresh implementation from the factory.
    void Adopt(I_String* imp);
    smart_ptr<const I_String> Imp() const { return smart_ptr<const I_String>(mImp); }

    static String* sEmptyString;

    I_String* mImp = nullptr;
};

} // namespace qmx
