/*
 * Checks the MD5 code through its two entrances: the init, update and final calls on a context,
 * and GetMD5, which takes a String and writes the digest as hex characters. Known digests fix the
 * results for both. Further tests cover input fed in pieces, lengths around the 64-byte block, the
 * clearing of the context and a text with a zero unit inside.
 */
#include "base/text/MD5.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// Puts the high half of each byte first, so 0xD4 becomes "D4". The digits are upper case to match
// what GetMD5 writes, which lets both forms share one table of digests.
std::string Hex(const unsigned char digest[16])
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

// The context must be initialised before the first update, and it cannot be carried on after the
// final call, which clears it. The input goes in by size, so zero bytes would be hashed too.
std::string DigestOf(const std::string& input)
{
    ZELKOVA_MD5 context;
    MD5Init(&context);
    my_MD5Update(&context, reinterpret_cast<const unsigned char*>(input.data()), static_cast<uint32_t>(input.size()));
    unsigned char digest[16];
    my_MD5Final(digest, &context);
    return Hex(digest);
}

// The 32 characters GetMD5 writes, and whether the guard byte after them survived.
std::string TextDigestOf(const String& text, bool* guardKept)
{
    unsigned char out[33];
    // The fill is not a hex digit, so a character that GetMD5 leaves unwritten also shows up in
    // the comparison.
    std::memset(out, '#', sizeof out);
    GetMD5(text, out);
    *guardKept = out[32] == '#';
    return std::string(reinterpret_cast<const char*>(out), 32);
}

struct SuiteCase
{
    const char* input;
    const char* digest;
};

// RFC 1321, appendix A.5, in upper case.
const SuiteCase kRfcSuite[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

class MD5Test : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }
};

TEST_F(MD5Test, RfcSuiteThroughBothForms)
{
    for (const SuiteCase& c : kRfcSuite)
    {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(DigestOf(c.input), c.digest);
        bool guardKept = false;
        EXPECT_EQ(TextDigestOf(String(c.input), &guardKept), c.digest);
        EXPECT_TRUE(guardKept);
    }
}

TEST_F(MD5Test, SplitUpdatesEqualOneUpdate)
{
    // The step of 7 gives 256 different values before the pattern repeats, so neighbouring blocks
    // differ, and a block that is lost or hashed twice would change the digest.
    std::vector<unsigned char> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7 + 3);

    ZELKOVA_MD5 whole;
    MD5Init(&whole);
    my_MD5Update(&whole, data.data(), 1000);
    unsigned char expected[16];
    my_MD5Final(expected, &whole);

    // Byte by byte, and in pieces that straddle block borders.
    for (uint32_t piece : {1u, 63u, 65u, 200u})
    {
        SCOPED_TRACE(piece);
        ZELKOVA_MD5 split;
        MD5Init(&split);
        // The last piece may be shorter, and the minimum keeps it inside the data: pieces of 63
        // reach 945 after fifteen rounds and leave 55 bytes.
        for (uint32_t at = 0; at < 1000; at += piece)
            my_MD5Update(&split, data.data() + at, std::min(piece, 1000 - at));
        unsigned char digest[16];
        my_MD5Final(digest, &split);
        EXPECT_EQ(Hex(digest), Hex(expected));
    }
}

TEST_F(MD5Test, PaddingAtBlockBorders)
{
    // 55 bytes leave room for the count in the same block; 56 and 64 need another.
    const SuiteCase cases[] = {
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "EF1772B6DFF9A122358552954AD0DF65"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "3B0C8AC703F828B04C6C197006D17218"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "014842D480B571495A4A0363793F7367"},
    };
    for (const SuiteCase& c : cases)
    {
        SCOPED_TRACE(std::strlen(c.input));
        EXPECT_EQ(DigestOf(c.input), c.digest);
    }
}

TEST_F(MD5Test, FinalWipesTheContext)
{
    ZELKOVA_MD5 context;
    MD5Init(&context);
    const unsigned char secret[] = "a password of some length";
    // The size minus one leaves out the terminator of the literal.
    my_MD5Update(&context, secret, sizeof secret - 1);
    unsigned char digest[16];
    my_MD5Final(digest, &context);

    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&context);
    // Looks at the raw bytes of the whole structure, so input left behind in any member would be
    // found, not only a digest state that was kept.
    EXPECT_EQ(std::count(bytes, bytes + sizeof context, 0), static_cast<long>(sizeof context));
    EXPECT_EQ(sizeof(ZELKOVA_MD5), 88u);
}

TEST_F(MD5Test, ZeroUnitEndsTheHashedBytes)
{
    // The 8-bit form stops at the zero unit, so the digest is that of "ab".
    const char16_t units[] = {u'a', u'b', 0, u'c'};
    bool guardKept = false;
    EXPECT_EQ(TextDigestOf(String(units, 4), &guardKept), DigestOf("ab"));
    EXPECT_TRUE(guardKept);
}

} // namespace
} // namespace qmx
