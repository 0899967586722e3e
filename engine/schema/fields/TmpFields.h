// The temporary fields that carry former record ids while the records of a database
// are copied (cloning, XML loading), so that ObjectPtr values can be turned into the
// record ids of the copy afterwards. Both kinds are Unsigned Long fields (type 9)
// made with the Temporary flag (0x0100):
//
//   "_TMP_KEY_FIELD_ZELKOVA2"              at most one per table: each record's id in
//                                          its source; join-column attribute
//                                          0xFFFFFFFF marks it
//   "_TMP_PTR_FIELD_ZELKOVA2_<table>_<field>"  per ObjectPtr field (its table's ID and
//                                          its own ID): the source record id the
//                                          pointer held; paired with the key field of
//                                          the pointer's target table
//                                          (get_TmpKeyPartner)
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

// The table's temporary key field, null when it has none (or for a null table); the
// search logs no warning.
smart_ptr<I_FieldEx> Get_TMPKey_Field(smart_ptr<I_TableEx> table);

// The table's temporary key field, made when it has none; null for a null table.
// The search and the creation log no warning.
smart_ptr<I_FieldEx> Create_TMP_KEY_Field(smart_ptr<I_TableEx> table);

// The name of the temporary pointer field of an ObjectPtr field.
String GetTmpPtrName(smart_ptr<I_FieldEx> pointerField);

// Makes the temporary pointer field of `pointerField` in its table, paired with
// `keyField`; null when either is null. A unique pointer field hands its uniqueness
// to the temporary field (flags 0x0104) and is unique no longer, since the pointers
// are cleared while the copy is made.
smart_ptr<I_FieldEx> Create_TMP_PTR_Field(smart_ptr<I_FieldEx> pointerField, smart_ptr<I_FieldEx> keyField);

// The pair for an ObjectPtr field: the key field of its target table (made when
// missing) and the new temporary pointer field, which is returned. Null for a field
// that is not an ObjectPtr field or has no target.
smart_ptr<I_FieldEx> Create_TMPFields_For_ConvertRecIDs(smart_ptr<I_FieldEx> pointerField);

// The temporary pointer field of an ObjectPtr field, null when it has none; the
// search logs no warning.
smart_ptr<I_FieldEx> Get_TMPPtr_Field(const smart_ptr<I_FieldEx>& pointerField);

// Whether the field is a temporary key or pointer field: by its Temporary flag as well
// as its name, so that a field that only bears such a name is kept.
bool IsTmpField(const I_FieldEx& field);

// Every temporary key and pointer field out of the table.
void Drop_TMP_Fields(const smart_ptr<I_TableEx>& table);

// `field` gets, for each record, the new record id of the record that its temporary
// pointer field names through the old ids kept in the temporary key field paired
// with it (get_TmpKeyPartner); a field whose temporary pointer field has no partner
// is left alone. A unique temporary pointer field makes `field` unique again.
void Clone_PTR_(const smart_ptr<I_FieldEx>& field, const smart_ptr<I_FieldEx>& tmpPointerField);

// The old record ids `left` and `right` turned into the records that hold them in
// the temporary key fields (0 when no record does). A side without a key field keeps
// its id unchanged.
void ConvertRecIDs_(const smart_ptr<I_FieldEx>& leftKey, const smart_ptr<I_FieldEx>& rightKey, uint32_t& left,
                    uint32_t& right);

} // namespace qmx
