// Name lookup among the tables a statement names.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/database/I_DatabaseEx.h"
#include "engine/sql/grammar/TableOrAlias.h"
#include "engine/schema/I_TableEx.h"

namespace qmx
{

using TableOrAliasArray = ArrayOfSmartPtrs<smart_ptr<TableOrAlias>>;

// The table of the first entry whose name (its alias, or its table's name when it has
// none) equals `name` ignoring case, with its 1-based place in `place`. Null and 0
// when no entry matches or there are no entries.
smart_ptr<I_TableEx> FindTableEx(smart_ptr<TableOrAliasArray> entries, const String& name, uint32_t& place);

// The first table whose name equals `name` ignoring case; null when there is none
// (no array included), which while the warnings mode is 1 is logged as
// "No table with name <name>" under "Get Table".
smart_ptr<I_TableEx> FindTableEx(const smart_ptr<TableExArray>& tables, const String& name);

} // namespace qmx
