// Bounded text handling shared by the time and date-time values: the UTF-16
// entry points narrow their text into small 8-bit working buffers before they scan
// it, and the converters into text write into a string value's buffer. Nothing
// here writes past the room it is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text/UChar.h"
#include "base/values/DTFormat.h"

namespace qmx
{

class I_Value;

// Only the low 8 bits of a separator take part in parsing and printing.
inline char SeparatorByte(UChar separator)
{
    return static_cast<char>(separator & 0xFF);
}

// Units from text to end, or to the zero unit when end is null.
size_t TextUnits(const UChar* text, const UChar* end);

// A text check of base/text/DateTimeHelpers.h: 0 or the 1-based position of the
// first character that does not fit.
using TextCheck = int32_t (*)(const char* text, const DTFormat* format);

// Narrows `length` units into buffer, which holds `room` characters and a zero
// (`room` at most 24). A longer text cannot be well formed and throws xValueError
// with `code`, the whole text and the position that `check` finds in its first
// room + 1 characters; nothing is then written to buffer.
void NarrowCheckedText(const UChar* text, size_t length, char* buffer, size_t room, TextCheck check,
                       const DTFormat* format, uint32_t code);

// Narrows at most `room` of the `length` units into buffer (room characters and a
// zero); the unchecked scans look at no more.
void NarrowCutText(const UChar* text, size_t length, char* buffer, size_t room);

// Writes `count` units of text and a zero unit at the string value's begin, cut to
// the room that its allocation gives, and sets its byte length to 2 x the units
// written. A target without room for the zero unit is left alone.
void PutTextIntoStringValue(const UChar* text, int32_t count, I_Value* target);

} // namespace qmx
