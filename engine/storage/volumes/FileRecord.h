// qmx::FileRecord: one record of a volume's files table, the directory entry of one
// embedded file. Record i lies at byte i × 24 of the files table.
//
//   offset  width  field          meaning
//   0       4      head node      volume segment of the root of the file's segment
//                                 tree; 0 when the file has no segment
//   4       4      segment count  the file owns file segments 1 to this count
//   8       8      length         the file's length in bytes
//   16      4      number         bits 0-31 of the numeric name
//   20      2      kind           bits 32-47 of the numeric name (what the file holds)
//   22      2      qualifier      bits 48-63 of the numeric name
//
// All fields are unsigned and little-endian in a machine-order volume. In a
// big-endian volume each field is stored big-endian on its own width, so the 8 name
// bytes are not one big-endian 64-bit number. A record whose name is 0 is free;
// record 0 describes the files table itself (kind 1, number 0, qualifier 0).
#pragma once

#include <cstdint>

namespace qmx
{

struct FileRecord
{
    uint32_t headNode;
    uint32_t segmentCount;
    uint64_t length;
    uint32_t number;
    uint16_t kind;
    uint16_t qualifier;

    static constexpr uint32_t kSize = 24;

    uint64_t get_Name() const { return uint64_t(number) | uint64_t(kind) << 32 | uint64_t(qualifier) << 48; }
    void put_Name(uint64_t name)
    {
        number = static_cast<uint32_t>(name);
        kind = static_cast<uint16_t>(name >> 32);
        qualifier = static_cast<uint16_t>(name >> 48);
    }
    bool get_IsFree() const { return get_Name() == 0; }

    // Between machine order and the other order, in place; the same call goes
    // both ways.
    void SwapBytes()
    {
        headNode = __builtin_bswap32(headNode);
        segmentCount = __builtin_bswap32(segmentCount);
        length = __builtin_bswap64(length);
        number = __builtin_bswap32(number);
        kind = __builtin_bswap16(kind);
        qualifier = __builtin_bswap16(qualifier);
    }
};

static_assert(sizeof(FileRecord) == FileRecord::kSize, "a files-table record is 24 bytes without padding");

} // namespace qmx
