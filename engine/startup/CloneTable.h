// Copies of one table into another: its fields, then its records one at a time.
// The copy of a database runs them per table, and CREATE TABLE ... AS over the
// result of a query. The target is a table made for the copy; its indexes are best
// left unmaintained (put_IndexChanges false) while the records go in.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_Record.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

// What becomes of a calculated field of the source: a calculated field again (a
// copy of a table), or a field that stores the values it computes (a table made from
// a query's result, whose expressions name columns the new table need not have).
enum class ECalculatedFields
{
    kKeep,
    kStore
};

// What becomes of a field that the target refuses: left out, the next one follows (a
// table made from a query's result, which may name a column twice), or the copy stops
// with the target's error (a copy of a table, which must not come out a column short).
enum class ERefusedFields
{
    kLeaveOut,
    kStop
};

// One field of the target per field of the source, in order, with the source
// field's name, type, stored flags and properties (an identity field hands on no
// properties; an ObjectPtr field its deletion rule, its link name and the target
// database's table named like its own target), its locale settings and its custom
// properties. With kStore a calculated field loses its method flag (0x0020) and
// method properties. A field the target refuses (an xException) is handled as
// `refused` says.
void CloneFields(const smart_ptr<I_TableEx>& source, const smart_ptr<I_TableEx>& target,
                 ECalculatedFields calculated = ECalculatedFields::kKeep,
                 ERefusedFields refused = ERefusedFields::kLeaveOut);

// The target field that takes each source field's values, by the source field's
// position: the target field of the same name in the same order, or the temporary
// pointer field of that field when it has one (an ObjectPtr field, the pointer field
// of a link on an identity key). A source field that CloneFields left
// out gets a null entry, so no value ever lands in the wrong field. The target's
// temporary key field, when it has one, comes last.
smart_ptr<FieldExArray> PrepareTargetFieldsArray_(const smart_ptr<I_TableEx>& source,
                                                  const smart_ptr<I_TableEx>& target);

// The source's current record into the target fields (entries as
// PrepareTargetFieldsArray_ makes them): the temporary key field gets the source's
// record id, every other field the value of the source field at its position.
// Null entries and calculated fields are passed over.
void Clone_Current_Record_(const smart_ptr<I_TableEx>& source, const FieldExArray& targetFields);

// The current value of `source` into `target`, whose type is `type`: the bytes of a
// BLOB, Text, Picture, Sound or Movie value, the value itself for every other type.
// The NULL state goes too: an empty value stays empty and not NULL; a NULL BLOB-kind
// value writes nothing, so the target, blank as a new record is, stays NULL.
// A failing read or write passes its error on: a value is never left behind empty.
void Clone_Current_Value(uint32_t type, const smart_ptr<I_FieldEx>& source, const smart_ptr<I_FieldEx>& target);

} // namespace qmx
