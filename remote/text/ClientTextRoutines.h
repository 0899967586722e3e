// The client's text routines: the 29 routines that InitBackpointers stores into the
// pzu_ pointers of libzbase, and the client's default code page.
//
// Units are plain 16-bit numbers: no surrogate or normalisation handling.
// Character classes and case come from the C library's wide-character functions
// under the process's current locale. The default code page is ICU's default
// converter, as in the engine: 8-bit text that a routine compares or copies as
// units is decoded through it, and routines 25 and 26 are the engine's own
// (icu/Converter_ICU.h). The narrowing and widening of NarrowUnit and WidenByte
// (a unit keeps its low 8 bits; a byte is taken as unsigned) serve ASCII text
// alone, such as the digits of numbers and dates, whose bytes are its units in
// the default code page.
#pragma once

#include <cstdint>
#include <cwchar>
#include <string>

#include "base/text/UChar.h"

namespace qmx
{

class I_Collator;
class I_Converter;
class String;

inline UChar WidenByte(char byte)
{
    return UChar(static_cast<unsigned char>(byte));
}

inline char NarrowUnit(UChar unit)
{
    return static_cast<char>(unit & 0xFF);
}

// The default code page's converter of the calling thread: a converter keeps state
// while it converts, so no two threads share one.
I_Converter& DefaultCodePage();
// Whether the default code page reads every ASCII byte as the unit of the same value.
bool DefaultCodePageKeepsAscii();
// Whether every character of the text is ASCII.
bool IsAscii(const char* text, int32_t length);
bool IsAscii(const UChar* text, int32_t length);
// `length` bytes of the default code page as units: ASCII widened directly, any
// other text converted (bytes that make no character become U+FFFD).
std::u16string FromDefaultCodePage(const char* text, int32_t length);

const char* zu_detectUnicodeSignature_wchar(const char* bytes, int32_t length, int32_t* signatureLength,
                                            int32_t* status);
bool zu_isalpha_wchar(int32_t codePoint);
bool zu_isdigit_wchar(int32_t codePoint);
bool zu_isspace_wchar(int32_t codePoint);
// A zero unit finds the terminator; a null text finds nothing.
const UChar* zu_strchr_wchar(const UChar* text, UChar unit);
const UChar* zu_strrchr_wchar(const UChar* text, UChar unit);
// Unsigned unit order; a proper prefix sorts first; null is the empty text.
int32_t zu_strcmp_uu_wchar(const UChar* a, const UChar* b);
// The 8-bit side decoded, then the unit order.
int32_t zu_strcmp_ua_wchar(const UChar* a, const char* b);
int32_t zu_strcmp_au_wchar(const char* a, const UChar* b);
// The collator's order; without one (the client makes none) the unit order of the
// texts with those lengths (-1: up to the terminator).
int32_t zu_strcoll_uu_wchar(const UChar* a, int32_t lengthA, const UChar* b, int32_t lengthB,
                            I_Collator* collator);
int32_t zu_strcoll_ss_wchar(const String& a, const String& b, I_Collator* collator);
UChar* zu_strcpy_uu_wchar(UChar* destination, const UChar* source);
// Decodes the bytes and writes a terminator; the destination holds as many units
// as the text has bytes, and the terminator.
UChar* zu_strcpy_ua_wchar(UChar* destination, const char* source);
// The unit order of the units lower-cased by towlower.
int32_t zu_stricmp_uu_wchar(const UChar* a, const UChar* b);
int32_t zu_stricmp_ua_wchar(const UChar* a, const char* b);
int32_t zu_stricmp_au_wchar(const char* a, const UChar* b);
// 0 for null.
int32_t zu_strlen_wchar(const UChar* text);
UChar* zu_strncat_wchar(UChar* destination, const UChar* source, int32_t n);
// 0 for n <= 0; at most n units, stopping at a terminator common to both; 1 or -1
// at the first difference.
int32_t zu_strncmp_uu_wchar(const UChar* a, const UChar* b, int32_t n);
int32_t zu_strncmp_ua_wchar(const UChar* a, const char* b, int32_t n);
int32_t zu_strncmp_au_wchar(const char* a, const UChar* b, int32_t n);
// Copies until the source's terminator or n units; one zero unit follows when fewer
// than n were copied, none otherwise.
UChar* zu_strncpy_wchar(UChar* destination, const UChar* source, int32_t n);
// `count` characters (-1: the source's own length); with `terminate` a zero
// follows. A null source writes nothing.
void zu_u2a_wchar(const UChar* source, char* destination, int32_t count, bool terminate);
void zu_a2u_wchar(const char* source, UChar* destination, int32_t count, bool terminate);
// No conversion to or from the platform's wide characters: null, nothing written.
UChar* zu_strFromWCS_wchar(UChar* destination, int32_t capacity, int32_t* resultLength, const wchar_t* source,
                           int32_t length, int32_t* status);
wchar_t* zu_strToWCS_wchar(wchar_t* destination, int32_t capacity, int32_t* resultLength, const UChar* source,
                           int32_t length, int32_t* status);
// towupper cut to 16 bits.
UChar zu_toupper(UChar unit);
UChar zu_tolower(UChar unit);

// Stores the 29 routines into libzbase's pointers.
void init_ustdio_pointers();

} // namespace qmx
