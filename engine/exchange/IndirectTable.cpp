/*
 * Finds the result table behind a table handle, looking through a cursor if there is one.
 */
#include "engine/exchange/IndirectTable.h"

#include "base/errors/ZsqlInterfaces.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/schema/tables/Table_Indirect.h"

namespace qmx
{

smart_ptr<Table_Indirect> GetIndirectTable(const smart_ptr<I_Table>& table)
{
    // A null table fails both casts and so comes back as null.
    if (const auto* cursor = dynamic_cast<const zsql::I_Cursor*>(table.get()))
        return smart_ptr<Table_Indirect>(dynamic_cast<Table_Indirect*>(cursor->get_Table().get()));
    return smart_ptr<Table_Indirect>(dynamic_cast<Table_Indirect*>(table.get()));
}

} // namespace qmx
