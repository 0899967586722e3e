/*
 * Checks a set of numbered items kept as bits in a file. Items count from 1, and item n is bit
 * (n-1)%8 of data byte (n-1)/8 behind an optional header. Each test builds a file from raw bytes
 * through the fixture, runs the bit operations and compares the items, lengths or stored bytes
 * that result. Walks and searches return 0 for no item.
 */
#include "engine/storage/files/FileOfBits.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/BitSet.h"
#include "tests/engine/storage/StorageTestKit.h"

namespace qmx
{
namespace
{

class FileOfBitsTest : public testing::Test
{
protected:
    // A new bit file whose file holds `bytes` (header included).
    smart_ptr<FileOfBits> Make(const std::string& bytes, uint16_t headerSize = 0)
    {
        // Each call replaces the fixture's file, so Bytes() and failReads act on the file of the
        // latest Make.
        file = new test::RecordingFile;
        smart_ptr<FileOfBits> bits(new FileOfBits(smart_ptr<I_File>(file.get()), 1, headerSize));
        bits->Create();
        if (!bytes.empty())
            bits->Write(bytes.data(), uint64_t(0), static_cast<uint32_t>(bytes.size()));
        return bits;
    }

    std::string Bytes() { return file->Bytes(0, static_cast<uint32_t>(file->get_Length())); }

    std::vector<uint32_t> Forward(FileOfBits& bits)
    {
        std::vector<uint32_t> items;
        for (uint32_t item = bits.First(); item != 0; item = bits.Next())
            items.push_back(item);
        return items;
    }

    std::vector<uint32_t> Backward(FileOfBits& bits)
    {
        std::vector<uint32_t> items;
        for (uint32_t item = bits.Last(); item != 0; item = bits.Prev())
            items.push_back(item);
        return items;
    }

