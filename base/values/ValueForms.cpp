/*
 * Checks sizes and moves raw bytes for readers of variable-length values, with one error for
 * streams and another for packets.
 */
#include "base/values/ValueForms.h"

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Packet.h"
#include "base/values/I_Serializable.h"
#include "base/values/I_Value.h"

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
    // The limit itself passes; 4294967296, one more, is refused, where the bare cast would turn it
    // into 0.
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
    // With nothing to read the stream is left alone, so destination may be null here.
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

void ReadNotNullContent(I_PacketRcv& packet, I_Serializable& form, I_Value& value)
{
    form.From(&packet, true);
    // The test has to follow From: what From reads through form is looked at here through value.
    if (value.get_IsNull() && value.get_Category() == kCategoryString)
        value.put_String(u"", nullptr);
}

} // namespace internal
} // namespace qmx
