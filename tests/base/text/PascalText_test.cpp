/*
 * Checks the copies between zero-terminated text and Pascal text, which starts with a length byte
 * and has no terminator. Pre-filling a destination with a marker byte lets a test see both what
 * was written and that the byte behind it was left alone. The limit given by the caller and the
 * one-byte length both cap a copy to Pascal form.
 */
#include "base/text/PascalText.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

constexpr unsigned char kCanary = 0xAB;

TEST(PascalTextTest, C2PCopiesAtMostTheMaximumAndAt255)
{
    struct Case
    {
        size_t sourceLength;
        uint16_t maximum;
        // 300 characters give 255 even with a maximum of 1000, because the length has to fit in
        // one byte.
        size_t written;
    } cases[] = {{300, 300, 255}, {300, 1000, 255}, {255, 255, 255}, {10, 4, 4}, {10, 100, 10}, {0, 10, 0}, {5, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sourceLength);
        std::string source(c.sourceLength, 'a');
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<char>('a' + i % 26);
        std::vector<unsigned char> destination(300, kCanary);

        c2pstrcpy(source.c_str(), destination.data(), c.maximum);

        EXPECT_EQ(destination[0], c.written);
        EXPECT_EQ(std::string(destination.begin() + 1, destination.begin() + 1 + c.written),
                  source.substr(0, c.written));
        EXPECT_EQ(destination[1 + c.written], kCanary);
    }
}

TEST(PascalTextTest, C2PWorksInPlace)
{
    char buffer[8] = "hello";
    // Source and destination are the same array: each character has to move up one byte before the
    // length or its neighbour overwrites it.
    c2pstrcpy(buffer, reinterpret_cast<unsigned char*>(buffer), 7);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(std::string(buffer + 1, 5), "hello");
}

TEST(PascalTextTest, P2CCopiesTheSmallerOfLengthAndMaximum)
{
    const unsigned char source[] = {5, 'h', 'e', 'l', 'l', 'o'};
    struct Case
    {
        uint16_t maximum;
        const char* expected;
    } cases[] = {{10, "hello"}, {5, "hello"}, {3, "hel"}, {0, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maximum);
        std::vector<char> destination(12, static_cast<char>(kCanary));
        p2cstrcpy(source, destination.data(), c.maximum);
        EXPECT_STREQ(destination.data(), c.expected);
        // For "hel" the terminator is at index 3, so index 4 has to keep the marker.
        EXPECT_EQ(static_cast<unsigned char>(destination[std::string(c.expected).size() + 1]), kCanary);
    }
}

TEST(PascalTextTest, NullArgumentsDoNothing)
{
    unsigned char pascal[4] = {kCanary, kCanary, kCanary, kCanary};
    char text[4] = {'x', 'x', 'x', 'x'};
    c2pstrcpy(nullptr, pascal, 3);
    c2pstrcpy("abc", nullptr, 3);
    p2cstrcpy(nullptr, text, 3);
    p2cstrcpy(pascal, nullptr, 3);
    EXPECT_EQ(pascal[0], kCanary);
    EXPECT_EQ(text[0], 'x');
}

} // namespace
} // namespace qmx
