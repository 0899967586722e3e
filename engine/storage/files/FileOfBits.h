// qmx::FileOfBits: one bit per item after a fixed-size header, in a logical file.
// Delete maps (16-byte header), null bits and Boolean values (no header) are bit
// files.
//
// File layout (H = header size, given at construction):
//   bytes 0 .. H-1   header, never touched by the bit file
//   byte  H + k      items 8k+1 .. 8k+8
// Item N (from 1) is bit (N-1) mod 8 of byte H + (N-1) div 8, bit 0 the least
// significant (mask sMasks[bit]): the byte and bit order of qmx::BitSet, so the data
// bytes copy straight into a bit set. A file for n items has H + ceil(n/8) bytes. The
// data length is the file length minus H (0 when the file is not longer than H);
// bytes past the end read as zero. Bits are not numbers: nothing is byte-swapped.
//
// One data byte is cached, with a bit cursor in it, for walks in both directions:
// First then Next until 0, or Last then Prev until 0. Set moves the cursor to the item
// it changes. The cached byte mirrors the file as long as changes go through Set;
// every resize drops it, so it is read again on its next use.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/storage/files/LogicalFile_Imp.h"

namespace qmx
{

class BitSet;

class FileOfBits : public LogicalFile_Imp
{
public:
    static const uint8_t sMasks[8];
    // The data bytes that item numbers of 32 bits can reach; bytes past them are
    // ignored.
    static constexpr uint32_t kMaxDataBytes = 0x20000000;

    FileOfBits(const smart_ptr<I_File>& file, uint32_t iteratorKind, uint16_t headerSize);

    uint16_t get_HeaderSize() const { return mHeaderSize; }
    // min(file length - H, kMaxDataBytes), 0 when the file is not longer than H.
    uint32_t get_DataLength() const;

    // Makes data byte `index` the cached byte.
    void LocByte(uint32_t index);
    // Sets or clears item `item`, first growing the data with zero bytes up to the
    // byte that holds it. Item 0 is ignored.
    void Set(uint32_t item, bool value);
    // Puts the cursor on item `item` and caches its byte; nothing is written. Item 0
    // is ignored.
    void MoveTo(uint32_t item);
    // Whether item `item` is set, through the cached byte (neighbouring items cost no
    // further read); false for item 0 and for items past the data.
    bool Get(uint32_t item);
    // Each returns an item number, 0 for none. Next and Prev continue from the cursor
    // and give 0 before any First, Last or Set. Prev that finds nothing leaves the
    // cursor where it was.
    uint32_t First();
    uint32_t Next();
    uint32_t Last();
    uint32_t Prev();
    // The first clear item within the data bytes, 0 when every bit is set; 1 without
    // data bytes. Leaves the cached byte and the cursor alone.
    uint32_t GetFree();
    // Resizes to H + ceil(n/8) bytes. Growing writes the new bytes: zeros, or with
    // `value` items up to n set and the bits past n clear. Shrinking keeps the bits of
    // the last kept byte. Growth starts at the end of the file, or at H when the file
    // is shorter: the header is never written.
    void SetItemsCount(uint32_t n, bool value);
    // Sets the length to H + ceil(n/8) when it differs; new bytes are what the file
    // gives.
    void Truncate(uint32_t n);
    // 8 x (data length) bits holding the data bytes, read in one read; null without
    // data bytes.
    smart_ptr<BitSet> GetBitSet();

private:
    static constexpr uint32_t kNoByte = 0xFFFFFFFF;

    uint64_t LengthFor(uint32_t n) const { return uint64_t(mHeaderSize) + (uint64_t(n) + 7) / 8; }
    // Where new data bytes go: the end of the file, or H when the file is shorter.
    uint64_t GrowthStart() const;

    uint16_t mHeaderSize;
    // The data byte the cursor is in (kNoByte before any walk), its value while
    // mCacheValid, and the cursor's bit 0..7.
    uint32_t mByteIndex = kNoByte;
    uint8_t mByte = 0;
    bool mCacheValid = false;
    uint8_t mCursor = 0;
};

} // namespace qmx
