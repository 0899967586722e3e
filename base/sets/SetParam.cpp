/*
 * Writes and reads a set that may be null as one packet parameter, choosing the class to create
 * from the form's kind byte.
 */
#include "base/sets/SetParam.h"

#include "base/object/I_Packet.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetForms.h"

namespace qmx
{

void PutSet(I_PacketSnd* packet, const smart_ptr<Set>& set)
{
    FixParamCount count(*packet, static_cast<uint16_t>(packet->get_ParamCount() + 1));
    packet->put_BoolParam(static_cast<bool>(set));
    if (set)
        set->To(packet, true);
}

smart_ptr<Set> GetSet(I_PacketRcv* packet)
{
    if (!packet->get_BoolParam())
        return nullptr;
    smart_ptr<Set> set;
    switch (packet->get_UCharParam())
    {
    case internal::kArraySetForm:
        set = new ArraySet(0);
        break;
    case internal::kBitSetForm:
        set = new BitSet(0);
        break;
    default:
        internal::ThrowBadSetForm("GetSet");
    }
    // The kind byte is already consumed here, and `set` holds a reference, so a throwing From
    // releases the new set.
    set->From(packet, true);
    return set;
}

} // namespace qmx
