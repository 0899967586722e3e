// The journal's checksum is the standard CRC-32 (journals that earlier builds left
// must still check), and it continues over pieces as records compute it. A region
// whose old bytes hold a long run of zeros is journaled without it and comes back
// whole; journals of the first version, which have no such records, and of the
// second, whose header does not count the synced records, still decode.
#include <cstring>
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
    // 0xCBF43926 is the well-known check value of CRC-32 for this text. The second call starts
    // from the result over the first four bytes, so the CRC of 1234 continued over 56789 must
    // equal the CRC of the whole.
    EXPECT_EQ(0xCBF43926u, journal::Crc32(0, text.data(), text.size()));
    EXPECT_EQ(0xCBF43926u, journal::Crc32(journal::Crc32(0, text.data(), 4), text.data() + 4, 5));
    EXPECT_EQ(0u, journal::Crc32(0, text.data(), 0));
}

// The CRC-32 one bit at a time, as the polynomial defines it.
uint32_t BitwiseCrc32(uint32_t crc, const unsigned char* bytes, size_t count)
{
    // Inverting on entry undoes the inversion on return, so a finished CRC can be passed in again
    // to continue it; 0 starts a new one with all bits set.
    crc = ~crc;
    for (size_t i = 0; i < count; ++i)
    {
        crc ^= bytes[i];
        // The lowest bit goes first. If it is 1, 0u - 1 has all bits set and the polynomial is
        // mixed in; if it is 0, the mask is 0 and the value is just shifted.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

TEST(JournalFormatTest, TheChecksumOfLongPiecesAtAnyAlignmentIsTheCrc32)
{
    // Long pieces are folded 64 and 16 bytes at a time, the last bytes one by one:
    // every length around those steps, from every alignment, continued from a CRC.
    std::string bytes(2 * journal::kBlockSize + 64, '\0');
    // A fixed start value gives the same bytes on each run, so a failure can be repeated. The
    // bytes are taken from bit 23 upwards, as the low bits of such a generator repeat after short
    // periods.
    uint32_t state = 12345;
    for (char& byte : bytes)
    {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 23);
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t offset = 0; offset < 16; offset += 3)
        for (size_t count = 0; count <= 300; ++count)
        {
            ASSERT_EQ(BitwiseCrc32(0, data + offset, count), journal::Crc32(0, data + offset, count))
                << "at " << offset << ", " << count << " bytes";
            ASSERT_EQ(BitwiseCrc32(0x9A3C5E71u, data + offset, count),
                      journal::Crc32(0x9A3C5E71u, data + offset, count))
                << "continued, at " << offset << ", " << count << " bytes";
        }
    for (const size_t count : {size_t(journal::kBlockSize), size_t(journal::kBlockSize) + 20, bytes.size() - 5})
        EXPECT_EQ(BitwiseCrc32(7, data + 5, count), journal::Crc32(7, data + 5, count)) << count << " bytes";
    const std::string zeros(journal::kBlockSize, '\0');
    EXPECT_EQ(BitwiseCrc32(0, reinterpret_cast<const unsigned char*>(zeros.data()), zeros.size()),
              journal::Crc32(0, zeros.data(), zeros.size()));
}

std::string Filled(size_t length, char seed)
{
    // Values run from 1 to 255 and wrap to 1, so no byte is zero and a region has zeros just where
    // a test puts them. With seed 'a' (97), byte 157 is 255 and byte 158 is 1.
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(1 + (seed + i) % 255);
    return bytes;
}

// An index page: entries from the start, free space, RecIDs at the end.
std::string PageWithGap(size_t head, size_t tail)
{
    // head + tail must not exceed kBlockSize, or the subtraction wraps round to a huge length.
    std::string page = Filled(head, 'h') + std::string(journal::kBlockSize - head - tail, '\0') + Filled(tail, 't');
    return page;
}

struct RegionCase
{
    const char* name;
    std::string bytes;
    bool gapped; // the record leaves a run of zeros out
};

TEST(JournalFormatTest, OldBytesComeBackWholeAndALongRunOfZerosStaysOutOfTheRecord)
{
    std::string scattered = Filled(journal::kBlockSize, 's');
    for (size_t i = 0; i < scattered.size(); i += 2)
        scattered[i] = '\0'; // two-byte text: every other byte zero
    std::string twoRuns = PageWithGap(1000, 100);
    // This run of 300 zeros competes with the free space that starts at 1000; a record leaves out
    // one run, so these zeros are stored.
    std::memset(&twoRuns[200], 0, 300);
    // PageWithGap(2040, 2040) leaves 16 zeros in a block of 4096 bytes, too few to leave out,
    // while the 100 zeros that end the 433-byte region are enough.
    const RegionCase cases[] = {
        {"a page of zeros", std::string(journal::kBlockSize, '\0'), true},
        {"one zero byte", std::string(1, '\0'), false},
        {"a page without zeros", Filled(journal::kBlockSize, 'a'), false},
        {"zeros scattered one by one", scattered, false},
        {"a run too short to leave out", PageWithGap(2040, 2040), false},
        {"free space in the middle", PageWithGap(1237, 403), true},
        {"free space at the start", PageWithGap(0, 999), true},
        {"free space at the end of a short region", Filled(333, 'e') + std::string(100, '\0'), true},
        {"two runs, the longer left out", twoRuns, true},
    };
    const uint64_t salt = 0x1122334455667788ull;
    for (const RegionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t length = static_cast<uint32_t>(c.bytes.size());
        // Six bytes already in the string show that AppendOldBytes adds behind them; hence the 6
        // in the record's address and in the expected size.
        std::string out = "before";
        journal::AppendOldBytes(out, salt, 3, 8 * journal::kBlockSize, c.bytes.data(), length);
        const char* head = out.data() + 6;
        journal::Record record;
        ASSERT_TRUE(journal::DecodeRecordHead(head, record));
        EXPECT_EQ(c.gapped ? journal::kRecordOldBytesGapped : journal::kRecordOldBytes, record.type);
        EXPECT_EQ(3u, record.slot);
        EXPECT_EQ(8u * journal::kBlockSize, record.position);
        EXPECT_EQ(6 + journal::kRecordOverhead + record.count, out.size());
        if (c.gapped)
        {
            EXPECT_LT(record.count, length);
        }
        const char* body = head + journal::kRecordHeadLength;
        ASSERT_TRUE(journal::CheckRecord(head, body, salt, record));
        EXPECT_FALSE(journal::CheckRecord(head, body, salt + 1, record)) << "another interval's salt";
        // Filled with x so that DecodeRegion itself has to write the zeros the record left out; a
        // buffer of zeros would hide a missing fill.
        std::string region(journal::kBlockSize, 'x');
        ASSERT_TRUE(journal::DecodeRegion(body, record, region.data()));
        ASSERT_EQ(length, record.length);
        EXPECT_TRUE(region.substr(0, length) == c.bytes);
    }
}

TEST(JournalFormatTest, ARunOfZerosThatCannotBeARegionsIsRefused)
{
    const std::string page = PageWithGap(100, 100);
    std::string out;
    journal::AppendOldBytes(out, 7, 0, 0, page.data(), journal::kBlockSize);
    journal::Record record;
    ASSERT_TRUE(journal::DecodeRecordHead(out.data(), record));
    ASSERT_EQ(journal::kRecordOldBytesGapped, record.type);
    EXPECT_FALSE(journal::DecodeRecordHead(out.data(), record, 1)) << "no such record in a journal of version 1";
    char* body = out.data() + journal::kRecordHeadLength;
    std::string region(journal::kBlockSize, '\0');
    // The record keeps 100 + 100 = 200 bytes beside the gap. A run of 3897 zeros makes 4097, one
    // over a block; a run at 201 starts one past the kept bytes, though its length of 3896 would
    // fit.
    const struct
    {
        const char* name;
        uint16_t at;
        uint16_t length;
    } damages[] = {{"a region longer than a block", 100, 3897}, {"a run that starts past the bytes", 201, 3896}};
    for (const auto& damage : damages)
    {
        SCOPED_TRACE(damage.name);
        // The body opens with two little-endian 16-bit numbers, the start and the length of the
        // run. DecodeRegion gets no salt to check the record with, so its own range checks must
        // refuse them.
        const char descriptor[4] = {char(damage.at & 0xFF), char(damage.at >> 8), char(damage.length & 0xFF),
                                    char(damage.length >> 8)};
        std::memcpy(body, descriptor, 4);
        EXPECT_FALSE(journal::DecodeRegion(body, record, region.data()));
    }
}

TEST(JournalFormatTest, HeadersOfEarlierVersionsStillDecodeAndNewOnesCountTheirSyncedRecords)
{
    journal::Header header;
    header.salt = 42;
    header.syncedRecords = 0x0102030405060708ull;
    journal::Entry entry;
    entry.present = true;
    entry.length = 5000;
    entry.name = "shop.db";
    header.entries.push_back(entry);
    for (const uint32_t version : {1u, 2u, 3u})
    {
        SCOPED_TRACE(version);
        header.version = version;
        // The layout follows header.version: below 3 the count of synced records is left out and
        // decodes as 0, whatever the header held. DecodeHeader returns the number of bytes it
        // used, or 0 when it refuses the header.
        const std::string bytes = journal::EncodeHeader(header);
        journal::Header decoded;
        ASSERT_EQ(bytes.size(), journal::DecodeHeader(bytes.data(), bytes.size(), decoded));
        EXPECT_EQ(version, decoded.version);
        EXPECT_EQ(42u, decoded.salt);
        EXPECT_EQ(version >= 3 ? header.syncedRecords : 0u, decoded.syncedRecords);
        ASSERT_EQ(1u, decoded.entries.size());
        EXPECT_EQ("shop.db", decoded.entries[0].name);
        EXPECT_EQ(5000u, decoded.entries[0].length);
    }
    EXPECT_EQ(3u, journal::Header().version);
    header.version = 4;
    const std::string later = journal::EncodeHeader(header);
    journal::Header decoded;
    EXPECT_EQ(0u, journal::DecodeHeader(later.data(), later.size(), decoded)) << "a version not known yet";
}

} // namespace
} // namespace test
} // namespace qmx
