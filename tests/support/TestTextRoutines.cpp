/*
 * Supplies routines that measure, copy, compare, search and convert zero-terminated UTF-16 and
 * 8-bit text, and stores their addresses in the library's function pointers. The routines have
 * internal linkage, so callers reach them through those pointers once InstallTestTextRoutines has
 * run. Comparisons that take 8-bit text widen it first and then share one unit-by-unit loop. The
 * two wide-character conversions build their result in a local string and share one step that
 * delivers it. No routine keeps mutable state between calls, and destination buffers belong to the
 * caller.
 */
#include "tests/support/TestTextRoutines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/text/I_Converter.h"
#include "base/text/I_Localizable.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"

namespace qmx
{
namespace test
{

namespace
{

using Units = std::u16string;

// A null pointer gives an empty text, so the mixed comparisons below treat null 8-bit input like
// "".
Units Widen(const char* text)
{
    Units result;
    // Going through unsigned char keeps byte 0xE9 at unit 0x00E9; where char is signed, a direct
    // cast would give 0xFFE9.
    for (; text && *text; ++text)
        result += static_cast<UChar>(static_cast<unsigned char>(*text));
    return result;
}

UChar FoldAscii(UChar unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<UChar>(unit + 32) : unit;
}

// At most n units of two zero-terminated texts, unit by unit (n < 0: no limit).
int32_t CompareUnits(const UChar* a, const UChar* b, int32_t n, bool foldCase)
{
    for (int32_t i = 0; n < 0 || i < n; ++i)
    {
        // Folding also decides the order, not just equality: '_' (0x5F) sorts after 'A' (0x41)
        // unfolded, but before it once 'A' becomes 'a' (0x61).
        const UChar x = foldCase ? FoldAscii(a[i]) : a[i];
        const UChar y = foldCase ? FoldAscii(b[i]) : b[i];
        if (x != y)
            return x < y ? -1 : 1;
        // The units are equal here, so a zero means both texts end together; without this stop an
        // unlimited comparison would read past them.
        if (x == 0)
            break;
    }
    return 0;
}

int32_t StrLen(const UChar* text)
{
    return text ? static_cast<int32_t>(std::char_traits<char16_t>::length(text)) : 0;
}

UChar* StrCpyUU(UChar* destination, const UChar* source)
{
    std::copy(source, source + StrLen(source) + 1, destination);
    return destination;
}

UChar* StrCpyUA(UChar* destination, const char* source)
{
    const Units units = Widen(source);
    return StrCpyUU(destination, units.c_str());
}

UChar* StrNCpy(UChar* destination, const UChar* source, int32_t n)
{
    // Stops after copying the zero or after n units. A source of n or more units therefore leaves
    // the destination without a terminator, and a shorter one is not padded.
    for (int32_t i = 0; i < n; ++i)
    {
        destination[i] = source[i];
        if (source[i] == 0)
            break;
    }
    return destination;
}

UChar* StrNCat(UChar* destination, const UChar* source, int32_t n)
{
    UChar* end = destination + StrLen(destination);
    int32_t i = 0;
    for (; i < n && source[i] != 0; ++i)
        end[i] = source[i];
    // The zero is written even when n cuts the source short, so the destination needs room for its
    // own length + n + 1 units.
    end[i] = 0;
    return destination;
}

int32_t StrCmpUU(const UChar* a, const UChar* b)
{
    return CompareUnits(a, b, -1, false);
}

int32_t StrCmpUA(const UChar* a, const char* b)
{
    // The widened temporary lives until the end of the full expression, so its c_str() stays valid
    // throughout the comparison.
    return CompareUnits(a, Widen(b).c_str(), -1, false);
}

int32_t StrCmpAU(const char* a, const UChar* b)
{
    return CompareUnits(Widen(a).c_str(), b, -1, false);
}

int32_t StrICmpUU(const UChar* a, const UChar* b)
{
    return CompareUnits(a, b, -1, true);
}

int32_t StrICmpUA(const UChar* a, const char* b)
{
    return CompareUnits(a, Widen(b).c_str(), -1, true);
}

int32_t StrICmpAU(const char* a, const UChar* b)
{
    return CompareUnits(Widen(a).c_str(), b, -1, true);
}

int32_t StrNCmpUU(const UChar* a, const UChar* b, int32_t n)
{
    // A negative n means "no limit" to CompareUnits, so it is raised to 0 here, which compares
    // nothing and returns 0.
    return CompareUnits(a, b, std::max(n, 0), false);
}

int32_t StrNCmpUA(const UChar* a, const char* b, int32_t n)
{
    return CompareUnits(a, Widen(b).c_str(), std::max(n, 0), false);
}

int32_t StrNCmpAU(const char* a, const UChar* b, int32_t n)
{
    return CompareUnits(Widen(a).c_str(), b, std::max(n, 0), false);
}

int32_t StrCollUU(const UChar* a, int32_t lengthA, const UChar* b, int32_t lengthB, I_Collator* collator)
{
    int32_t status = 0;
    if (collator)
        return collator->compare(a, lengthA, b, lengthB, status);
    // Without a collator from the caller, the one of the system localizable decides the order.
    return GetLocalizableSys()->get_Collator()->compare(a, lengthA, b, lengthB, status);
}

int32_t StrCollSS(const String& a, const String& b, I_Collator* collator)
{
    return StrCollUU(a.begin(), a.length(), b.begin(), b.length(), collator);
}

const UChar* StrChr(const UChar* text, UChar unit)
{
    for (;; ++text)
    {
        // The match is tested before the end, so searching for unit 0 returns the terminator's
        // address instead of null.
        if (*text == unit)
            return text;
        if (*text == 0)
            return nullptr;
    }
}

const UChar* StrRChr(const UChar* text, UChar unit)
{
    const UChar* found = nullptr;
    for (;; ++text)
    {
        if (*text == unit)
            found = text;
        if (*text == 0)
            return found;
    }
}

UChar ToUpper(UChar unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<UChar>(unit - 32) : unit;
}

bool IsAlpha(int32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(int32_t c)
{
    return c >= '0' && c <= '9';
}

bool IsSpace(int32_t c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A count of -1 means up to the source's zero.
void U2A(const UChar* source, char* destination, int32_t count, bool terminate)
{
    if (!source)
        return;
    if (count < 0)
        count = StrLen(source);
    // An explicit count is copied in full, even across a zero unit. Only the low byte survives:
    // 0x0141 becomes 0x41, whereas FromUnicodeToDefaultCP writes '?' for it.
    for (int32_t i = 0; i < count; ++i)
        destination[i] = static_cast<char>(source[i] & 0xFF);
    if (terminate)
        destination[count] = 0;
}

void A2U(const char* source, UChar* destination, int32_t count, bool terminate)
{
    if (!source)
        return;
    if (count < 0)
        count = static_cast<int32_t>(std::strlen(source));
    for (int32_t i = 0; i < count; ++i)
        destination[i] = static_cast<UChar>(static_cast<unsigned char>(source[i]));
    if (terminate)
        destination[count] = 0;
}

const char* DetectSignature(const char* bytes, int32_t length, int32_t* signatureLength, int32_t*)
{
    // The first match wins, so the UTF-32LE mark must stand before UTF-16LE, whose two bytes begin
    // it. Sizes are stored because some marks contain zero bytes, which would end a strlen early.
    static const struct
    {
        const char* mark;
        int32_t size;
        const char* name;
    } kMarks[] = {{"\xEF\xBB\xBF", 3, "UTF-8"},
                  {"\x00\x00\xFE\xFF", 4, "UTF-32BE"},
                  {"\xFF\xFE\x00\x00", 4, "UTF-32LE"},
                  {"\xFE\xFF", 2, "UTF-16BE"},
                  {"\xFF\xFE", 2, "UTF-16LE"}};
    for (const auto& mark : kMarks)
    {
        if (length >= mark.size && std::memcmp(bytes, mark.mark, mark.size) == 0)
        {
            *signatureLength = mark.size;
            return mark.name;
        }
    }
    *signatureLength = 0;
    return nullptr;
}

// Writes `result` into the destination by ICU's rules: the whole length is reported,
// status 15 when it does not fit, a zero after it when there is room.
template <class Unit, class Text>
Unit* Deliver(Unit* destination, int32_t capacity, int32_t* resultLength, const Text& result, int32_t* status)
{
    const int32_t size = static_cast<int32_t>(result.size());
    *resultLength = size;
    // Copies only what fits, and a negative capacity counts as none. With "abc", capacity 2 stores
    // "ab" and sets the status, capacity 3 stores all without a zero, and capacity 4 adds the
    // zero. The status is not touched on success, so the caller must initialise it.
    std::copy(result.begin(), result.begin() + std::min(size, std::max(capacity, 0)), destination);
    if (size > capacity)
        *status = I_Converter::kStatusBufferTooSmall;
    else if (size < capacity)
        destination[size] = 0;
    return destination;
}

UChar* StrFromWCS(UChar* destination, int32_t capacity, int32_t* resultLength, const wchar_t* source, int32_t length,
                  int32_t* status)
{
    const int32_t n = length >= 0 ? length : static_cast<int32_t>(std::wcslen(source));
    Units units;
    for (int32_t i = 0; i < n; ++i)
    {
        const uint32_t c = static_cast<uint32_t>(source[i]);
        // Values above the 16-bit range become a surrogate pair: 0x1F600 leaves 0xF600, whose
        // upper bits give 0xD83D and lower ten bits 0xDE00.
        if (c >= 0x10000)
        {
            units += static_cast<UChar>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<UChar>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
        {
            units += static_cast<UChar>(c);
        }
    }
    return Deliver(destination, capacity, resultLength, units, status);
}

wchar_t* StrToWCS(wchar_t* destination, int32_t capacity, int32_t* resultLength, const UChar* source, int32_t length,
                  int32_t* status)
{
    const int32_t n = length >= 0 ? length : StrLen(source);
    std::wstring wide;
    for (int32_t i = 0; i < n; ++i)
    {
        const UChar u = source[i];
        // Joins a high surrogate only with a low one directly after it, and checks i + 1 < n first
        // to stay inside the source. An unpaired surrogate passes through as its own value.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && source[i + 1] >= 0xDC00 && source[i + 1] < 0xE000)
        {
            wide += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (source[i + 1] - 0xDC00));
            ++i;
        }
        else
        {
            wide += static_cast<wchar_t>(u);
        }
    }
    return Deliver(destination, capacity, resultLength, wide, status);
}

int32_t FromUnicodeToDefaultCP(const UChar* text, int32_t length, char* destination, int32_t capacity)
{
    if (!text)
        return 0;
    // Text beyond the capacity is dropped without an error, and no zero is added; the caller must
    // use the returned count as the length.
    const int32_t n = std::min(length >= 0 ? length : StrLen(text), capacity);
    for (int32_t i = 0; i < n; ++i)
        destination[i] = text[i] <= 0xFF ? static_cast<char>(text[i]) : '?';
    return n;
}

int32_t FromDefaultCPToUnicode(const char* text, int32_t length, UChar* destination, int32_t capacity)
{
    if (!text)
        return 0;
    const int32_t n = std::min(length >= 0 ? length : static_cast<int32_t>(std::strlen(text)), capacity);
    for (int32_t i = 0; i < n; ++i)
        destination[i] = static_cast<UChar>(static_cast<unsigned char>(text[i]));
    return n;
}

} // namespace

// Overwrites the pointers without saving their earlier values, so the replacement lasts until
// something else assigns them. Calling it again stores the same addresses.
void InstallTestTextRoutines()
{
    pzu_strlen = StrLen;
    pzu_strcpy_uu = StrCpyUU;
    pzu_strcpy_ua = StrCpyUA;
    pzu_strncpy = StrNCpy;
    pzu_strncat = StrNCat;
    pzu_strcmp_uu = StrCmpUU;
    pzu_strcmp_ua = StrCmpUA;
    pzu_strcmp_au = StrCmpAU;
    pzu_stricmp_uu = StrICmpUU;
    pzu_stricmp_ua = StrICmpUA;
    pzu_stricmp_au = StrICmpAU;
    pzu_strncmp_uu = StrNCmpUU;
    pzu_strncmp_ua = StrNCmpUA;
    pzu_strncmp_au = StrNCmpAU;
    pzu_strcoll_uu = StrCollUU;
    pzu_strcoll_ss = StrCollSS;
    pzu_strchr = StrChr;
    pzu_strrchr = StrRChr;
    pzu_toupper = ToUpper;
    pzu_isalpha = IsAlpha;
    pzu_isdigit = IsDigit;
    pzu_isspace = IsSpace;
    pzu_u2a = U2A;
    pzu_a2u = A2U;
    pzu_detectUnicodeSignature = DetectSignature;
    pzu_strFromWCS = StrFromWCS;
    pzu_strToWCS = StrToWCS;
    pFromUnicodeToDefaultCP = FromUnicodeToDefaultCP;
    pFromDefaultCPToUnicode = FromDefaultCPToUnicode;
}

} // namespace test
} // namespace qmx
