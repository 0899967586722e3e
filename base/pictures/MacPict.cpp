/*
 * Serialises a bitmap as a PICT in a caller-supplied buffer. CreateMacPictFromBmp brings the
 * pixels to 32 bits, writes the fixed header, then sends each row through WriteRow, which packs
 * the three colour channels one after another with a ChannelPacker. All output goes through one
 * PictOutput, whose position serves both as the limit check and as the final length.
 * GetMacPictMaxSize gives the matching upper bound, so the two must change together.
 */
#include "base/pictures/MacPict.h"

#include "base/pictures/PLBmp.h"
#include "base/pictures/PLErrors.h"

namespace qmx
{

namespace
{

constexpr uint32_t kHeaderSize = 122;
constexpr uint32_t kMaxRun = 127;
// Rows of more bytes than this carry a 2-byte count.
constexpr uint64_t kShortRowBytes = 250;
// Byte offsets of the channels in a 32-bit pixel, in their order in a packed row.
constexpr uint32_t kChannelOrder[3] = {2, 1, 0}; // red, green, blue

class PictOutput
{
public:
    PictOutput(uint8_t* buffer, uint32_t size) : mBuffer(buffer), mSize(size) {}

    // The other Put methods end here, so this one check bounds them too. The position grows by one
    // at a time, so testing for equality is enough.
    void Put8(uint8_t value)
    {
        if (mPos == mSize)
            ThrowPictureNoRoom();
        mBuffer[mPos++] = value;
    }
    void Put16(uint16_t value)
    {
        Put8(static_cast<uint8_t>(value >> 8));
        Put8(static_cast<uint8_t>(value));
    }
    void Put32(uint32_t value)
    {
        Put16(static_cast<uint16_t>(value >> 16));
        Put16(static_cast<uint16_t>(value));
    }
    // Top and left are fixed at 0. The height comes before the width, as the format stores bottom
    // before right.
    void PutRect(uint16_t bottom, uint16_t right)
    {
        Put16(0);
        Put16(0);
        Put16(bottom);
        Put16(right);
    }
    // Rewrites bytes already written.
    void Patch8(uint32_t at, uint8_t value) { mBuffer[at] = value; }
    void Patch16(uint32_t at, uint16_t value)
    {
        mBuffer[at] = static_cast<uint8_t>(value >> 8);
        mBuffer[at + 1] = static_cast<uint8_t>(value);
    }
    uint32_t Pos() const { return mPos; }

private:
    uint8_t* mBuffer;
    uint32_t mSize;
    uint32_t mPos = 0;
};

// Emits exactly kHeaderSize bytes. A field added or removed here must change that constant, or
// GetMacPictMaxSize gives a wrong bound.
void WriteHeader(PictOutput& out, uint32_t width, uint32_t height)
{
    const uint16_t h = static_cast<uint16_t>(height);
    const uint16_t w = static_cast<uint16_t>(width);
    out.Put16(0);
    out.PutRect(h, w);
    out.Put16(0x0011);
    out.Put16(0x02FF);
    out.Put16(0x0C00);
    out.Put16(0xFFFE);
    out.Put16(0);
    out.Put32(0x48);
    out.Put32(0x48);
    out.PutRect(h, w);
    out.Put16(0);
    out.Put16(0x001E);
    out.Put16(0x0001);
    out.Put16(0x000A);
    out.PutRect(h, w);
    out.Put16(0x009A);
    out.Put32(0x000000FF);
    out.Put16(static_cast<uint16_t>(4 * width) | 0x8000);
    out.PutRect(h, w);
    out.Put16(0);
    out.Put16(4);
    out.Put32(0);
    out.Put32(0x48);
    out.Put32(0x48);
    out.Put16(16);
    out.Put16(32);
    out.Put16(3);
    out.Put16(8);
    out.Put32(0);
    out.Put32(0);
    out.Put32(0);
    out.PutRect(h, w);
    out.PutRect(h, w);
    out.Put16(0x0040);
}

// One channel of a row: the byte at `channel` of each of `width` 4-byte pixels.
class ChannelPacker
{
public:
    ChannelPacker(const uint8_t* row, uint32_t channel, PictOutput& out) : mRow(row + channel), mOut(out) {}

