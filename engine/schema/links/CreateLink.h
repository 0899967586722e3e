// qmx::CreateLink: the link factory. It turns a request (a kind, a name, the ID the
// database chose and a property container) into a link object; the database
// registers it (the link on values adds itself to its tables when asked to).
//
// Properties: "OnDeletion" and "OnUpdate" (a rule outside 1 to 4, or none, is 3
// Restrict); kind 3: "Key" and "Ptr" (fields), else "Keys" and "Ptrs" (arrays of
// fields of the same count; one field each makes the same link as "Key"/"Ptr",
// several a link on several values);
// kind 0: "MainTable", the table that receives the ObjectPtr field, which reads
// "Target", "OnDeletion" and "LINK_NAME" from the same container.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_DatabaseEx;
class I_ENode;
class I_Link;
class I_Property;
class I_PropertyContainer;
class I_Table;
class String;

// The rule a property holds when it is 1 to 4, else 3 (Restrict); 3 for none.
EOnDeletion ProcessEOnDeletion(const smart_ptr<I_Property>& property);
EOnUpdate ProcessEOnUpdate(const smart_ptr<I_Property>& property);

// The new link, returned uncounted (the caller takes its reference at once), or null:
// - kind 0 (ObjectPtr): the new field of "MainTable" (type 30, indexed, created
//   through the table's CreateField with the same container) seen as its link; null
//   without a "MainTable" table. `id` is not used: the field takes its own.
// - kind 3 (RdbLink): a Link_On_Values (CreateLinkOnValues). Neither a "Key"/"Ptr"
//   pair nor "Keys"/"Ptrs" arrays of one field each throws xConstraintError
//   ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY (0x23507) " Key and Ptr (Keys and
//   Ptrs)"; arrays of several fields make a Link_On_Values_N (CreateLinkOnValues_N).
// - kind 2 (BinaryLink): "LeftTable" and "RightTable" (tables), "LeftType" and
//   "RightType" (1 One, any other value 0 Many) and "StorageType". A missing or
//   non-table "LeftTable"/"RightTable" throws 0x23507 "LeftTable and(or)
//   RightTable", a missing "StorageType" 0x23507 "StorageType". One/One makes a
//   Binary_Link_11, One/Many a Binary_Link_1M, Many/One a Binary_Link_M1 and
//   Many/Many a Binary_Link_MM.
// - any other kind: null.
I_Link* CreateLink(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name, ELinkKind kind,
                   const smart_ptr<const I_PropertyContainer>& properties, bool registerLink, bool temporary);

// A new Link_On_Predicate over the two tables and the condition, returned uncounted.
// Unless the database is being opened, the name passes CheckLinkNameIsUnique first;
// nothing else is checked.
I_Link* CreateLinkOnPredicate(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                              const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                              const smart_ptr<I_ENode>& condition, EOnDeletion onDelete, EOnUpdate onUpdate,
                              bool registerLink, bool temporary);

} // namespace qmx
