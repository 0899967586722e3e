/*
 * Checks the bitmap and the sink once for all encoders, so a DoEncode reached through SaveBmp
 * starts with a non-empty bitmap and an open sink.
 */
#include "base/pictures/PLPicEncoder.h"

#include "base/pictures/PLBmp.h"
#include "base/pictures/PLErrors.h"
#include "base/pictures/PLMemSink.h"

namespace qmx
{

PLPicEncoder::PLPicEncoder() = default;

PLPicEncoder::~PLPicEncoder() = default;

void PLPicEncoder::SaveBmp(PLBmp* bitmap, PLMemSink* sink)
{
    if (!bitmap || bitmap->IsEmpty() || !sink || !sink->IsOpen())
        ThrowPictureInvalidCall();
    DoEncode(*bitmap, *sink);
}

} // namespace qmx
