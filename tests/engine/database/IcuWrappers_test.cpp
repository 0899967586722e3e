/*
 * Exercises the engine's wrappers around ICU converters, locales, collators and break iterators,
 * both through their interfaces and as directly constructed objects. Results come back as lengths,
 * offsets or pointers into the caller's text, with errors in a separate status argument. A locale
 * makes the collators, and each caller owns the one it gets. The sort-key and rank tests take the
 * collator's own compare as the truth and check that byte keys never contradict it over many pairs
 * of texts. Several tests also build a wrapper without an ICU handle, which has to give fixed
 * answers.
 */
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>

#include "engine/database/Collator_ICU.h"
#include "engine/database/Locale_ICU.h"
#include "engine/index/text/BreakIterator_ICU.h"
#include "icu/Converter_ICU.h"
#include "tests/engine/database/IcuTestBinding.h"

namespace qmx
{
namespace
{

using test::TextOf;

// Takes the ICU binding and the return to the test doubles from its base; the class of its own
// only gives the suite its name.
class IcuWrappersTest : public test::IcuTest
{
};

// ASCII as it is, other units as '?', for messages.
std::string Narrow(const std::u16string& text)
{
    // One character comes out for each UTF-16 unit, so positions match the input, and a surrogate
    // pair shows as two question marks.
    std::string narrow;
    for (char16_t unit : text)
        narrow += unit < 128 ? char(unit) : '?';
    return narrow;
}

TEST_F(IcuWrappersTest, ConverterProperties)
{
    // ICU knows no such encoding, so this object has no handle. Its queries still answer with
    // fixed values: type -1, size 0, single-byte and an empty name.
    Converter_ICU unknown("no-such-encoding");
    EXPECT_EQ(-1, unknown.getType());
    EXPECT_EQ(0, unknown.getMaxCharSize());
    EXPECT_TRUE(unknown.get_IsSingleByte());
    EXPECT_EQ(u"", TextOf(unknown.get_Encoding()));
    int32_t status = 0;
    char bytes[8];
    EXPECT_EQ(0, unknown.fromUChars(bytes, 8, u"a", 1, &status));
    EXPECT_EQ(U_ILLEGAL_ARGUMENT_ERROR, status) << "no handle: the conversion fails, it does not crash";

    struct Case
    {
        const char* name;
        // True means that the encoding's unit is a byte, not that each character fits in one:
        // UTF-8 and Shift_JIS count as true, and only the UTF-16 forms are false.
        bool singleByte;
        int32_t type;
    };
    const Case cases[] = {
        {"UTF-16", false, UCNV_UTF16},
        {"UTF-16BE", false, UCNV_UTF16_BigEndian},
        {"UTF-16LE", false, UCNV_UTF16_LittleEndian},
        {"UTF-8", true, UCNV_UTF8},
        {"Shift_JIS", true, UCNV_MBCS},
        {"ISO-8859-1", true, UCNV_LATIN_1},
    };
    for (const Case& c : cases)
    {
        Converter_ICU converter(c.name);
        EXPECT_EQ(c.singleByte, converter.get_IsSingleByte()) << c.name;
        EXPECT_EQ(c.type, converter.getType()) << c.name;
        EXPECT_GT(converter.getMaxCharSize(), 0) << c.name;
    }
    // ICU counts the bytes for one UTF-16 unit, not for one character. A four-byte UTF-8 character
    // comes from two units, so three is the most that a single unit needs.
    EXPECT_EQ(3, Converter_ICU("UTF-8").getMaxCharSize());
}

TEST_F(IcuWrappersTest, EncodingNameIsSharedAndOverwritten)
{
    Converter_ICU utf8("UTF-8");
    Converter_ICU latin("ISO-8859-1");
    // The reference leads to text that all converters share. A caller that needs the name after
    // another converter's call must copy it, as the next line does.
    const String& name = utf8.get_Encoding();
    const std::u16string first = TextOf(name);
    EXPECT_FALSE(first.empty());
    const String& other = latin.get_Encoding();
    EXPECT_EQ(&name, &other);
    EXPECT_NE(first, TextOf(name)) << "the other converter's call changed the shared text";
    // The temporary converter has no handle, so its call empties the shared text. The reference
    // stays usable after the temporary is gone, because the text does not belong to any one
    // converter.
    Converter_ICU("no-such-encoding").get_Encoding();
    EXPECT_TRUE(name.isEmpty());
}

TEST_F(IcuWrappersTest, ConverterConvertsBothWays)
{
    Converter_ICU utf8("UTF-8");
    int32_t status = 0;
    char bytes[16];
    // Four units give five bytes, since U+00E9 becomes C3 A9. The returned length counts no
    // terminating zero.
    const int32_t written = utf8.fromUChars(bytes, sizeof bytes, u"caf\u00E9", 4, &status);
    // ICU reports warnings as negative codes and errors as positive ones, so zero or less means
    // success.
    EXPECT_LE(status, 0);
    EXPECT_EQ(std::string("caf\xC3\xA9"), std::string(bytes, size_t(written)));

    status = 0;
    // With room for two bytes the result is still the full five, which lets a caller allocate that
    // much and convert again.
    EXPECT_EQ(5, utf8.fromUChars(bytes, 2, u"caf\u00E9", 4, &status)) << "the size needed";
    EXPECT_EQ(I_Converter::kStatusBufferTooSmall, status);

    UChar units[16];
    // The call before left an error in the status, and ICU functions do nothing when they are
    // handed one.
    status = 0;
    const int32_t made = utf8.toUChars(units, 16, "caf\xC3\xA9", 5, &status);
    EXPECT_EQ(u"caf\u00E9", std::u16string(units, size_t(made)));

    // Streaming: a character split between two calls comes out whole.
    UChar* target = units;
    const char* text = "\xC3\xA9x";
    const char* source = text;
    status = 0;
    // Only the lead byte C3 is given, and false says that more will follow. The converter holds
    // the byte back and writes nothing, so it must not be used for other text until this stream is
    // finished.
    utf8.toUChars(&target, units + 16, &source, text + 1, false, &status);
    EXPECT_EQ(units, target);
    // Source already stands behind C3, so this call brings A9 and 'x', and true ends the stream.
    // Both characters appear now.
    utf8.toUChars(&target, units + 16, &source, text + 3, true, &status);
    EXPECT_LE(status, 0);
    EXPECT_EQ(u"\u00E9x", std::u16string(units, size_t(target - units)));
}

TEST_F(IcuWrappersTest, LocaleNamesAndCaseMapping)
{
    // ICU's default locale id: whatever the machine says, never empty.
    EXPECT_STRNE("", Locale_ICU(nullptr).getName());
    std::unique_ptr<I_Locale> turkish(CreateLocale_icu("tr_TR"));
    EXPECT_STREQ("tr_TR", turkish->getName());

    UChar mapped[8];
    int32_t status = 0;
    // Turkish pairs 'i' with the dotted capital U+0130, which shows that the mapping follows the
    // locale's language.
    int32_t length = turkish->strToUpper(mapped, 8, u"i", 1, &status);
    EXPECT_EQ(u"\u0130", std::u16string(mapped, size_t(length)));
    Locale_ICU english("en_US");
    // Sharp s becomes "SS", so two units grow to three. A target sized like the source can be too
    // small.
    length = english.strToUpper(mapped, 8, u"i\u00DF", 2, &status);
    EXPECT_EQ(u"ISS", std::u16string(mapped, size_t(length)));
    length = english.strToLower(mapped, 8, u"AB", 2, &status);
    EXPECT_EQ(u"ab", std::u16string(mapped, size_t(length)));
}

TEST_F(IcuWrappersTest, CollatorCompareAttributesAndEquality)
{
    Locale_ICU english("en_US");
    std::unique_ptr<I_Collator> collator(english.CreateCollator());
    std::unique_ptr<I_Collator> same(english.CreateCollator());
    // The later checks would mean little on a wrapper without a handle, so the test stops here if
    // ICU opened none.
    ASSERT_NE(nullptr, collator->get_Imp());

    // A stale value goes in on purpose, to show that compare resets the status and does not let it
    // block the call.
    int32_t status = 5;
    // In code points 'B' (0x42) comes before 'a' (0x61); the collator puts the letter a first
    // whatever its case.
    EXPECT_LT(collator->compare(u"a", -1, u"B", -1, status), 0) << "alphabetical, unlike code-point order";
    EXPECT_EQ(0, status) << "compare clears the status";
    EXPECT_NE(0, collator->compare(u"a", -1, u"A", -1, status));

    // Equality is about the rules and attributes, not identity: these two were created separately.
    EXPECT_TRUE(collator->get_IsEqual(same.get()));
    EXPECT_FALSE(collator->get_IsEqual(nullptr));
    // At secondary strength accents count but case does not, so 'a' and 'A' become equal, and this
    // collator no longer equals its untouched twin.
    collator->setAttribute(kColAttr_Strength, kColVal_Secondary, status);
    EXPECT_EQ(kColVal_Secondary, collator->getAttribute(kColAttr_Strength, status));
    EXPECT_EQ(0, collator->compare(u"a", -1, u"A", -1, status));
    EXPECT_FALSE(collator->get_IsEqual(same.get()));

    // Without a handle compare falls back to code points, while the search gives null even though
    // "abc" contains "b".
    Collator_ICU none(nullptr);
    status = 0;
    EXPECT_EQ(kColVal_Default, none.getAttribute(kColAttr_Strength, status));
    EXPECT_LT(none.compare(u"a", 1, u"b", 1, status), 0) << "code-point order without a handle";
    EXPECT_FALSE(none.get_IsEqual(collator.get()));
    EXPECT_EQ(nullptr, none.strstr(u"abc", 3, u"b", 1, status));
}

// Every collator of a locale is a collator of its own, as ICU opens it, whatever was
// done to those made before it, on this thread or others at the same time.
TEST_F(IcuWrappersTest, CollatorsOfOneLocaleAreIndependent)
{
    for (const char* name : {"en_US", "sv_SE", "de__PHONEBOOK"})
    {
        SCOPED_TRACE(name);
        UErrorCode code = U_ZERO_ERROR;
        // Opened straight from ICU, this one is the reference for what a fresh collator of the
        // locale must look like.
        Collator_ICU opened(ucol_open(name, &code));
        ASSERT_TRUE(U_SUCCESS(code));
        const Locale_ICU locale(name);
        std::unique_ptr<I_Collator> first(locale.CreateCollator());
        int32_t status = 0;
        // The first collator is changed before the second is made, so any state shared between
        // them, or a cached copy taken too late, would show in the second.
        first->setAttribute(kColAttr_Strength, kColVal_Primary, status);
        first->setAttribute(kColAttr_NumericCollation, kColVal_On, status);
        ASSERT_EQ(0, first->compare(u"a", -1, u"A", -1, status));

        std::unique_ptr<I_Collator> second(locale.CreateCollator());
        EXPECT_TRUE(second->get_IsEqual(&opened));
        EXPECT_EQ(opened.getAttribute(kColAttr_Strength, status), second->getAttribute(kColAttr_Strength, status));
        EXPECT_NE(0, second->compare(u"a", -1, u"A", -1, status));
        // Numeric collation, set on the first only, would put 9 before 10. Without it '9' is
        // compared with '1' and comes after.
        EXPECT_GT(second->compare(u"9", -1, u"10", -1, status), 0) << "digits compared one by one";
        EXPECT_EQ(0, first->compare(u"a", -1, u"A", -1, status)) << "the first keeps its own attributes";
    }

    std::vector<std::thread> threads;
    // Sized before the threads start and never resized, with each thread writing only its own
    // element, so the counts need no lock. They are read after the join.
    std::vector<int> wrong(4, 0);
    for (size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([&wrong, t] {
            // Even threads use en_US and odd ones fr_CA, so two threads at a time compete for the
            // same locale while the other two work on another.
            const Locale_ICU locale(t % 2 ? "fr_CA" : "en_US");
            for (int i = 0; i < 50; ++i)
            {
                std::unique_ptr<I_Collator> collator(locale.CreateCollator());
                int32_t status = 0;
                // Case must count in a new collator. If the primary strength that another thread
                // sets below leaked into it, the two letters would be equal here.
                if (collator->compare(u"a", -1, u"A", -1, status) == 0)
                    ++wrong[t];
                collator->setAttribute(kColAttr_Strength, kColVal_Primary, status);
                if (collator->compare(u"a", -1, u"A", -1, status) != 0)
                    ++wrong[t];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::vector<int>(wrong.size(), 0), wrong);
}

// Padded sort-key prefixes that differ order two texts as the collator does; equal
// ones decide nothing. The pairs share no, short and long beginnings.
TEST_F(IcuWrappersTest, CollatorSortKeyPrefixesOrderAsTheCollator)
{
    const auto padded = [](const I_Collator& collator, const std::u16string& text)
    {
        // The zero padding makes a shorter key sort before a longer one that begins with it. That
        // holds only because no prefix contains a zero byte itself, which the loop below checks.
        std::vector<uint8_t> key(16, 0);
        const int32_t written = collator.getSortKeyPrefix(text.data(), int32_t(text.size()), key.data(), 16);
        EXPECT_GT(written, 0) << "every text has a key";
        EXPECT_LE(written, 16);
        for (int32_t i = 0; i < written; ++i)
            EXPECT_NE(0, key[size_t(i)]) << "no zero byte inside a prefix";
        return key;
    };
    const std::vector<std::u16string> texts = {
        u"",      u"a",     u"A",  u"ab", u"b",   u"été", u"ete", u"abcdefghijklmnop", u"abcdefghijklmnoq",
        u"Zebra", u"zebra", u"10", u"9",  u"a b", u"ab "};
    for (const char* locale : {"en_US", "en_US_POSIX", "de"})
    {
        SCOPED_TRACE(locale);
        std::unique_ptr<I_Collator> collator(Locale_ICU(locale).CreateCollator());
        int decided = 0;
        for (const std::u16string& a : texts)
            for (const std::u16string& b : texts)
            {
                const std::vector<uint8_t> ka = padded(*collator, a);
                const std::vector<uint8_t> kb = padded(*collator, b);
                // Equal keys say nothing about the order: the texts may differ only beyond the 16
                // bytes, and a caller would then have to ask compare.
                if (ka == kb)
                    continue;
                ++decided;
                int32_t status = 0;
                const int32_t order =
                    collator->compare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), status);
                // Both loop variables refer to elements of the vector, so the subtraction gives
                // their indexes for the message.
                EXPECT_EQ(ka < kb, order < 0) << "texts " << &a - texts.data() << " and " << &b - texts.data();
                EXPECT_NE(0, order);
            }
        // The 15 texts make 225 ordered pairs, 15 of them a text with itself. The floor keeps the
        // test from passing with keys that are nearly always equal.
        EXPECT_GT(decided, 150);
    }
    int32_t status = 0;
    std::unique_ptr<I_Collator> collator(Locale_ICU("en_US").CreateCollator());
    collator->setAttribute(kColAttr_Strength, kColVal_Primary, status);
    // At primary strength the case difference is left out of the key, just as compare ignores it.
    EXPECT_EQ(padded(*collator, u"a"), padded(*collator, u"A")) << "under the collator's strength";
    uint8_t key[4];
    EXPECT_EQ(0, Collator_ICU(nullptr).getSortKeyPrefix(u"a", 1, key, 4)) << "no keys without a handle";
}

// Primary ranks that differ order two texts as the collator does, in locales whose
// tailorings make contractions of ASCII letters (sk "ch", hu "dzs", da "aa") or
// order every ASCII character anew (en_US_POSIX), under numeric collation and with
// shifted punctuation; texts with a character that has
// no rank get none.
TEST_F(IcuWrappersTest, CollatorPrimaryRanksOrderAsTheCollator)
{
    // Zero or more bytes count as ranked; a negative result means that the text has no ranks and
    // its key must not be used. Padding with zeros again puts a shorter key before its extensions.
    const auto ranks = [](const I_Collator& collator, const std::u16string& text, std::vector<uint8_t>& key)
    {
        key.assign(16, 0);
        const int32_t written = collator.getPrimaryRanks(text.data(), int32_t(text.size()), key.data(), 16);
        EXPECT_LE(written, 16);
        return written >= 0;
    };
    const std::u16string alphabet = u"aAbcChHdDzZsSglLnyoOu019 -.,";
    // The seed is fixed and the standard defines this generator's output. Taking remainders
    // instead of using a library distribution gives the same texts on every platform.
    std::mt19937 random(7);
    std::vector<std::u16string> texts = {u"", u"ch", u"cz", u"hz", u"cha", u"dzs", u"dzz", u"aa", u"az", u"9", u"10",
                                         u"abcdefghijklmnopq", u"abcdefghijklmnopr"};
    while (texts.size() < 160)
    {
        // Lengths run from 0 to 6, short enough for many shared beginnings and chance contractions
        // such as "ch" or "dzs".
        std::u16string text(random() % 7, u'a');
        for (UChar& unit : text)
            unit = alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    // A letter that takes part in a contraction has no rank even when it stands alone: Danish 'a'
    // because of "aa", Hungarian 'd' because of "dzs". Under numeric collation digits lose theirs,
    // and under shifted handling the space does.
    const struct
    {
        const char* locale;
        const char16_t* ranked;   // has ranks
        const char16_t* unranked; // has none
    } cases[] = {
        {"en_US", u"Chance of a lifetime 10", u"\u00e9t\u00e9"},
        {"en_US_POSIX", u"Chance of a lifetime 10", u"\u00e9"},
        {"sk", u"abdz", u"ch"},
        {"es@collation=traditional", u"abd", u"ll"},
        {"hu", u"aeio", u"d"},
        {"da", u"bcd", u"a"},
        {"en@colNumeric=yes", u"abc", u"9"},
        {"en@colAlternate=shifted", u"abc", u"a b"},
        {"sk", u"abdz", u"ch"}, // the tailoring read once before
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.locale);
        std::unique_ptr<I_Collator> collator(Locale_ICU(item.locale).CreateCollator());
        std::vector<uint8_t> ka;
        std::vector<uint8_t> kb;
        EXPECT_TRUE(ranks(*collator, item.ranked, ka));
        EXPECT_FALSE(ranks(*collator, item.unranked, ka));
        int decided = 0;
        for (const std::u16string& a : texts)
            for (const std::u16string& b : texts)
            {
                // A pair is judged only if both texts are ranked and their keys differ. Equal keys
                // prove nothing, as 'a' and 'A' share a rank.
                if (!ranks(*collator, a, ka) || !ranks(*collator, b, kb) || ka == kb)
                    continue;
                ++decided;
                int32_t status = 0;
                const int32_t order =
                    collator->compare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), status);
                EXPECT_EQ(ka < kb, order < 0) << Narrow(a) << " / " << Narrow(b);
                EXPECT_NE(0, order);
            }
        // The 160 texts make 25600 ordered pairs. Ranks refused for almost every text would
        // contradict nothing, so a minimum of decided pairs is required.
        EXPECT_GT(decided, 1000);
    }
}

// The ranks leave out only what a tailoring names: they hold because the root
// collation makes no contraction (nor context mapping) of ASCII characters alone.
TEST_F(IcuWrappersTest, RootCollationHasNoContractionOfAsciiAlone)
{
    UErrorCode code = U_ZERO_ERROR;
    // The empty name opens ICU's root collation, on which the locales' tailorings build.
    UCollator* root = ucol_open("", &code);
    ASSERT_TRUE(U_SUCCESS(code));
    USet* contractions = uset_openEmpty();
    // No expansions are wanted, hence the null set. The true adds mappings that depend on a
    // preceding context, so those are checked as well.
    ucol_getContractionsAndExpansions(root, contractions, nullptr, true, &code);
    ASSERT_TRUE(U_SUCCESS(code));
    UChar units[64];
    int32_t strings = 0;
    for (int32_t i = 0; i < uset_getItemCount(contractions); ++i)
    {
        UChar32 start = 0;
        UChar32 end = 0;
        const int32_t length = uset_getItem(contractions, i, &start, &end, units, 64, &code);
        // ICU returns 0 for an item that is a range of code points; only the strings, with their
        // length, are contractions.
        if (length <= 0)
            continue;
        ++strings;
        // One unit outside ASCII is enough to pass. A string wholly of ASCII would break the
        // assumption behind the ranks.
        EXPECT_FALSE(std::all_of(units, units + length, [](UChar unit) { return unit < 128; }))
            << Narrow(std::u16string(units, units + length));
    }
    // Without this an empty set would pass, since the loop would have had nothing to check.
    EXPECT_GT(strings, 100) << "the root has contractions of other characters";
    uset_close(contractions);
    ucol_close(root);
}

// Setting an attribute other than the strength makes the ranks again; the strength
// leaves them, and no handle makes none.
TEST_F(IcuWrappersTest, CollatorPrimaryRanksFollowTheAttributes)
{
    std::unique_ptr<I_Collator> collator(Locale_ICU("en_US").CreateCollator());
    uint8_t key[16];
    // Each character gives one byte, the space included, so equal letters at both ends give equal
    // bytes.
    EXPECT_EQ(3, collator->getPrimaryRanks(u"a a", 3, key, 16)) << "a space has a primary weight";
    EXPECT_EQ(key[0], key[2]);
    EXPECT_LT(key[1], key[0]) << "a space comes before the letters";
    int32_t status = 0;
    collator->setAttribute(kColAttr_AlternateHandling, kColVal_Shifted, status);
    // One character without a rank refuses the whole text; it is not skipped, so no partial key
    // comes back.
    EXPECT_EQ(-1, collator->getPrimaryRanks(u"a b", 3, key, 16)) << "shifted, it has none";
    collator->setAttribute(kColAttr_Strength, kColVal_Primary, status);
    EXPECT_EQ(-1, collator->getPrimaryRanks(u"a b", 3, key, 16));
    // Giving the space its weight back makes the ranks available again, so the refusal was not
    // permanent.
    collator->setAttribute(kColAttr_AlternateHandling, kColVal_NonIgnorable, status);
    // The result is the two bytes written, not the three that the text would need. The converters
    // differ here: they report the full size.
    EXPECT_EQ(2, collator->getPrimaryRanks(u"a b", 3, key, 2)) << "cut at the capacity";
    uint8_t upper[1];
    collator->getPrimaryRanks(u"A", 1, upper, 1);
    EXPECT_EQ(key[0], upper[0]) << "a and A share their primary weight";
    EXPECT_EQ(-1, Collator_ICU(nullptr).getPrimaryRanks(u"a", 1, key, 16));
}

TEST_F(IcuWrappersTest, CollatorStringSearch)
{
    std::unique_ptr<I_Collator> collator(Locale_ICU("en_US").CreateCollator());
    const UChar* text = u"The Quick fox";
    int32_t status = 0;
    EXPECT_EQ(nullptr, collator->strstr(text, -1, u"slow", -1, status));
    EXPECT_EQ(text, collator->strstr(text, -1, text, -1, status));
    // The result points into the caller's text: "The " takes four units, so the match starts at
    // offset 4.
    EXPECT_EQ(text + 4, collator->strstr(text, -1, u"Quick", -1, status));
    // Case counts at the default strength, so the lower-case word is not found until the strength
    // is lowered below.
    EXPECT_EQ(nullptr, collator->strstr(text, -1, u"quick", -1, status));
    collator->setAttribute(kColAttr_Strength, kColVal_Primary, status);
    EXPECT_EQ(text + 4, collator->strstr(text, -1, u"quick", -1, status)) << "under the collator's strength";
    // An empty pattern finds nothing, unlike C's strstr, which would return the start of the text.
    EXPECT_EQ(nullptr, collator->strstr(text, -1, u"", 0, status));
}

// Collects the first boundary and those after it, with the closing -1 kept so that tests see where
// the iteration ends. The limit of 20 entries stops an iterator that never reports its end.
std::vector<int32_t> Boundaries(I_BreakIterator& iterator)
{
    std::vector<int32_t> found{iterator.First()};
    for (int32_t b = iterator.Next(); found.size() < 20; b = iterator.Next())
    {
        found.push_back(b);
        if (b == -1)
            break;
    }
    return found;
}

TEST_F(IcuWrappersTest, BreakIteratorFindsWordBoundaries)
{
    const std::u16string text = u"abc defgh";
    std::unique_ptr<I_Locale> locale(CreateLocale_icu("en_US"));
    smart_ptr<I_BreakIterator> iterator(CreateBreakIterator(locale.get()));
    EXPECT_EQ(-1, iterator->First()) << "no text yet";
    iterator->SetText(text.data(), text.data() + text.size());
    // The locale may go once the iterator is made: it keeps its own copy of the name.
    locale.reset();
    // The space is a segment of its own between the words, so both 3 and 4 are boundaries, and 9
    // is the end of the text.
    EXPECT_EQ((std::vector<int32_t>{0, 3, 4, 9, -1}), Boundaries(*iterator));

    const std::u16string other = u"x, y";
    iterator->SetText(other.data(), other.data() + other.size());
    // A new text starts the same iterator over. Letter, comma, space and letter each stand alone,
    // giving a boundary at every offset.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, -1}), Boundaries(*iterator));
    EXPECT_EQ(iterator.get(), iterator->QueryInterface(IID_I_BreakIterator));
}

} // namespace
} // namespace qmx
