/*
 * Checks how the %S placeholders of error message templates are found and replaced, from the
 * single search up to the whole message. The search and the formatter are run over tables of
 * cases, with no set-up. The FormatErrorMessage tests go through a fixture whose entry points at a
 * template the fixture itself holds. The 16-bit and 8-bit forms differ on null parameters: the
 * first leaves the placeholder standing, the second puts an empty text in its place. Only the
 * 8-bit fixture installs the test services.
 */
#include "base/errors/ErrorMessage.h"

#include <string>

#include <gtest/gtest.h>

#include "base/errors/ErrorMap.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// Makes UTF-16 text printable for failure messages: units from 0x80 up become '?'. Null gives an
// empty string, which the printf case with a null template relies on.
std::string Narrow(const UChar* text)
{
    std::string out;
    if (text)
    {
        for (; *text; ++text)
            out += *text < 0x80 ? static_cast<char>(*text) : '?';
    }
    return out;
}

// The offset counts UTF-16 units from the start of the text, so "file %S" gives 5, the position of
// the per-cent sign and not of the S.
struct LocateCase
{
    const char16_t* text;
    int offset; // -1: no placeholder
};

const LocateCase kLocateCases[] = {
    {u"", -1},
    {u"plain text", -1},
    {u"%S", 0},
    {u"file %S", 5},
    {u"%s then %S", 8},   // a small s is text
    {u"%%S", 1},          // the first per-cent sign is text, the second starts the placeholder
    {u"50% off %S", 8},   // a per-cent sign before a blank is text
    {u"ends with %", -1}, // a trailing per-cent sign is text
    {u"S%", -1},
};

TEST(ErrorMessage, LocateSFindsOnlyPerCentCapitalS)
{
    for (const LocateCase& c : kLocateCases)
    {
        // The search answers with a pointer into the text it was given, so comparing addresses
        // checks the exact position.
        const UChar* found = FormatErrorMessage_LocateS(c.text);
        if (c.offset < 0)
            EXPECT_EQ(nullptr, found) << Narrow(c.text);
        else
            EXPECT_EQ(c.text + c.offset, found) << Narrow(c.text);
    }
}

struct PrintfCase
{
    const char16_t* templ;
    const char16_t* p1;
    const char16_t* p2;
    const char16_t* p3;
    // Counts the terminator too: with 4, "abcdef" becomes "abc", and with 1 there is room for the
    // terminator alone.
    uint32_t capacity;
    const char16_t* expected;
};

const PrintfCase kPrintfCases[] = {
    {u"File %S not found", u"a.dat", nullptr, nullptr, 64, u"File a.dat not found"},
    {u"%S/%S/%S", u"a", u"b", u"c", 64, u"a/b/c"},
    {u"%S/%S/%S", u"a", nullptr, u"c", 64, u"a/%S/c"},
    {u"%S/%S/%S", nullptr, nullptr, nullptr, 64, u"%S/%S/%S"},
    {u"%S%S", u"", u"x", nullptr, 64, u"x"},
    {u"no placeholder", u"a", u"b", u"c", 64, u"no placeholder"},
    {u"%S %S %S %S %S", u"1", u"2", u"3", 64, u"1 2 3 %S %S"}, // only three parameters exist
    {u"%s stays, %S goes", u"it", nullptr, nullptr, 64, u"%s stays, it goes"},
    {u"100% of %S %", u"x", nullptr, nullptr, 64, u"100% of x %"},
    {u"%%S", u"x", nullptr, nullptr, 64, u"%x"},
    {u"%S", u"%S", u"y", nullptr, 64, u"%S"}, // a parameter's text is not searched again
    {u"abcdef", nullptr, nullptr, nullptr, 4, u"abc"},
    {u"<%S>", u"12345", nullptr, nullptr, 4, u"<12"},
    {u"ab%S", nullptr, nullptr, nullptr, 4, u"ab%"}, // an unreplaced placeholder is cut like text
    {u"abc", u"x", nullptr, nullptr, 1, u""},
    {nullptr, u"x", nullptr, nullptr, 8, u""},
};

