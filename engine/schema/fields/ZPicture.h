// qmx::ZPicture: the field of type 25 (Picture), a BLOB field whose values are
// pictures. Storage, chains, compression, file import and export and maintenance are
// the BLOB field's (see ZBlob); only the meaning of the bytes is added here.
//
// A value holds one picture in the format it was written in, byte for byte:
//   1  PICT
//   10 BMP   a DIB as a BMP file image: "BM", the file size as a u32 little-endian
//            at byte 2, the rest of the 14-byte file header, then the bitmap
//   20 JPEG
//   21 TIFF
// The format is not stored beside the value: it is told from the value's first
// 1024 bytes every time it is needed. NULL and empty values have no format (0).
//
// Reading in another format converts a copy of the stored bytes; the stored value
// never changes by a read. Every array handed out is new[] and freed with delete[].
// The default quality is not a catalogue item: a field read from the catalogue
// starts with 50 again.
#pragma once

#include <cstdint>

#include "base/object/I_TypedFields.h"
#include "engine/schema/fields/ZBlob.h"

namespace qmx
{

class ZPicture : public ZBlob, public I_FldPicture
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint16_t kDefaultQuality = 50;

    // The segment size is at least 128.
    ZPicture(const String& name, uint32_t segmentSize);

    // ZBlob's interfaces and 606 I_FldPicture.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint32_t get_Type() const override { return 25; }
    String get_TypeString(const char*) const override { return String("Picture"); }

    // I_FldPicture.
    // Kept for callers only: the conversions use the quality passed to them.
    uint16_t get_DefQuality() const override { return mDefQuality; }
    void put_DefQuality(uint16_t quality) override { mDefQuality = quality; }
    // The current value's format from its first 1024 bytes; 0 for NULL, empty or
    // unrecognised bytes.
    PictType get_PictureType() const override;
    // The current picture decoded into a new DIB; null for NULL, empty, unrecognised
    // or undecodable values.
    uint8_t* ReadPicture() override;
    // The current picture in format 1, 10, 20 or 21: the stored bytes themselves when
    // stored in that format (whatever the quality), else the stored picture converted
    // (quality used by JPEG only). False, with a null array and length 0, for another
    // format, a value without a recognised format, and a conversion that fails.
    // Errors of the segment file and the compressor pass.
    bool ReadPictureAs(PictType format, uint16_t quality, uint8_t*& data, uint32_t& size) override;
    // Stores the DIB of `length` bytes held by the caller in the format asked for as
    // the current value: as it is for 10 (the DIB's own size from its header, which
    // must lie within 14 and `length`), else converted. False, with the value left as
    // it was, for a null DIB, another format, a DIB that does not fit `length` and a
    // conversion that fails. A converted picture that cannot be written gives false;
    // errors writing a BMP pass.
    bool WritePictureAs(void* picture, PictType format, uint16_t quality, uint32_t length) override;
    // Pixel maps are not converted to pictures: false, and the value stays.
    bool WritePixMapAs(void* pixmap, int32_t width, int32_t height, int32_t depth, PictType format,
                       uint16_t quality) override;
    // Pixel maps are not made from pictures: false. A value that is not empty sets
    // the pixel map to null and the sizes to 0; otherwise the arguments stay.
    bool ReadAsPixMap(void*& pixmap, int32_t& width, int32_t& height, int32_t& depth) override;

private:
    // A stored picture of `size` bytes into a new array of format X, its length
    // into `outLength`; null when it cannot be converted.
    using Converter = uint8_t* (*)(const uint8_t* data, uint32_t size, uint16_t quality, uint32_t& outLength);

    bool ReadAsPICT(uint16_t quality, uint8_t*& data, uint32_t& size);
    bool ReadAsDIB(uint16_t quality, uint8_t*& data, uint32_t& size);
    bool ReadAsJPEG(uint16_t quality, uint8_t*& data, uint32_t& size);
    bool ReadAsTIFF(uint16_t quality, uint8_t*& data, uint32_t& size);
    // What ReadPictureAs promises for `format`, converting with `convert`.
    bool ReadAs(PictType format, Converter convert, uint16_t quality, uint8_t*& data, uint32_t& size);
    // The current value's `size` bytes in a new array; null when fewer come or the
    // memory cannot be had.
    uint8_t* StoredBytes(uint32_t size) const;
    // The BMP form of WritePictureAs.
    bool WriteDIB(const uint8_t* dib, uint32_t length);

    uint16_t mDefQuality = kDefaultQuality;
};

} // namespace qmx
