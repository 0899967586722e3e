/*
 * Writes mixed values with the output operators and reads them back with the input operators
 * through one in-memory stream, checking the exact bytes in between: low byte first, with one byte
 * for a bool.
 */
#include "base/io/StreamOperators.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/object/smart_ptr.h"
#include "tests/support/MemoryBinaryStream.h"

namespace qmx
{
namespace
{

TEST(StreamOperatorsTest, ItemsGoThroughTheTypedPutAndGet)
{
    smart_ptr<test::MemoryBinaryStream> stream(new test::MemoryBinaryStream());
    I_OStream& out = *stream;
    out << int16_t(-2) << true << int32_t(-5) << uint32_t(0x01020304);
    EXPECT_EQ((std::vector<uint8_t>{0xFE, 0xFF, 0x01, 0xFB, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01}),
              stream->get_Bytes());

    I_IStream& in = *stream;
    int16_t skipped = 0;
    // Takes the leading FE FF, so the extractions below start at the bool's 01.
    in.get(skipped);
    bool flag = false;
    int32_t number = 0;
    uint32_t unsignedNumber = 0;
    in >> flag >> number >> unsignedNumber;
    EXPECT_TRUE(flag);
    EXPECT_EQ(-5, number);
    EXPECT_EQ(0x01020304u, unsignedNumber);
}

} // namespace
} // namespace qmx