TEST(ErrorMessage, PrintfReplacesPlaceholdersInTurnAndCutsToCapacity)
{
    for (const PrintfCase& c : kPrintfCases)
    {
        // Four extra units stand behind the capacity, and the whole buffer is filled with '#', so
        // a write past the end shows as a changed unit. The loop below starts at the capacity;
        // units between an early terminator and the capacity are not compared.
        std::u16string buffer(c.capacity + 4, u'#');
        FormatErrorMessage_printf(buffer.data(), c.capacity, c.templ, c.p1, c.p2, c.p3);
        // Reads up to the first zero unit. If the terminator were missing, '#' units would get
        // into the text and the comparison would fail.
        const std::u16string written(buffer.c_str());
        EXPECT_EQ(std::u16string(c.expected), written) << Narrow(c.templ) << " -> " << Narrow(written.c_str());
        // Nothing after the terminator is touched.
        for (size_t i = c.capacity; i < buffer.size(); ++i)
            EXPECT_EQ(u'#', buffer[i]) << Narrow(c.templ) << " wrote past its capacity at " << i;
    }
}

TEST(ErrorMessage, PrintfWithNoCapacityWritesNothing)
{
    // A capacity of 0 leaves no room even for a terminator, so the single unit must keep its '#'.
    UChar unit = u'#';
    FormatErrorMessage_printf(&unit, 0, u"text %S", u"x", nullptr, nullptr);
    EXPECT_EQ(u'#', unit);
}

class FormatErrorMessageTest : public ::testing::Test
{
protected:
    // The entry only points into mTemplate and does not own the text. The pointer must be taken
    // after the assignment, which may move the string's storage.
    void SetTemplate(const std::u16string& text)
    {
        mTemplate = text;
        mEntry.message = mTemplate.data();
    }

    std::u16string mTemplate;
    // The message starts as null, and the tests named NullWithoutEntryOrMessage need it so: they
    // never call SetTemplate.
    ErrorEntry mEntry = {0x59502, "ERR_OS_FILE_NOT_FOUND", nullptr};
};

TEST_F(FormatErrorMessageTest, NullWithoutEntryOrMessage)
{
    const UChar* params[3] = {u"a", u"b", u"c"};
    EXPECT_EQ(nullptr, FormatErrorMessage(static_cast<ErrorEntry*>(nullptr), params));
    EXPECT_EQ(nullptr, FormatErrorMessage(&mEntry, params));
}

TEST_F(FormatErrorMessageTest, ThreeNullParametersGiveTheTemplateItself)
{
    SetTemplate(u"File %S not found in %S");
    const UChar* none[3] = {nullptr, nullptr, nullptr};
    // Compares addresses: with nothing to fill in, the entry's own text comes back unformatted,
    // and a null array counts the same as three nulls.
    EXPECT_EQ(mEntry.message, FormatErrorMessage(&mEntry, none));
    EXPECT_EQ(mEntry.message, FormatErrorMessage(&mEntry, static_cast<const UChar* const*>(nullptr)));
}

TEST_F(FormatErrorMessageTest, NullSecondParameterLeavesItsPlaceholder)
{
    SetTemplate(u"File %S not found in %S");
    // The third text must not move up into the place of the null second one, so the second
    // placeholder stays as it is.
    const UChar* params[3] = {u"a.dat", nullptr, u"unused"};
    const UChar* message = FormatErrorMessage(&mEntry, params);
    ASSERT_NE(nullptr, message);
    EXPECT_NE(mEntry.message, message);
    EXPECT_EQ(u"File a.dat not found in %S", std::u16string(message));
}

