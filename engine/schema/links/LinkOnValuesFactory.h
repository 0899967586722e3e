// qmx::CreateLinkOnValues and the checks of a key field and a pointer field that are
// to carry a link on one value (a foreign key).
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/Enumerations.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_DatabaseEx;
class I_Field;
class I_Link;
class String;

// A new Link_On_Values over the two fields, returned uncounted (the caller takes its
// reference; a registered link is held by its tables already). Unless the database
// is being opened (its links are rebuilt from the schema as they were), the fields
// pass CheckFieldsForLink and the name CheckLinkNameIsUnique first; nothing is made
// when a check fails.
I_Link* CreateLinkOnValues(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                           const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr, EOnDeletion onDelete,
                           EOnUpdate onUpdate, bool registerLink, bool temporary);

// A new Link_On_Values_N over the field pairs (arrays of the same count, at least 1;
// the i-th key goes with the i-th pointer), returned uncounted. Every key field must
// belong to the table of the first key field and every pointer field to that of the
// first pointer field, else xLinkError ERR_LINK_FIELDS_FROM_DIFFERENT_TABLES (0x81503).
// Unless the database is being opened, each pair passes CheckFieldsForLink and the
// name CheckLinkNameIsUnique. Nothing is made when a check fails.
I_Link* CreateLinkOnValues_N(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                             const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>>& keys,
                             const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>>& ptrs, EOnDeletion onDelete,
                             EOnUpdate onUpdate, bool registerLink, bool temporary);

// Throws, in this order: xFieldError ERR_FIELD_NOT_FOUND (0x8050B) for a missing field;
// xLinkError ERR_LINK_WRONG_TABLE (0x81505) (table name, field name) for a field of a
// catalogue table; nothing more for a temporary link; then xLinkError with
// - ERR_LINK_BAD_PTR_TYPE (0x81508) (pointer name, key name): value categories differ,
//   or the pointer is an ObjectPtr or ObjectsPtr field;
// - ERR_LINK_BAD_PTR_SIZE (0x81509) (pointer name, key name): the key is longer;
// - ERR_LINK_PTR_NOT_NULLABLE (0x81510) (pointer name): a SetNull rule over a pointer
//   that cannot hold NULL;
// - ERR_LINK_KEY_NOT_UNIQUE (0x81511), ERR_LINK_KEY_NOT_INDEXED (0x81512) (key name),
//   unless the key is an identity field;
// - ERR_LINK_PTR_NOT_INDEXED (0x81513) (pointer name);
// - ERR_LINK_NO_KEY_VALUE_FOUND_RECORDS_COULD_NOT_BE_LINKED (0x81524) (pointer name,
//   RecID, key name) for a record whose pointer value no key holds.
void CheckFieldsForLink(const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr, EOnDeletion onDelete,
                        EOnUpdate onUpdate, bool temporary);

// Merges the two fields' indexes by distinct value (both fields are made indexed, a
// lasting change) and throws 0x81524 (pointer name, RecID, key name) for the first
// pointer value that no key holds; NULL pointers are not looked at.
void CheckForPtrValuesMatch(const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr);

} // namespace qmx
