// A table's identity field: the calculated field whose values are the ids of its
// records (flag 0x0040, "AutoInc" in the catalogue). A value refers to one of them by
// that id, so a table that has one keeps its record ids through a dump and its load,
// and an INSERT that gives the field a value adds the record under that id.
#pragma once

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Field;
class I_Table;

// The table's first identity field in field order; null when it has none.
smart_ptr<I_Field> IdentityFieldOf(const I_Table& table);

} // namespace qmx
