// qmx::ZC_LinkOnValues_imp: the key fields of a link on key values, asked of the
// server every time; qmx::ZC_LinkOnValues: the final proxy of a link on key values
// (kind 3), a ZC_Link_imp with this part.
//
//   get_PrimaryKeyField  0xB1A91E81  u16 position   u32 table id, u16 field index
//   get_ForeignKeyField  0xA37BA9E7  u16 position   u32 table id, u16 field index
//
// Table id 0 gives null. Otherwise the table is the proxy registered under the id
// (viewed as I_Table, null when it is none), which receives its structure again,
// or a new one from the table factory, which registers it; the result is that
// table's field at the index received (counted from 1), null when the table has
// no such field. Every failure, an error answer included (recorded on the
// connection), gives null: the getters never throw.
//
// The link-on-values stub has its own remote id and connection, given the link's
// at construction; the link's put_RemoteID and put_Connection do not reach it.
// ZC_LinkOnValues answers, in this order: 301 the link-on-values stub's
// I_Connectable (also id 1), 1001 I_Link, 1002 I_Link2, 1008 I_LinkOnValues. The
// registered part is the link stub's connectable, with the same remote id.
#pragma once

#include <cstdint>

#include "base/object/I_Connection.h"
#include "base/object/I_Field.h"
#include "base/object/smart_ptr.h"
#include "remote/fields/ZC_Link.h"
#include "remote/stubs/StubMethod.h"
#include "remote/stubs/ZC_Gen_LinkOnValues.h"

namespace qmx
{

class ZC_LinkOnValues_imp : public ZC_Gen_LinkOnValues
{
public:
    struct Methods
    {
        static const StubMethod kGetPrimaryKeyField;
        static const StubMethod kGetForeignKeyField;
    };

    smart_ptr<I_Field> get_PrimaryKeyField(uint16_t position) const override;
    smart_ptr<I_Field> get_ForeignKeyField(uint16_t position) const override;

private:
    smart_ptr<I_Field> KeyField(const StubMethod& method, uint16_t position) const;
};

class ZC_LinkOnValues final : public ZC_Link_imp, public ZC_LinkOnValues_imp, public ForeignPlugin_imp_NOUnk
{
    QMX_IMPLEMENT_UNKNOWN

public:
    ZC_LinkOnValues(uint32_t remoteID, smart_ptr<I_Connection> connection);
    ~ZC_LinkOnValues() override { LeaveRegistry(); }

    const INTERFACE_ITEM* GetInterfaceTable() const;
    smart_ptr<I_ForeignPlugin> get_ForeignPlugin() override;
};

} // namespace qmx
