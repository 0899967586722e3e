// qmx::ZField_Numeric_imp: the field of the integer type codes that have no class of
// their own (Short, Unsigned Short, Medium, Unsigned Medium, Long, Long Long, Unsigned
// Long Long): the field base over a fixed-size value, with its reference count and
// interface table.
#pragma once

#include "engine/schema/fields/Field_Imp.h"

namespace qmx
{

class ZField_Numeric_imp : public Field_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    using Field_Imp::Field_Imp;

    // 601 I_Field, 651 I_FieldEx, 502 I_Encryptable, 554 I_EncryptableEx, 1952 I_SchemaStorable,
    // 608 I_ForeignPlugin.
    const INTERFACE_ITEM* GetInterfaceTable() const;
};

} // namespace qmx
