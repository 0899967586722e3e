#include "base/io/Compressor.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "base/errors/xException.h"
#include "base/text/NumberText.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrCompressorError = 0x86000;

void ThrowIfFailed(int result)
{
    if (result != Z_OK)
        throw xCompressorError(kErrCompressorError, static_cast<const UChar*>(ToUCharPtr(result)));
}

} // namespace

Compressor::Compressor(int16_t level, uint32_t bufferSize)
    : mLevel(level), mBuffer(new uint8_t[bufferSize]), mBufferSize(bufferSize)
{
}

Compressor::~Compressor() = default;

const INTERFACE_ITEM* Compressor::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Compressor>(this)}, {0, 0}};
    return table;
}

uint32_t Compressor::EstimateMaxCompressedBytesFor(uint32_t inputSize) const
{
    // 1.001 is held as the nearest double (just below 1.001), so 1000 gives 2012.
    const double factor = 1.001;
    const long double n = inputSize;
    const long double estimate = n + factor * n + 12;
    return estimate < UINT32_MAX ? static_cast<uint32_t>(estimate) : UINT32_MAX;
}

void Compressor::put_BufferSize(uint32_t size)
{
    if (size <= mBufferSize)
        return;
    mBuffer.reset(new uint8_t[size]);
    mBufferSize = size;
}

ZipCompressor::ZipCompressor(int16_t level, uint32_t bufferSize, bool keepsState)
    : Compressor(level, bufferSize), mKeepsState(keepsState)
{
    std::memset(&mStream, 0, sizeof(mStream));
    mStream.zalloc = &ZipCompressor::Allocate;
    mStream.zfree = &ZipCompressor::Free;
}

ZipCompressor::~ZipCompressor()
{
    EndState();
}

voidpf ZipCompressor::Allocate(voidpf, uInt items, uInt size)
{
    const uint64_t bytes = uint64_t(items) * size;
    if (bytes > std::numeric_limits<size_t>::max())
        return nullptr;
    return new (std::nothrow) uint8_t[bytes]();
}

void ZipCompressor::Free(voidpf, voidpf address)
{
    delete[] static_cast<uint8_t*>(address);
}

void ZipCompressor::EndState()
{
    if (mState == kCompressing)
        deflateEnd(&mStream);
    else if (mState == kUncompressing)
        inflateEnd(&mStream);
    mState = kIdle;
    mOpen = false;
}

void ZipCompressor::BeginState(Mode mode)
{
    // A reset drops whatever input or output a stream left open still held.
    const bool reuse = mState == mode && (mode == kUncompressing || mStateLevel == mLevel);
    if (!reuse)
        EndState();
    mStreamEnded = false;
    if (mode == kCompressing)
    {
        ThrowIfFailed(reuse ? deflateReset(&mStream) : deflateInit(&mStream, mLevel));
        mStateLevel = mLevel;
    }
    else
        ThrowIfFailed(reuse ? inflateReset(&mStream) : inflateInit(&mStream));
    mState = mode;
    mOpen = true;
}

void ZipCompressor::PrepareCompress(const void* source, uint32_t sourceSize)
{
    mStream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    mStream.avail_in = sourceSize;
    mStream.next_out = mBuffer.get();
    mStream.avail_out = mBufferSize;
    BeginState(kCompressing);
}

uint32_t ZipCompressor::Compress()
{
    // zlib cannot tell a stream of the other direction from its own.
    if (!mOpen || mState != kCompressing)
        ThrowIfFailed(Z_STREAM_ERROR);
    const int result = deflate(&mStream, Z_FINISH);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        ThrowIfFailed(result);
    mStreamEnded = mStreamEnded || result == Z_STREAM_END;
    return mBufferSize - mStream.avail_out;
}

void ZipCompressor::FinalizeCompress()
{
    // Nothing open to end, as zlib answers for a freed or foreign state.
    if (!mOpen || mState != kCompressing)
        ThrowIfFailed(Z_STREAM_ERROR);
    mOpen = false;
    // deflateEnd of a stream that wrote its end answers Z_OK, so keeping such a
    // state reports the same; any other goes through deflateEnd for its answer.
    if (mKeepsState && mStreamEnded)
        return;
    mState = kIdle;
    ThrowIfFailed(deflateEnd(&mStream));
}

void ZipCompressor::PrepareUncompress(void* destination, uint32_t destinationSize)
{
    mStream.next_out = static_cast<Bytef*>(destination);
    mStream.avail_out = destinationSize;
    mStream.next_in = mBuffer.get();
    mStream.avail_in = 0;
    BeginState(kUncompressing);
}

uint32_t ZipCompressor::Uncompress(uint32_t compressedBytes)
{
    if (!mOpen || mState != kUncompressing)
        ThrowIfFailed(Z_STREAM_ERROR);
    // A count beyond the buffer's end would let zlib read past it.
    const uint32_t left = static_cast<uint32_t>(mBuffer.get() + mBufferSize - mStream.next_in);
    mStream.avail_in = compressedBytes < left ? compressedBytes : left;
    return InflateStep();
}

uint32_t ZipCompressor::UncompressInto(void* destination, uint32_t destinationSize)
{
    if (!mOpen || mState != kUncompressing)
        ThrowIfFailed(Z_STREAM_ERROR);
    // zlib keeps its window of earlier output itself, so the output may move
    // between two calls.
    mStream.next_out = static_cast<Bytef*>(destination);
    mStream.avail_out = destinationSize;
    return InflateStep();
}

uint32_t ZipCompressor::InflateStep()
{
    const uLong before = mStream.total_out;
    const int result = inflate(&mStream, Z_FINISH);
    if (result != Z_STREAM_END && result != Z_BUF_ERROR)
        ThrowIfFailed(result);
    return static_cast<uint32_t>(mStream.total_out - before);
}

void ZipCompressor::FinalizeUncompress()
{
    // inflateEnd only reports a stream that was never set up, so there is nothing
    // to answer; inflateReset readies a kept state whatever its stream left in it.
    if (!mOpen || mState != kUncompressing)
        return;
    mOpen = false;
    if (mKeepsState)
        return;
    mState = kIdle;
    inflateEnd(&mStream);
}

void ZipCompressor::put_BufferSize(uint32_t size)
{
    const uint8_t* const previous = mBuffer.get();
    Compressor::put_BufferSize(size);
    if (mBuffer.get() == previous)
        return;
    if (mOpen && mState == kCompressing)
        ResetBuffer(true);
    else if (mOpen && mState == kUncompressing)
    {
        ResetBuffer(false);
        mStream.avail_in = 0;
    }
}

void ZipCompressor::ResetBuffer(bool forOutput)
{
    if (forOutput)
    {
        mStream.next_out = mBuffer.get();
        mStream.avail_out = mBufferSize;
    }
    else
        mStream.next_in = mBuffer.get();
}

} // namespace qmx
