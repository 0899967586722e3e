// qmx::ZC_Gen_FldPicture: the stub of I_FldPicture. The conversions are local
// placeholders that send nothing, answer null or false and leave their
// out-parameters as the caller set them; the picture proxies replace them.
//
//   method            command     request     answer after 79
//   get_DefQuality    0x0A30264E  -           u16      throws
//   put_DefQuality    0x37F400AB  u16         -        throws
//   get_PictureType   0x4C950834  -           i16      default 0
//   ReadPicture       local                   null
//   ReadPictureAs     local                   false
//   WritePictureAs    local                   false
//   WritePixMapAs     local                   false
//   ReadAsPixMap      local                   false
#pragma once

#include "base/object/I_TypedFields.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

class ZC_Gen_FldPicture : public I_FldPicture, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetDefQuality;
        static const StubMethod kPutDefQuality;
        static const StubMethod kGetPictureType;
        static const StubMethod kReadPicture;
        static const StubMethod kReadPictureAs;
        static const StubMethod kWritePictureAs;
        static const StubMethod kWritePixMapAs;
        static const StubMethod kReadAsPixMap;
    };

    uint16_t get_DefQuality() const override;
    void put_DefQuality(uint16_t quality) override;
    PictType get_PictureType() const override;
    uint8_t* ReadPicture() override;
    bool ReadPictureAs(PictType type, uint16_t quality, uint8_t*& data, uint32_t& size) override;
    bool WritePictureAs(void* picture, PictType type, uint16_t quality, uint32_t size) override;
    bool WritePixMapAs(void* pixmap, int32_t width, int32_t height, int32_t depth, PictType type,
                       uint16_t quality) override;
    bool ReadAsPixMap(void*& pixmap, int32_t& width, int32_t& height, int32_t& depth) override;
};

} // namespace qmx
