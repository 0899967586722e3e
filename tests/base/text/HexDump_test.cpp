/*
 * Checks the conversion of bytes to a hex dump and back. The dump side is compared as exact text,
 * including line breaks, padding and tabs, and the decoding side with packed, spaced, cut and null
 * input. A round trip over fixed pseudo-random bytes joins the two, and a separate check covers
 * the test for well-formed text.
 */
#include "base/text/HexDump.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using Bytes = std::vector<uint8_t>;

class HexDump : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }

    static std::u16string Dump(const Bytes& data, bool withText, uint32_t tabs)
    {
        const String dump = DataToHexString(data.data(), static_cast<uint32_t>(data.size()), withText, tabs);
        return dump.isEmpty() ? std::u16string() : std::u16string(dump.getBuffer(), dump.length());
    }

    // The length argument works both ways: it goes in as a count of characters and comes back as a
    // count of bytes. The returned array belongs to the caller, so it is held for delete[] at
    // once. A null result is reported as a failure and then treated as no bytes.
    template <class Ch> static Bytes Decode(const Ch* text, uint32_t n)
    {
        uint32_t length = n;
        std::unique_ptr<uint8_t[]> bytes(DataFromHexString(text, length));
        EXPECT_NE(bytes, nullptr);
        return bytes ? Bytes(bytes.get(), bytes.get() + length) : Bytes();
    }

    static Bytes Sequence(size_t count)
    {
        Bytes data(count);
        for (size_t i = 0; i < count; ++i)
            data[i] = static_cast<uint8_t>(i);
        return data;
    }
};

TEST_F(HexDump, LinesOfPairsWithoutText)
{
    EXPECT_EQ(Dump({0x00, 0x41, 0xFF}, false, 0), u"00 41 FF\n");
    EXPECT_EQ(Dump({}, false, 0), u"");

    const std::u16string sixteen = Dump(Sequence(16), false, 0);
    EXPECT_EQ(sixteen, u"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n");

    // A line holds 16 bytes, so the seventeenth starts a new one. The last byte of a line is
    // followed by the line break in place of a blank.
    const std::u16string seventeen = Dump(Sequence(17), false, 0);
    EXPECT_EQ(seventeen, sixteen + u"10\n");
}

TEST_F(HexDump, NullDataOfSomeLengthIsRejected)
{
    // A null pointer is accepted only together with a length of 0, which gives an empty dump even
    // when the text column is asked for.
    EXPECT_THROW(DataToHexString(nullptr, 3, false, 0), xInternalError);
    EXPECT_TRUE(DataToHexString(nullptr, 0, true, 0).isEmpty());
}

TEST_F(HexDump, TextColumnIsPaddedToFortyEightCharacters)
{
    // Three bytes take 9 characters, so 39 blanks fill the column to 48 before the tab. Bytes 0x00
    // and 0xFF show as points in the text.
    EXPECT_EQ(Dump({0x00, 0x41, 0xFF}, true, 0), u"00 41 FF " + std::u16string(39, u' ') + u"\t.A.\n");

    Bytes full = Sequence(16);
    full[1] = 'x';
    const std::u16string line = Dump(full, true, 0);
    EXPECT_EQ(line, u"00 78 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \t.x..............\n");
}

// One tab asked for gives two on each line, while 0 gives none, as the other tests show.
TEST_F(HexDump, TabsGiveOneTabMoreThanAskedOnEveryLine)
{
    EXPECT_EQ(Dump(Sequence(17), false, 1), u"\t\t00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n\t\t10\n");

    // Sizes: 3 × length + T × L without text, length + (T + 50) × L with it.
    EXPECT_EQ(Dump(Sequence(40), false, 2).size(), 3u * 40 + 3 * 3);
    // Forty bytes make L = 3 lines, and two tabs asked for make T = 3, so the size is 40 + 53 × 3
    // = 199. The 50 is the 48-character column plus its tab and the line break.
    EXPECT_EQ(Dump(Sequence(40), true, 2).size(), 40u + (3 + 50) * 3);
    EXPECT_EQ(Dump(Sequence(40), true, 0).size(), 40u + 50 * 3);
}

