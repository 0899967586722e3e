// Picture formats recognised by their first bytes, and conversions between BMP (DIB),
// JPEG, TIFF and PICT in memory.
//
// A DIB is a complete BMP file image: the bytes "BM", then its total length as an
// unsigned 32-bit little-endian number at bytes 2 to 5. Results are new arrays that the
// caller owns: freed with delete[], except the PICT of ConvertAny2PICT, which is freed
// with free.
#pragma once

#include <cstdint>

#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Location;
class PLBmp;

// For the DIB converters: the caller does not know the length of the memory that holds
// the DIB, so the DIB's own length field is trusted.
constexpr uint32_t kDIBLengthUnknown = UINT32_MAX;

// Tests, looking only at bytes within `length`, in this order:
//   BMP   the first two bytes are BA, BM, IC, CI or CP
//   TIFF  49 49 2A 00 or 4D 4D 00 2A
//   PICT  only when length exceeds 540: at byte 522 (after a 512-byte file header, the
//         size and the frame), then at byte 10, one of 11 01 01 00 (version 1),
//         00 11 02 FF (version 2) or 00 11 01
//   JPEG  FF D8 FF
// and answers kPictType_Unknown when none fits.
PictType GetPictureType(const uint8_t* data, uint32_t length);
// The type of a file from its first 1024 bytes (all of a shorter file). File errors
// pass: a missing file throws xOSFileError ERR_OS_FILE_NOT_FOUND (0x59502).
PictType GetPictureType(const smart_ptr<I_Location>& location);

// The type of the bytes from `offset` on, when the offset lies within the data; a type
// found moves `data` forward by the offset and shortens `length` by it, kPictType_Unknown
// leaves both.
PictType SmartDetectWithOffset(const uint8_t*& data, uint32_t& length, uint32_t offset);
// GetPictureType; a PICT is tried again 242 bytes in (what is found there wins, data
// and length moved as by SmartDetectWithOffset), and unrecognised data 24 bytes in.
PictType SmartDetectOfPictureType(const uint8_t*& data, uint32_t& length);

// Encode the bitmap into a new array (delete[]) given to `out`, its length to `length`,
// through a memory sink of GetMemUsed + 65535 bytes. When that sink cannot be had, `out`
// becomes null and `length` 0. The imaging layer's exceptions pass (PLPicEncoder::SaveBmp),
// and then neither output changes. The TIFF form's 16-bit argument is not used.
void SaveBmpAsBMPToMemory(PLBmp* bitmap, uint8_t*& out, uint32_t& length);
void SaveBmpAsJPEGToMemory(PLBmp* bitmap, uint16_t quality, uint8_t*& out, uint32_t& length);
void SaveBmpAsTIFFToMemory(PLBmp* bitmap, uint16_t unused, uint8_t*& out, uint32_t& length);

// Decode a BMP, JPEG, PNG or TIFF picture and return it in another format as a new
// array of exactly its length (delete[]), which `outLength` receives. Nothing is thrown:
// data that cannot be decoded or encoded gives null and leaves `outLength` as it was.
uint8_t* ConvertAny2DIB(const uint8_t* data, uint32_t length);
uint8_t* ConvertAny2DIBWithSize(const uint8_t* data, uint32_t length, uint32_t& outLength);
uint8_t* ConvertAny2JPEG(const uint8_t* data, uint32_t length, uint16_t quality, uint32_t& outLength);
uint8_t* ConvertAny2TIFF(const uint8_t* data, uint32_t length, uint32_t& outLength);
// The PICT is written from a 32-bit form of the picture into a malloc'ed array of twice
// that bitmap's GetMemUsed (freed with free); `outLength` receives the PICT's own length.
uint8_t* ConvertAny2PICT(const uint8_t* data, uint32_t length, uint32_t& outLength);

// Convert a DIB. Before it is decoded the DIB must start with "BM" and its length field
// must lie within `available` (the bytes that the caller holds; give it whenever it is
// known, as the DIB's own field may lie); the decoder then reads nothing beyond that
// length and checks headers, palette and rows against it. True with a new array
// (delete[]) in `out` and its length in `outLength`; false leaves both as they were.
// Nothing is thrown.
bool ConvertDIB2JPEG(const void* dib, uint16_t quality, uint8_t*& out, uint32_t& outLength,
                     uint32_t available = kDIBLengthUnknown);
bool ConvertDIB2TIFF(const void* dib, uint16_t unused, uint8_t*& out, uint32_t& outLength,
                     uint32_t available = kDIBLengthUnknown);
bool ConvertDIB2PICT(const void* dib, uint8_t*& out, uint32_t& outLength, uint32_t available = kDIBLengthUnknown);

} // namespace qmx
