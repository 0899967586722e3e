// Decodes the first image of a TIFF file through libtiff, in any form that libtiff
// can turn into RGBA: pictures with extra samples become 32-bit bitmaps (alpha in the
// spare byte), all others 24-bit ones.
#pragma once

#include "base/pictures/PLPicDecoder.h"

namespace qmx
{

class PLTIFFDecoder : public PLPicDecoder
{
public:
    PLTIFFDecoder();
    ~PLTIFFDecoder() override;

protected:
    void DoDecode(const uint8_t* data, uint32_t size, PLBmp& bitmap) override;
};

} // namespace qmx
