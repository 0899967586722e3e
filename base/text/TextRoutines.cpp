/*
 * Defines the pointers through which text work reaches the bound library, together with small
 * factory functions over the ones in internal. Each pointer starts as a constant null, set before
 * any run-time initialiser, so a library bound early in start-up does not have its routines wiped
 * out again. The factories pass arguments and results through unchanged and test nothing, so the
 * matching pointer must be installed before the call. GetConverter_UTF8 adds a kept object on top
 * of CreateConverter.
 */
#include "base/text/TextRoutines.h"

#include "base/text/I_Localizable.h"

namespace qmx
{

int32_t (*pzu_strlen)(const UChar*) = nullptr;
UChar* (*pzu_strcpy_uu)(UChar*, const UChar*) = nullptr;
UChar* (*pzu_strcpy_ua)(UChar*, const char*) = nullptr;
UChar* (*pzu_strncpy)(UChar*, const UChar*, int32_t) = nullptr;
UChar* (*pzu_strncat)(UChar*, const UChar*, int32_t) = nullptr;
// Function pointers cannot be overloaded, so each pairing of operands needs its own variable; the
// ending follows the parameter order, u for UTF-16 and a for 8-bit.
int32_t (*pzu_strcmp_uu)(const UChar*, const UChar*) = nullptr;
int32_t (*pzu_strcmp_ua)(const UChar*, const char*) = nullptr;
int32_t (*pzu_strcmp_au)(const char*, const UChar*) = nullptr;
int32_t (*pzu_stricmp_uu)(const UChar*, const UChar*) = nullptr;
int32_t (*pzu_stricmp_ua)(const UChar*, const char*) = nullptr;
int32_t (*pzu_stricmp_au)(const char*, const UChar*) = nullptr;
int32_t (*pzu_strncmp_uu)(const UChar*, const UChar*, int32_t) = nullptr;
int32_t (*pzu_strncmp_ua)(const UChar*, const char*, int32_t) = nullptr;
int32_t (*pzu_strncmp_au)(const char*, const UChar*, int32_t) = nullptr;
int32_t (*pzu_strcoll_uu)(const UChar*, int32_t, const UChar*, int32_t, I_Collator*) = nullptr;
int32_t (*pzu_strcoll_ss)(const String&, const String&, I_Collator*) = nullptr;
const UChar* (*pzu_strchr)(const UChar*, UChar) = nullptr;
const UChar* (*pzu_strrchr)(const UChar*, UChar) = nullptr;
UChar (*pzu_toupper)(UChar) = nullptr;
bool (*pzu_isalpha)(int32_t) = nullptr;
bool (*pzu_isdigit)(int32_t) = nullptr;
bool (*pzu_isspace)(int32_t) = nullptr;
void (*pzu_u2a)(const UChar*, char*, int32_t, bool) = nullptr;
void (*pzu_a2u)(const char*, UChar*, int32_t, bool) = nullptr;
const char* (*pzu_detectUnicodeSignature)(const char*, int32_t, int32_t*, int32_t*) = nullptr;
UChar* (*pzu_strFromWCS)(UChar*, int32_t, int32_t*, const wchar_t*, int32_t, int32_t*) = nullptr;
wchar_t* (*pzu_strToWCS)(wchar_t*, int32_t, int32_t*, const UChar*, int32_t, int32_t*) = nullptr;
int32_t (*pFromUnicodeToDefaultCP)(const UChar*, int32_t, char*, int32_t) = nullptr;
int32_t (*pFromDefaultCPToUnicode)(const char*, int32_t, UChar*, int32_t) = nullptr;

namespace internal
{

smart_ptr<I_Localizable> (*pGetLocalizableSys)() = nullptr;
// Two variables stand behind the one overloaded name CreateConverter, told apart by their endings.
I_Converter* (*pCreateConverter_void)() = nullptr;
I_Converter* (*pCreateConverter_a)(const char*) = nullptr;
I_Locale* (*pCreateLocale)(const char*) = nullptr;

} // namespace internal

smart_ptr<I_Localizable> GetLocalizableSys()
{
    return internal::pGetLocalizableSys();
}

I_Converter* CreateConverter()
{
    return internal::pCreateConverter_void();
}

I_Converter* CreateConverter(const char* encoding)
{
    return internal::pCreateConverter_a(encoding);
}

I_Locale* CreateLocale(const char* name)
{
    return internal::pCreateLocale(name);
}

I_Converter* GetConverter_UTF8()
{
    // The static is set once, even when several threads arrive together, and whatever the first
    // call returns is kept, a null included. A library bound later does not replace it.
    static I_Converter* sConverter = CreateConverter("UTF8");
    return sConverter;
}

} // namespace qmx
