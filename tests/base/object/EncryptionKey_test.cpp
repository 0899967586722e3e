/*
 * Checks how a key object turns its bytes into text, owns them and wipes them. The tests build
 * keys from raw arrays, mostly under a smart_ptr whose end destroys the object. The wipe is
 * observed through the replaceable function pointer internal::pFreeKeyBytes, so the test that
 * swaps it has to put the old function back.
 */
#include "base/object/EncryptionKey.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/errors/xException.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

class EncryptionKeyTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

std::u16string UnitsOf(const String& text)
{
    // The explicit length keeps zero units; {0x41, 0x00, 0xE9} must give three units, not one.
    return std::u16string(text.getBuffer(), static_cast<size_t>(text.length()));
}

TEST_F(EncryptionKeyTest, ToStringWidensEachByteWithItsSign)
{
    // A byte from 0x80 up is negative as a signed char: 0xE9 is -23, which widens to 0xFFE9, while
    // 0x7F stays 0x007F.
    const struct
    {
        std::vector<uint8_t> key;
        std::u16string units;
    } cases[] = {
        {{0x41, 0x00, 0xE9}, {0x0041, 0x0000, 0xFFE9}},
        {{}, {}},
        {{0x7F, 0x80, 0xFF, 0x01}, {0x007F, 0xFF80, 0xFFFF, 0x0001}},
    };
    for (const auto& c : cases)
    {
        smart_ptr<EncryptionKey> key(new EncryptionKey(c.key.data(), static_cast<uint32_t>(c.key.size())));
        const String text = key->ToString();
        EXPECT_EQ(text.length(), static_cast<int32_t>(c.units.size()));
        EXPECT_EQ(UnitsOf(text), c.units);
    }
}

TEST_F(EncryptionKeyTest, KeepsAPrivateCopy)
{
    uint8_t bytes[] = {1, 2, 3};
    smart_ptr<EncryptionKey> key(new EncryptionKey(bytes, 3));
    bytes[0] = 9;
    ASSERT_EQ(key->get_Length(), 3u);
    EXPECT_NE(key->get_Key(), bytes);
    EXPECT_EQ(std::vector<uint8_t>(key->get_Key(), key->get_Key() + 3), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(key->QueryInterface(IID_I_Serializable), nullptr);
}

std::vector<uint8_t> sFreedBytes;
uint32_t sFreedLength = 0;

void RecordFreedKeyBytes(uint8_t* bytes, uint32_t length)
{
    // Copy first, since the buffer is gone after delete[]; the replacement also takes over the
    // duty to free.
    sFreedBytes.assign(bytes, bytes + length);
    sFreedLength = length;
    delete[] bytes;
}

TEST_F(EncryptionKeyTest, BytesAreZeroedBeforeTheyAreFreed)
{
    auto* const original = internal::pFreeKeyBytes;
    internal::pFreeKeyBytes = RecordFreedKeyBytes;
    const uint8_t bytes[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x5A};
    {
        // The closing brace drops the only reference while the recorder is still installed.
        smart_ptr<EncryptionKey> key(new EncryptionKey(bytes, 5));
    }
    internal::pFreeKeyBytes = original;
    EXPECT_EQ(sFreedLength, 5u);
    EXPECT_EQ(sFreedBytes, std::vector<uint8_t>(5, 0));
}

TEST_F(EncryptionKeyTest, NullKeyWithALengthIsRejected)
{
    try
    {
        EncryptionKey key(nullptr, 4);
        FAIL() << "no exception";
    }
    catch (const xInternalError& error)
    {
        EXPECT_EQ(error.get_ErrorCode(), 0x99513u);
    }
    // Null is accepted when the length is 0.
    smart_ptr<EncryptionKey> empty(new EncryptionKey(nullptr, 0));
    EXPECT_EQ(empty->get_Length(), 0u);
    EXPECT_TRUE(empty->ToString().isEmpty());
}

} // namespace
} // namespace qmx
