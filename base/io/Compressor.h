// Compression of blocks into plain zlib streams (RFC 1950: two-byte header,
// deflate data, Adler-32 trailer) and back, in pieces that pass through the
// compressor's own work buffer. No length or marker of the system's own is
// written: whoever stores compressed data keeps the uncompressed length.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>

#include "base/object/I_Unknown.h"
#include "base/object/noncopyable.h"

namespace qmx
{

// Reached through holders of its own type; it has no interface id.
class I_Compressor : public I_Unknown
{
public:
    // No interface id: 0 is never answered, so holders of it upcast plainly.
    static constexpr uint32_t kIID = 0;

    virtual int16_t get_Level() const = 0;
    // zlib's level, 0 to 9 or -1 for its default; used from the next PrepareCompress.
    virtual void put_Level(int16_t level) = 0;
    // A destination size that is always large enough for `inputSize` bytes.
    virtual uint32_t EstimateMaxCompressedBytesFor(uint32_t inputSize) const = 0;

    // Compression: the work buffer receives the output. After PrepareCompress,
    // each Compress answers the bytes now at the start of the work buffer; the
    // caller takes them, calls ResetBuffer(true) and repeats until Compress
    // answers 0, then calls FinalizeCompress.
    virtual void PrepareCompress(const void* source, uint32_t sourceSize) = 0;
    virtual uint32_t Compress() = 0;
    virtual void FinalizeCompress() = 0;

    // Decompression: the work buffer receives the input. The caller puts up to
    // get_BufferSize compressed bytes at its start and calls Uncompress with their
    // count; for the next piece it calls ResetBuffer(false) and refills.
    virtual void PrepareUncompress(void* destination, uint32_t destinationSize) = 0;
    // The bytes that this call added to the destination. A destination that is
    // full or input that ends early is no error (see get_TotalUncompressed).
    virtual uint32_t Uncompress(uint32_t compressedBytes) = 0;
    virtual void FinalizeUncompress() = 0;

    virtual uint8_t* get_Buffer() const = 0;
    virtual uint32_t get_BufferSize() const = 0;
    // Replaces the buffer by a new one of `size` bytes when that is larger (the
    // contents are not kept); a smaller size changes nothing.
    virtual void put_BufferSize(uint32_t size) = 0;
    // true: the output starts again at the buffer's start with its whole size as
    // space. false: the input starts again at the buffer's start.
    virtual void ResetBuffer(bool forOutput) = 0;

    // Added after the fixed slots, so the layout above stays as objects of other
    // libraries expect it. The bytes put into the destination since
    // PrepareUncompress. A caller that knows the uncompressed length compares it
    // with this to detect a short or truncated stream.
    virtual uint64_t get_TotalUncompressed() const = 0;
    // Added after the fixed slots for the same reason. Moves the output of the open
    // decompression to `destination`, with room for `destinationSize` bytes, and
    // goes on with what the last Uncompress (or UncompressInto) left when its room
    // ran out: the compressed bytes it had not taken and the output it held back.
    // Answers the bytes this call added. A caller whose output grows as it comes
    // gives it room a piece at a time and moves it here whenever the room is full.
    virtual uint32_t UncompressInto(void* destination, uint32_t destinationSize) = 0;
};

// Owns the level and the work buffer; its interface table holds only id 1.
class Compressor : public I_Compressor, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    Compressor(int16_t level, uint32_t bufferSize);
    ~Compressor() override;

    int16_t get_Level() const override { return mLevel; }
    void put_Level(int16_t level) override { mLevel = level; }
    // n + 1.001 * n + 12 in extended precision, truncated toward zero; UINT32_MAX
    // when that does not fit in 32 bits.
    uint32_t EstimateMaxCompressedBytesFor(uint32_t inputSize) const override;

    uint8_t* get_Buffer() const override { return mBuffer.get(); }
    uint32_t get_BufferSize() const override { return mBufferSize; }
    void put_BufferSize(uint32_t size) override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

protected:
    int16_t mLevel;
    std::unique_ptr<uint8_t[]> mBuffer;
    uint32_t mBufferSize;
};

// A zlib result other than the accepted ones is thrown as xCompressorError
// 0x86000 with the result as signed decimal text.
class ZipCompressor : public Compressor
{
public:
    // With keepsState, a stream that ended leaves zlib's state in place and the
    // next stream of the same direction and level resets it instead of building
    // it again (about 270 KB zero-filled for deflate): the bytes produced are the
    // same. Meant for a compressor that runs many small streams, as a connection
    // does; the memory stays held until the object goes.
    ZipCompressor(int16_t level, uint32_t bufferSize, bool keepsState = false);
    ~ZipCompressor() override;

    void PrepareCompress(const void* source, uint32_t sourceSize) override;
    uint32_t Compress() override;
    void FinalizeCompress() override;
    void PrepareUncompress(void* destination, uint32_t destinationSize) override;
    uint32_t Uncompress(uint32_t compressedBytes) override;
    uint32_t UncompressInto(void* destination, uint32_t destinationSize) override;
    void FinalizeUncompress() override;
    uint64_t get_TotalUncompressed() const override { return mStream.total_out; }
    void ResetBuffer(bool forOutput) override;
    // A new buffer also becomes the place of the open stream's output (compressing)
    // or input (decompressing), so zlib never touches the released one.
    void put_BufferSize(uint32_t size) override;

    // zlib's allocation callbacks: a zero-filled array of items * size bytes, and
    // its release (nothing for null).
    static voidpf Allocate(voidpf opaque, uInt items, uInt size);
    static void Free(voidpf opaque, voidpf address);

private:
    // One inflate step over what the stream holds; answers the bytes it added.
    uint32_t InflateStep();

    enum Mode : int32_t
    {
        kIdle,
        kCompressing,
        kUncompressing
    };

    // Frees zlib's state, of an open stream or one kept, so that preparing the
    // other direction or destroying the object never leaks it; the result is not
    // looked at.
    void EndState();
    // Readies zlib's state for a new stream of `mode`: a reset of the kept state
    // when it fits, else a new one.
    void BeginState(Mode mode);

    z_stream mStream;
    // What zlib's state in mStream is for; kIdle when there is none.
    Mode mState = kIdle;
    // A stream is open between Prepare and Finalize.
    bool mOpen = false;
    // The open deflate stream has written its end.
    bool mStreamEnded = false;
    // The level the kept deflate state was made with.
    int16_t mStateLevel = 0;
    const bool mKeepsState;
};

} // namespace qmx
