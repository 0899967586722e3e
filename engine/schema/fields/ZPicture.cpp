/*
 * Adds picture formats to the BLOB field. A read tells the stored format from the leading bytes,
 * loads the whole value and converts that copy when another format is wanted; a write takes a DIB,
 * converts it if needed and stores the result through WriteData. The format asked for picks one of
 * four thin wrappers, which share ReadAs and differ in the format and converter they hand to it.
 * Loaded bytes stay in a unique_ptr until they are released to the caller, so early returns free
 * them. No decoded picture is kept between calls, so each read fetches the value again.
 */
#include "engine/schema/fields/ZPicture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "base/pictures/PictureConversions.h"

namespace qmx
{

namespace
{

// No format is told by bytes past these.
constexpr uint32_t kDetectionBytes = 1024;
// A BMP file header: "BM", the file size (u32 little-endian at byte 2), two reserved
// u16 and the offset of the bits (u32).
constexpr uint32_t kBmpFileHeader = 14;
constexpr uint32_t kBmpSizeAt = 2;

// Puts the number together byte by byte, so neither the alignment of the data nor the machine's
// byte order matters. The caller must have made sure of at least six bytes. The bytes 36 04 01 00
// give 0x00010436, which is 66614.
uint32_t DIBFileSize(const uint8_t* dib)
{
    const uint8_t* size = dib + kBmpSizeAt;
    return uint32_t(size[0]) | uint32_t(size[1]) << 8 | uint32_t(size[2]) << 16 | uint32_t(size[3]) << 24;
}

uint8_t* ToPICT(const uint8_t* data, uint32_t size, uint16_t, uint32_t& outLength)
{
    uint32_t length = 0;
    uint8_t* const pict = ConvertAny2PICT(data, size, length);
    if (!pict)
        return nullptr;
    // The converter's array comes from malloc; callers free every array with delete[].
    uint8_t* const copy = new (std::nothrow) uint8_t[length];
    // When the allocation fails, outLength stays as it was and null is returned; ReadAs therefore
    // starts its length at 0 and looks at the pointer first.
    if (copy)
    {
        std::memcpy(copy, pict, length);
        outLength = length;
    }
    // Reached with or without a copy, so the converter's array is freed on both paths.
    std::free(pict);
    return copy;
}

uint8_t* ToDIB(const uint8_t* data, uint32_t size, uint16_t, uint32_t& outLength)
{
    return ConvertAny2DIBWithSize(data, size, outLength);
}

uint8_t* ToJPEG(const uint8_t* data, uint32_t size, uint16_t quality, uint32_t& outLength)
{
    return ConvertAny2JPEG(data, size, quality, outLength);
}

uint8_t* ToTIFF(const uint8_t* data, uint32_t size, uint16_t, uint32_t& outLength)
{
    return ConvertAny2TIFF(data, size, outLength);
}

} // namespace

ZPicture::ZPicture(const String& name, uint32_t segmentSize) : ZBlob(name, segmentSize) {}

const INTERFACE_ITEM* ZPicture::GetInterfaceTable() const
{
    // Built once, from the first object that asks, and reused for later ones; this works because
    // the entries hold offsets and not addresses.
    static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                           {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                           {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
                                           {IID_I_EncryptableEx, OffsetOf<I_EncryptableEx>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {IID_I_FldBlob, OffsetOf<I_FldBlob>(this)},
                                           {IID_I_FldPicture, OffsetOf<I_FldPicture>(this)},
                                           {0, 0}};
    return table;
}

// ---- Reading ----

PictType ZPicture::get_PictureType() const
{
    const uint32_t size = std::min(get_DataSize(), kDetectionBytes);
    if (size == 0)
        return kPictType_Unknown;
    // Only the first `size` bytes get filled: 300 for a value of 300 bytes, 1024 for one of
    // several megabytes. A short read therefore counts as unknown, since detection would otherwise
    // look at uninitialised bytes.
    uint8_t head[kDetectionBytes];
    if (ReadData(reinterpret_cast<char*>(head), size) != size)
        return kPictType_Unknown;
    return GetPictureType(head, size);
}

uint8_t* ZPicture::StoredBytes(uint32_t size) const
{
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size]);
    if (!bytes || ReadData(reinterpret_cast<char*>(bytes.get()), size) != size)
        return nullptr;
    return bytes.release();
}

// Goes straight to the converter without asking for the format first, so a value of any size is
// loaded whole even if it turns out not to be a picture. The loaded copy is freed on return; the
// DIB belongs to the caller.
uint8_t* ZPicture::ReadPicture()
{
    const uint32_t size = get_DataSize();
    if (size == 0)
        return nullptr;
    const std::unique_ptr<uint8_t[]> bytes(StoredBytes(size));
    return bytes ? ConvertAny2DIB(bytes.get(), size) : nullptr;
}

bool ZPicture::ReadPictureAs(PictType format, uint16_t quality, uint8_t*& data, uint32_t& size)
{
    switch (format)
    {
    case kPictType_PICT:
        return ReadAsPICT(quality, data, size);
    case kPictType_BMP:
        return ReadAsDIB(quality, data, size);
    case kPictType_JPEG:
        return ReadAsJPEG(quality, data, size);
    case kPictType_TIFF:
        return ReadAsTIFF(quality, data, size);
    default:
        // Clears the results as ReadAs does, so a refused format looks to the caller like any
        // other failure.
        data = nullptr;
        size = 0;
        return false;
    }
}

bool ZPicture::ReadAsPICT(uint16_t quality, uint8_t*& data, uint32_t& size)
{
    return ReadAs(kPictType_PICT, ToPICT, quality, data, size);
}

bool ZPicture::ReadAsDIB(uint16_t quality, uint8_t*& data, uint32_t& size)
{
    return ReadAs(kPictType_BMP, ToDIB, quality, data, size);
}

bool ZPicture::ReadAsJPEG(uint16_t quality, uint8_t*& data, uint32_t& size)
{
    return ReadAs(kPictType_JPEG, ToJPEG, quality, data, size);
}

bool ZPicture::ReadAsTIFF(uint16_t quality, uint8_t*& data, uint32_t& size)
{
    return ReadAs(kPictType_TIFF, ToTIFF, quality, data, size);
}

bool ZPicture::ReadAs(PictType format, Converter convert, uint16_t quality, uint8_t*& data, uint32_t& size)
{
    // Cleared before anything can fail, so that each early return leaves a null array and length
    // 0.
    data = nullptr;
    size = 0;
    const PictType stored = get_PictureType();
    // Tested before the value is loaded, so unrecognised bytes cost one short read and not a copy
    // of the whole value.
    if (stored == kPictType_Unknown)
        return false;
    const uint32_t length = get_DataSize();
    std::unique_ptr<uint8_t[]> bytes(StoredBytes(length));
    if (!bytes)
        return false;
    if (stored == format)
    {
        // release() hands the loaded array itself to the caller, who must now free it; nothing is
        // converted, so a JPEG is not compressed a second time.
        data = bytes.release();
        size = length;
        return true;
    }
    // A separate length keeps `size` at 0 unless an array came back, whatever a failing converter
    // did with its output argument.
    uint32_t converted = 0;
    data = convert(bytes.get(), length, quality, converted);
    size = data ? converted : 0;
    return data != nullptr;
}

bool ZPicture::ReadAsPixMap(void*& pixmap, int32_t& width, int32_t& height, int32_t& depth)
{
    if (get_DataSize() != 0)
    {
        pixmap = nullptr;
        width = height = depth = 0;
    }
    return false;
}

// ---- Writing ----

bool ZPicture::WritePictureAs(void* picture, PictType format, uint16_t quality, uint32_t length)
{
    if (!picture)
        return false;
    const uint8_t* const dib = static_cast<const uint8_t*>(picture);
    uint8_t* out = nullptr;
    uint32_t outLength = 0;
    // The converters are bounded by the caller's length, never by the DIB's own
    // size field alone.
    bool converted = false;
    switch (format)
    {
    case kPictType_BMP:
        // Returns from inside the switch because nothing was allocated, and outside the try block
        // below, so a write error reaches the caller as an exception.
        return WriteDIB(dib, length);
    case kPictType_PICT:
        converted = ConvertDIB2PICT(dib, out, outLength, length);
        break;
    case kPictType_JPEG:
        converted = ConvertDIB2JPEG(dib, quality, out, outLength, length);
        break;
    case kPictType_TIFF:
        converted = ConvertDIB2TIFF(dib, quality, out, outLength, length);
        break;
    default:
        return false;
    }
    if (!converted)
        return false;
    // Takes over the converter's array before the write, so it is freed also when WriteData
    // throws.
    const std::unique_ptr<uint8_t[]> owned(out);
    try
    {
        WriteData(reinterpret_cast<const char*>(out), outLength);
    }
    catch (...)
    {
        // A picture that could not be stored is reported like one that could not be
        // converted: by the result.
        return false;
    }
    return true;
}

bool ZPicture::WriteDIB(const uint8_t* dib, uint32_t length)
{
    // The length is tested first, which makes the signature and the size field at bytes 2 to 5
    // readable.
    if (length < kBmpFileHeader || dib[0] != 'B' || dib[1] != 'M')
        return false;
    // The size in the header decides how much is stored. With `length` 1000, a header size of 900
    // stores 900 bytes and drops the last 100, while 1200 is refused because it would read past
    // the caller's buffer.
    const uint32_t size = DIBFileSize(dib);
    if (size < kBmpFileHeader || size > length)
        return false;
    WriteData(reinterpret_cast<const char*>(dib), size);
    return true;
}

bool ZPicture::WritePixMapAs(void*, int32_t, int32_t, int32_t, PictType, uint16_t)
{
    return false;
}

} // namespace qmx