    smart_ptr<test::RecordingFile> file;
};

// Item 9 is bit 0 of data byte 1, so setting it in an empty file makes two bytes, the skipped one
// zero.
TEST_F(FileOfBitsTest, SetGrowsTheFileToTheItemsByte)
{
    smart_ptr<FileOfBits> bits = Make("");
    bits->Set(9, true);
    EXPECT_EQ(std::string("\x00\x01", 2), Bytes());
    EXPECT_EQ(9u, bits->First());
    EXPECT_EQ(0u, bits->Next());

    // Item 0 has no bit and changes nothing; item 3 is bit 2, hence 04. Clearing item 9 zeroes its
    // byte but keeps the length.
    bits->Set(0, true);
    bits->Set(3, true);
    bits->Set(9, false);
    EXPECT_EQ(std::string("\x04\x00", 2), Bytes());
}

TEST_F(FileOfBitsTest, WalksFindEverySetBitBothWays)
{
    smart_ptr<FileOfBits> bits = Make(std::string("\x05\x00\x00\x80\x01", 5), 3);
    // Bytes 0-2 are the header: data 80 01 holds items 8 and 9.
    EXPECT_EQ((std::vector<uint32_t>{8, 9}), Forward(*bits));
    EXPECT_EQ((std::vector<uint32_t>{9, 8}), Backward(*bits));

    // 81 holds items 1 and 8, 10 in byte 4 gives 4*8+5 = 37, and 80 in byte 6 gives 6*8+8 = 56.
    smart_ptr<FileOfBits> dense = Make(std::string("\x81\x00\x00\x00\x10\x00\x80", 7));
    EXPECT_EQ((std::vector<uint32_t>{1, 8, 37, 56}), Forward(*dense));
    EXPECT_EQ((std::vector<uint32_t>{56, 37, 8, 1}), Backward(*dense));
    EXPECT_EQ(0u, Make("")->Last());
}

// 05 in byte 1 holds items 9 and 11. The failed Prev leaves the cursor at 9, so Next goes on to
// 11.
TEST_F(FileOfBitsTest, PrevPastTheFirstSetBitKeepsTheCursor)
{
    smart_ptr<FileOfBits> bits = Make(std::string("\x00\x05", 2));
    EXPECT_EQ(9u, bits->First());
    EXPECT_EQ(0u, bits->Prev());
    EXPECT_EQ(11u, bits->Next());
}

TEST_F(FileOfBitsTest, SetItemsCountWritesOnlyTheNewBytes)
{
    struct Row
    {
        const char* what;
        std::string before;
        uint32_t count;
        bool value;
        std::string after;
    };
    // The count is rounded up to whole bytes and only added bytes get the value. Growing 01 to 20
    // items takes 3 bytes: 01 stays, the second becomes FF and the last gets 20-16 = 4 bits, 0F.
    // Shrinking to 9 leaves the bits above item 9 set.
    const Row rows[] = {
        {"10 set", "", 10, true, "\xFF\x03"},
        {"16 set", "", 16, true, "\xFF\xFF"},
        {"10 clear", "", 10, false, std::string("\x00\x00", 2)},
        {"grow after a partial byte", "\x01", 20, true, "\x01\xFF\x0F"},
        {"shrink keeps the last byte", "\xFF\xFF\xFF", 9, true, "\xFF\xFF"},
        {"same length", "\x01\x02", 12, true, "\x01\x02"},
        {"to none", "\x01\x02", 0, true, ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        smart_ptr<FileOfBits> bits = Make(row.before);
        bits->SetItemsCount(row.count, row.value);
        EXPECT_EQ(row.after, Bytes());
    }
}

TEST_F(FileOfBitsTest, TheHeaderIsNeverWritten)
{
    const std::string header = test::Pattern(16);
    smart_ptr<FileOfBits> bits = Make(header, 16);
    bits->SetItemsCount(3, true);
    EXPECT_EQ(header + "\x07", Bytes());

    // Without its header yet, growth starts after the header's place.
    smart_ptr<FileOfBits> bare = Make("", 16);
    bare->SetItemsCount(3, true);
    EXPECT_EQ(std::string(16, '\0') + "\x07", Bytes());
}

// 0 means that every stored bit is set, while a file without data bytes answers 1. EF has bit 4
// clear, the fifth item after 5000 full bytes.
TEST_F(FileOfBitsTest, GetFreeFindsTheFirstClearBit)
{
    EXPECT_EQ(0u, Make("\xFF\xFF")->GetFree());
    EXPECT_EQ(9u, Make("\xFF\xFE")->GetFree());
    EXPECT_EQ(1u, Make("")->GetFree());
    EXPECT_EQ(1u, Make(std::string(4, '\0'), 4)->GetFree());
    EXPECT_EQ(8u * 5000 + 5, Make(std::string(5000, '\xFF') + "\xEF")->GetFree());
}

TEST_F(FileOfBitsTest, TruncateSetsTheLengthForTheCount)
{
    smart_ptr<FileOfBits> bits = Make("\x01\x02\x03", 2);
    // 9 items need 2 bytes, and the header's 2 make 4.
    bits->Truncate(9);
    EXPECT_EQ(4u, bits->get_Length());
    bits->Truncate(0);
    EXPECT_EQ(2u, bits->get_Length());
}

TEST_F(FileOfBitsTest, ResizingDropsTheCachedByte)
{
    smart_ptr<FileOfBits> bits = Make("");
    bits->Set(1, true);
    bits->Truncate(0);
    bits->SetItemsCount(8, false);
    EXPECT_EQ(0u, bits->First());

    // A stale cached 02 would be written back as 02 instead of FE.
    bits->Set(2, true);
    bits->SetItemsCount(0, false);
    bits->SetItemsCount(8, true);
    bits->Set(1, false);
    EXPECT_EQ("\xFE", Bytes());
}

TEST_F(FileOfBitsTest, GetReadsItemsAfterTheHeaderAndNothingPastTheData)
{
    smart_ptr<FileOfBits> bits = Make(std::string("\xFF\x05\x80", 3), 1);
    // The data is 05 80: items 1 and 3, and item 16 as the top bit of byte 1. Item 0 and items
    // past 16 read as clear.
    const struct
    {
        uint32_t item;
        bool set;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, true}, {8, false}, {16, true}, {17, false}, {0xFFFFFFFF, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.set, bits->Get(c.item)) << c.item;
    // Neighbours come from the cached byte: a failing file is not read again.
    EXPECT_TRUE(bits->Get(1));
    file->failReads = true;
    EXPECT_TRUE(bits->Get(3));
    EXPECT_FALSE(bits->Get(2));
}

TEST_F(FileOfBitsTest, GetBitSetCopiesTheDataBytes)
{
    EXPECT_FALSE(Make("")->GetBitSet());
    EXPECT_FALSE(Make("\x01\x02", 2)->GetBitSet());

    // The data is 00 40: bit 6 of byte 1 is item 8+7 = 15, and two bytes give the maximum 16.
    smart_ptr<BitSet> set = Make(std::string("\x09\x00\x00\x40", 4), 2)->GetBitSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(16u, set->get_MaxValue());
    EXPECT_EQ(1u, set->get_Count());
    EXPECT_TRUE(set->Include(15));
}

} // namespace
} // namespace qmx
