/*
 * Exercises the growth, overwriting and cursor movement of ZNETW_Buffer through a single read and
 * write position. Appending moves that position and the data size together, whereas WriteAt
 * touches only bytes already written.
 */
#include "remote/packets/ZNETW_Buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/errors/xException.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

TEST(ZNETW_BufferTest, GrowsBySeventyPercentStepsAndKeepsTheData)
{
    ZNETW_Buffer buffer;
    std::vector<uint32_t> capacities{buffer.get_Capacity()};
    for (uint32_t i = 0; i < 3000; ++i)
    {
        const uint8_t byte = static_cast<uint8_t>(i * 7);
        buffer.Write(&byte, 1);
        if (buffer.get_Capacity() != capacities.back())
            capacities.push_back(buffer.get_Capacity());
    }
    // Each step multiplies by 1.7 and drops the fraction: 1024 gives 1740.8, so 1740, then 2958,
    // then 5028.6, so 5028.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1024, 1740, 2958, 5028}));
    ASSERT_EQ(buffer.get_DataSize(), 3000u);
    for (uint32_t i = 0; i < 3000; ++i)
        ASSERT_EQ(buffer.get_Start()[i], static_cast<uint8_t>(i * 7)) << i;

    // One write far beyond the capacity takes every step at once.
    ZNETW_Buffer jump;
    const std::vector<uint8_t> block(3000, 0xAB);
    jump.Write(block.data(), 3000);
    EXPECT_EQ(jump.get_Capacity(), 5028u);
    EXPECT_EQ(jump.get_LastPosition() - jump.get_Start(), 3000);
}

TEST(ZNETW_BufferTest, WriteAtMovesNeitherPositionNorSize)
{
    // The refusal below is an exception whose text needs strings.
    test::InstallTestServices();
    ZNETW_Buffer buffer(16);
    buffer.Write("abcdef", 6);
    buffer.WriteAt(1, "XY", 2);
    EXPECT_EQ(buffer.get_DataSize(), 6u);
    EXPECT_EQ(buffer.get_Offset(), 6u);
    EXPECT_EQ(std::memcmp(buffer.get_Start(), "aXYdef", 6), 0);
    // Bytes 5 and 6 would be written, but the data ends at 6. The bound is the data size, not the
    // capacity of 16.
    EXPECT_THROW(buffer.WriteAt(5, "XY", 2), xInternalError);

    buffer.Move_To_FirstPosition();
    EXPECT_EQ(*buffer.Read(2), 'a');
    EXPECT_EQ(*buffer.Read(1), 'Y');
    // The two reads moved the position to 3, so going back 2 lands on index 1.
    buffer.Rewind(2);
    EXPECT_EQ(*buffer.get_CurrentPosition(), 'X');
    buffer.Move_To_LastPosition();
    // The three bytes count as data as soon as the pointer is handed out, so the caller must fill
    // them all.
    std::memcpy(buffer.get_Buffer_For_FillingOut(3), "ghi", 3);
    EXPECT_EQ(buffer.get_DataSize(), 9u);
    EXPECT_EQ(std::memcmp(buffer.get_Start(), "aXYdefghi", 9), 0);
}

} // namespace
} // namespace qmx
