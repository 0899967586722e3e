// Decodes PNG pictures through libpng: palette and grey pictures become 8-bit
// bitmaps, colour pictures 24-bit ones and pictures with an alpha channel 32-bit ones
// (alpha in the spare byte); 16-bit samples are cut to 8 and transparency entries of
// a palette are ignored.
#pragma once

#include "base/pictures/PLPicDecoder.h"

namespace qmx
{

class PLPNGDecoder : public PLPicDecoder
{
public:
    PLPNGDecoder();
    ~PLPNGDecoder() override;

protected:
    void DoDecode(const uint8_t* data, uint32_t size, PLBmp& bitmap) override;
};

} // namespace qmx
