// qmx::GetIndirectTable: the result table behind a table or a cursor.
#pragma once

#include "base/object/I_Table.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class Table_Indirect;

// A cursor's table, or the table itself, as a result table (qmx::Table_Indirect);
// null for null and for any other kind of table.
smart_ptr<Table_Indirect> GetIndirectTable(const smart_ptr<I_Table>& table);

} // namespace qmx
