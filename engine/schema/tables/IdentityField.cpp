/*
 * Looks a table's identity field up afresh on each call by walking its fields, so nothing is
 * cached here.
 */
#include "engine/schema/tables/IdentityField.h"

#include "base/object/I_Field.h"
#include "base/object/I_Table.h"

namespace qmx
{

smart_ptr<I_Field> IdentityFieldOf(const I_Table& table)
{
    for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
    {
        smart_ptr<I_Field> field = table.get_Field(i);
        if (field && field->get_Identity())
            return field;
    }
    return nullptr;
}

} // namespace qmx
