/*
 * Checks the byte order mark and its length for each listed encoding, calling the getters through
 * a table of function pointers.
 */
#include "base/text/FileSignatures.h"

#include <vector>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

TEST(FileSignatures, EachEncodingHasItsByteOrderMark)
{
    const struct
    {
        const char* name;
        const uint8_t* (*get)(uint32_t*);
        std::vector<uint8_t> expected;
    } cases[] = {
        {"UTF-7", Get_FileSignature_UTF_7, {0x2B, 0x2F, 0x76, 0x38}},
        {"UTF-8", Get_FileSignature_UTF_8, {0xEF, 0xBB, 0xBF}},
        {"UTF-16", Get_FileSignature_UTF_16, {0xFF, 0xFE}},
        {"UTF-32", Get_FileSignature_UTF_32, {0xFF, 0xFE, 0x00, 0x00}},
        {"SCSU", Get_FileSignature_UTF_SCCU, {0x0E, 0xFE, 0xFF}},
        {"BOCU-1", Get_FileSignature_UTF_BOCU_1, {0xFB, 0xEE, 0x28}},
        {"UTF-EBCDIC", Get_FileSignature_UTF_EBCDIC, {0xDD, 0x73, 0x66, 0x73}},
    };
    for (const auto& c : cases)
    {
        // No mark is 99 bytes long, so a getter that leaves the length alone fails.
        uint32_t length = 99;
        const uint8_t* bytes = c.get(&length);
        // Must stop the test on a mismatch, because the next check reads that many bytes.
        ASSERT_EQ(length, c.expected.size()) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + length), c.expected) << c.name;
    }
}

} // namespace
} // namespace qmx
