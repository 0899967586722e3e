// Decodes uncompressed BMP files of 1, 4, 8, 16, 24 and 32 bits per pixel and
// bit-field BMP files of 16 and 32 bits (see BmpFormat.h). Palette pictures become
// 8-bit bitmaps, 16 and 24 bits 24-bit ones, 32 bits 32-bit ones (the spare byte as
// stored when uncompressed, else 0). Headers, palette and rows are checked against the
// size given; run-length compressed files are refused.
#pragma once

#include "base/pictures/PLPicDecoder.h"

namespace qmx
{

class PLBmpDecoder : public PLPicDecoder
{
public:
    PLBmpDecoder();
    ~PLBmpDecoder() override;

protected:
    void DoDecode(const uint8_t* data, uint32_t size, PLBmp& bitmap) override;
};

} // namespace qmx
