// The base of the picture encoders: a bitmap becomes a picture file in a memory sink.
#pragma once

#include "base/object/noncopyable.h"

namespace qmx
{

class PLBmp;
class PLMemSink;

class PLPicEncoder : public noncopyable
{
public:
    ~PLPicEncoder() override;

    // Appends the whole file to the open sink. Throws ThrowPictureInvalidCall for a null
    // or empty bitmap or a null or closed sink, ThrowPictureNoRoom when the sink's room
    // runs out, and ThrowPictureEncoderFailure when the format's library fails.
    void SaveBmp(PLBmp* bitmap, PLMemSink* sink);

protected:
    PLPicEncoder();

    virtual void DoEncode(const PLBmp& bitmap, PLMemSink& sink) = 0;
};

} // namespace qmx
