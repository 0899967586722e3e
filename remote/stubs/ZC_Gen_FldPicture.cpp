/*
 * Sends the default quality and the picture type through the remote call helpers, while the five
 * picture conversions return a fixed result without any request. A derived class has to override
 * those conversions to make them do work.
 */
#include "remote/stubs/ZC_Gen_FldPicture.h"

#include "remote/stubs/StubForms.h"

namespace qmx
{

using M = ZC_Gen_FldPicture::Methods;

const StubMethod M::kGetDefQuality{"get_DefQuality", 0x0A30264E, StubMethod::kThrows};
const StubMethod M::kPutDefQuality{"put_DefQuality", 0x37F400AB, StubMethod::kThrows};
const StubMethod M::kGetPictureType{"get_PictureType", 0x4C950834, StubMethod::kNoThrow};
// Entries marked kLocal carry command 0 because no request is ever built for them.
const StubMethod M::kReadPicture{"ReadPicture", 0, StubMethod::kLocal};
const StubMethod M::kReadPictureAs{"ReadPictureAs", 0, StubMethod::kLocal};
const StubMethod M::kWritePictureAs{"WritePictureAs", 0, StubMethod::kLocal};
const StubMethod M::kWritePixMapAs{"WritePixMapAs", 0, StubMethod::kLocal};
const StubMethod M::kReadAsPixMap{"ReadAsPixMap", 0, StubMethod::kLocal};

uint16_t ZC_Gen_FldPicture::get_DefQuality() const
{
    return CallRemote<uint16_t>(*this, M::kGetDefQuality, NoParameters, ReadU16);
}

void ZC_Gen_FldPicture::put_DefQuality(uint16_t quality)
{
    CallRemoteNoResult(*this, M::kPutDefQuality, [&](I_PacketSnd& request) { request.put_UShortParam(quality); });
}

PictType ZC_Gen_FldPicture::get_PictureType() const
{
    // The value is read as a signed 16-bit number and cast unchecked, so a failed call yields
    // PictType 0.
    return CallRemote<PictType>(*this, M::kGetPictureType, NoParameters,
                                [](I_PacketRcv& answer) { return static_cast<PictType>(ReadI16(answer)); });
}

uint8_t* ZC_Gen_FldPicture::ReadPicture()
{
    return nullptr;
}

// The parameters are unnamed because none is touched. A caller must test the result before using
// data or size: if they were uninitialised before the call, they still are.
bool ZC_Gen_FldPicture::ReadPictureAs(PictType, uint16_t, uint8_t*&, uint32_t&)
{
    return false;
}

bool ZC_Gen_FldPicture::WritePictureAs(void*, PictType, uint16_t, uint32_t)
{
    return false;
}

bool ZC_Gen_FldPicture::WritePixMapAs(void*, int32_t, int32_t, int32_t, PictType, uint16_t)
{
    return false;
}

bool ZC_Gen_FldPicture::ReadAsPixMap(void*&, int32_t&, int32_t&, int32_t&)
{
    return false;
}

} // namespace qmx
