#include "base/values/ValueForms.h"

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Packet.h"

namespace qmx
{
namespace internal
{

void ThrowStreamReadError()
{
    throw xExternalError(kErrStreamReadError);
}

void ThrowBrokenPacket()
{
    throw xExternalError(kErrBrokenReceivedPacket);
}

uint32_t CheckedStreamSize(uint64_t size)
{
    if (size > UINT32_MAX)
        ThrowStreamReadError();
    return static_cast<uint32_t>(size);
}

uint32_t CheckedPacketSize(uint64_t size)
{
    if (size > UINT32_MAX)
        ThrowBrokenPacket();
    return static_cast<uint32_t>(size);
}

void ReadStreamBytes(I_IStream& stream, void* destination, uint32_t count)
{
    if (count == 0)
        return;
    stream.get(destination, count);
    if (stream.get_LastCount() != count)
        ThrowStreamReadError();
}

void ReadPacketBytes(I_PacketRcv& packet, void* destination, uint32_t count)
{
    if (count > 0)
        packet.get_BinaryParam(destination, count);
}

} // namespace internal
} // namespace qmx
