// A stream that writes every value as its raw bytes.
//
// Byte form: each typed put writes the value's bytes in the machine's order
// (little-endian on the supported machines), nothing swapped, no length or type
// byte added; the widths are those of base/io/I_Stream.h. Text puts write the
// units or bytes alone, without a length and without a terminator.
#pragma once

#include <cstdint>
#include <memory>

#include "base/io/Stream_Imp.h"

namespace qmx
{

// Abstract: a subclass supplies the medium through DoPut, DoGet, get_Eof, CanRead,
// Seek, Tell, Flush, Close and the reference counting. The raw put and get are
// final: every typed operation goes straight through them to DoPut and DoGet, one
// call of the medium per value.
//
// A subclass may push bytes back in front of the unread data (AllocSpaceWBack);
// get hands those out before it asks DoGet for more.
class Binary_Stream : public Stream_Imp, public I_IStream, public I_OStream
{
public:
    ~Binary_Stream() override;

    Binary_Stream(const Binary_Stream&) = delete;
    Binary_Stream& operator=(const Binary_Stream&) = delete;

    // DoPut of the bytes; the last count becomes what it wrote. A short write sets
    // the last error ERR_STREAM_WRITE_ERROR (0x6050B) and throws nothing; a complete
    // one leaves the last error as it was.
    I_OStream& put(const void* buffer, uint32_t count) final;
    // Asks `in` to copy itself into this stream.
    I_OStream& put(I_IStream& in) override;
    // A bool is one byte, 0 or 1.
    I_OStream& put(bool value) override;
    I_OStream& put(uint8_t value) override;
    I_OStream& put(char value) override;
    I_OStream& put(int16_t value) override;
    I_OStream& put(uint16_t value) override;
    I_OStream& put(int32_t value) override;
    I_OStream& put(uint32_t value) override;
    I_OStream& put(float value) override;
    I_OStream& put(double value) override;
    I_OStream& put(int64_t value) override;
    I_OStream& put(uint64_t value) override;
    // count × 2 bytes of the units as they lie in memory; -1 counts up to the
    // terminator. A null text or another negative count writes nothing.
    I_OStream& put(const UChar* text, int32_t count = -1) override;
    // The bytes of the text; the same rules.
    I_OStream& put(const char* text, int32_t count = -1) override;

    // Up to `count` bytes: first the pushed-back ones, then from DoGet until it
    // answers 0 or, once something has arrived, CanRead turns false. A short read
    // is no error: get_LastCount() tells how much arrived.
    I_IStream& get(void* buffer, uint32_t count) final;
    // Copies the rest of this stream into `out` in blocks of 4096 bytes, stopping at
    // the end of this stream or when `out` takes fewer bytes than offered.
    I_IStream& get(I_OStream& out) override;
    // Any byte other than 0 reads as true. A value that did not arrive completely
    // is left unchanged (bool) or partly overwritten (the others).
    I_IStream& get(bool& value) override;
    I_IStream& get(uint8_t& value) override;
    I_IStream& get(char& value) override;
    I_IStream& get(int16_t& value) override;
    I_IStream& get(uint16_t& value) override;
    I_IStream& get(int32_t& value) override;
    I_IStream& get(uint32_t& value) override;
    I_IStream& get(float& value) override;
    I_IStream& get(double& value) override;
    I_IStream& get(int64_t& value) override;
    I_IStream& get(uint64_t& value) override;
    // count × 2 bytes; a count below 0 reads nothing.
    I_IStream& get(UChar* buffer, int32_t count) override;

    // A binary stream has no indentation.
    void IndentRight() override {}
    void IndentLeft() override {}
    void WriteIndent() override {}

protected:
    Binary_Stream() = default;

    // Makes room for `n` bytes in front of the unread pushed-back bytes and returns
    // where the caller writes them; they are read before the older ones. Throws
    // xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513) for a negative `n` or
    // a buffer that would pass 4 GiB; an allocation failure propagates.
    uint8_t* AllocSpaceWBack(int32_t n);
    // Takes up to `count` unread pushed-back bytes into `destination`; returns how
    // many. The buffer is freed once drained.
    uint32_t GetWBack(void* destination, uint32_t count);

private:
    template <class T> I_OStream& PutValue(T value) { return put(&value, sizeof value); }
    template <class T> I_IStream& GetValue(T& value) { return get(&value, sizeof value); }

    // Put-back buffer: bytes from mWBackRead up to mWBackEnd are unread.
    std::unique_ptr<uint8_t[]> mWBack;
    uint32_t mWBackEnd = 0;
    uint32_t mWBackRead = 0;
};

} // namespace qmx
