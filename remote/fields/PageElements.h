// The page elements of the columns whose records have no fixed width. A page is
// zero-filled when it is allocated, so every element starts empty: no buffer, and
// a length of 0 or a flag of false. An element's buffer belongs to the element,
// but the column policy frees it: when the element receives new contents (before
// the new buffer is made), in the policy's Deallocate and in its destructor,
// always before the page itself is freed. Storing NULL leaves the buffer as it is.
#pragma once

#include <cstdint>

namespace qmx
{

// One record of a String, VarChar or Text column: the text with its terminator,
// in a buffer of 2 x n + 2 bytes for a value of n characters.
struct StringValue
{
    // True: mpData holds 8-bit text (one zero byte ends it); false: UTF-16 text
    // (one zero unit ends it).
    bool mIsSingleByte;
    uint8_t* mpData;
};

// One record of a Fixed Binary, VarBinary, BLOB or Picture column.
struct BinaryRecord
{
    // The bytes in mpData.
    uint32_t mLength;
    // Null when the element holds no bytes.
    uint8_t* mpData;
};

} // namespace qmx
