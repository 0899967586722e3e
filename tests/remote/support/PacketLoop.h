// Packets through memory for the client's packet tests: what a PacketSnd sends
// lands in a byte vector, and a PacketRcv reads a byte vector as if it came from a
// socket.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/io/Compressor.h"
#include "base/object/smart_ptr.h"
#include "remote/packets/Packet.h"
#include "tests/support/MemoryBinaryStream.h"

namespace qmx
{
namespace test
{

using Bytes = std::vector<uint8_t>;

// The connection's compressor: zlib level 9 with a 32768-byte buffer.
smart_ptr<I_Compressor> MakeCompressor();

// The bytes that one packet (remote id 7, command 42, version 0x300) sends after
// `write` put its parameters.
Bytes SentBytes(const std::function<void(PacketSnd&)>& write);
// The parameter bytes of such a packet (after the 26-byte header, before the end
// marker) and its parameter count.
Bytes SentParameters(const std::function<void(PacketSnd&)>& write, uint16_t* count = nullptr);

// A received packet over bytes held in memory; Recieve has run.
class ReceivedPacket
{
public:
    explicit ReceivedPacket(const Bytes& bytes);
    PacketRcv& get() { return mPacket; }
    PacketRcv* operator->() { return &mPacket; }

private:
    smart_ptr<MemoryBinaryStream> mStream;
    PacketRcv mPacket;
};

// Sends `write`'s packet and receives it again.
class RoundTrip : public ReceivedPacket
{
public:
    explicit RoundTrip(const std::function<void(PacketSnd&)>& write) : ReceivedPacket(SentBytes(write)) {}
};

// An envelope around `plain` put together by hand: the zlib stream of `plain`,
// with `lengthDelta` added to the envelope length and the given end marker.
Bytes MakeEnvelope(const Bytes& plain, int32_t lengthDelta = 0, uint32_t endMarker = 0xF6F6F6F6);

} // namespace test
} // namespace qmx
