/*
 * Recognises picture formats by their first bytes, and converts pictures in memory by decoding
 * them into a bitmap and encoding that in the wanted format. The BMP, JPEG and TIFF encoders write
 * through EncodeToSink; SaveToMemory then gives the sink's own array to the caller, while
 * ConvertAny copies it into one of exact length. PICT has its own writer, which fills a plain
 * buffer. Exceptions from decoding and encoding end as null or false in the Convert functions,
 * whereas the Save functions and the file form of GetPictureType let them pass.
 */
#include "base/pictures/PictureConversions.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/io/File_Posix.h"
#include "base/pictures/BmpFormat.h"
#include "base/pictures/MacPict.h"
#include "base/pictures/PLAnyPicDecoder.h"
#include "base/pictures/PLBmp.h"
#include "base/pictures/PLBmpDecoder.h"
#include "base/pictures/PLBmpEncoder.h"
#include "base/pictures/PLErrors.h"
#include "base/pictures/PLJPEGEncoder.h"
#include "base/pictures/PLMemSink.h"
#include "base/pictures/PLTIFFEncoder.h"

namespace qmx
{

namespace
{

// Must stay above kPictMinLength, or a PICT file could not be recognised from the bytes read.
constexpr uint32_t kDetectBytes = 1024;
// A PICT after its 512-byte file header: 512 + 2 bytes of size + 8 bytes of frame.
constexpr uint32_t kPictOffsetWithHeader = 522;
// The same sum without the file header: 2 bytes of size + 8 bytes of frame.
constexpr uint32_t kPictOffsetWithoutHeader = 10;
constexpr uint32_t kPictMinLength = 540;
constexpr uint32_t kSmartOffsetAfterPict = 242;
constexpr uint32_t kSmartOffsetUnknown = 24;
// Room that a sink has beyond the bitmap's memory, for headers and tables.
constexpr uint32_t kSinkSlack = 0xFFFF;
// The smallest DIB: a file header and a core information header.
constexpr uint32_t kMinDIBLength = bmp::kFileHeaderSize + bmp::kCoreHeaderSize;

// The caller must have checked that `length` bytes are there. Compares by count, since some
// signatures contain zero bytes.
bool Matches(const uint8_t* data, const char* bytes, uint32_t length)
{
    return std::memcmp(data, bytes, length) == 0;
}

// Reads up to 4 bytes at `data`, so the caller must know that they exist.
bool IsPictAt(const uint8_t* data)
{
    return Matches(data, "\x11\x01\x01\x00", 4) || Matches(data, "\x00\x11\x02\xFF", 4) ||
           Matches(data, "\x00\x11\x01", 3);
}

// Opens `sink` with room for the bitmap's encoding and encodes into it; false when the
// sink cannot be had.
bool EncodeToSink(PLPicEncoder& encoder, PLBmp* bitmap, PLMemSink& sink)
{
    if (!bitmap)
        ThrowPictureInvalidCall();
    if (sink.Open("", bitmap->GetMemUsed() + kSinkSlack) != 0)
        return false;
    encoder.SaveBmp(bitmap, &sink);
    return true;
}

void SaveToMemory(PLPicEncoder& encoder, PLBmp* bitmap, uint8_t*& out, uint32_t& length)
{
    PLMemSink sink;
    EncodeToSink(encoder, bitmap, sink);
    out = sink.GetBytes();
    length = sink.GetDataSize();
    // The array now belongs to the caller, so the sink has to let go of it before its destructor
    // runs.
    sink.Detach();
}

// Null on any failure, leaving `outLength` alone.
uint8_t* ConvertAny(const uint8_t* data, uint32_t length, PLPicEncoder& encoder, uint32_t& outLength)
{
    // Callers test for null only; nothing may escape.
    try
    {
        PLAnyBmp bitmap;
        PLAnyPicDecoder().MakeBmpFromMemory(data, length, &bitmap, 0, nullptr);
        PLMemSink sink;
        if (!EncodeToSink(encoder, &bitmap, sink))
            return nullptr;
        const uint32_t n = sink.GetDataSize();
        // The sink was opened with room for the whole bitmap and more; the copy has just the bytes
        // written.
        uint8_t* result = new uint8_t[n];
        std::memcpy(result, sink.GetBytes(), n);
        outLength = n;
        sink.Close();
        return result;
    }
    catch (...)
    {
        return nullptr;
    }
}

// The DIB's length when it starts with "BM" and its length field covers at least the
// smallest headers and lies within `available`; 0 otherwise.
uint32_t CheckedDIBLength(const void* dib, uint32_t available)
{
    // The length is tested first, so that the signature and the length field at bytes 2 to 5 can
    // be read.
    if (!dib || available < kMinDIBLength)
        return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(dib);
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return 0;
    const uint32_t length = bmp::GetLE32(bytes + 2);
    return length >= kMinDIBLength && length <= available ? length : 0;
}

// Decodes a checked DIB into `bitmap` (of `bitsPerPixel`, 0 for its own); false when
// the DIB fails the check.
bool DecodeDIB(const void* dib, uint32_t available, PLBmp& bitmap, uint16_t bitsPerPixel)
{
    const uint32_t length = CheckedDIBLength(dib, available);
    if (length == 0)
        return false;
    PLBmpDecoder().MakeBmpFromMemory(static_cast<const uint8_t*>(dib), length, &bitmap, bitsPerPixel, nullptr);
    return true;
}

using SaveFunction = void (*)(PLBmp* bitmap, uint16_t value, uint8_t*& out, uint32_t& length);

// A sink that could not be had leaves no array, which is a failure here.
bool ConvertDIB(const void* dib, uint32_t available, SaveFunction save, uint16_t value, uint8_t*& out,
                uint32_t& outLength)
{
    // Callers test the result only; nothing may escape.
    try
    {
        PLAnyBmp bitmap;
        if (!DecodeDIB(dib, available, bitmap, 0))
            return false;
        // Saved into locals because SaveToMemory sets its outputs to null and 0 when the sink
        // cannot be opened, and a failure must leave the caller's values alone.
        uint8_t* result = nullptr;
        uint32_t length = 0;
        save(&bitmap, value, result, length);
        if (!result)
            return false;
        out = result;
        outLength = length;
        return true;
    }
    catch (...)
    {
        return false;
    }
}

} // namespace

PictType GetPictureType(const uint8_t* data, uint32_t length)
{
    if (!data)
        return kPictType_Unknown;
    if (length >= 2)
    {
        for (const char* signature : {"BA", "BM", "IC", "CI", "CP"})
            if (Matches(data, signature, 2))
                return kPictType_BMP;
    }
    if (length >= 4 && (Matches(data, "II*\0", 4) || Matches(data, "MM\0*", 4)))
        return kPictType_TIFF;
    // The length test covers both places: the farther one reads bytes 522 to 525, and at least 541
    // bytes are present.
    if (length > kPictMinLength &&
        (IsPictAt(data + kPictOffsetWithHeader) || IsPictAt(data + kPictOffsetWithoutHeader)))
        return kPictType_PICT;
    if (length >= 3 && Matches(data, "\xFF\xD8\xFF", 3))
        return kPictType_JPEG;
    return kPictType_Unknown;
}

PictType GetPictureType(const smart_ptr<I_Location>& location)
{
    smart_ptr<File_Posix> file(new File_Posix());
    file->put_Location(location);
    file->Open();
    const uint64_t fileLength = file->get_Length();
    // A file of 300 bytes asks for 300, one of 5000 bytes for 1024, so the request never exceeds
    // `head`.
    const uint32_t wanted = fileLength < kDetectBytes ? static_cast<uint32_t>(fileLength) : kDetectBytes;
    uint8_t head[kDetectBytes];
    const uint32_t got = file->Read(reinterpret_cast<char*>(head), uint64_t{0}, wanted);
    file->Close();
    // Passes the count actually read, so the unfilled rest of `head` is not examined.
    return GetPictureType(head, got);
}

PictType SmartDetectWithOffset(const uint8_t*& data, uint32_t& length, uint32_t offset)
{
    // Refusing an offset equal to the length leaves at least one byte to examine and keeps the
    // unsigned subtraction below from wrapping.
    if (!data || offset >= length)
        return kPictType_Unknown;
    const PictType type = GetPictureType(data + offset, length - offset);
    if (type != kPictType_Unknown)
    {
        // Both change together, so the data still ends at the same byte: offset 242 in 1000 bytes
        // leaves 758.
        data += offset;
        length -= offset;
    }
    return type;
}

PictType SmartDetectOfPictureType(const uint8_t*& data, uint32_t& length)
{
    const PictType type = GetPictureType(data, length);
    if (type == kPictType_PICT)
    {
        // When nothing is recognised inside, `data` and `length` have not moved and still describe
        // the whole PICT.
        const PictType inner = SmartDetectWithOffset(data, length, kSmartOffsetAfterPict);
        return inner != kPictType_Unknown ? inner : kPictType_PICT;
    }
    if (type != kPictType_Unknown)
        return type;
    return SmartDetectWithOffset(data, length, kSmartOffsetUnknown);
}

void SaveBmpAsBMPToMemory(PLBmp* bitmap, uint8_t*& out, uint32_t& length)
{
    PLBmpEncoder encoder;
    SaveToMemory(encoder, bitmap, out, length);
}

void SaveBmpAsJPEGToMemory(PLBmp* bitmap, uint16_t quality, uint8_t*& out, uint32_t& length)
{
    PLJPEGEncoder encoder;
    encoder.SetQuality(quality);
    SaveToMemory(encoder, bitmap, out, length);
}

// The unnamed argument gives this function the signature that SaveFunction asks for, so ConvertDIB
// can call it like the JPEG form.
void SaveBmpAsTIFFToMemory(PLBmp* bitmap, uint16_t, uint8_t*& out, uint32_t& length)
{
    PLTIFFEncoder encoder;
    SaveToMemory(encoder, bitmap, out, length);
}

// The length can be dropped because a DIB carries its own at bytes 2 to 5.
uint8_t* ConvertAny2DIB(const uint8_t* data, uint32_t length)
{
    uint32_t unused = 0;
    return ConvertAny2DIBWithSize(data, length, unused);
}

uint8_t* ConvertAny2DIBWithSize(const uint8_t* data, uint32_t length, uint32_t& outLength)
{
    PLBmpEncoder encoder;
    return ConvertAny(data, length, encoder, outLength);
}

uint8_t* ConvertAny2JPEG(const uint8_t* data, uint32_t length, uint16_t quality, uint32_t& outLength)
{
    PLJPEGEncoder encoder;
    encoder.SetQuality(quality);
    return ConvertAny(data, length, encoder, outLength);
}

uint8_t* ConvertAny2TIFF(const uint8_t* data, uint32_t length, uint32_t& outLength)
{
    PLTIFFEncoder encoder;
    return ConvertAny(data, length, encoder, outLength);
}

uint8_t* ConvertAny2PICT(const uint8_t* data, uint32_t length, uint32_t& outLength)
{
    // Declared outside the try block so that the handler can free it; it is still null when
    // decoding fails, and free accepts that.
    uint8_t* buffer = nullptr;
    try
    {
        // Decoded at 32 bits, the depth that the PICT writer reads, so that twice the
        // bitmap's memory is room enough for any PICT of it.
        PLAnyBmp bitmap;
        PLAnyPicDecoder().MakeBmpFromMemory(data, length, &bitmap, 32, nullptr);
        // Doubled in 64 bits, as twice a 32-bit size may not fit in 32.
        const uint64_t room = 2 * static_cast<uint64_t>(bitmap.GetMemUsed());
        buffer = static_cast<uint8_t*>(std::malloc(room));
        if (!buffer)
            return nullptr;
        // The writer takes a 32-bit room, so a larger buffer is announced as UINT32_MAX, which is
        // less than it really has.
        outLength = CreateMacPictFromBmp(&bitmap, buffer, room > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(room));
        return buffer;
    }
    catch (...)
    {
        std::free(buffer);
        return nullptr;
    }
}

bool ConvertDIB2JPEG(const void* dib, uint16_t quality, uint8_t*& out, uint32_t& outLength, uint32_t available)
{
    return ConvertDIB(dib, available, SaveBmpAsJPEGToMemory, quality, out, outLength);
}

bool ConvertDIB2TIFF(const void* dib, uint16_t unused, uint8_t*& out, uint32_t& outLength, uint32_t available)
{
    return ConvertDIB(dib, available, SaveBmpAsTIFFToMemory, unused, out, outLength);
}

bool ConvertDIB2PICT(const void* dib, uint8_t*& out, uint32_t& outLength, uint32_t available)
{
    try
    {
        PLAnyBmp bitmap;
        if (!DecodeDIB(dib, available, bitmap, 32))
            return false;
        const uint64_t room = GetMacPictMaxSize(bitmap.GetWidth(), bitmap.GetHeight());
        // The writer's room is a 32-bit number; a picture whose largest possible PICT exceeds that
        // is refused before anything is allocated for it.
        if (room > UINT32_MAX)
            return false;
        // Sized for the worst case, so the PICT is copied into an exact array afterwards; the
        // smart pointer frees this one even when that second allocation throws.
        std::unique_ptr<uint8_t[]> pict(new uint8_t[room]);
        const uint32_t n = CreateMacPictFromBmp(&bitmap, pict.get(), static_cast<uint32_t>(room));
        uint8_t* result = new uint8_t[n];
        std::memcpy(result, pict.get(), n);
        out = result;
        outLength = n;
        return true;
    }
    catch (...)
    {
        return false;
    }
}

} // namespace qmx
