// The stream interfaces: typed data in sequence.
//
// I_IStream and I_OStream both derive from I_Stream as a virtual base, so a class
// that implements both has one I_Stream part and one reference count. Every get
// and put returns the stream itself so that calls chain.
//
// Widths of the typed operations (the binary contract, fixed at the 32-bit sizes):
//   bool 1, uint8_t 1, char 1, int16_t 2, uint16_t 2, int32_t 4, uint32_t 4,
//   float 4, double 8, int64_t 8, uint64_t 8.
// UTF-16 text is qmx::UChar; a 16-bit number is uint16_t, a distinct type.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_IStream;
class I_OStream;

// Origin of I_Stream::Seek.
enum ESeekMode : int32_t
{
    kFromStart = 0,       // new position = position
    kFromCurrent = 1,     // current + position
    kBackFromCurrent = 2, // current - position
    kBackFromEnd = 3      // length - position
};

// No interface id of its own: it is reached through I_IStream or I_OStream.
class I_Stream : public I_Unknown
{
public:
    // No interface id: 0 is never answered, so holders of it upcast plainly.
    static constexpr uint32_t kIID = 0;

    // Error code of the last failed operation, 0 when none.
    virtual uint32_t get_LastError() const = 0;
    // Bytes moved by the last raw transfer.
    virtual uint32_t get_LastCount() const = 0;
    virtual uint64_t get_ByteSize() const = 0;
    virtual void* get_Handle() const = 0;
    // Returns the new position.
    virtual uint64_t Seek(uint64_t position, ESeekMode origin) = 0;
    virtual uint64_t Tell() const = 0;
    virtual void Flush() = 0;
    virtual void Close() = 0;
    virtual void Reset() = 0;
};

class I_IStream : public virtual I_Stream
{
public:
    static constexpr uint32_t kIID = IID_I_IStream;

    virtual bool get_Eof() const = 0;
    virtual bool CanRead() const = 0;

    // Raw bytes; how many arrived is get_LastCount().
    virtual I_IStream& get(void* buffer, uint32_t count) = 0;
    // Copies the rest of this stream into `out`.
    virtual I_IStream& get(I_OStream& out) = 0;

    virtual I_IStream& get(bool& value) = 0;
    virtual I_IStream& get(uint8_t& value) = 0;
    virtual I_IStream& get(char& value) = 0;
    virtual I_IStream& get(int16_t& value) = 0;
    virtual I_IStream& get(uint16_t& value) = 0;
    virtual I_IStream& get(int32_t& value) = 0;
    virtual I_IStream& get(uint32_t& value) = 0;
    virtual I_IStream& get(float& value) = 0;
    virtual I_IStream& get(double& value) = 0;
    virtual I_IStream& get(int64_t& value) = 0;
    virtual I_IStream& get(uint64_t& value) = 0;

    // `count` UTF-16 units.
    virtual I_IStream& get(UChar* buffer, int32_t count) = 0;
};

class I_OStream : public virtual I_Stream
{
public:
    static constexpr uint32_t kIID = IID_I_OStream;

    // Raw bytes.
    virtual I_OStream& put(const void* buffer, uint32_t count) = 0;
    // Copies `in` into this stream.
    virtual I_OStream& put(I_IStream& in) = 0;

    virtual I_OStream& put(bool value) = 0;
    virtual I_OStream& put(uint8_t value) = 0;
    virtual I_OStream& put(char value) = 0;
    virtual I_OStream& put(int16_t value) = 0;
    virtual I_OStream& put(uint16_t value) = 0;
    virtual I_OStream& put(int32_t value) = 0;
    virtual I_OStream& put(uint32_t value) = 0;
    virtual I_OStream& put(float value) = 0;
    virtual I_OStream& put(double value) = 0;
    virtual I_OStream& put(int64_t value) = 0;
    virtual I_OStream& put(uint64_t value) = 0;

    // Text; a count of -1 means up to the terminating zero. The default count also
    // keeps put("text") from binding to put(bool).
    virtual I_OStream& put(const UChar* text, int32_t count = -1) = 0;
    virtual I_OStream& put(const char* text, int32_t count = -1) = 0;

    virtual void IndentRight() = 0;
    virtual void IndentLeft() = 0;
    virtual void WriteIndent() = 0;
};

} // namespace qmx