TEST_F(HexDump, DecodesPackedAndSpacedForms)
{
    const struct
    {
        const char* text;
        uint32_t n;
        Bytes expected;
    } cases[] = {
        {"0A1B", 4, {0x0A, 0x1B}},
        {"0A 1B", 5, {0x0A, 0x1B}},
        {"0a1b", 4, {0x0A, 0x1B}},
        {"ff ab", 5, {0xFF, 0xAB}},
        {"0A  \n 1B\n", 9, {0x0A, 0x1B}},
        {"0A\n1B\n", 6, {0x0A, 0x1B}},
        // A last digit without partner is dropped, never paired with what follows n.
        {"0A1", 3, {0x0A}},
        {"0A1B", 3, {0x0A}},
        {"0A 1B", 4, {0x0A}},
        // A terminator before n ends the text.
        {"0A1B", 100, {0x0A, 0x1B}},
        {"", 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(c.text, c.n), c.expected) << c.text << " n=" << c.n;
}

// In the first text the final digit sits at index 3, so its partner would be at index 4, which is
// n itself. The decoder must compare with n before it looks for the second digit.
TEST_F(HexDump, OddDigitCountNeverReadsPastTheGivenLength)
{
    // Exactly n characters and no terminator: a read of text[n] would leave the array.
    const std::vector<char> odd = {'0', 'A', ' ', '1'};
    EXPECT_EQ(Decode(odd.data(), 4), (Bytes{0x0A}));
    const std::vector<UChar> packed = {u'F', u'F', u'1'};
    EXPECT_EQ(Decode(packed.data(), 3), (Bytes{0xFF}));
}

TEST_F(HexDump, UnicodeFormDecodesLikeThe8BitOne)
{
    EXPECT_EQ(Decode(u"0A 1b", 5), (Bytes{0x0A, 0x1B}));
    EXPECT_EQ(Decode(u"0A1B", 3), (Bytes{0x0A}));
}

TEST_F(HexDump, NullTextGivesNullAndKeepsTheLength)
{
    // An arbitrary nonzero length shows that the null case leaves the argument untouched instead
    // of clearing it.
    uint32_t length = 7;
    EXPECT_EQ(DataFromHexString(static_cast<const char*>(nullptr), length), nullptr);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(DataFromHexString(static_cast<const UChar*>(nullptr), length), nullptr);
    EXPECT_EQ(length, 7u);
}

TEST_F(HexDump, DumpWithoutTextDecodesBackToTheData)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // One hundred bytes make six full lines and one of four, so the decoder also meets line breaks
    // between pairs.
    Bytes data(100);
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>(random());
    const std::u16string dump = Dump(data, false, 0);
    EXPECT_EQ(Decode(dump.c_str(), static_cast<uint32_t>(dump.size())), data);

    // A dump without text holds only digits, blanks and line breaks, so narrowing the units loses
    // nothing.
    const std::string narrow(dump.begin(), dump.end());
    EXPECT_EQ(Decode(narrow.c_str(), static_cast<uint32_t>(narrow.size())), data);
}

TEST_F(HexDump, ByteTableHoldsUpperCaseDigits)
{
    EXPECT_STREQ(gHexByteTexts[0x00], "00");
    EXPECT_STREQ(gHexByteTexts[0x9C], "9C");
    EXPECT_STREQ(gHexByteTexts[0xFF], "FF");
}

// Well formed means the decoder reads whole pairs of digits, nothing dropped and
// no other character read as a digit.
TEST_F(HexDump, WellFormedTextsAreWholePairsOfDigits)
{
    struct Case
    {
        const char* text;
        bool wellFormed;
    };
    const Case cases[] = {
        {"", true},           {"0a", true},        {"0aFF", true},     {"0a ff 10", true}, {"  0A1B", true},
        {"0a ff  10 ", true}, {"a", false},        {"0aF", false},     {"zz", false},      {"0g", false},
        {"0a f", false},      {"0a ffx10", false}, {"0aff 10", false}, {"0a-ff", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.wellFormed, IsWellFormedHexString(c.text, static_cast<uint32_t>(std::strlen(c.text))));
    }
    // Null counts as well formed whatever the length, just as an empty text does.
    EXPECT_TRUE(IsWellFormedHexString(nullptr, 5));
    EXPECT_TRUE(IsWellFormedHexString("0a1", 2)) << "only the first two characters are read";
}

} // namespace
} // namespace qmx
