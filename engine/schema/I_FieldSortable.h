// qmx::I_FieldSortable: the storage side of an engine field that the sort maps and
// the sorters use. It extends I_FieldEx and is reached from a field's I_FieldEx
// view (AsSortable).
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/schema/I_FieldEx.h"

namespace qmx
{

class I_FldStorage;
class I_TableEx;

class I_FieldSortable : public I_FieldEx
{
public:
    // No interface id of its own: a QueryInterface for it answers null, so that a
    // smart_ptr conversion never mistakes a plain I_FieldEx for this interface.
    static constexpr uint32_t kIID = 0;

    // The engine side of the field's table, or null.
    virtual smart_ptr<I_TableEx> get_TableEx() const = 0;
    virtual smart_ptr<I_FldStorage> get_Storage() const = 0;
    // The field that owns this field's storage (the storage's get_Field): the field
    // itself in an ordinary table; null when the field has no storage.
    virtual smart_ptr<I_FieldEx> get_Brother() const = 0;
    // In a join table, the 1-based position of the joined table the field comes
    // from; 0 otherwise.
    virtual uint16_t get_JoinColumnIndex() const = 0;
};

// The sortable side of a field, or null when it has none.
inline I_FieldSortable* AsSortable(const I_Unknown* field)
{
    if (!field)
        return nullptr;
    return dynamic_cast<I_FieldSortable*>(static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)));
}

} // namespace qmx
