// Lookups of a table among the entries of a FROM list or in an array of tables. Names
// are compared ignoring case; the first match in array order wins; positions are
// 1-based.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/interfaces/I_TableEx.h"

#include "base/object/I_Table.h"

namespace qmx
{

using TableOrAliasArray = ArrayOfSmartPtrs<smart_ptr<TableOrAlias>>;

// The table of the first entry whose name (its alias, or its table's name when it has
// none) equals `name` ignoring case, with its 1-based place in `place`. Null and 0
// when no entry matches or there are no entries.
smart_ptr<I_TableEx> FindTableEx(smart_ptr<TableOrAliasArray> entries, const String& name, uint32_t& place);

// The entries' table of the first match, as above; null when none matches.
smart_ptr<I_TableEx> FindTable(smart_ptr<TableOrAliasArray> entries, const String& name);

// The position of the first entry over `table` itself; 0 when there is none.
uint32_t FindTable(smart_ptr<TableOrAliasArray> entries, const smart_ptr<I_Table>& table);

// The first table whose name equals `name` ignoring case; null when there is none
// (no array included), which while the warnings mode is 1 is logged as
// "No table with name <name>" under "Get Table".
smart_ptr<I_TableEx> FindTableEx(const smart_ptr<TableExArray>& tables, const String& name);
smart_ptr<I_Table> FindTable(const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Table>>>& tables, const String& name);

} // namespace qmx
