#include "base/io/StringStreamForm.h"

#include <cstring>
#include <memory>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "base/values/ValueForms.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrStreamEof = 0x60508;       // ERR_STREAM_EOF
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
    // The length is the stream's claim: the buffer grows only as the bytes arrive,
    // and the text is touched only once all of them have.
    const uint32_t count = singleByte ? static_cast<uint32_t>(length) : 2 * static_cast<uint32_t>(length);
    const std::unique_ptr<char[]> bytes = internal::ReadIntoNewBuffer<char>(count, count,
                                                                            [&stream](void* destination, uint32_t n)
                                                                            {
                                                                                stream.get(destination, n);
                                                                                if (stream.get_LastCount() != n)
                                                                                    throw xExternalError(kErrStreamEof);
                                                                            });
    if (singleByte)
    {
        std::memcpy(text.getBufferA(length), bytes.get(), count);
        text.releaseBufferA(length);
    }
    else
    {
        std::memcpy(text.getBuffer(length), bytes.get(), count);
        text.releaseBuffer(length);
    }
    return stream;
}

} // namespace qmx
