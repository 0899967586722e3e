/*
 * Checks the UTF-16 string routines against fixed literals, from character classes and comparisons
 * to conversions, collation, case mapping and the list of converter names. Where a routine takes a
 * collator or a locale, the tests call it with one and with null. A null falls back to the system
 * localizable in collation and case mapping, but means exact units in the prefix test. The system
 * collator is shared state: the collation test changes its strength and sets it back to the
 * default before it ends.
 */
#include "engine/index/text/IcuStringRoutines.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/database/Locale_ICU.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/support/TestLocalizable.h"

namespace qmx
{
namespace
{

using test::TextOf;

class IcuStringRoutinesTest : public test::IcuTest
{
};

TEST_F(IcuStringRoutinesTest, CharacterClassesAndSingleUnits)
{
    EXPECT_TRUE(zu_isalpha_icu(U'\u00E9'));
    EXPECT_FALSE(zu_isalpha_icu(U'1'));
    EXPECT_TRUE(zu_isdigit_icu(U'\u0663')); // Arabic-Indic three
    EXPECT_FALSE(zu_isdigit_icu(U'x'));
    EXPECT_TRUE(zu_isspace_icu(U'\t'));
    EXPECT_FALSE(zu_isspace_icu(U'_'));
    EXPECT_EQ(u'\u00C9', zu_toupper_icu(u'\u00E9'));
    EXPECT_EQ(u'\u00DF', zu_toupper_icu(u'\u00DF')) << "simple mapping: sharp s has no single upper unit";
}

TEST_F(IcuStringRoutinesTest, ComparisonsThroughTheBasePointers)
{
    EXPECT_EQ(0, pzu_stricmp_ua(u"ABC", "abc"));
    EXPECT_EQ(0, pzu_stricmp_au("abc", u"ABC"));
    // Case folding expands sharp s to "ss", so six units equal seven here; a comparison unit by
    // unit would already fail on the lengths.
    EXPECT_EQ(0, pzu_stricmp_uu(u"Stra\u00DFe", u"STRASSE"));
    EXPECT_LT(pzu_strcmp_ua(u"abc", "abd"), 0);
    EXPECT_GT(pzu_strcmp_au("abd", u"abc"), 0);
    // The lone byte E9 has to become U+00E9, so this holds only while the default converter is a
    // single-byte one of the Latin-1 kind; as UTF-8 the byte would be a truncated sequence.
    EXPECT_EQ(0, pzu_strcmp_ua(u"caf\u00E9", "caf\xE9")) << "8-bit text through the default converter";
    EXPECT_GT(pzu_strcmp_ua(u"a", nullptr), 0) << "a null 8-bit text is the empty one";
    // The texts differ only in their fourth unit: a count of 3 stops before it, a count of 4 on
    // the next line reaches it.
    EXPECT_EQ(0, pzu_strncmp_ua(u"abcX", "abcY", 3));
    EXPECT_NE(0, pzu_strncmp_au("abcX", u"abcY", 4));
    EXPECT_EQ(0, pzu_strncmp_uu(u"abcX", u"abcY", 3));
    EXPECT_EQ(0, pzu_strcmp_uu(u"same", u"same"));
}

TEST_F(IcuStringRoutinesTest, CopiesAndSearches)
{
    UChar target[16] = {};
    pzu_strcpy_ua(target, "caf\xE9");
    EXPECT_EQ(u"caf\u00E9", std::u16string(target));
    pzu_strcpy_uu(target, u"ab");
    // The count limits what is appended, not the total: two units of "cdef" turn "ab" into "abcd".
    pzu_strncat(target, u"cdef", 2);
    EXPECT_EQ(u"abcd", std::u16string(target));
    EXPECT_EQ(4, pzu_strlen(target));
    // One unit is copied and no terminator follows it; with one, the text would read "x" instead
    // of "xbcd".
    pzu_strncpy(target, u"xy", 1);
    EXPECT_EQ(u"xbcd", std::u16string(target));
    const UChar* text = u"a.b.c";
    EXPECT_EQ(text + 1, pzu_strchr(text, u'.'));
    EXPECT_EQ(text + 3, pzu_strrchr(text, u'.'));
    EXPECT_EQ(nullptr, pzu_strchr(text, u'x'));
}

TEST_F(IcuStringRoutinesTest, InvariantNarrowingAndWidening)
{
    char bytes[8];
    // The fill makes bytes that a call leaves alone visible. With the flag set, three characters
    // take four bytes, so the target needs room for the count plus one.
    std::memset(bytes, 'x', sizeof bytes);
    pzu_u2a(u"abc", bytes, 3, true);
    EXPECT_STREQ("abc", bytes);
    std::memset(bytes, 'x', sizeof bytes);
    pzu_u2a(u"abc", bytes, 2, false);
    EXPECT_EQ('x', bytes[2]) << "no terminator without the flag";
    // A null source leaves the first byte as it was, still the 'a' of the call before.
    pzu_u2a(nullptr, bytes, 3, true);
    EXPECT_EQ('a', bytes[0]);

    UChar units[8];
    std::fill(units, units + 8, u'x');
    pzu_a2u("abc", units, 3, true);
    EXPECT_EQ(u"abc", std::u16string(units));
    // The buffer is deliberately not refilled: one unit without a terminator replaces only the 'a'
    // of the "abc" already there.
    pzu_a2u("zz", units, 1, false);
    EXPECT_EQ(u"zbc", std::u16string(units));
}

TEST_F(IcuStringRoutinesTest, DefaultCodePageConversionsStayInTheTarget)
{
    char bytes[4];
    EXPECT_EQ(3, pFromUnicodeToDefaultCP(u"abc", -1, bytes, 4));
    EXPECT_EQ(std::string("abc"), std::string(bytes, 3));
    // The answer is the number of bytes written, 4, and not the 8 that the whole text needs, as
    // ICU's own conversion would report. A full buffer has no room for a terminator, so callers
    // must go by the returned length.
    EXPECT_EQ(4, pFromUnicodeToDefaultCP(u"abcdefgh", 8, bytes, 4)) << "at most the capacity";
    UChar units[4];
    EXPECT_EQ(3, pFromDefaultCPToUnicode("abc", -1, units, 4));
    EXPECT_EQ(u"abc", std::u16string(units, 3));
    EXPECT_EQ(4, pFromDefaultCPToUnicode("abcdefgh", 8, units, 4));
}

TEST_F(IcuStringRoutinesTest, WideTextAndSignatures)
{
    UChar units[16];
    int32_t length = 0;
    int32_t status = 0;
    // The emoji is a surrogate pair in UTF-16, giving three units in all, but a single wchar_t
    // where that type has 32 bits. The length is therefore taken from the call each time and not
    // assumed equal on both sides.
    pzu_strFromWCS(units, 16, &length, L"a\U0001F600", -1, &status);
    EXPECT_EQ(u"a\U0001F600", std::u16string(units, size_t(length)));
    wchar_t wide[16];
    pzu_strToWCS(wide, 16, &length, u"a\U0001F600", -1, &status);
    EXPECT_EQ(L"a\U0001F600", std::wstring(wide, size_t(length)));

    int32_t mark = 0;
    // ICU-style calls read the status as well as write it, and do nothing when it holds a failure
    // on entry, so it starts from zero again here.
    status = 0;
    EXPECT_STREQ("UTF-8", pzu_detectUnicodeSignature("\xEF\xBB\xBFx", 4, &mark, &status));
    EXPECT_EQ(3, mark);
    // FF FE also begins the UTF-32LE mark, FF FE 00 00; the 'x' in third place settles it as
    // UTF-16LE with a mark of two bytes.
    EXPECT_STREQ("UTF-16LE", pzu_detectUnicodeSignature("\xFF\xFEx\0", 4, &mark, &status));
    EXPECT_EQ(2, mark);
    EXPECT_EQ(nullptr, pzu_detectUnicodeSignature("abcd", 4, &mark, &status));
}

TEST_F(IcuStringRoutinesTest, CollationThroughACollatorOrTheSystemOne)
{
    std::unique_ptr<I_Collator> english(Locale_ICU("en_US").CreateCollator());
    // By code units 'a' (0x61) would come after 'B' (0x42); the collator compares the letters
    // before their case.
    EXPECT_LT(pzu_strcoll_uu(u"a", -1, u"B", -1, english.get()), 0);
    EXPECT_GT(pzu_strcoll_ss(String(u"b"), String(u"A"), english.get()), 0);
    // Without a collator: the system localizable's (the test double ignores the case
    // of ASCII letters at secondary strength).
    int32_t status = 0;
    I_Collator* system = test::GetTestLocalizableSys().get_Collator();
    system->setAttribute(kColAttr_Strength, kColVal_Secondary, status);
    EXPECT_EQ(0, pzu_strcoll_uu(u"abc", 3, u"ABC", 3, nullptr));
    // Puts the shared collator back. The checks in between are EXPECTs, which go on after a
    // failure; an ASSERT there could skip this line.
    system->setAttribute(kColAttr_Strength, kColVal_Default, status);
    EXPECT_NE(0, pzu_strcoll_uu(u"abc", 3, u"ABC", 3, nullptr));
}

TEST_F(IcuStringRoutinesTest, LocaleCaseMappingInPlace)
{
    Locale_ICU turkish("tr_TR");
    std::u16string text = u"istanbul";
    EXPECT_EQ(8, zu_strupr(text.data(), -1, &turkish));
    EXPECT_EQ(u"\u0130STANBUL", text);
    // In Turkish U+0130 lowers to a plain 'i', so the length stays 8; the root rules would give
    // 'i' plus a combining dot, one unit more.
    EXPECT_EQ(8, zu_strlwr(text.data(), 8, &turkish));
    EXPECT_EQ(u"istanbul", text);
    // A longer mapping reports its length and writes nothing past the capacity.
    std::u16string sharp = u"a\u00DFZ";
    // The length passed is also the capacity: "a" and sharp s become "ASS", three units for two
    // places.
    EXPECT_EQ(3, zu_strupr(sharp.data(), 2, &turkish));
    EXPECT_EQ(u'Z', sharp[2]);
    // Without a locale: the system localizable's (the test double maps ASCII only).
    std::u16string plain = u"abc";
    EXPECT_EQ(3, zu_strupr(plain.data(), 3, nullptr));
    EXPECT_EQ(u"ABC", plain);
}

TEST_F(IcuStringRoutinesTest, PrefixSuffixAndContainment)
{
    std::unique_ptr<I_Collator> collator(Locale_ICU("en_US").CreateCollator());
    int32_t status = 0;
    collator->setAttribute(kColAttr_Strength, kColVal_Secondary, status);
    EXPECT_TRUE(zu_strStartsWith(u"Hello", -1, u"hE", -1, collator.get()));
    EXPECT_FALSE(zu_strStartsWith(u"He", -1, u"Hello", -1, collator.get()));
    EXPECT_TRUE(zu_strStartsWith(u"Hello", -1, u"", 0, collator.get()));
    EXPECT_TRUE(zu_strEndsWith(u"Hello", -1, u"LLO", -1, collator.get()));
    EXPECT_FALSE(zu_strEndsWith(u"Hello", -1, u"Hel", -1, collator.get()));
    EXPECT_FALSE(zu_strStartsWith(nullptr, -1, u"a", -1, collator.get()));
    EXPECT_TRUE(zu_strStartsWith(u"Hello", -1, u"He", -1, nullptr));
    EXPECT_FALSE(zu_strStartsWith(u"Hello", -1, u"he", -1, nullptr));
    // At tertiary strength case counts: the same units match, other cases do not.
    collator->setAttribute(kColAttr_Strength, kColVal_Tertiary, status);
    EXPECT_TRUE(zu_strStartsWith(u"Hello", -1, u"He", -1, collator.get()));
    EXPECT_FALSE(zu_strStartsWith(u"Hello", -1, u"hE", -1, collator.get()));
    EXPECT_FALSE(zu_strEndsWith(u"Hello", -1, u"LLO", -1, collator.get()));
    // Back to ignoring case, so that the failed search for "TWO" below shows that zu_strContains
    // does not let the collator equate cases.
    collator->setAttribute(kColAttr_Strength, kColVal_Secondary, status);

    const UChar* text = u"one two";
    EXPECT_EQ(text + 4, zu_strContains(text, -1, u"two", -1, collator.get()));
    EXPECT_EQ(nullptr, zu_strContains(text, -1, u"TWO", -1, collator.get())) << "unit by unit";
    EXPECT_EQ(nullptr, zu_strContains(nullptr, -1, u"a", -1, nullptr));
}

TEST_F(IcuStringRoutinesTest, AvailableEncodingsUnderAStandard)
{
    std::unique_ptr<ArrayOfPtrs<String*>> mime(GetAvailableEncodings("MIME"));
    ASSERT_NE(nullptr, mime);
    std::set<std::u16string> names;
    for (uint32_t i = 1; i <= mime->get_Count(); ++i)
    {
        names.insert(TextOf(*mime->get_ItemAt(i)));
        // The caller owns the strings as well as the array, whose items count from 1. Deleting a
        // string leaves its entry in place, so the count is still right below.
        delete mime->get_ItemAt(i);
    }
    EXPECT_GT(mime->get_Count(), 10u);
    EXPECT_EQ(1u, names.count(u"UTF-8"));
    EXPECT_EQ(1u, names.count(u"ISO-8859-1"));

    std::unique_ptr<ArrayOfPtrs<String*>> none(GetAvailableEncodings("no-such-standard"));
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, none->get_Count());
}

} // namespace
} // namespace qmx
