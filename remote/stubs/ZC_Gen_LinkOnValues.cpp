/*
 * Asks the remote object for the number of key fields, while both key-field getters answer null
 * here without a packet.
 */
#include "remote/stubs/ZC_Gen_LinkOnValues.h"

#include "base/object/I_Field.h"
#include "remote/stubs/RemoteCall.h"

namespace qmx
{

using M = ZC_Gen_LinkOnValues::Methods;

const StubMethod M::kGetFieldCount{"get_FieldCount", 0xDA8719A6, StubMethod::kNoThrow};
const StubMethod M::kGetPrimaryKeyField{"get_PrimaryKeyField", 0, StubMethod::kLocal};
const StubMethod M::kGetForeignKeyField{"get_ForeignKeyField", 0, StubMethod::kLocal};

// A failed call gives 0, so a loop over positions 1 to count then runs zero times.
uint16_t ZC_Gen_LinkOnValues::get_FieldCount() const
{
    return CallRemote<uint16_t>(*this, M::kGetFieldCount, NoParameters,
                                [](I_PacketRcv& answer) { return answer.get_UShortParam(); });
}

// The position is ignored, so even a valid one gives null.
smart_ptr<I_Field> ZC_Gen_LinkOnValues::get_PrimaryKeyField(uint16_t) const
{
    return nullptr;
}

smart_ptr<I_Field> ZC_Gen_LinkOnValues::get_ForeignKeyField(uint16_t) const
{
    return nullptr;
}

} // namespace qmx