TEST_F(FormatErrorMessageTest, LongMessageIsCutTo1023Units)
{
    // The template has 2 + 1998 = 2000 units, and the full message would have 3 + 1998 = 2001. Of
    // the 1023 units kept, "abc" takes 3 and the x's the other 1020.
    SetTemplate(u"%S" + std::u16string(1998, u'x'));
    const UChar* params[3] = {u"abc", nullptr, nullptr};
    const UChar* message = FormatErrorMessage(&mEntry, params);
    ASSERT_NE(nullptr, message);
    const std::u16string text(message);
    EXPECT_EQ(1023u, text.size());
    EXPECT_EQ(u"abcxxx", text.substr(0, 6));
    EXPECT_EQ(std::u16string(1020, u'x'), text.substr(3));
}

class FormatErrorMessage8BitTest : public FormatErrorMessageTest
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

TEST_F(FormatErrorMessage8BitTest, NullWithoutEntryOrMessage)
{
    const char* params[3] = {"a", "b", "c"};
    EXPECT_EQ(nullptr, FormatErrorMessage(static_cast<ErrorEntry*>(nullptr), params));
    EXPECT_EQ(nullptr, FormatErrorMessage(&mEntry, params));
}

struct EightBitCase
{
    const char16_t* templ;
    const char* p1;
    const char* p2;
    const char* p3;
    std::string expected;
};

// Both strings must stand above the table: objects of one source file are initialised in order,
// and the rows take pointers into k300 and k255 and build their expected texts from k255.
const std::string k300(300, 'a');
const std::string k255(255, 'a');

// In the expected bytes, U+00E9 becomes the single byte E9. A hex escape in a literal runs on over
// every hex digit that follows, so the character after it must not be one; here a blank and an 'm'
// end the escapes.
const EightBitCase kEightBitCases[] = {
    // Null parameters are empty texts, so every placeholder among the first three goes.
    {u"File %S not found in %S", nullptr, nullptr, nullptr, "File  not found in "},
    {u"File %S not found in %S", "a.dat", nullptr, nullptr, "File a.dat not found in "},
    {u"%S/%S/%S", "a", nullptr, "c", "a//c"},
    {u"%S %S %S %S", "1", "2", "3", "1 2 3 %S"},
    {u"%s and %S at 100%", "x", nullptr, nullptr, "%s and x at 100%"},
    {u"ends with %", "x", nullptr, nullptr, "ends with %"},
    {u"caf\u00e9 %S", "cr\xe8me", nullptr, nullptr, "caf\xe9 cr\xe8me"},
    // A parameter of more than 255 characters keeps its first 255, whichever
    // buffer it goes through, and leaves its neighbours intact.
    {u"[%S|%S|%S]", k300.c_str(), "b", "c", "[" + k255 + "|b|c]"},
    {u"[%S|%S|%S]", "a", k300.c_str(), "c", "[a|" + k255 + "|c]"},
    {u"[%S|%S|%S]", "a", "b", k300.c_str(), "[a|b|" + k255 + "]"},
    {u"[%S]", k255.c_str(), nullptr, nullptr, "[" + k255 + "]"},
};

TEST_F(FormatErrorMessage8BitTest, ReplacesPlaceholdersWithConvertedParameters)
{
    for (const EightBitCase& c : kEightBitCases)
    {
        SetTemplate(c.templ);
        const char* params[3] = {c.p1, c.p2, c.p3};
        const char* message = FormatErrorMessage(&mEntry, params);
        ASSERT_NE(nullptr, message) << Narrow(c.templ);
        EXPECT_EQ(c.expected, std::string(message)) << Narrow(c.templ);
    }
}

TEST_F(FormatErrorMessage8BitTest, NullParameterArrayCountsAsThreeNulls)
{
    // The brackets make the empty replacement visible. The 16-bit form, given a null array, would
    // return the template with its placeholder.
    SetTemplate(u"<%S>");
    const char* message = FormatErrorMessage(&mEntry, static_cast<const char* const*>(nullptr));
    ASSERT_NE(nullptr, message);
    EXPECT_STREQ("<>", message);
}

} // namespace
} // namespace qmx
