// qmx::I_Converter: an 8-bit encoding <-> UTF-16 converter made by the loaded
// library (qmx::CreateConverter). Not reference counted: its creator deletes it.
//
// Status values follow ICU's error codes: 0 or below is success, kStatusBufferTooSmall
// means the destination was too small (the result still tells the size needed),
// anything else is a failure.
#pragma once

#include <cstdint>

#include "base/text/UChar.h"

namespace qmx
{

class String;

class I_Converter
{
public:
    static constexpr int32_t kStatusBufferTooSmall = 15;

    virtual ~I_Converter() {}

    // The encoding's name; the text may be shared and overwritten by the next call.
    virtual const String& get_Encoding() const = 0;
    // True when the 8-bit side works in bytes rather than in 16-bit units.
    virtual bool get_IsSingleByte() const = 0;
    virtual int32_t getType() const = 0;
    // The largest number of bytes of one character.
    virtual uint8_t getMaxCharSize() const = 0;
    // Returns the number of bytes the whole text needs.
    virtual int32_t fromUChars(char* destination, int32_t capacity, const UChar* source, int32_t length,
                               int32_t* status) const = 0;
    // Returns the number of units the whole text needs.
    virtual int32_t toUChars(UChar* destination, int32_t capacity, const char* source, int32_t length,
                             int32_t* status) const = 0;
    // Streaming form: converts from *source up to sourceLimit into *target up to
    // targetLimit and moves both cursors past what was done.
    virtual void toUChars(UChar** target, const UChar* targetLimit, const char** source, const char* sourceLimit,
                          bool flush, int32_t* status) const = 0;
};

} // namespace qmx
