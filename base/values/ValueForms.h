// Reading the data of the variable-length values (binary and text) from streams
// and packets. Lengths in those forms come from a file or from the other side of a
// connection, so a reader never trusts them:
// - every size derived from a length is computed in 64 bits, and one that does not
//   fit in 32 bits is refused (ThrowStreamReadError for streams, ThrowBrokenPacket
//   for packets);
// - a stream that delivers fewer bytes than the form announced is refused with
//   ThrowStreamReadError; a packet refuses a read past its own end itself;
// - a buffer for a long run grows only as its bytes arrive (ReadIntoNewBuffer), so a
//   huge length in a short form never makes the reader allocate it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace qmx
{

class I_IStream;
class I_PacketRcv;
class I_Serializable;
class I_Value;

namespace internal
{

constexpr uint32_t kErrStreamReadError = 0x6050A;      // ERR_STREAM_READ_ERROR
constexpr uint32_t kErrBrokenReceivedPacket = 0x82515; // ERR_CONNECTION_BROKEN_RECEIVED_PACKET

// xExternalError ERR_STREAM_READ_ERROR (0x6050A).
[[noreturn]] void ThrowStreamReadError();
// xExternalError ERR_CONNECTION_BROKEN_RECEIVED_PACKET (0x82515).
[[noreturn]] void ThrowBrokenPacket();

// `size` as a 32-bit size, or the error of the medium when it does not fit.
uint32_t CheckedStreamSize(uint64_t size);
uint32_t CheckedPacketSize(uint64_t size);

// Exactly `count` raw bytes of the stream, or ThrowStreamReadError.
void ReadStreamBytes(I_IStream& stream, void* destination, uint32_t count);
// `count` bytes of the next binary parameter; the packet throws on a short packet.
void ReadPacketBytes(I_PacketRcv& packet, void* destination, uint32_t count);

// The content of a value that the peer flagged not null, read through the value's
// packet form `form`; the value is not null after it. A text's form says "no
// text" for the empty text, which a nullable text value reads as NULL on its own:
// the flag said otherwise, so that value is the empty text.
void ReadNotNullContent(I_PacketRcv& packet, I_Serializable& form, I_Value& value);

// Runs up to this many bytes are read straight into a buffer of their final size.
constexpr uint32_t kDirectReadLimit = 64 * 1024;

// A new zero-filled buffer of max(size, count) bytes (rounded up to whole Units)
// whose first `count` bytes come from read(destination, n), called for consecutive
// pieces. Above kDirectReadLimit the buffer starts at that size and
// doubles as pieces arrive, the last step taking exactly `size` bytes. Whatever
// `read` throws passes to the caller and the partial buffer is freed.
template <class Unit, class Read> std::unique_ptr<Unit[]> ReadIntoNewBuffer(uint32_t size, uint32_t count, Read&& read)
{
    const auto units = [](uint64_t bytes) { return static_cast<size_t>((bytes + sizeof(Unit) - 1) / sizeof(Unit)); };
    size = std::max(size, count);
    if (count <= kDirectReadLimit)
    {
        std::unique_ptr<Unit[]> buffer(new Unit[units(size)]());
        if (count > 0)
            read(buffer.get(), count);
        return buffer;
    }
    std::unique_ptr<Unit[]> buffer;
    uint32_t done = 0;
    uint64_t room = 0;
    while (done < count)
    {
        uint64_t next = std::max<uint64_t>(kDirectReadLimit, 2 * room);
        if (next >= count)
            next = size;
        std::unique_ptr<Unit[]> grown(new Unit[units(next)]());
        if (done > 0)
            std::memcpy(grown.get(), buffer.get(), done);
        buffer = std::move(grown);
        room = next;
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(next, count)) - done;
        read(reinterpret_cast<uint8_t*>(buffer.get()) + done, piece);
        done += piece;
    }
    return buffer;
}

} // namespace internal
} // namespace qmx
