/*
 * Supplies an entry's interface table and the name by which statements know it.
 */
#include "engine/sql/grammar/TableOrAlias.h"

namespace qmx
{

const INTERFACE_ITEM* TableOrAlias::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

const String& TableOrAlias::get_Name() const
{
    // Without a table the empty alias is returned, so a null mTable is not dereferenced.
    if (!mAlias.isEmpty() || !mTable)
        return mAlias;
    return mTable->get_Name();
}

} // namespace qmx
