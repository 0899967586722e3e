/*
 * Serves character tests, comparison, copying, case mapping and searching on UTF-16 text, mostly
 * by passing the arguments on to ICU. Routines with an 8-bit side widen it into a temporary and go
 * on through the pzu_ pointers, so those must be set before such a routine is called. Case mapping
 * and collation without a given locale or collator ask the system localizable, and use plain ICU
 * calls when that has none either; the prefix and suffix tests have no such fallback.
 */
#include "engine/index/text/IcuStringRoutines.h"

#include <string>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uenum.h>
#include <unicode/ustring.h>

#include "base/text/Converters.h"
#include "base/text/I_Localizable.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "engine/index/text/UnitText.h"

namespace qmx
{

namespace
{

// The 8-bit text converted whole with the default converter; null gives "".
class DefaultText
{
public:
    explicit DefaultText(const char* text) : mConverted(text, -1, static_cast<const char*>(nullptr)) {}
    // The pointer is good only as long as this object. The callers below use a temporary, which
    // lives until the full expression, and so the call it is passed to, has ended.
    const UChar* get() const { return TextOrEmpty(mConverted.u_str()); }

private:
    StToUTF16 mConverted;
};

// The status of an ICU call, handed back in the int32_t form of the interfaces
// when the object goes (after the call's result has been taken).
struct IcuStatus
{
    // Starts from the caller's own code: ICU functions do nothing when handed a failure, so an
    // earlier error passes through unchanged. With a null status the call starts clean and its
    // outcome is dropped.
    explicit IcuStatus(int32_t* status) : out(status), code(status ? UErrorCode(*status) : U_ZERO_ERROR) {}
    ~IcuStatus()
    {
        if (out)
            *out = code;
    }
    IcuStatus(const IcuStatus&) = delete;
    IcuStatus& operator=(const IcuStatus&) = delete;

