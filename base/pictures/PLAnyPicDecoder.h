// Decodes BMP, JPEG, PNG and TIFF pictures, recognised by their first bytes:
//   BMP   42 4D ("BM")            PNG   89 50 4E 47 0D 0A 1A 0A
//   JPEG  FF D8 FF                TIFF  49 49 2A 00 or 4D 4D 00 2A
// Any other data throws ThrowPictureUndecodable.
#pragma once

#include "base/pictures/PLPicDecoder.h"

namespace qmx
{

class PLAnyPicDecoder : public PLPicDecoder
{
public:
    PLAnyPicDecoder();
    ~PLAnyPicDecoder() override;

protected:
    void DoDecode(const uint8_t* data, uint32_t size, PLBmp& bitmap) override;
};

} // namespace qmx
