// Bounded text handling shared by the date, time and date-time values: the UTF-16
// entry points narrow their text into small 8-bit working buffers before they scan
// it, and the converters into text write into a string value's buffer. Nothing
// here writes past the room it is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include <cstring>
#include <string>

#include "base/text/UChar.h"
#include "base/values/DTFormat.h"
#include "base/values/DateTimeEncoding.h"
#include "base/values/I_Value.h"

namespace qmx
{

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
// The form a well-formed text has under the format (DateTimeEncoding.h).
using FormText = std::string (*)(const DTFormat& format);

// Narrows `length` units into buffer, which holds `room` characters and a zero
// (`room` at most 24). A longer text cannot be well formed and throws xValueError
// with `code`, the whole text, the position that `check` finds in its first
// room + 1 characters and the `form` expected; nothing is then written to buffer.
void NarrowCheckedText(const UChar* text, size_t length, char* buffer, size_t room, TextCheck check,
                       const DTFormat* format, uint32_t code, FormText form);

// Narrows at most `room` of the `length` units into buffer (room characters and a
// zero); the unchecked scans look at no more.
void NarrowCutText(const UChar* text, size_t length, char* buffer, size_t room);

// Writes `count` units of text and a zero unit at the string value's begin, cut to
// the room that its allocation gives, and sets its byte length to 2 x the units
// written. A target without room for the zero unit is left alone.
void PutTextIntoStringValue(const UChar* text, int32_t count, I_Value* target);

// The text-to-value converter of a temporal type: parses the UTF-16 text of
// `source` under the target's format straight into the target's storage, which is
// its Encoded. A target without the interface Temporal is left alone.
template <class Temporal, class Encoded>
void ParseTextIntoTemporal(const I_Value* source, I_Value* target,
                           void (*parse)(const UChar* text, const UChar* end, const DTFormat* format, Encoded& out))
{
    if (!source || !target)
        return;
    const auto* temporal = static_cast<const Temporal*>(target->QueryInterface(Temporal::kIID));
    if (!temporal)
        return;
    const auto* first = reinterpret_cast<const UChar*>(source->begin());
    const auto* last = reinterpret_cast<const UChar*>(source->end());
    parse(first, last, temporal->get_DTFormat(), *reinterpret_cast<Encoded*>(target->begin()));
}

// The value-to-text converter of a temporal type: `print`(encoding, format, text)
// writes at most Chars units of the source's text form into text and gives their
// count; they go into the string value `target`. A source without the interface
// Temporal converts to nothing.
template <class Temporal, class Encoded, size_t Chars, class Print>
void PrintTemporalIntoText(const I_Value* source, I_Value* target, Print print)
{
    if (!source || !target)
        return;
    const auto* temporal = static_cast<const Temporal*>(source->QueryInterface(Temporal::kIID));
    if (!temporal)
        return;
    Encoded encoded;
    std::memcpy(&encoded, source->begin(), sizeof encoded);
    UChar text[Chars + 1];
    const int32_t n = print(encoded, DTFormatOrDefault(temporal->get_DTFormat()), text);
    PutTextIntoStringValue(text, n, target);
}

} // namespace qmx
