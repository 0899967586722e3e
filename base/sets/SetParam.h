// The record-id set parameter of a client packet.
//
// Form: a bool presence flag (false for a null set, and then nothing more), then
// the set's own packet form (base/sets/SetForms.h), which begins with its kind
// byte. The whole counts as one parameter.
#pragma once

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_PacketRcv;
class I_PacketSnd;
class Set;

void PutSet(I_PacketSnd* packet, const smart_ptr<Set>& set);

// The set that PutSet wrote, as an empty set of its kind (qmx::ArraySet for kind
// 1, qmx::BitSet for kind 2) that has read the rest of its form; null when the
// flag is false. Any other kind throws qmx::xExternalError ERR_SET_ERROR
// (0x89000): the bytes of an unknown form cannot be stepped over.
smart_ptr<Set> GetSet(I_PacketRcv* packet);

} // namespace qmx
