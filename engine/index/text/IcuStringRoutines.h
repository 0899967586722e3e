// The engine's free routines on UTF-16 text, on top of ICU.
//
// The zu_*_icu routines are the ones the binding installs into the text-routine
// pointers of libzbase (base/text/TextRoutines.h), with exactly their signatures.
// Where one side is 8-bit text it is converted whole with the default converter;
// a null 8-bit text is taken as the empty text. A length of -1 means up to the
// terminating zero.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_Collator;
class I_Locale;
class String;

// 1 (true) when ICU's u_isalpha, u_isdigit or u_isspace holds for the code point.
bool zu_isalpha_icu(int32_t codePoint);
bool zu_isdigit_icu(int32_t codePoint);
bool zu_isspace_icu(int32_t codePoint);
// ICU's simple upper-case mapping, cut to 16 bits.
UChar zu_toupper_icu(UChar unit);

// ICU's functions of the same stem, with the same arguments and results.
const UChar* zu_strchr_icu(const UChar* text, UChar unit);
const UChar* zu_strrchr_icu(const UChar* text, UChar unit);
int32_t zu_strcmp_uu_icu(const UChar* a, const UChar* b);
UChar* zu_strcpy_uu_icu(UChar* destination, const UChar* source);
int32_t zu_strlen_icu(const UChar* text);
UChar* zu_strncat_icu(UChar* destination, const UChar* source, int32_t n);
int32_t zu_strncmp_uu_icu(const UChar* a, const UChar* b, int32_t n);
UChar* zu_strncpy_icu(UChar* destination, const UChar* source, int32_t n);
UChar* zu_strFromWCS_icu(UChar* destination, int32_t capacity, int32_t* resultLength, const wchar_t* source,
                         int32_t length, int32_t* status);
wchar_t* zu_strToWCS_icu(wchar_t* destination, int32_t capacity, int32_t* resultLength, const UChar* source,
                         int32_t length, int32_t* status);
const char* zu_detectUnicodeSignature_icu(const char* bytes, int32_t length, int32_t* signatureLength, int32_t* status);
// u_strcasecmp with default folding.
int32_t zu_stricmp_uu_icu(const UChar* a, const UChar* b);

// The 8-bit side converted, then the UTF-16 routine through its libzbase pointer.
int32_t zu_strcmp_ua_icu(const UChar* a, const char* b);
int32_t zu_strcmp_au_icu(const char* a, const UChar* b);
int32_t zu_stricmp_ua_icu(const UChar* a, const char* b);
int32_t zu_stricmp_au_icu(const char* a, const UChar* b);
UChar* zu_strcpy_ua_icu(UChar* destination, const char* source);
int32_t zu_strncmp_ua_icu(const UChar* a, const char* b, int32_t n);
int32_t zu_strncmp_au_icu(const char* a, const UChar* b, int32_t n);

// Collation order by the collator; null means the system localizable's collator.
int32_t zu_strcoll_uu_icu(const UChar* a, int32_t lengthA, const UChar* b, int32_t lengthB, I_Collator* collator);
int32_t zu_strcoll_ss_icu(const String& a, const String& b, I_Collator* collator);

// Invariant (ASCII) characters narrowed or widened one for one; with `terminate` a
// zero follows at index n of the target. A null source does nothing.
void zu_u2a_icu(const UChar* source, char* target, int32_t n, bool terminate);
void zu_a2u_icu(const char* source, UChar* target, int32_t n, bool terminate);

// Case-map `length` units in place through the locale (null: the system
// localizable's locale); the capacity is the length, so a longer mapping is cut.
// Return the mapped length.
int32_t zu_strupr(UChar* text, int32_t length, const I_Locale* locale);
int32_t zu_strlwr(UChar* text, int32_t length, const I_Locale* locale);

// Whether the first (last) units of the text equal the prefix (suffix) under the
// collator; false when the text is shorter. A null text has length 0; a null
// collator compares units exactly.
bool zu_strStartsWith(const UChar* text, int32_t length, const UChar* prefix, int32_t prefixLength,
                      const I_Collator* collator);
bool zu_strEndsWith(const UChar* text, int32_t length, const UChar* suffix, int32_t suffixLength,
                    const I_Collator* collator);
// The first occurrence of `part`, unit by unit (the collator is not used), or null.
const UChar* zu_strContains(const UChar* text, int32_t length, const UChar* part, int32_t partLength,
                            const I_Collator* collator);

// For every converter name ICU lists, its name under the naming standard ("MIME",
// "IANA", ...) when it has one, as a new qmx::String. The array (reference count 0)
// does not own the strings: the receiver deletes them. Null when ICU gives no list.
ArrayOfPtrs<String*>* GetAvailableEncodings(const char* standard);

} // namespace qmx
