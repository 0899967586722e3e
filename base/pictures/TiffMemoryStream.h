// A TIFF file in memory for libtiff's client procedures: read from the caller's bytes,
// or written into a growing array. Errors and warnings of libtiff are not printed; the
// first error message is kept for the exception that reports the failure. Making a
// stream opens libtiff on first use and throws when it cannot.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/pictures/TiffLibrary.h"

namespace qmx
{

class TiffMemoryStream
{
public:
    // A stream that reads `size` bytes at `data` (kept by the caller).
    TiffMemoryStream(const uint8_t* data, uint32_t size);
    // An empty stream to write into.
    TiffMemoryStream();
    ~TiffMemoryStream();

    TiffMemoryStream(const TiffMemoryStream&) = delete;
    TiffMemoryStream& operator=(const TiffMemoryStream&) = delete;

    struct Closer
    {
        void operator()(TIFF* tiff) const { Tiff().TIFFClose(tiff); }
    };
    using Handle = std::unique_ptr<TIFF, Closer>;

    // libtiff on this stream ("r" or "w"); empty when libtiff refuses it. The stream
    // must outlive the handle.
    Handle Open(const char* mode);

    // The bytes written so far.
    const std::vector<uint8_t>& GetWritten() const { return mWritten; }
    // The first error that libtiff reported, or `fallback` when none was.
    const char* GetError(const char* fallback) const;

private:
    static tmsize_t Read(thandle_t stream, void* buffer, tmsize_t count);
    static tmsize_t Write(thandle_t stream, void* buffer, tmsize_t count);
    static toff_t Seek(thandle_t stream, toff_t offset, int origin);
    static int Close(thandle_t stream);
    static toff_t Size(thandle_t stream);
    static int Map(thandle_t stream, void** base, toff_t* size);
    static void Unmap(thandle_t stream, void* base, toff_t size);
    static int OnError(TIFF* tiff, void* stream, const char* module, const char* format, va_list arguments);
    static int OnWarning(TIFF* tiff, void* stream, const char* module, const char* format, va_list arguments);

    uint64_t Length() const;

    const TiffFunctions& mLib = Tiff();
    const uint8_t* mSource;
    uint64_t mSourceSize;
    bool mWriting;
    std::vector<uint8_t> mWritten;
    uint64_t mPos = 0;
    char mError[256] = ""; // a fixed array: nothing may throw inside libtiff
};

} // namespace qmx
