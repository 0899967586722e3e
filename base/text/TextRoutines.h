// Text routines and localisation factories that the loaded library installs.
//
// Every pointer here is null until the engine's or the client's InitBackpointers
// stores its own routine; libzbase calls them without null checks, so nothing that
// uses them may run before a library is bound. UTF-16 texts are zero-terminated
// unless a length is given; a length of -1 means zero-terminated. Statuses follow
// ICU's error codes (0 or below is success).
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_Collator;
class I_Converter;
class I_Locale;
class I_Localizable;
class String;

// Number of units before the first zero unit.
extern int32_t (*pzu_strlen)(const UChar* text);
// Copies with the terminator; returns the destination.
extern UChar* (*pzu_strcpy_uu)(UChar* destination, const UChar* source);
// The 8-bit source converted with the default converter; the destination must be large enough.
extern UChar* (*pzu_strcpy_ua)(UChar* destination, const char* source);
// At most n units, stopping after a copied terminator; no padding.
extern UChar* (*pzu_strncpy)(UChar* destination, const UChar* source, int32_t n);
// Appends at most n units and a terminator.
extern UChar* (*pzu_strncat)(UChar* destination, const UChar* source, int32_t n);

// Comparisons answer negative, 0 or positive. An 8-bit side is converted with the
// default converter first; the stricmp forms ignore case (default case folding).
extern int32_t (*pzu_strcmp_uu)(const UChar* a, const UChar* b);
extern int32_t (*pzu_strcmp_ua)(const UChar* a, const char* b);
extern int32_t (*pzu_strcmp_au)(const char* a, const UChar* b);
extern int32_t (*pzu_stricmp_uu)(const UChar* a, const UChar* b);
extern int32_t (*pzu_stricmp_ua)(const UChar* a, const char* b);
extern int32_t (*pzu_stricmp_au)(const char* a, const UChar* b);
extern int32_t (*pzu_strncmp_uu)(const UChar* a, const UChar* b, int32_t n);
extern int32_t (*pzu_strncmp_ua)(const UChar* a, const char* b, int32_t n);
extern int32_t (*pzu_strncmp_au)(const char* a, const UChar* b, int32_t n);
// Collation order; a null collator means the system localisation object's collator.
extern int32_t (*pzu_strcoll_uu)(const UChar* a, int32_t lengthA, const UChar* b, int32_t lengthB,
                                 I_Collator* collator);
extern int32_t (*pzu_strcoll_ss)(const String& a, const String& b, I_Collator* collator);

// The first (last) occurrence of the unit, or null.
extern const UChar* (*pzu_strchr)(const UChar* text, UChar unit);
extern const UChar* (*pzu_strrchr)(const UChar* text, UChar unit);
extern UChar (*pzu_toupper)(UChar unit);
extern bool (*pzu_isalpha)(int32_t codePoint);
extern bool (*pzu_isdigit)(int32_t codePoint);
extern bool (*pzu_isspace)(int32_t codePoint);

// Narrow (widen) `count` invariant (ASCII) characters one to one; with `terminate`
// a zero follows them at destination[count]. A null source does nothing.
extern void (*pzu_u2a)(const UChar* source, char* destination, int32_t count, bool terminate);
extern void (*pzu_a2u)(const char* source, UChar* destination, int32_t count, bool terminate);

// The name of the Unicode encoding whose byte-order mark starts the bytes, or null;
// *signatureLength receives the mark's length.
extern const char* (*pzu_detectUnicodeSignature)(const char* bytes, int32_t length, int32_t* signatureLength,
                                                 int32_t* status);
// Platform wide characters to UTF-16 and back; *resultLength receives the length of the result.
extern UChar* (*pzu_strFromWCS)(UChar* destination, int32_t capacity, int32_t* resultLength, const wchar_t* source,
                                int32_t length, int32_t* status);
extern wchar_t* (*pzu_strToWCS)(wchar_t* destination, int32_t capacity, int32_t* resultLength, const UChar* source,
                                int32_t length, int32_t* status);

// Conversions through a fresh converter of the default code page; return the
// bytes (units) written.
extern int32_t (*pFromUnicodeToDefaultCP)(const UChar* text, int32_t length, char* destination, int32_t capacity);
extern int32_t (*pFromDefaultCPToUnicode)(const char* text, int32_t length, UChar* destination, int32_t capacity);

namespace internal
{

extern smart_ptr<I_Localizable> (*pGetLocalizableSys)();
extern I_Converter* (*pCreateConverter_void)();
extern I_Converter* (*pCreateConverter_a)(const char* encoding);
extern I_Locale* (*pCreateLocale)(const char* name);

} // namespace internal

// The process-wide localisation object: default locale, collator and encodings.
smart_ptr<I_Localizable> GetLocalizableSys();
// New converters (the default encoding, or the named one); the caller deletes them.
I_Converter* CreateConverter();
I_Converter* CreateConverter(const char* encoding);
// A new locale (null: the default one); the caller deletes it.
I_Locale* CreateLocale(const char* name);
// One converter for "UTF8", made on the first call and kept for the life of the
// process; callers never delete it.
I_Converter* GetConverter_UTF8();

} // namespace qmx
