/*
 * Lets libtiff read from or write to memory through client callbacks. Open passes the stream
 * itself as the client handle; the callbacks that need state cast it back and share the position
 * mPos. The constructor fixes whether writes are accepted and whether reads come from the caller's
 * bytes or the growing array. Error text goes to OnError during any libtiff call and is fetched
 * later with GetError.
 */
#include "base/pictures/TiffMemoryStream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace qmx
{

TiffMemoryStream::TiffMemoryStream(const uint8_t* data, uint32_t size)
    : mSource(data), mSourceSize(size), mWriting(false)
{
}

TiffMemoryStream::TiffMemoryStream() : mSource(nullptr), mSourceSize(0), mWriting(true) {}

TiffMemoryStream::~TiffMemoryStream() = default;

TiffMemoryStream::Handle TiffMemoryStream::Open(const char* mode)
{
    TIFFOpenOptions* options = mLib.TIFFOpenOptionsAlloc();
    if (!options)
        return Handle();
    mLib.TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, this);
    mLib.TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, this);
    // "m": never ask for a memory map; the read procedure serves every byte.
    const std::string flags = std::string(mode) + "m";
    Handle handle(
        mLib.TIFFClientOpenExt("memory", flags.c_str(), this, Read, Write, Seek, Close, Size, Map, Unmap, options));
    // libtiff takes what it needs from the options during the open, so they are freed here whether
    // or not it succeeded.
    mLib.TIFFOpenOptionsFree(options);
    return handle;
}

const char* TiffMemoryStream::GetError(const char* fallback) const
{
    return mError[0] ? mError : fallback;
}

uint64_t TiffMemoryStream::Length() const
{
    return mWriting ? mWritten.size() : mSourceSize;
}

tmsize_t TiffMemoryStream::Read(thandle_t handle, void* buffer, tmsize_t count)
{
    TiffMemoryStream* stream = static_cast<TiffMemoryStream*>(handle);
    const uint64_t length = stream->Length();
    if (count <= 0 || stream->mPos >= length)
        return 0;
    // Cut to what is left: with 10 bytes, position 8 and count 5, 2 bytes are copied and mPos
    // becomes 10.
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), length - stream->mPos);
    const uint8_t* bytes = stream->mWriting ? stream->mWritten.data() : stream->mSource;
    std::memcpy(buffer, bytes + stream->mPos, n);
    stream->mPos += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t TiffMemoryStream::Write(thandle_t handle, void* buffer, tmsize_t count)
{
    TiffMemoryStream* stream = static_cast<TiffMemoryStream*>(handle);
    if (!stream->mWriting || count < 0)
        return -1;
    // A write may start beyond the end: 4 bytes at position 10 of a 6-byte array resize it to 14,
    // and resize fills bytes 6 to 9 with zeros. A write inside the array overwrites without
    // shrinking it.
    const uint64_t end = stream->mPos + static_cast<uint64_t>(count);
    // No exception may cross libtiff's frames: a failed growth is a failed write.
    try
    {
        if (end > stream->mWritten.size())
            stream->mWritten.resize(end);
    }
    catch (const std::bad_alloc&)
    {
        return -1;
    }
    if (count > 0)
        std::memcpy(stream->mWritten.data() + stream->mPos, buffer, static_cast<size_t>(count));
    stream->mPos = end;
    return count;
}

toff_t TiffMemoryStream::Seek(thandle_t handle, toff_t offset, int origin)
{
    TiffMemoryStream* stream = static_cast<TiffMemoryStream*>(handle);
    // The base stays 0 for SEEK_SET. From position 100, an offset of 2^64 - 20 wraps around to 80.
    uint64_t base = 0;
    if (origin == SEEK_CUR)
        base = stream->mPos;
    else if (origin == SEEK_END)
        base = stream->Length();
    // Offsets are unsigned; a move back arrives as its two's complement.
    stream->mPos = base + offset;
    return stream->mPos;
}

int TiffMemoryStream::Close(thandle_t)
{
    return 0;
}

toff_t TiffMemoryStream::Size(thandle_t handle)
{
    return static_cast<TiffMemoryStream*>(handle)->Length();
}

int TiffMemoryStream::Map(thandle_t, void**, toff_t*)
{
    // 0 tells libtiff that there is no mapping, so it falls back to the read procedure.
    return 0;
}

void TiffMemoryStream::Unmap(thandle_t, void*, toff_t) {}

int TiffMemoryStream::OnError(TIFF*, void* handle, const char*, const char* format, va_list arguments)
{
    TiffMemoryStream* stream = static_cast<TiffMemoryStream*>(handle);
    // An empty first character means that no error is stored yet. Longer messages are cut to 255
    // characters and a terminator.
    if (!stream->mError[0])
        std::vsnprintf(stream->mError, sizeof stream->mError, format, arguments);
    // A nonzero result marks the message as handled, which keeps libtiff from passing it to its
    // global handler.
    return 1;
}

int TiffMemoryStream::OnWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

} // namespace qmx
