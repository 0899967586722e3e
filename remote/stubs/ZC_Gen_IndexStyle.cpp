/*
 * Forwards the id, name and temporary flag of an index style to the remote side; the name is kept
 * in a string that all instances share.
 */
#include "remote/stubs/ZC_Gen_IndexStyle.h"

#include "base/text/String.h"
#include "remote/stubs/StubForms.h"

namespace qmx
{

using M = ZC_Gen_IndexStyle::Methods;

const StubMethod M::kGetID{"get_ID", 0x77451AD8, StubMethod::kNoThrow};
const StubMethod M::kGetName{"get_Name", 0xB5B9E0D0, StubMethod::kNoThrow};
const StubMethod M::kGetIsTemporary{"get_IsTemporary", 0xEA5CD10F, StubMethod::kNoThrow};
const StubMethod M::kPutName{"put_Name", 0x32B06620, StubMethod::kThrows};

namespace
{
// Never defined, since it serves only as a template argument that selects the shared string.
struct NameTag;
} // namespace

uint32_t ZC_Gen_IndexStyle::get_ID() const
{
    return CallRemote<uint32_t>(*this, M::kGetID, NoParameters, ReadU32);
}

const String& ZC_Gen_IndexStyle::get_Name() const
{
    // The reference leads to shared storage, so copy the text if it must survive another get_Name,
    // even one on a different index style.
    return CallRemoteSharedString<NameTag>(*this, M::kGetName);
}

bool ZC_Gen_IndexStyle::get_IsTemporary() const
{
    return CallRemote<bool>(*this, M::kGetIsTemporary, NoParameters, ReadBool);
}

void ZC_Gen_IndexStyle::put_Name(const String& name)
{
    CallRemoteNoResult(*this, M::kPutName, [&](I_PacketSnd& request) { request.put_StringParam(name); });
}

} // namespace qmx
