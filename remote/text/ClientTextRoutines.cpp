/*
 * Implements the text primitives on 16-bit units and installs them in the pzu_ function pointers,
 * through which other code reaches them; init_ustdio_pointers must therefore run before such a
 * call. Variants that mix 8-bit and 16-bit text first widen the 8-bit side through the default
 * code page, then use the 16-bit routine. Comparisons and copies treat null source text as empty.
 * Without a collator, order is by unit value and not by language.
 */
#include "remote/text/ClientTextRoutines.h"

#include <cstring>
#include <cwctype>
#include <string>

#include "base/text/Converters.h"
#include "base/text/I_Localizable.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "icu/Converter_ICU.h"

namespace qmx
{

namespace
{

// A lone terminator with static lifetime, so loops can read it in place of null text without a
// special case.
const UChar kNoUnits[] = {0};

const UChar* OrEmpty(const UChar* text)
{
    return text ? text : kNoUnits;
}

// A negative length means zero-terminated text. This overload then needs a non-null pointer, while
// the 16-bit one counts null as 0.
int32_t OwnLength(const char* text, int32_t length)
{
    return length < 0 ? int32_t(std::strlen(text)) : length;
}

int32_t OwnLength(const UChar* text, int32_t length)
{
    return length < 0 ? zu_strlen_wchar(text) : length;
}

// The 8-bit text decoded, with its terminator; freed with the object.
class Widened
{
public:
    explicit Widened(const char* text) : mUnits(FromDefaultCodePage(text, text ? int32_t(std::strlen(text)) : 0)) {}

