/*
 * Reads set results, checks file locations and runs the remote Diagnose, which joins that check
 * with a RemoteCall of its own.
 */
#include "remote/stubs/StubForms.h"

#include "base/errors/xException.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/FileTransfer.h"
#include "remote/packets/PacketParams.h"

namespace qmx
{

namespace
{


} // namespace

smart_ptr<BitSet> ReadBitSet(I_PacketRcv& answer)
{
    smart_ptr<BitSet> set;
    GetBitSet(answer, set);
    return set;
}

smart_ptr<ArraySet> ReadArraySet(I_PacketRcv& answer)
{
    smart_ptr<ArraySet> set;
    GetArraySet(answer, set);
    return set;
}

void CheckFileLocation(const smart_ptr<I_Location>& location)
{
    if (!location || !location->get_Path() || location->get_Path()->isEmpty())
        throw xInternalError(kErrInvalidParameter, "a file location without a path");
}

bool CallRemoteDiagnose(const ZC_Connectable_Imp& proxy, uint32_t command, const smart_ptr<I_Location>& location,
                        EVerboseLevel level)
{
    // Comes before the location check, so a proxy with id 0 answers false even when the location
    // has no path.
    if (proxy.get_RemoteID() == 0)
        return false;
    if (location)
        CheckFileLocation(location);
    RemoteCall call(proxy, command);
    // The step through uint16_t keeps the low 16 bits: a level of 0xFFFF travels as -1.
    call.get_Request().put_ShortParam(static_cast<int16_t>(static_cast<uint16_t>(level)));
    call.get_Request().put_BoolParam(location.get() != nullptr);
    if (!call.Exchange(false))
        return false;
    // Read before the file, as the answer holds them in this order.
    const bool result = call.get_Response().get_BoolParam();
    if (location)
        GetFile(call.get_Response(), location);
    return result;
}

} // namespace qmx
