// Writes a bitmap as a baseline JPEG/JFIF file through libjpeg: an 8-bit bitmap with
// the grey ramp as a grey picture, every other bitmap as a colour picture.
#pragma once

#include <cstdint>

#include "base/pictures/PLPicEncoder.h"

namespace qmx
{

class PLJPEGEncoder : public PLPicEncoder
{
public:
    PLJPEGEncoder();
    ~PLJPEGEncoder() override;

    // 0 to 100 (libjpeg's scale; 0 works as 1); a higher value means 100. Default 75.
    void SetQuality(uint16_t quality);
    uint16_t GetQuality() const { return mQuality; }

protected:
    void DoEncode(const PLBmp& bitmap, PLMemSink& sink) override;

private:
    uint16_t mQuality = 75;
};

} // namespace qmx
