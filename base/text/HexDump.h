// Hexadecimal dumps of binary data and their reverse, as the SQL and XML dumps
// write them and the loaders and hexadecimal constants read them.
//
// Dump form, 16 bytes to a line, each line opened by T TABs (T = tabs + 1 when
// tabs > 0, else 0):
//   without text:  "41 42 ... 4F\n"     every pair but a line's last followed by a
//                                       blank, the last by a line feed
//   with text:     "41 42 ... 4F \tAB...O\n"   every pair followed by a blank, the
//                  last line's pairs padded with blanks to 48 characters, a TAB,
//                  one character per byte ('.' for what isprint refuses), a line feed
#pragma once

#include <cstdint>

#include "base/text/UChar.h"

namespace qmx
{

class String;

// The two upper-case hexadecimal digits of every byte value, "00" to "FF".
extern const char gHexByteTexts[256][3];

// The dump of `length` bytes in the form above; length 0 gives an empty string.
// Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513) for null data of a
// length above 0 and when the dump would not fit in a string.
String DataToHexString(const uint8_t* data, uint32_t length, bool withText, uint32_t tabs);

// Decodes the first `length` characters of the text (fewer when a terminator comes
// first) into a new byte array that the caller frees with delete[]; `length`
// receives the number of bytes. Two forms are read:
//   spaced: the third character is white space; each pair is followed by one
//           separator character and any further white space;
//   packed: pairs follow one another.
// Leading white space is skipped; upper- and lower-case digits decode alike; a last
// digit without partner is dropped. A null text gives null and leaves `length` as
// it was. The UTF-16 form tests white space with pzu_isspace.
uint8_t* DataFromHexString(const char* text, uint32_t& length);
uint8_t* DataFromHexString(const UChar* text, uint32_t& length);

// Whether DataFromHexString reads the text as whole pairs of hexadecimal digits
// (and, in the spaced form, white space after each pair) with nothing dropped or
// guessed. A null text is well formed: it decodes to nothing.
bool IsWellFormedHexString(const char* text, uint32_t length);

} // namespace qmx
