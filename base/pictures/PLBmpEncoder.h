// Writes a bitmap as an uncompressed BMP file (see BmpFormat.h) of its own depth: 8 bits
// with its 256 palette entries, 24 or 32 bits; 40-byte information header, rows bottom
// row first, no resolution.
#pragma once

#include "base/pictures/PLPicEncoder.h"

namespace qmx
{

class PLBmpEncoder : public PLPicEncoder
{
public:
    PLBmpEncoder();
    ~PLBmpEncoder() override;

protected:
    void DoEncode(const PLBmp& bitmap, PLMemSink& sink) override;
};

} // namespace qmx
