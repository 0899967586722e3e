// Common state of the stream implementations: the last error and the last count,
// and the two operations through which a stream reaches its medium.
#pragma once

#include <cstdint>

#include "base/io/I_Stream.h"

namespace qmx
{

// Abstract: reference counting, QueryInterface, Seek, Tell, Flush, Close and the
// medium (DoPut, DoGet) come from the concrete stream.
class Stream_Imp : public virtual I_Stream
{
public:
    // Out of line, so that the class's vtable lives in libzbase.
    ~Stream_Imp() override;

    uint32_t get_LastError() const override { return mLastError; }
    uint32_t get_LastCount() const override { return mLastCount; }
    // Unknown at this level.
    uint64_t get_ByteSize() const override { return 0; }
    void* get_Handle() const override { return nullptr; }
    // Forgets the last error.
    void Reset() override { mLastError = 0; }

    // Writes up to `count` bytes to the medium; returns the bytes actually written.
    virtual uint32_t DoPut(const void* buffer, uint32_t count) = 0;
    // Reads up to `count` bytes; returns the bytes actually read, 0 at the end of the data.
    virtual uint32_t DoGet(void* buffer, uint32_t count) = 0;

protected:
    uint32_t mLastError = 0;
    uint32_t mLastCount = 0;
};

} // namespace qmx
