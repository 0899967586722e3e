/*
 * Checks the client's text routines against literal results: comparing, searching and copying
 * 16-bit texts, converting them to and from bytes, filling error templates, and the converter,
 * locale and localizable objects. Every test runs on a fixture that holds a bound client for its
 * whole length. Output buffers are mostly filled with '#' first, so a write beyond the promised
 * length, or by a routine that should do nothing, shows up. Several tests pin a deliberate
 * absence, such as a null collator or a conversion that converts nothing.
 */
#include "remote/text/ClientTextRoutines.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/errors/ErrorMap.h"
#include "base/errors/xException.h"
#include "base/text/I_Localizable.h"
#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "remote/text/ClientLocale.h"
#include "remote/text/ZC_Localizable.h"
#include "tests/remote/support/ClientBinding.h"

namespace qmx
{
namespace
{

// GoogleTest makes a new fixture for each test, so mClient is built before the body and destroyed
// after it. No test names it; its lifetime is what counts.
class ClientTextRoutinesTest : public ::testing::Test
{
protected:
    test::BoundClient mClient;
};

// One row of the table below. Pointers, characters and truth values are all turned into an
// int32_t, so that a single loop can compare them.
struct RoutineCase
{
    const char* label;
    std::function<int32_t()> call;
    int32_t expected;
};

// Reduces a comparison to -1, 0 or 1, for rows that promise an order but no exact value: 7 gives 1
// - 0 = 1, and -3 gives 0 - 1 = -1. Rows without it pin the exact number.
int Sign(int32_t value)
{
    return (value > 0) - (value < 0);
}

TEST_F(ClientTextRoutinesTest, TheBoundRoutinesAnswerAsTheCLibraryFunctionsDoOnUnits)
{
    // Static, so the lambdas can use it without a capture; one named array also makes the pointer
    // differences valid, which two equal literals would not guarantee.
    static const UChar kAba[] = u"aba";
    // As a signed 16-bit number this unit would be negative and sort before u"A"; the row expects
    // it after, so units must compare as unsigned.
    static const UChar kHigh[] = {0xFF41, 0};
    // The class rows pack two answers into one number: 10 means yes for the first character and no
    // for the second, while 11 would mean yes for both.
    const RoutineCase cases[] = {
        {"strlen of three units", [] { return pzu_strlen(u"abc"); }, 3},
        {"strlen of null", [] { return pzu_strlen(nullptr); }, 0},
        {"strchr finds the first", [] { return int32_t(pzu_strchr(kAba, u'a') - kAba); }, 0},
        {"strrchr finds the last", [] { return int32_t(pzu_strrchr(kAba, u'a') - kAba); }, 2},
        {"strchr of 0 finds the terminator", [] { return int32_t(pzu_strchr(kAba, 0) - kAba); }, 3},
        {"strchr of a missing unit", [] { return int32_t(pzu_strchr(kAba, u'z') == nullptr); }, 1},
        {"strcmp_uu: a proper prefix sorts first", [] { return Sign(pzu_strcmp_uu(u"ab", u"abc")); }, -1},
        {"strcmp_uu: unsigned units", [] { return Sign(pzu_strcmp_uu(u"A", kHigh)); }, -1},
        {"strcmp_uu: equal", [] { return pzu_strcmp_uu(u"abc", u"abc"); }, 0},
        {"strcmp_ua compares the texts", [] { return Sign(pzu_strcmp_ua(u"Long", "Short")); }, -1},
        {"strcmp_ua: equal", [] { return pzu_strcmp_ua(u"Long", "Long"); }, 0},
        {"strcmp_au compares the texts", [] { return Sign(pzu_strcmp_au("b", u"a")); }, 1},
        {"stricmp_uu ignores case", [] { return pzu_stricmp_uu(u"ABC", u"abc"); }, 0},
        {"stricmp_ua ignores case", [] { return pzu_stricmp_ua(u"ABC", "abc"); }, 0},
        {"stricmp_au orders", [] { return Sign(pzu_stricmp_au("abd", u"ABC")); }, 1},
        {"strncmp_uu within n", [] { return pzu_strncmp_uu(u"abc", u"abd", 2); }, 0},
        {"strncmp_uu at the difference", [] { return pzu_strncmp_uu(u"abc", u"abd", 3); }, -1},
        {"strncmp_uu with n 0", [] { return pzu_strncmp_uu(u"a", u"b", 0); }, 0},
        {"strncmp_ua", [] { return pzu_strncmp_ua(u"abc", "abd", 3); }, -1},
        {"strncmp_au", [] { return pzu_strncmp_au("abd", u"abc", 3); }, 1},
        {"strcoll_uu without a collator", [] { return Sign(pzu_strcoll_uu(u"ab", -1, u"abc", -1, nullptr)); }, -1},
        {"strcoll_uu with lengths", [] { return pzu_strcoll_uu(u"abX", 2, u"abY", 2, nullptr); }, 0},
        {"strcoll_ss without a collator", [] { return Sign(pzu_strcoll_ss(String(u"b"), String(u"a"), nullptr)); }, 1},
        {"toupper", [] { return int32_t(pzu_toupper(u'q')); }, int32_t(u'Q')},
        {"isalpha", [] { return int32_t(pzu_isalpha(u'x')) * 10 + int32_t(pzu_isalpha(u'1')); }, 10},
        {"isdigit", [] { return int32_t(pzu_isdigit(u'7')) * 10 + int32_t(pzu_isdigit(u'x')); }, 10},
        {"isspace", [] { return int32_t(pzu_isspace(u'\t')) * 10 + int32_t(pzu_isspace(u'x')); }, 10},
        {"no signature is detected", [] { return int32_t(pzu_detectUnicodeSignature("\xFF\xFE", 2, nullptr, nullptr) == nullptr); }, 1},
    };
    for (const RoutineCase& c : cases)
    {
        // Names the row in a failure message, since the failing line is the same for the whole
        // table.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.expected, c.call());
    }
}

TEST_F(ClientTextRoutinesTest, StrncmpReadsNothingPastTheTerminators)
{
    // Both texts end at their own terminator inside exactly-sized arrays: a read past
    // them would leave the arrays (AddressSanitizer reports it).
    std::unique_ptr<UChar[]> a(new UChar[3]{u'a', u'b', 0});
    std::unique_ptr<UChar[]> b(new UChar[3]{u'a', u'b', 0});
    // The limit of 10 lies far beyond the 3 units, and the texts are equal, so nothing but the
    // terminator can end the comparison.
    EXPECT_EQ(0, pzu_strncmp_uu(a.get(), b.get(), 10));
}

TEST_F(ClientTextRoutinesTest, CopiesWriteWhatTheyPromiseAndNoMore)
{
    UChar out[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
    // The limit is reached before the terminator, so none is written and the third unit stays '#'.
    pzu_strncpy(out, u"abc", 2);
    EXPECT_EQ(std::u16string(u"ab####"), std::u16string(out, 6));
    std::fill(out, out + 6, u'#');
    // With room left, one terminator is written and the rest is untouched. The C library's strncpy
    // would also have zeroed index 4.
    pzu_strncpy(out, u"abc", 5);
    // The length of 6 is given because the literal holds a 0, at which a string built from the
    // pointer alone would end.
    EXPECT_EQ(std::u16string(u"abc\0##", 6), std::u16string(out, 6));

    std::fill(out, out + 6, u'#');
    // Three UTF-8 bytes become two units, as C3 A9 is the single character U+00E9; the result is
    // the destination itself.
    EXPECT_EQ(out, pzu_strcpy_ua(out, "x\xC3\xA9"));
    EXPECT_EQ(std::u16string(u"x\u00E9\0###", 6), std::u16string(out, 6));

    pzu_strcpy_uu(out, u"ab");
    // The limit counts appended units, not the whole text: 2 + 2 units and a terminator take 5 of
    // the 6 places.
    pzu_strncat(out, u"cde", 2);
    EXPECT_EQ(u"abcd", std::u16string(out));

    char bytes[4] = {'#', '#', '#', '#'};
    // A length of -1 reads to the terminator. The capacity cuts the text to 2 bytes, the result
    // counts what was written, and no terminator is added.
    EXPECT_EQ(2, pFromUnicodeToDefaultCP(u"abcdef", -1, bytes, 2));
    EXPECT_EQ(std::string("ab##"), std::string(bytes, 4));
    UChar units[3] = {u'#', u'#', u'#'};
    // Five bytes are offered but three units fit, and the result is 3, not the length that would
    // have been needed.
    EXPECT_EQ(3, pFromDefaultCPToUnicode("xyzzy", 5, units, 3));
    EXPECT_EQ(u"xyz", std::u16string(units, 3));
    EXPECT_EQ(0, pFromDefaultCPToUnicode(nullptr, -1, units, 3));
    EXPECT_EQ(0, pFromUnicodeToDefaultCP(u"a", -1, bytes, 0));
}

TEST_F(ClientTextRoutinesTest, BytesWidenAsUnsignedAndNarrowBack)
{
    const char bytes[] = "\x41\xE9\xFF";
    UChar units[4] = {};
    // Where char is signed, E9 and FF are negative; widening them with their sign would give
    // 0xFFE9 and 0xFFFF instead of 0x00E9 and 0x00FF.
    pzu_a2u(bytes, units, -1, true);
    EXPECT_EQ(std::u16string(u"\u0041\u00E9\u00FF"), std::u16string(units));
    char back[4] = {};
    pzu_u2a(units, back, -1, true);
    EXPECT_EQ(std::string(bytes), std::string(back));
    // Narrowing keeps the low byte and drops the high one: 0x0416 becomes 0x16, with no code page
    // involved.
    pzu_u2a(u"\u0416", back, 1, false);
    EXPECT_EQ('\x16', back[0]);
}

TEST_F(ClientTextRoutinesTest, WideCharacterClassesFollowAUtf8Locale)
{
    // Must stay in scope for the whole test, as the checks below depend on the locale it stands
    // for.
    const test::Utf8Locale locale;
    EXPECT_TRUE(pzu_isalpha(0x00E9));
    EXPECT_EQ(0x00C9, pzu_toupper(0x00E9));
    // The capital and small forms of one Cyrillic letter, so folding ASCII alone would not make
    // them equal.
    EXPECT_EQ(0, pzu_stricmp_uu(u"\u0416", u"\u0436"));
}

TEST_F(ClientTextRoutinesTest, AnErrorTemplateGetsItsParametersInOrder)
{
    ErrorEntry* row = FindErrorEntry(0x99000);
    // Stops the test here if the code has no entry, before the row is dereferenced.
    ASSERT_NE(nullptr, row);
    // Not const, because the entry holds a pointer to writable units.
    std::u16string pattern(u"first %S, then %S.");
    // The entry outlives this test but the pattern does not, so the old pointer must be put back
    // before the pattern is destroyed.
    UChar* saved = row->message;
    row->message = pattern.data();
    const xInternalError e(0x99000, "one", "two");
    // Copied out while the template is in place; the check waits until the entry is restored.
    const std::u16string message(e.get_ErrorString().getBuffer());
    row->message = saved;
    EXPECT_EQ(u"first one, then two.", message);
}

TEST_F(ClientTextRoutinesTest, TheWideCharacterConversionsConvertNothing)
{
    UChar units[2] = {u'#', u'#'};
    wchar_t wide[2] = {L'#', L'#'};
    // An arbitrary starting value, there to show that the length is not written either.
    int32_t length = 9;
    EXPECT_EQ(nullptr, pzu_strFromWCS(units, 2, &length, L"a", 1, nullptr));
    EXPECT_EQ(nullptr, pzu_strToWCS(wide, 2, &length, u"a", 1, nullptr));
    EXPECT_EQ(u'#', units[0]);
    EXPECT_EQ(L'#', wide[0]);
    EXPECT_EQ(9, length);
}

// The converters are ICU's, as the engine's: each converts in the encoding it was
// made for, whatever the spelling of its name, and reports what ICU reports.
TEST_F(ClientTextRoutinesTest, ConvertersFromEveryFactoryConvertInTheirEncoding)
{
    struct Case
    {
        const char* encoding;
        std::u16string units;
        std::string bytes;
        // The most bytes one UTF-16 unit can need, not one character: UTF-8 gives 3, since its
        // 4-byte characters take two units.
        uint8_t maxCharSize;
    } const cases[] = {
        {"UTF-8", u"\u00DC\u6771", "\xC3\x9C\xE6\x9D\xB1", 3},
        {"utf8", u"\u00DC", "\xC3\x9C", 3},
        {"ISO-8859-1", u"\u00DC", "\xDC", 1},
        {"Shift_JIS", u"\u6771\u4EAC", "\x93\x8C\x8B\x9E", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.encoding);
        const std::unique_ptr<I_Converter> converter(CreateConverter(c.encoding));
        ASSERT_NE(nullptr, converter);
        EXPECT_EQ(c.maxCharSize, converter->getMaxCharSize());
        EXPECT_FALSE(converter->get_Encoding().isEmpty());
        // Zero-filled, so that the text compared below has an end whether or not the converter
        // writes one.
        char bytes[16] = {};
        int32_t status = 0;
        // The result counts bytes without a terminator: the first row gives 2 + 3 = 5.
        EXPECT_EQ(int32_t(c.bytes.size()),
                  converter->fromUChars(bytes, 16, c.units.data(), int32_t(c.units.size()), &status));
        EXPECT_EQ(c.bytes, std::string(bytes));
        UChar units[8] = {};
        // Reset before each call, because ICU functions do nothing when the status already holds a
        // failure.
        status = 0;
        EXPECT_EQ(int32_t(c.units.size()),
                  converter->toUChars(units, 8, c.bytes.data(), int32_t(c.bytes.size()), &status));
        EXPECT_EQ(c.units, std::u16string(units));
    }
    // The default converter, and the default code page's routines through it, keep
    // ASCII as it is.
    const std::unique_ptr<I_Converter> standard(CreateConverter());
    ASSERT_NE(nullptr, standard);
    char ascii[4] = {};
    int32_t status = 0;
    EXPECT_EQ(3, standard->fromUChars(ascii, 4, u"abc", -1, &status));
    EXPECT_EQ(std::string("abc"), ascii);
    // A name that ICU does not know makes a converter that converts nothing.
    const std::unique_ptr<I_Converter> unknown(CreateConverter("no-such-encoding"));
    // An unknown name still yields an object, so a caller learns of the failure from the type or
    // from the status of a conversion, not from a null pointer.
    ASSERT_NE(nullptr, unknown);
    EXPECT_EQ(-1, unknown->getType());
    status = 0;
    unknown->fromUChars(ascii, 4, u"abc", -1, &status);
    // ICU's failures are positive and its warnings negative, so this accepts any failure but no
    // warning.
    EXPECT_GT(status, 0);
}

TEST_F(ClientTextRoutinesTest, LocalesHaveNoNameCollatorOrCaseMapping)
{
    const std::unique_ptr<I_Locale> locale(CreateLocale("de_DE"));
    EXPECT_EQ(nullptr, locale->getName());
    EXPECT_EQ(nullptr, locale->CreateCollator());
    UChar out[2] = {u'#', u'#'};
    // Nothing is written and the result is 0, even for a letter that has a capital.
    EXPECT_EQ(0, locale->strToUpper(out, 2, u"a", 1, nullptr));
    EXPECT_EQ(u'#', out[0]);
    // The cast is unchecked and relies on CreateLocale making a Locale_wchar.
    EXPECT_EQ(nullptr, static_cast<Locale_wchar*>(locale.get())->getImp());
}

TEST_F(ClientTextRoutinesTest, TheSystemLocalizableIsOneObjectWithoutLocaleOrCollator)
{
    const smart_ptr<I_Localizable> first = GetLocalizableSys();
    const smart_ptr<I_Localizable> second = GetLocalizableSys();
    ASSERT_NE(nullptr, first);
    // Compares addresses: both calls must hand out the same object, not equal ones.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(nullptr, first->get_Locale());
    EXPECT_EQ(nullptr, first->get_Collator());
    EXPECT_EQ(nullptr, first->get_StorageConverter());
    ASSERT_NE(nullptr, first->get_IOConverter());
    // The same 3 bytes a unit as the UTF-8 rows of the converter test.
    EXPECT_EQ(3, first->get_IOConverter()->getMaxCharSize());
    EXPECT_EQ(first.get(), first->QueryInterface(IID_I_Localizable));
    // The id 1 must lead to the same address as the object's own interface id, while an interface
    // it lacks gives null.
    EXPECT_EQ(first.get(), first->QueryInterface(1));
    EXPECT_EQ(nullptr, first->QueryInterface(IID_I_Connectable));
}

} // namespace
} // namespace qmx