    // Packs greedily with one pending run, described by mStart, mLength and mLiteral. The bytes A
    // A A B C come out as 254 A, then 1 B C. Once a run is literal it stays so: A B B B becomes 3
    // A B B B, with no repeat run split off. The width must be at least 1, since a run of one byte
    // is assumed at the start.
    void Pack(uint32_t width)
    {
        mStart = 0;
        mLength = 1;
        mLiteral = false;
        for (uint32_t x = 1; x < width; ++x)
        {
            if (!mLiteral && At(x) == At(mStart) && mLength < kMaxRun)
                ++mLength;
            else if (mLength == 1 || (mLiteral && mLength < kMaxRun))
            {
                mLiteral = true;
                ++mLength;
            }
            else
            {
                // Reached when a repeat run meets a different byte, or when either kind of run is
                // 127 long.
                Flush();
                mStart = x;
                mLength = 1;
                mLiteral = false;
            }
        }
        // The loop writes a run only when the next one starts, so the last is still pending here.
        Flush();
    }

private:
    uint8_t At(uint32_t x) const { return mRow[4 * x]; }

    void Flush()
    {
        if (mLiteral || mLength == 1)
        {
            mOut.Put8(static_cast<uint8_t>(mLength - 1));
            for (uint32_t i = 0; i < mLength; ++i)
                mOut.Put8(At(mStart + i));
        }
        else
        {
            // A repeat of 2 to 127 bytes gives 255 down to 130, which cannot be confused with a
            // literal's count byte of 0 to 126.
            mOut.Put8(static_cast<uint8_t>(257 - mLength));
            mOut.Put8(At(mStart));
        }
    }

    const uint8_t* mRow;
    PictOutput& mOut;
    uint32_t mStart = 0;
    uint32_t mLength = 0;
    bool mLiteral = false;
};

void WriteRow(PictOutput& out, const uint8_t* row, uint32_t width)
{
    // Width 62 gives 248 bytes and a 1-byte count; width 63 gives 252 and a 2-byte one. At 62
    // pixels the channels pack into at most 3 x 63 = 189 bytes, which fits the single byte.
    const bool longCount = 4 * static_cast<uint64_t>(width) > kShortRowBytes;
    // The packed length is known only after all three channels are written, so a zero count holds
    // its place and is patched afterwards.
    const uint32_t countAt = out.Pos();
    if (longCount)
        out.Put16(0);
    else
        out.Put8(0);
    const uint32_t packedAt = out.Pos();
    for (uint32_t channel : kChannelOrder)
        ChannelPacker(row, channel, out).Pack(width);
    const uint32_t packed = out.Pos() - packedAt;
    if (longCount)
        out.Patch16(countAt, static_cast<uint16_t>(packed));
    else
        out.Patch8(countAt, static_cast<uint8_t>(packed));
}

} // namespace

uint64_t GetMacPictMaxSize(uint32_t width, uint32_t height)
{
    // Only literal runs cost more than their pixels, one byte each, and only a full one of 127 or
    // the last of the row can be written. For width 300 that is 300 + 2 + 1 = 303.
    const uint64_t channel = static_cast<uint64_t>(width) + width / kMaxRun + 1;
    return kHeaderSize + static_cast<uint64_t>(height) * (2 + 3 * channel) + 1 + 2;
}

uint32_t CreateMacPictFromBmp(PLBmp* bitmap, uint8_t* buffer, uint32_t bufferSize)
{
    if (!bitmap || bitmap->IsEmpty() || !buffer)
        ThrowPictureInvalidCall();
    // The rows are read 4 bytes per pixel: shallower bitmaps go through a 32-bit copy.
    const PLBmp* source = bitmap;
    // Declared outside the branch because `source` may point to it until the last row is written.
    PLAnyBmp wide;
    if (bitmap->GetBitsPerPixel() != 32)
    {
        wide.CreateCopy(*bitmap, 32);
        source = &wide;
    }

    PictOutput out(buffer, bufferSize);
    const uint32_t width = source->GetWidth();
    WriteHeader(out, width, source->GetHeight());
    const uint8_t* const* lines = source->GetLineArray();
    for (uint32_t y = 0; y < source->GetHeight(); ++y)
        WriteRow(out, lines[y], width);
    // Keeps the end opcode at an even offset. The header's length is even, so only the packed rows
    // can make the total odd.
    if (out.Pos() % 2 != 0)
        out.Put8(0);
    out.Put16(0x00FF);
    return out.Pos();
}

} // namespace qmx
