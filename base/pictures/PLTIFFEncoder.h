// Writes a bitmap as an uncompressed TIFF file through libtiff, one image, rows top row
// first in strips: an 8-bit bitmap with the grey ramp as a grey picture, another 8-bit
// bitmap as a palette picture, 24- and 32-bit bitmaps as RGB pictures (the spare byte
// is not written). Uncompressed rows never take more room than the bitmap does.
#pragma once

#include "base/pictures/PLPicEncoder.h"

namespace qmx
{

class PLTIFFEncoder : public PLPicEncoder
{
public:
    PLTIFFEncoder();
    ~PLTIFFEncoder() override;

protected:
    void DoEncode(const PLBmp& bitmap, PLMemSink& sink) override;
};

} // namespace qmx
