/*
 * Reads and changes single bits of a logical file and walks the set ones up or down. Set, Get and
 * the walk methods reach the file through LocByte, which keeps one data byte in mByte; mByteIndex
 * and mCursor together are the walk's position. A resize drops the cached value but not that
 * position, so a walk goes on by reading its byte again. GetFree and GetBitSet read into memory of
 * their own instead.
 */
#include "engine/storage/files/FileOfBits.h"

#include <algorithm>
#include <cstring>

#include "base/sets/BitSet.h"

namespace qmx
{

namespace
{

// The number of item (byte · 8 + bit + 1); 0 where that passes 32 bits.
uint32_t ItemAt(uint32_t byte, uint32_t bit)
{
    // Worked out in 64 bits because byte 0x1FFFFFFF, bit 7 gives 0x100000000, which would wrap.
    // Byte 2, bit 3 gives item 20.
    const uint64_t item = uint64_t(byte) * 8 + bit + 1;
    return item > UINT32_MAX ? 0 : static_cast<uint32_t>(item);
}

} // namespace

const uint8_t FileOfBits::sMasks[8] = {1, 2, 4, 8, 16, 32, 64, 128};

FileOfBits::FileOfBits(const smart_ptr<I_File>& file, uint32_t iteratorKind, uint16_t headerSize)
    : LogicalFile_Imp(file, iteratorKind), mHeaderSize(headerSize)
{
}

uint32_t FileOfBits::get_DataLength() const
{
    const uint64_t length = get_Length();
    // Tested before subtracting: the unsigned difference would wrap for a file shorter than its
    // header.
    if (length <= mHeaderSize)
        return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(length - mHeaderSize, kMaxDataBytes));
}

uint64_t FileOfBits::GrowthStart() const
{
    return std::max<uint64_t>(get_Length(), mHeaderSize);
}

void FileOfBits::LocByte(uint32_t index)
{
    if (mCacheValid && mByteIndex == index)
        return;
    const uint64_t position = uint64_t(mHeaderSize) + index;
    // Cleared before the read, so that a byte past the end of the file is cached as zero.
    mByte = 0;
    if (position < get_Length())
        Read(reinterpret_cast<char*>(&mByte), position, 1);
    mByteIndex = index;
    mCacheValid = true;
}

void FileOfBits::Set(uint32_t item, bool value)
{
    if (item == 0)
        return;
    const uint32_t byte = (item - 1) >> 3;
    // Item 20 lies in data byte 2, so behind a 16-byte header the file needs 19 bytes; one of 17
    // first gets two zero bytes. A byte cached as zero while it was past the end therefore stays
    // right.
    const uint64_t needed = uint64_t(mHeaderSize) + byte + 1;
    const uint64_t start = GrowthStart();
    if (start < needed)
        FillBy(start, static_cast<uint32_t>(needed - start), 0);

    // The whole byte is written back below, so its other seven bits must be the file's own.
    LocByte(byte);
    mCursor = static_cast<uint8_t>((item - 1) & 7);
    if (value)
        mByte |= sMasks[mCursor];
    else
        mByte &= static_cast<uint8_t>(~sMasks[mCursor]);
    Write(reinterpret_cast<const char*>(&mByte), uint64_t(mHeaderSize) + byte, 1);
}

void FileOfBits::MoveTo(uint32_t item)
{
    if (item == 0)
        return;
    LocByte((item - 1) / 8);
    mCursor = static_cast<uint8_t>((item - 1) & 7);
}

// An item within the data moves the cursor, so a Get between two steps of a walk changes where
// Next or Prev goes on.
bool FileOfBits::Get(uint32_t item)
{
    if (item == 0 || (item - 1) / 8 >= get_DataLength())
        return false;
    MoveTo(item);
    return (mByte & sMasks[mCursor]) != 0;
}

uint32_t FileOfBits::First()
{
    LocByte(0);
    mCursor = 0;
    // Next starts one bit past the cursor, so bit 0 has to be tested here.
    return (mByte & sMasks[0]) ? 1 : Next();
}

uint32_t FileOfBits::Next()
{
    if (mByteIndex == kNoByte)
        return 0;
    const uint32_t dataLength = get_DataLength();
    uint32_t byte = mByteIndex;
    uint32_t bit = mCursor;
    // A resize may have dropped the byte since the last step.
    LocByte(byte);
    for (;;)
    {
        if (bit < 7)
        {
            ++bit;
        }
        else
        {
            if (byte + 1 >= dataLength)
            {
                // Left on the last bit, so another Next gives 0 again and Prev walks back from the
                // end.
                mCursor = 7;
                return 0;
            }
            ++byte;
            LocByte(byte);
            if (mByte == 0)
                continue; // bit is 7: the next turn moves on to the next byte
            bit = 0;
        }
        if (mByte & sMasks[bit])
        {
            mCursor = static_cast<uint8_t>(bit);
            return ItemAt(byte, bit);
        }
    }
}

