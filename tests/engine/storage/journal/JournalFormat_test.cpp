// The journal's checksum is the standard CRC-32 (journals that earlier builds left
// must still check), and it continues over pieces as records compute it.
#include <string>

#include <gtest/gtest.h>

#include "engine/storage/journal/JournalFormat.h"

namespace qmx
{
namespace test
{
namespace
{

TEST(JournalFormatTest, TheChecksumIsTheStandardCrc32AndContinuesOverPieces)
{
    const std::string text = "123456789";
    EXPECT_EQ(0xCBF43926u, journal::Crc32(0, text.data(), text.size()));
    EXPECT_EQ(0xCBF43926u, journal::Crc32(journal::Crc32(0, text.data(), 4), text.data() + 4, 5));
    EXPECT_EQ(0u, journal::Crc32(0, text.data(), 0));
}

} // namespace
} // namespace test
} // namespace qmx
