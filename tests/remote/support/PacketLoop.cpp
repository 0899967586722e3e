/*
 * Runs packets through memory streams in place of a socket. SentBytes is the base for sending:
 * SentParameters cuts its result down to the parameters, and a round trip feeds it to a
 * ReceivedPacket. MakeEnvelope bypasses the packet classes, so tests can build envelopes with a
 * wrong length or end marker.
 */
#include "tests/remote/support/PacketLoop.h"

namespace qmx
{
namespace test
{

namespace
{
void AppendBigEndian(Bytes& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}
} // namespace

smart_ptr<I_Compressor> MakeCompressor()
{
    return smart_ptr<I_Compressor>(new ZipCompressor(9, 32768));
}

Bytes SentBytes(const std::function<void(PacketSnd&)>& write)
{
    smart_ptr<MemoryBinaryStream> out(new MemoryBinaryStream());
    PacketSnd packet(*out, 7, 42, nullptr, MakeCompressor(), 0x300);
    write(packet);
    packet.Send();
    return out->get_Bytes();
}

Bytes SentParameters(const std::function<void(PacketSnd&)>& write, uint16_t* count)
{
    uint16_t written = 0;
    const Bytes bytes = SentBytes(
        [&](PacketSnd& packet)
        {
            write(packet);
            // Taken inside the callback because the packet no longer exists once SentBytes
            // returns.
            written = packet.get_ParamCount();
        });
    if (count)
        *count = written;
    return Bytes(bytes.begin() + 26, bytes.end() - 4);
}

ReceivedPacket::ReceivedPacket(const Bytes& bytes)
    : mStream(new MemoryBinaryStream(bytes)), mPacket(*mStream, nullptr, MakeCompressor())
{
    mPacket.Recieve();
}

Bytes MakeEnvelope(const Bytes& plain, int32_t lengthDelta, uint32_t endMarker)
{
    smart_ptr<I_Compressor> zip = MakeCompressor();
    Bytes compressed;
    zip->PrepareCompress(plain.data(), static_cast<uint32_t>(plain.size()));
    // Each round yields one buffer of output, which must be copied before ResetBuffer frees the
    // space; 0 means the stream is complete.
    while (const uint32_t n = zip->Compress())
    {
        compressed.insert(compressed.end(), zip->get_Buffer(), zip->get_Buffer() + n);
        zip->ResetBuffer(true);
    }
    zip->FinalizeCompress();
    Bytes envelope;
    AppendBigEndian(envelope, 0xF5F5F5F5);
    // The 20 covers five 4-byte fields: start marker, three lengths and end marker. With 12
    // compressed bytes and a delta of 0 the field holds 32; a delta of -1 makes it 31 while the
    // bytes stay the same.
    AppendBigEndian(envelope, static_cast<uint32_t>(compressed.size() + 20 + lengthDelta));
    AppendBigEndian(envelope, static_cast<uint32_t>(plain.size()));
    AppendBigEndian(envelope, static_cast<uint32_t>(compressed.size()));
    envelope.insert(envelope.end(), compressed.begin(), compressed.end());
    AppendBigEndian(envelope, endMarker);
    return envelope;
}

} // namespace test
} // namespace qmx
