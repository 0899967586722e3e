// Stream and packet forms of the record-id sets, shared by their readers and
// writers.
//
// Array set (kind 1):
//   field     size        value
//   kind      1           1
//   capacity  4           capacity in bytes (4 x ids); 0 ends the form (no buffer)
//   used      4           count in bytes (4 x ids); 0 ends the form (empty set)
//   ids       used        the used ids in array order, each as it lies in memory
//   sorted    1           the sorted flag, 0 or 1
//
// Bit set (kind 2):
//   field     size        value
//   kind      1           2
//   length    4           byte length of the bit buffer; 0 ends the form (no buffer)
//   bits      length      the whole buffer, bits above MaxValue included
//   MaxValue  4           MaxValue
//
// In a binary stream every number is in the machine's order (little-endian). In
// a packet the kind goes with put_UCharParam, each 4-byte number with
// put_ULongParam (most significant byte first), the ids or bits with
// put_BinaryParam (as they lie in memory: each id least significant byte first)
// and the flag with put_BoolParam; the whole form counts as one parameter.
//
// A reader takes the kind byte, makes an empty set of that kind and lets its From
// read the rest. From rejects a form in which capacity or used is not a multiple
// of 4, used exceeds capacity, a bit length is not a multiple of 4, MaxValue
// exceeds 8 x length, or the data ends early; it throws qmx::xExternalError
// ERR_SET_ERROR (0x89000) with the reader's name (a packet whose body ends early
// throws its own error) and never writes past what it allocated. Buffers grow only
// as the bytes actually arrive, so a huge length in a short form cannot make the
// reader allocate it; an array set's capacity beyond its ids, which no byte
// backs, is honoured up to 2^20 ids.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/I_Packet.h"

namespace qmx
{

class I_IStream;
class I_OStream;

namespace internal
{

constexpr uint8_t kArraySetForm = 1;
constexpr uint8_t kBitSetForm = 2;

// xExternalError ERR_SET_ERROR with `reader` as its parameter.
[[noreturn]] void ThrowBadSetForm(const char* reader);

// The fields of a form, written to a stream or a packet.
class FormWriter
{
public:
    virtual ~FormWriter();
    virtual void PutKind(uint8_t kind) = 0;
    virtual void PutU32(uint32_t value) = 0;
    virtual void PutBytes(const void* bytes, uint32_t count) = 0;
    virtual void PutBool(bool value) = 0;
};

class StreamFormWriter final : public FormWriter
{
public:
    explicit StreamFormWriter(I_OStream& stream) : mStream(stream) {}
    void PutKind(uint8_t kind) override;
    void PutU32(uint32_t value) override;
    void PutBytes(const void* bytes, uint32_t count) override;
    void PutBool(bool value) override;

private:
    I_OStream& mStream;
};

// The whole form counts as one parameter of the packet, also when writing throws.
class PacketFormWriter final : public FormWriter
{
public:
    explicit PacketFormWriter(I_PacketSnd& packet);
    void PutKind(uint8_t kind) override;
    void PutU32(uint32_t value) override;
    void PutBytes(const void* bytes, uint32_t count) override;
    void PutBool(bool value) override;

private:
    I_PacketSnd& mPacket;
    FixParamCount mCount;
};

// The fields of a form, read from a stream or a packet. A field that does not
// arrive whole throws (a stream reader with ERR_SET_ERROR, a packet with the
// packet's own error).
class FormReader
{
public:
    // `reader` names the reading operation in the errors thrown.
    explicit FormReader(const char* reader) : mReader(reader) {}
    virtual ~FormReader();
    virtual uint32_t GetU32() = 0;
    virtual bool GetBool() = 0;
    // `bytes` bytes (a multiple of 4) as words. The buffer grows only as the
    // bytes arrive, so a huge length in a short form is never allocated.
    std::vector<uint32_t> GetWords(uint32_t bytes);
    [[noreturn]] void Fail() const { ThrowBadSetForm(mReader); }

protected:
    virtual void GetBytes(void* destination, uint32_t count) = 0;

    const char* mReader;
};

class StreamFormReader final : public FormReader
{
public:
    StreamFormReader(I_IStream& stream, const char* reader) : FormReader(reader), mStream(stream) {}
    uint32_t GetU32() override;
    bool GetBool() override;

private:
    void GetBytes(void* destination, uint32_t count) override;

    I_IStream& mStream;
};

class PacketFormReader final : public FormReader
{
public:
    PacketFormReader(I_PacketRcv& packet, const char* reader) : FormReader(reader), mPacket(packet) {}
    uint32_t GetU32() override;
    bool GetBool() override;

private:
    void GetBytes(void* destination, uint32_t count) override;

    I_PacketRcv& mPacket;
};

} // namespace internal
} // namespace qmx
