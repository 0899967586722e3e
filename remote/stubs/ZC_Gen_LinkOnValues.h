// qmx::ZC_Gen_LinkOnValues: the stub of I_LinkOnValues, the face of a link on key
// values. Positions of key fields start at 1.
//
//   method               command     answer after 79
//   get_FieldCount       0xDA8719A6  u16   default 0
//   get_PrimaryKeyField  local       null
//   get_ForeignKeyField  local       null
//
// The key-field getters are the final proxy's to answer.
#pragma once

#include "base/object/I_Link.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

class ZC_Gen_LinkOnValues : public I_LinkOnValues, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetFieldCount;
        static const StubMethod kGetPrimaryKeyField;
        static const StubMethod kGetForeignKeyField;
    };

    uint16_t get_FieldCount() const override;
    smart_ptr<I_Field> get_PrimaryKeyField(uint16_t position) const override;
    smart_ptr<I_Field> get_ForeignKeyField(uint16_t position) const override;
};

} // namespace qmx
