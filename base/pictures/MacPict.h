// The PICT writer: a bitmap as a version 2 QuickDraw picture with one direct-colour
// pixel map, without the 512-byte file header. Every number is big-endian; W is the
// width and H the height in pixels, each written as its low 16 bits.
//
//   offset size
//   0      2    picture size: 0
//   2      8    picture frame: top 0, left 0, bottom H, right W
//   10     2    0x0011 version opcode
//   12     2    0x02FF version 2
//   14     2    0x0C00 header opcode
//   16     2    0xFFFE extended version 2 header
//   18     2    0 reserved
//   20     4    horizontal resolution 0x00000048 (the integer 72)
//   24     4    vertical resolution 0x00000048
//   28     8    source rectangle 0, 0, H, W
//   36     2    0 reserved
//   38     2    0x001E default-highlight opcode
//   40     2    0x0001 clip-region opcode
//   42     2    0x000A region size
//   44     8    region rectangle 0, 0, H, W
//   52     2    0x009A direct-bits-rectangle opcode
//   54     4    base address 0x000000FF
//   58     2    row bytes: low 16 bits of 4 x W, high bit set
//   60     8    bounds 0, 0, H, W
//   68     2    pixel-map version 0
//   70     2    pack type 4 (each component packed separately)
//   72     4    pack size 0
//   76     4    horizontal resolution 0x00000048
//   80     4    vertical resolution 0x00000048
//   84     2    pixel type 16 (direct colour)
//   86     2    pixel size 32
//   88     2    component count 3
//   90     2    component size 8
//   92     4    plane bytes 0
//   96     4    colour table 0
//   100    4    reserved 0
//   104    8    source rectangle 0, 0, H, W
//   112    8    destination rectangle 0, 0, H, W
//   120    2    transfer mode 0x0040 (dither copy)
//   122    ...  H packed rows, top row first
//   end    0/1  a zero byte when the length so far is odd
//   end    2    0x00FF end-of-picture opcode
//
// Packed row: the byte count of the rest of the row (2 bytes when 4 x W exceeds 250,
// else 1 byte holding its low 8 bits), then the red, the green and the blue bytes of the
// row's pixels, each channel packed on its own. Packing keeps one pending run: a repeat
// run grows while the next byte equals its byte and it is shorter than 127; otherwise a
// run of one byte, or a literal run shorter than 127, takes the next byte as a literal
// run; otherwise the run is written and the byte starts a new one. A repeat run of n
// bytes is written as 257 - n and the byte, a literal run (or a single byte) as n - 1
// and its n bytes.
#pragma once

#include <cstdint>

namespace qmx
{

class PLBmp;

// The most bytes the picture of a width x height bitmap can take: a channel of W bytes
// packs into at most W + W / 127 + 1 bytes.
uint64_t GetMacPictMaxSize(uint32_t width, uint32_t height);

// Writes the bitmap's picture into the buffer and returns its length, the end opcode
// included. A bitmap of fewer than 32 bits per pixel is written from a 32-bit copy.
// Never writes beyond `bufferSize`: a picture that does not fit throws
// ThrowPictureNoRoom (the bytes before the limit may have been written). A null or empty
// bitmap, or a null buffer, throws ThrowPictureInvalidCall.
uint32_t CreateMacPictFromBmp(PLBmp* bitmap, uint8_t* buffer, uint32_t bufferSize);

} // namespace qmx
