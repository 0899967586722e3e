/*
 * Finds the key fields of a link on key values by asking the server for a table and a field index,
 * then looking the field up in the local table proxy. Both getters share one routine and differ
 * only in the method they name. The final class adds this part to the common link proxy and gives
 * it the same identity.
 */
#include "remote/fields/ZC_LinkOnValues.h"

#include <utility>

#include "base/object/I_Table.h"
#include "remote/stubs/ObjectResults.h"
#include "remote/stubs/ProxyFactories.h"
#include "remote/stubs/RemoteCall.h"

namespace qmx
{

using M = ZC_LinkOnValues_imp::Methods;

const StubMethod M::kGetPrimaryKeyField{"get_PrimaryKeyField", 0xB1A91E81, StubMethod::kNoThrow};
const StubMethod M::kGetForeignKeyField{"get_ForeignKeyField", 0xA37BA9E7, StubMethod::kNoThrow};

smart_ptr<I_Field> ZC_LinkOnValues_imp::get_PrimaryKeyField(uint16_t position) const
{
    return KeyField(M::kGetPrimaryKeyField, position);
}

smart_ptr<I_Field> ZC_LinkOnValues_imp::get_ForeignKeyField(uint16_t position) const
{
    return KeyField(M::kGetForeignKeyField, position);
}

smart_ptr<I_Field> ZC_LinkOnValues_imp::KeyField(const StubMethod& method, uint16_t position) const
{
    // The position goes out unchecked, and the second lambda turns the answer into a field.
    return CallRemote<smart_ptr<I_Field>>(
        *this, method, [position](I_PacketSnd& request) { request.put_UShortParam(position); },
        [this](I_PacketRcv& answer) -> smart_ptr<I_Field>
        {
            // The table is read first because its id precedes the index in the answer. The local
            // pointer also holds the table during the lookup.
            const smart_ptr<I_Table> table = ReadObjectResult<I_Table>(answer, *this, TableResult());
            const uint16_t index = answer.get_UShortParam();
            // Indexes run from 1 to the field count: with two fields, 1 and 2 are looked up, while
            // 0 and 3 give null.
            if (!table || index == 0 || index > table->get_FieldCount())
                return nullptr;
            return table->get_Field(index);
        });
}

// The base gets a copy because the body still needs the connection. A null one makes the base
// constructor throw, so the body never runs with it.
ZC_LinkOnValues::ZC_LinkOnValues(uint32_t remoteID, smart_ptr<I_Connection> connection)
    : ZC_Link_imp(remoteID, connection)
{
    ZC_Gen_LinkOnValues::put_RemoteID(remoteID);
    ZC_Gen_LinkOnValues::put_Connection(std::move(connection));
}

const INTERFACE_ITEM* ZC_LinkOnValues::GetInterfaceTable() const
{
    const ZC_Gen_LinkOnValues* keys = this;
    static const INTERFACE_ITEM table[] = {
        {IID_I_Connectable, OffsetOfPart(this, static_cast<const I_Connectable*>(keys))},
        {IID_I_Link, OffsetOfPart(this, static_cast<const I_Link*>(this))},
        {IID_I_Link2, OffsetOfPart(this, static_cast<const I_Link2*>(this))},
        {IID_I_LinkOnValues, OffsetOfPart(this, static_cast<const I_LinkOnValues*>(this))},
        {0, 0}};
    return table;
}

smart_ptr<I_ForeignPlugin> ZC_LinkOnValues::get_ForeignPlugin()
{
    return smart_ptr<I_ForeignPlugin>(static_cast<I_ForeignPlugin*>(this));
}

} // namespace qmx