    int32_t* out;
    UErrorCode code;
};

// Both texts must have at least `length` units; the callers compare the lengths first.
bool CollatedEqual(const UChar* a, const UChar* b, int32_t length, const I_Collator* collator)
{
    // The same units are equal under every collation: only texts that differ need
    // the collator.
    if (u_memcmp(a, b, length) == 0)
        return true;
    if (!collator)
        return false;
    int32_t status = 0;
    return collator->compare(a, length, b, length, status) == 0;
}

// Maps in place, which ICU allows for overlapping source and target. The locale is the given one,
// else the system's, else ICU's default.
int32_t MapCase(UChar* text, int32_t length, const I_Locale* locale, bool upper)
{
    if (!text)
        return 0;
    length = MeasureUnits(text, length);
    // Declared outside the block so that the object handing out the locale is held until the
    // mapping is done.
    smart_ptr<I_Localizable> system;
    if (!locale)
    {
        system = GetLocalizableSys();
        locale = system ? system->get_Locale() : nullptr;
    }
    if (locale)
    {
        int32_t status = 0;
        return upper ? locale->strToUpper(text, length, text, length, &status)
                     : locale->strToLower(text, length, text, length, &status);
    }
    // The null name selects ICU's default locale. With the capacity equal to the length, no
    // terminating zero is written when the length stays the same. The returned length can exceed
    // the capacity: upper-casing the 6 units of "straße" returns 7, and the last unit does not
    // fit.
    UErrorCode status = U_ZERO_ERROR;
    return upper ? u_strToUpper(text, length, text, length, nullptr, &status)
                 : u_strToLower(text, length, text, length, nullptr, &status);
}

} // namespace

bool zu_isalpha_icu(int32_t codePoint)
{
    return u_isalpha(codePoint);
}

bool zu_isdigit_icu(int32_t codePoint)
{
    return u_isdigit(codePoint);
}

bool zu_isspace_icu(int32_t codePoint)
{
    return u_isspace(codePoint);
}

UChar zu_toupper_icu(UChar unit)
{
    // A one-to-one mapping: "ß" stays as it is, where zu_strupr can expand it to "SS". Half of a
    // surrogate pair comes back unchanged.
    return UChar(u_toupper(unit));
}

const UChar* zu_strchr_icu(const UChar* text, UChar unit)
{
    return u_strchr(text, unit);
}

const UChar* zu_strrchr_icu(const UChar* text, UChar unit)
{
    return u_strrchr(text, unit);
}

int32_t zu_strcmp_uu_icu(const UChar* a, const UChar* b)
{
    return u_strcmp(a, b);
}

UChar* zu_strcpy_uu_icu(UChar* destination, const UChar* source)
{
    return u_strcpy(destination, source);
}

int32_t zu_strlen_icu(const UChar* text)
{
    return u_strlen(text);
}

UChar* zu_strncat_icu(UChar* destination, const UChar* source, int32_t n)
{
    // Adds at most n units and then a zero, so the destination needs room for its present text
    // plus n + 1 units.
    return u_strncat(destination, source, n);
}

int32_t zu_strncmp_uu_icu(const UChar* a, const UChar* b, int32_t n)
{
    return u_strncmp(a, b, n);
}

UChar* zu_strncpy_icu(UChar* destination, const UChar* source, int32_t n)
{
    // No zero is written when the source has n or more units; the caller must then terminate the
    // copy.
    return u_strncpy(destination, source, n);
}

UChar* zu_strFromWCS_icu(UChar* destination, int32_t capacity, int32_t* resultLength, const wchar_t* source,
                         int32_t length, int32_t* status)
{
    IcuStatus icu(status);
    return u_strFromWCS(destination, capacity, resultLength, source, length, &icu.code);
}

wchar_t* zu_strToWCS_icu(wchar_t* destination, int32_t capacity, int32_t* resultLength, const UChar* source,
                         int32_t length, int32_t* status)
{
    IcuStatus icu(status);
    return u_strToWCS(destination, capacity, resultLength, source, length, &icu.code);
}

const char* zu_detectUnicodeSignature_icu(const char* bytes, int32_t length, int32_t* signatureLength, int32_t* status)
{
    IcuStatus icu(status);
    return ucnv_detectUnicodeSignature(bytes, length, signatureLength, &icu.code);
}

int32_t zu_stricmp_uu_icu(const UChar* a, const UChar* b)
{
    // Full case folding without regard to locale: "ß" equals "ss" although the lengths differ.
    return u_strcasecmp(a, b, U_FOLD_CASE_DEFAULT);
}

int32_t zu_strcmp_ua_icu(const UChar* a, const char* b)
{
    return pzu_strcmp_uu(a, DefaultText(b).get());
}

int32_t zu_strcmp_au_icu(const char* a, const UChar* b)
{
    return pzu_strcmp_uu(DefaultText(a).get(), b);
}

int32_t zu_stricmp_ua_icu(const UChar* a, const char* b)
{
    return pzu_stricmp_uu(a, DefaultText(b).get());
}

int32_t zu_stricmp_au_icu(const char* a, const UChar* b)
{
    return pzu_stricmp_uu(DefaultText(a).get(), b);
}

UChar* zu_strcpy_ua_icu(UChar* destination, const char* source)
{
    // The destination needs room for the converted units and their zero, a count that can differ
    // from the bytes of the source.
    return pzu_strcpy_uu(destination, DefaultText(source).get());
}

int32_t zu_strncmp_ua_icu(const UChar* a, const char* b, int32_t n)
{
    // n counts UTF-16 units after the conversion, not bytes: in UTF-8 "é" is two bytes but one
    // unit here.
    return pzu_strncmp_uu(a, DefaultText(b).get(), n);
}

int32_t zu_strncmp_au_icu(const char* a, const UChar* b, int32_t n)
{
    return pzu_strncmp_uu(DefaultText(a).get(), b, n);
}

int32_t zu_strcoll_uu_icu(const UChar* a, int32_t lengthA, const UChar* b, int32_t lengthB, I_Collator* collator)
{
    // Keeps the system object held while its collator is in use.
    smart_ptr<I_Localizable> system;
    if (!collator)
    {
        system = GetLocalizableSys();
        collator = system ? system->get_Collator() : nullptr;
    }
    // `true` asks for code point order: U+10000, stored as D800 DC00, sorts after U+FF5E, while
    // zu_strcmp_uu_icu compares units and puts it before.
    if (!collator)
        return u_strCompare(TextOrEmpty(a), MeasureUnits(a, lengthA), TextOrEmpty(b), MeasureUnits(b, lengthB), true);
    int32_t status = 0;
    return collator->compare(a, lengthA, b, lengthB, status);
}

int32_t zu_strcoll_ss_icu(const String& a, const String& b, I_Collator* collator)
{
    return zu_strcoll_uu_icu(a.c_str(), a.length(), b.c_str(), b.length(), collator);
}

void zu_u2a_icu(const UChar* source, char* target, int32_t n, bool terminate)
{
    if (!source)
        return;
    // Copies exactly n characters and does not stop at a zero, so the source must have that many.
    u_UCharsToChars(source, target, n);
    // Index n lies just past the copied characters, so the target needs n + 1 places when
    // terminated.
    if (terminate)
        target[n] = 0;
}

void zu_a2u_icu(const char* source, UChar* target, int32_t n, bool terminate)
{
    if (!source)
        return;
    u_charsToUChars(source, target, n);
    if (terminate)
        target[n] = 0;
}

int32_t zu_strupr(UChar* text, int32_t length, const I_Locale* locale)
{
    return MapCase(text, length, locale, true);
}

int32_t zu_strlwr(UChar* text, int32_t length, const I_Locale* locale)
{
    return MapCase(text, length, locale, false);
}

bool zu_strStartsWith(const UChar* text, int32_t length, const UChar* prefix, int32_t prefixLength,
                      const I_Collator* collator)
{
    length = MeasureUnits(text, length);
    prefixLength = MeasureUnits(prefix, prefixLength);
    // Lengths are compared before any collation, so a one-unit "é" never starts with "e" plus a
    // combining accent, even under a collator that holds the two equal.
    if (length < prefixLength)
        return false;
    // An empty prefix matches every text, a null one included, before either pointer is read.
    return prefixLength == 0 || CollatedEqual(text, prefix, prefixLength, collator);
}

bool zu_strEndsWith(const UChar* text, int32_t length, const UChar* suffix, int32_t suffixLength,
                    const I_Collator* collator)
{
    length = MeasureUnits(text, length);
    suffixLength = MeasureUnits(suffix, suffixLength);
    if (length < suffixLength)
        return false;
    // Compares the last suffixLength units: with 7 units of text and a suffix of 3, those from
    // index 4.
    return suffixLength == 0 || CollatedEqual(text + length - suffixLength, suffix, suffixLength, collator);
}

const UChar* zu_strContains(const UChar* text, int32_t length, const UChar* part, int32_t partLength, const I_Collator*)
{
    if (!text || !part)
        return nullptr;
    // An empty part is found at the start of the text. ICU does not report a match that would
    // split a surrogate pair.
    return u_strFindFirst(text, length, part, partLength);
}

ArrayOfPtrs<String*>* GetAvailableEncodings(const char* standard)
{
    UErrorCode status = U_ZERO_ERROR;
    UEnumeration* names = ucnv_openAllNames(&status);
    if (U_FAILURE(status) || !names)
        return nullptr;
    auto* encodings = new ArrayOfPtrs<String*>(1, false);
    std::u16string wide;
    try
    {
        // A failing enumeration also gives null, so the names gathered up to then are still
        // returned.
        while (const char* name = uenum_next(names, nullptr, &status))
        {
            // A separate status per name: a failed lookup skips that name, while a failure left in
            // `status` would end the enumeration.
            UErrorCode lookup = U_ZERO_ERROR;
            const char* standardName = ucnv_getStandardName(name, standard, &lookup);
            if (!standardName || U_FAILURE(lookup))
                continue;
            wide.resize(std::char_traits<char>::length(standardName));
            u_charsToUChars(standardName, wide.data(), int32_t(wide.size()));
            encodings->AddItem(new String(wide.data(), int32_t(wide.size())));
        }
    }
    catch (...)
    {
        // The array does not own its strings, so they are deleted before it, counting from 1.
        for (uint32_t i = 1; i <= encodings->get_Count(); ++i)
            delete encodings->get_ItemAt(i);
        delete encodings;
        uenum_close(names);
        throw;
    }
    uenum_close(names);
    return encodings;
}

} // namespace qmx
