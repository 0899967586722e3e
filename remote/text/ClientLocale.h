// The client's converter and locale: the client carries no Unicode library, so its
// one converter is the byte-for-unit mapping of ClientTextRoutines.h whatever
// encoding is asked for, and its locale has no name, no collator and no case
// mapping of its own.
#pragma once

#include <cstdint>

#include "base/text/I_Converter.h"
#include "base/text/I_Localizable.h"

namespace qmx
{

class Converter_wchar final : public I_Converter
{
public:
    // The shared empty string.
    const String& get_Encoding() const override;
    bool get_IsSingleByte() const override { return false; }
    int32_t getType() const override { return -1; }
    uint8_t getMaxCharSize() const override { return 3; }
    // Narrows (widens) the source (-1: up to its terminator) with a terminator and
    // answers its length. Never writes past `capacity`: a text that does not fit
    // with its terminator is cut there and the status becomes kStatusBufferTooSmall.
    int32_t fromUChars(char* destination, int32_t capacity, const UChar* source, int32_t length,
                       int32_t* status) const override;
    int32_t toUChars(UChar* destination, int32_t capacity, const char* source, int32_t length,
                     int32_t* status) const override;
    // Converts nothing and moves neither cursor.
    void toUChars(UChar** target, const UChar* targetLimit, const char** source, const char* sourceLimit, bool flush,
                  int32_t* status) const override;
};

class Locale_wchar final : public I_Locale
{
public:
    const char* getName() const override { return nullptr; }
    I_Collator* CreateCollator() const override { return nullptr; }
    // Map nothing, write nothing and answer 0.
    int32_t strToLower(UChar*, int32_t, const UChar*, int32_t, int32_t*) const override { return 0; }
    int32_t strToUpper(UChar*, int32_t, const UChar*, int32_t, int32_t*) const override { return 0; }
    // No underlying locale object.
    virtual void* getImp() const { return nullptr; }
};

// The factories that init_client_factories installs; each answers a new object
// that the caller deletes, and ignores the name it is given.
I_Converter* CreateConverter_void_client();
I_Converter* CreateConverter_a_client(const char* encoding);
I_Locale* CreateLocale_client(const char* name);

} // namespace qmx
