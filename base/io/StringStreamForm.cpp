#include "base/io/StringStreamForm.h"

#include <cstring>

#include "base/errors/xException.h"
#include "base/text/String.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrStreamReadError = 0x6050A; // ERR_STREAM_READ_ERROR

} // namespace

I_OStream& operator<<(I_OStream& stream, const String& text)
{
    const int32_t length = text.length();
    stream.put(length);
    if (length <= 0)
        return stream;

    // A single-byte string whose 8-bit text is shorter (an embedded zero, a
    // character the converter dropped) would make the reader take bytes that were
    // never written; such a string goes as units.
    const char* bytes = text.isSingleByte() ? text.getBufferA(nullptr) : nullptr;
    const bool singleByte = bytes && strnlen(bytes, static_cast<size_t>(length) + 1) == static_cast<size_t>(length);
    stream.put(singleByte);
    if (singleByte)
        stream.put(static_cast<const void*>(bytes), static_cast<uint32_t>(length));
    else
        stream.put(static_cast<const void*>(text.getBuffer()), static_cast<uint32_t>(length) * 2);
    return stream;
}

I_IStream& operator>>(I_IStream& stream, String& text)
{
    int32_t length = 0;
    stream.get(length);
    if (length < 0)
        throw xExternalError(kErrStreamReadError);
    if (length == 0)
    {
        text.clear();
        return stream;
    }

    bool singleByte = false;
    stream.get(singleByte);
    if (singleByte)
    {
        char* bytes = text.getBufferA(length);
        stream.get(static_cast<void*>(bytes), static_cast<uint32_t>(length));
        text.releaseBufferA(length);
    }
    else
    {
        UChar* units = text.getBuffer(length);
        stream.get(static_cast<void*>(units), static_cast<uint32_t>(length) * 2);
        text.releaseBuffer(length);
    }
    return stream;
}

} // namespace qmx