uint32_t FileOfBits::Last()
{
    const uint32_t dataLength = get_DataLength();
    if (dataLength == 0)
        return 0;
    LocByte(dataLength - 1);
    mCursor = 7;
    return (mByte & sMasks[7]) ? ItemAt(dataLength - 1, 7) : Prev();
}

uint32_t FileOfBits::Prev()
{
    if (mByteIndex == kNoByte)
        return 0;
    const uint32_t startByte = mByteIndex;
    const uint8_t startBit = mCursor;
    const uint32_t dataLength = get_DataLength();
    if (dataLength == 0)
        return 0;

    // Only bits below the cursor are tested: from item 11 (byte 1, bit 2) the search takes bits 1
    // and 0, then byte 0 from bit 7 down.
    uint32_t byte = startByte;
    // One past the bit to test next; a cursor beyond the data starts on the last bit.
    uint32_t above = startBit;
    if (byte >= dataLength)
    {
        byte = dataLength - 1;
        above = 8;
    }
    LocByte(byte);
    for (;;)
    {
        if (above == 0)
        {
            if (byte == 0)
            {
                // The search has moved the cached byte, so the starting one is loaded again to
                // match the cursor.
                LocByte(startByte);
                mCursor = startBit;
                return 0;
            }
            --byte;
            LocByte(byte);
            above = mByte == 0 ? 0 : 8;
            continue;
        }
        --above;
        if (mByte & sMasks[above])
        {
            mCursor = static_cast<uint8_t>(above);
            return ItemAt(byte, above);
        }
    }
}

uint32_t FileOfBits::GetFree()
{
    const uint32_t dataLength = get_DataLength();
    if (dataLength == 0)
        return 1;
    uint8_t buffer[kFillChunk];
    for (uint32_t done = 0; done < dataLength;)
    {
        const uint32_t piece = std::min(dataLength - done, kFillChunk);
        // Bytes that the read does not deliver count as clear, not as leftovers of the piece
        // before.
        std::memset(buffer, 0, piece);
        Read(reinterpret_cast<char*>(buffer), uint64_t(mHeaderSize) + done, piece);
        for (uint32_t i = 0; i < piece; ++i)
        {
            if (buffer[i] == 0xFF)
                continue;
            // A byte other than 0xFF has a clear bit, so the loop ends by bit 7. Data byte 2
            // holding 0x0B stops at bit 2, which is item 19.
            uint32_t bit = 0;
            while (buffer[i] & sMasks[bit])
                ++bit;
            return ItemAt(done + i, bit);
        }
        done += piece;
    }
    return 0;
}

void FileOfBits::SetItemsCount(uint32_t n, bool value)
{
    const uint64_t target = LengthFor(n);
    const uint64_t length = get_Length();
    if (target == length)
        return;
    mCacheValid = false;
    if (target < length)
    {
        put_Length(target, true);
        return;
    }
    const uint64_t start = GrowthStart();
    // A file shorter than its header can still get here with n = 0: the target is then the
    // header's end, and there is no data to write.
    if (target <= start)
        return;
    const uint32_t count = static_cast<uint32_t>(target - start);
    if (!value || n % 8 == 0)
    {
        FillBy(start, count, value ? 1 : 0);
        return;
    }
    FillBy(start, count - 1, 1);
    // For n = 11 the last byte holds items 9 to 11: (1 << 3) - 1 = 7, its three low bits.
    const uint8_t last = static_cast<uint8_t>((1u << (n % 8)) - 1);
    Write(reinterpret_cast<const char*>(&last), target - 1, 1);
}

void FileOfBits::Truncate(uint32_t n)
{
    const uint64_t target = LengthFor(n);
    if (target == get_Length())
        return;
    mCacheValid = false;
    put_Length(target, true);
}

smart_ptr<BitSet> FileOfBits::GetBitSet()
{
    const uint32_t dataLength = get_DataLength();
    if (dataLength == 0)
        return nullptr;
    // At the full 0x20000000 bytes the product would be 2^32 and wrap to 0.
    const uint32_t maxValue = dataLength >= kMaxDataBytes ? UINT32_MAX : dataLength * 8;
    smart_ptr<BitSet> set(new BitSet(maxValue));
    // Bounded by the array as well as by the data, so the read cannot run past the set's memory.
    const uint32_t count = std::min(set->get_BytesInArray(), dataLength);
    Read(reinterpret_cast<char*>(set->get_ArrayPtr()), uint64_t(mHeaderSize), count);
    return set;
}

} // namespace qmx
