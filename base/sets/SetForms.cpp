/*
 * Moves the fields of a set form between memory and a stream or packet, so that one reading or
 * writing routine can serve both carriers. The stream reader checks after each read how much
 * arrived and fails with the set error, while the packet reader leaves short data to the packet.
 * Long fields pass through GetWords, which calls the carrier's GetBytes piece by piece.
 */
#include "base/sets/SetForms.h"

#include <algorithm>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"

namespace qmx
{
namespace internal
{

namespace
{

constexpr uint32_t kErrSetError = 0x89000; // ERR_SET_ERROR

// The first piece read of a long field; each later piece is as long as what has
// arrived so far.
constexpr uint32_t kFirstPiece = 64 * 1024;

} // namespace

void ThrowBadSetForm(const char* reader)
{
    throw xExternalError(kErrSetError, reader);
}

FormWriter::~FormWriter() = default;

void StreamFormWriter::PutKind(uint8_t kind)
{
    mStream.put(kind);
}

void StreamFormWriter::PutU32(uint32_t value)
{
    mStream.put(value);
}

void StreamFormWriter::PutBytes(const void* bytes, uint32_t count)
{
    mStream.put(bytes, count);
}

void StreamFormWriter::PutBool(bool value)
{
    mStream.put(value);
}

// The target count is taken here, before a field is written, so it is one more than before the
// form however many puts follow.
PacketFormWriter::PacketFormWriter(I_PacketSnd& packet)
    : mPacket(packet), mCount(packet, static_cast<uint16_t>(packet.get_ParamCount() + 1))
{
}

void PacketFormWriter::PutKind(uint8_t kind)
{
    mPacket.put_UCharParam(kind);
}

void PacketFormWriter::PutU32(uint32_t value)
{
    mPacket.put_ULongParam(value);
}

void PacketFormWriter::PutBytes(const void* bytes, uint32_t count)
{
    mPacket.put_BinaryParam(bytes, count);
}

void PacketFormWriter::PutBool(bool value)
{
    mPacket.put_BoolParam(value);
}

FormReader::~FormReader() = default;

// Pieces double the buffer: 200 KiB arrives as 64, 64 and 72 KiB.
std::vector<uint32_t> FormReader::GetWords(uint32_t bytes)
{
    if (bytes % 4)
        Fail();
    std::vector<uint32_t> words;
    uint32_t done = 0;
    while (done < bytes)
    {
        const uint32_t piece = std::min(bytes - done, std::max(done, kFirstPiece));
        words.resize((static_cast<size_t>(done) + piece) / 4);
        // The address is taken anew for each piece because resize may have moved the words.
        GetBytes(reinterpret_cast<uint8_t*>(words.data()) + done, piece);
        done += piece;
    }
    return words;
}

uint32_t StreamFormReader::GetU32()
{
    uint32_t value = 0;
    mStream.get(value);
    if (mStream.get_LastCount() != sizeof value)
        Fail();
    return value;
}

bool StreamFormReader::GetBool()
{
    bool value = false;
    mStream.get(value);
    if (mStream.get_LastCount() != sizeof value)
        Fail();
    return value;
}

void StreamFormReader::GetBytes(void* destination, uint32_t count)
{
    mStream.get(destination, count);
    if (mStream.get_LastCount() != count)
        Fail();
}

uint32_t PacketFormReader::GetU32()
{
    return mPacket.get_ULongParam();
}

bool PacketFormReader::GetBool()
{
    return mPacket.get_BoolParam();
}

void PacketFormReader::GetBytes(void* destination, uint32_t count)
{
    mPacket.get_BinaryParam(destination, count);
}

} // namespace internal
} // namespace qmx
