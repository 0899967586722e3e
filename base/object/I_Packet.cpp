/*
 * Restores a packet's parameter count when the guard leaves scope.
 */
#include "base/object/I_Packet.h"

namespace qmx
{

FixParamCount::~FixParamCount()
{
    mPacket.put_ParamCount(mCount);
}

} // namespace qmx
