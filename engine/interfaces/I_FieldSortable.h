// qmx::I_FieldSortable: the name under which the sort maps and the sorters take an
// engine field. Everything they use (table, storage, brother, join column) is part
// of I_FieldEx, so the sortable side of a field is its I_FieldEx side.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_FieldEx.h"

namespace qmx
{

using I_FieldSortable = I_FieldEx;

// The sortable side of a field, or null when it has none.
inline I_FieldSortable* AsSortable(const I_Unknown* field)
{
    if (!field)
        return nullptr;
    return static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx));
}

} // namespace qmx
