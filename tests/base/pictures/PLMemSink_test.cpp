/*
 * Checks the in-memory target that encoders write to. Open sets a fixed maximum, WriteNBytes
 * appends until that is reached, and either Detach or Close ends the sink, after which it must be
 * opened again before writing.
 */
#include "base/pictures/PLMemSink.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/base/pictures/PictureTestKit.h"

namespace qmx
{
namespace
{

using test::CodeOf;

class PLMemSinkTest : public test::PictureTest
{
};

TEST_F(PLMemSinkTest, WritesUpToItsMaximumAndNoFurther)
{
    PLMemSink sink;
    EXPECT_EQ(sink.Open("", 5), 0);
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    sink.WriteNBytes(bytes, 3);
    // 3 + 3 bytes exceed the maximum of 5, and the write is refused whole, not cut to the 2 that
    // fit.
    EXPECT_EQ(CodeOf<xInsufficientError>([&] { sink.WriteNBytes(bytes, 3); }), 0x53502u);
    // The refused write left nothing behind; the exact rest still fits.
    EXPECT_EQ(sink.GetDataSize(), 3u);
    sink.WriteNBytes(bytes + 3, 2);
    EXPECT_EQ(sink.GetDataSize(), 5u);
    EXPECT_EQ(CodeOf<xInsufficientError>([&] { sink.WriteNBytes(bytes, 1); }), 0x53502u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sink.GetBytes()[i], i + 1);
}

TEST_F(PLMemSinkTest, DetachHandsOverTheArrayAndCloseEndsTheSink)
{
    PLMemSink sink;
    ASSERT_EQ(sink.Open("ignored", 4), 0);
    const uint8_t bytes[] = {9, 8};
    sink.WriteNBytes(bytes, 2);
    uint8_t* const array = sink.GetBytes();
    // Detach passes ownership to the caller, who must release the array with delete[]; the equal
    // address shows that nothing was copied.
    std::unique_ptr<uint8_t[]> owned(sink.Detach());
    EXPECT_EQ(owned.get(), array);
    EXPECT_EQ(owned[1], 8);
    EXPECT_FALSE(sink.IsOpen());
    EXPECT_EQ(sink.GetBytes(), nullptr);
    EXPECT_EQ(sink.GetDataSize(), 0u);
    EXPECT_EQ(CodeOf<xInternalError>([&] { sink.WriteNBytes(bytes, 1); }), 0x99513u);

    // Reopening starts empty; Close frees and closes.
    ASSERT_EQ(sink.Open("", 0), 0);
    // A maximum of 0 still counts as open, so writing fails for lack of room, not as a bad call.
    EXPECT_TRUE(sink.IsOpen());
    EXPECT_EQ(CodeOf<xInsufficientError>([&] { sink.WriteNBytes(bytes, 1); }), 0x53502u);
    sink.Close();
    EXPECT_FALSE(sink.IsOpen());
}

} // namespace
} // namespace qmx
