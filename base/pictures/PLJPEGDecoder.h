// Decodes JPEG/JFIF pictures through libjpeg: grey pictures become 8-bit bitmaps
// with the grey ramp, colour pictures 24-bit ones. Warnings about damaged data are not
// failures (the missing part of a truncated picture is grey).
#pragma once

#include "base/pictures/PLPicDecoder.h"

namespace qmx
{

class PLJPEGDecoder : public PLPicDecoder
{
public:
    PLJPEGDecoder();
    ~PLJPEGDecoder() override;

protected:
    void DoDecode(const uint8_t* data, uint32_t size, PLBmp& bitmap) override;
};

} // namespace qmx
