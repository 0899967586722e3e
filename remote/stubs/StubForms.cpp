#include "remote/stubs/StubForms.h"

#include "base/errors/xException.h"
#include "remote/packets/PacketParams.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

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

} // namespace qmx