    const UChar* get() const { return mUnits.c_str(); }

private:
    std::u16string mUnits;
};

template <class Map> int32_t CompareMapped(const UChar* a, const UChar* b, Map map)
{
    a = OrEmpty(a);
    b = OrEmpty(b);
    while (true)
    {
        const UChar x = map(*a);
        const UChar y = map(*b);
        // Units are compared unsigned and one at a time, so U+10000, stored as D800 DC00, sorts
        // before U+FFFF.
        if (x != y)
            return x < y ? -1 : 1;
        // Both units are equal here, so a zero means that both texts ended together. For "ab" and
        // "abc" the third pair is 0 and 'c', which already gave -1 above.
        if (x == 0)
            return 0;
        ++a;
        ++b;
    }
}

UChar Same(UChar unit)
{
    return unit;
}

// Zeros inside the given lengths compare like other units. If one text is a prefix of the other,
// the shorter sorts first: lengths 2 and 3 give -1. Null text must come with length 0 or a
// negative one, as only one unit stands behind it.
int32_t CompareCounted(const UChar* a, int32_t lengthA, const UChar* b, int32_t lengthB)
{
    a = OrEmpty(a);
    b = OrEmpty(b);
    lengthA = OwnLength(a, lengthA);
    lengthB = OwnLength(b, lengthB);
    const int32_t common = lengthA < lengthB ? lengthA : lengthB;
    for (int32_t i = 0; i < common; ++i)
    {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

} // namespace

I_Converter& DefaultCodePage()
{
    // One converter per thread, made on first use, so threads share no conversion state. The
    // reference must not outlive its thread.
    thread_local Converter_ICU converter;
    return converter;
}

bool DefaultCodePageKeepsAscii()
{
    return KeepsAscii(&DefaultCodePage());
}

bool IsAscii(const char* text, int32_t length)
{
    for (int32_t i = 0; i < length; ++i)
    {
        // Where char is signed, byte 0xE9 would be -23 and pass as ASCII without the cast.
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

bool IsAscii(const UChar* text, int32_t length)
{
    for (int32_t i = 0; i < length; ++i)
    {
        if (text[i] >= 0x80)
            return false;
    }
    return true;
}

std::u16string FromDefaultCodePage(const char* text, int32_t length)
{
    if (!text || length <= 0)
        return std::u16string();
    // Widening byte by byte is right only if the code page also maps bytes below 0x80 to
    // themselves; in EBCDIC, for one, 0x41 is not 'A'.
    if (IsAscii(text, length) && DefaultCodePageKeepsAscii())
    {
        std::u16string units(size_t(length), u'\0');
        for (int32_t i = 0; i < length; ++i)
            units[size_t(i)] = WidenByte(text[i]);
        return units;
    }
    const StToUTF16 units(text, length, &DefaultCodePage());
    return std::u16string(units.u_str(), size_t(units.length()));
}

const char* zu_detectUnicodeSignature_wchar(const char*, int32_t, int32_t*, int32_t*)
{
    return nullptr;
}

bool zu_isalpha_wchar(int32_t codePoint)
{
    return std::iswalpha(static_cast<wint_t>(codePoint)) != 0;
}

bool zu_isdigit_wchar(int32_t codePoint)
{
    return std::iswdigit(static_cast<wint_t>(codePoint)) != 0;
}

bool zu_isspace_wchar(int32_t codePoint)
{
    return std::iswspace(static_cast<wint_t>(codePoint)) != 0;
}

const UChar* zu_strchr_wchar(const UChar* text, UChar unit)
{
    if (!text)
        return nullptr;
    for (;; ++text)
    {
        // Tested before the end check, so a search for 0 finds the terminator instead of giving
        // null.
        if (*text == unit)
            return text;
        if (*text == 0)
            return nullptr;
    }
}

const UChar* zu_strrchr_wchar(const UChar* text, UChar unit)
{
    if (!text)
        return nullptr;
    const UChar* found = nullptr;
    for (;; ++text)
    {
        if (*text == unit)
            found = text;
        if (*text == 0)
            return found;
    }
}

int32_t zu_strcmp_uu_wchar(const UChar* a, const UChar* b)
{
    return CompareMapped(a, b, Same);
}

int32_t zu_strcmp_ua_wchar(const UChar* a, const char* b)
{
    // The temporary lives until the full expression ends, so its buffer outlasts the comparison.
    return zu_strcmp_uu_wchar(a, Widened(b).get());
}

int32_t zu_strcmp_au_wchar(const char* a, const UChar* b)
{
    return zu_strcmp_uu_wchar(Widened(a).get(), b);
}

// A collator receives the lengths as given, negative ones included; only the plain comparison
// resolves them here.
int32_t zu_strcoll_uu_wchar(const UChar* a, int32_t lengthA, const UChar* b, int32_t lengthB, I_Collator* collator)
{
    if (!collator)
        return CompareCounted(a, lengthA, b, lengthB);
    int32_t status = 0;
    return collator->compare(OrEmpty(a), lengthA, OrEmpty(b), lengthB, status);
}

int32_t zu_strcoll_ss_wchar(const String& a, const String& b, I_Collator* collator)
{
    return zu_strcoll_uu_wchar(a.getBuffer(), a.length(), b.getBuffer(), b.length(), collator);
}

// Copies the terminator too, so the destination needs room for the source's length plus one unit.
UChar* zu_strcpy_uu_wchar(UChar* destination, const UChar* source)
{
    UChar* out = destination;
    for (source = OrEmpty(source); (*out = *source) != 0; ++out, ++source)
    {
    }
    return destination;
}

UChar* zu_strcpy_ua_wchar(UChar* destination, const char* source)
{
    return zu_strcpy_uu_wchar(destination, Widened(source).get());
}

// Order follows the lower-cased units: '_' (0x5F) sorts before 'A', which is compared as 'a'
// (0x61), although 'A' itself is 0x41.
int32_t zu_stricmp_uu_wchar(const UChar* a, const UChar* b)
{
    return CompareMapped(a, b, zu_tolower);
}

int32_t zu_stricmp_ua_wchar(const UChar* a, const char* b)
{
    return zu_stricmp_uu_wchar(a, Widened(b).get());
}

int32_t zu_stricmp_au_wchar(const char* a, const UChar* b)
{
    return zu_stricmp_uu_wchar(Widened(a).get(), b);
}

int32_t zu_strlen_wchar(const UChar* text)
{
    if (!text)
        return 0;
    int32_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

// n limits the units appended, not the size of the buffer. Appending "xyzw" to "ab" with n = 3
// gives "abxyz", which takes 6 units with the terminator.
UChar* zu_strncat_wchar(UChar* destination, const UChar* source, int32_t n)
{
    UChar* out = destination + zu_strlen_wchar(destination);
    source = OrEmpty(source);
    for (int32_t i = 0; i < n && source[i] != 0; ++i)
        *out++ = source[i];
    *out = 0;
    return destination;
}

int32_t zu_strncmp_uu_wchar(const UChar* a, const UChar* b, int32_t n)
{
    a = OrEmpty(a);
    b = OrEmpty(b);
    for (int32_t i = 0; i < n; ++i)
    {
        if (a[i] != b[i])
            return a[i] > b[i] ? 1 : -1;
        if (a[i] == 0)
            return 0;
    }
    return 0;
}

int32_t zu_strncmp_ua_wchar(const UChar* a, const char* b, int32_t n)
{
    return zu_strncmp_uu_wchar(a, Widened(b).get(), n);
}

int32_t zu_strncmp_au_wchar(const char* a, const UChar* b, int32_t n)
{
    return zu_strncmp_uu_wchar(Widened(a).get(), b, n);
}

UChar* zu_strncpy_wchar(UChar* destination, const UChar* source, int32_t n)
{
    source = OrEmpty(source);
    int32_t copied = 0;
    while (copied < n && source[copied] != 0)
    {
        destination[copied] = source[copied];
        ++copied;
    }
    // A source of n or more units leaves the result without a terminator: "abcd" with n = 3 writes
    // just a, b, c. A shorter one gets a single zero, not the padding of C's strncpy.
    if (copied < n)
        destination[copied] = 0;
    return destination;
}

void zu_u2a_wchar(const UChar* source, char* destination, int32_t count, bool terminate)
{
    // Null source writes nothing, not even the terminator that was asked for.
    if (!source)
        return;
    count = OwnLength(source, count);
    for (int32_t i = 0; i < count; ++i)
        destination[i] = NarrowUnit(source[i]);
    // The terminator goes after the count units, so the destination needs count + 1 places.
    if (terminate)
        destination[count] = 0;
}

void zu_a2u_wchar(const char* source, UChar* destination, int32_t count, bool terminate)
{
    if (!source)
        return;
    count = OwnLength(source, count);
    for (int32_t i = 0; i < count; ++i)
        destination[i] = WidenByte(source[i]);
    if (terminate)
        destination[count] = 0;
}

UChar* zu_strFromWCS_wchar(UChar*, int32_t, int32_t*, const wchar_t*, int32_t, int32_t*)
{
    return nullptr;
}

wchar_t* zu_strToWCS_wchar(wchar_t*, int32_t, int32_t*, const UChar*, int32_t, int32_t*)
{
    return nullptr;
}

UChar zu_toupper(UChar unit)
{
    // Works on single units, so halves of a surrogate pair are not mapped as one character. The
    // mask keeps the result within 16 bits where wint_t is wider.
    return UChar(std::towupper(static_cast<wint_t>(unit)) & 0xFFFF);
}

UChar zu_tolower(UChar unit)
{
    return UChar(std::towlower(static_cast<wint_t>(unit)) & 0xFFFF);
}

// Plain assignments without a lock, so this belongs before other threads use the pointers.
void init_ustdio_pointers()
{
    pzu_detectUnicodeSignature = zu_detectUnicodeSignature_wchar;
    pzu_isalpha = zu_isalpha_wchar;
    pzu_isdigit = zu_isdigit_wchar;
    pzu_isspace = zu_isspace_wchar;
    pzu_strchr = zu_strchr_wchar;
    pzu_strrchr = zu_strrchr_wchar;
    pzu_strcmp_uu = zu_strcmp_uu_wchar;
    pzu_strcmp_ua = zu_strcmp_ua_wchar;
    pzu_strcmp_au = zu_strcmp_au_wchar;
    pzu_strcoll_uu = zu_strcoll_uu_wchar;
    pzu_strcoll_ss = zu_strcoll_ss_wchar;
    pzu_strcpy_uu = zu_strcpy_uu_wchar;
    pzu_strcpy_ua = zu_strcpy_ua_wchar;
    pzu_stricmp_uu = zu_stricmp_uu_wchar;
    pzu_stricmp_ua = zu_stricmp_ua_wchar;
    pzu_stricmp_au = zu_stricmp_au_wchar;
    pzu_strlen = zu_strlen_wchar;
    pzu_strncat = zu_strncat_wchar;
    pzu_strncmp_uu = zu_strncmp_uu_wchar;
    pzu_strncmp_ua = zu_strncmp_ua_wchar;
    pzu_strncmp_au = zu_strncmp_au_wchar;
    pzu_strncpy = zu_strncpy_wchar;
    pzu_u2a = zu_u2a_wchar;
    pzu_a2u = zu_a2u_wchar;
    // These two conversions come from the ICU converter code and not from the routines above.
    pFromUnicodeToDefaultCP = zu_FromUnicodeToDefaultCP_icu;
    pFromDefaultCPToUnicode = zu_FromDefaultCPToUnicode_icu;
    pzu_strFromWCS = zu_strFromWCS_wchar;
    pzu_strToWCS = zu_strToWCS_wchar;
    pzu_toupper = zu_toupper;
}

} // namespace qmx
