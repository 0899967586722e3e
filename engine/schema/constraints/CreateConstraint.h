// qmx::CreateConstraint: the constraint factory. It builds a constraint of a kind
// over the field or fields its creation properties name. A table that keeps
// constraints (I_Constrainable) has its array blocked while the instance is built
// and then gets it appended (AppendConstraint); the caller makes it take effect
// (AddConstraint).
#pragma once

#include "base/io/I_Property.h"
#include "base/object/I_Table.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/interfaces/I_Constraint.h"

namespace qmx
{

class I_ENode;
class I_FieldEx;
template <class T> class ArrayOfSmartPtrs;
using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_Field>>;

// Kinds 0 (primary key, property "PrimaryKey"), 1 (unique, property "Unique") and 4
// (index, property "Index"), each over one field given as the property's object, or
// as an array of exactly one field:
// - the property missing: xConstraintError ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY
//   (0x23507) with its name;
// - an empty array: xMethodError ERR_METHOD_WRONG_PARAM_VALUE (0x9050B) with
//   "CreateConstraint_PrimaryKey", "CreateConstraint_Unique" or
//   "CreateConstraint_Index" and "inProperties";
// - several fields: xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000), "Multiple field
//   based constraint";
// - another object: xConstraintError ERR_CONSTRAINT_WRONG_PROPERTY_TYPE (0x2350D) with
//   the name and "I_FieldEx_Ptr or ArrayOfFields_Ptr".
// Kind 2 (check, property "Check" holding the condition, an I_ENode): a check over
// the table's fields the condition reads (GetDependentFields): none or one makes a
// Constraint_Check (without a field, or on it), two or more a Constraint_Check_N.
// The property missing: ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY with "Check";
// another object: ERR_CONSTRAINT_WRONG_PROPERTY_TYPE with "Check" and "I_ENode_Ptr".
// An optional text property "ConstrExpression" is the condition's SQL text, which the
// check stores so that it can be rebuilt when the database is opened again.
// Kind 3 (foreign key, properties "Key" and "Ptr", each a field): the pointer field
// becomes indexed; the key table's first primary or unique key over one field is the
// referenced key (none: xConstraintError ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION
// (0x23508) with the key table's name and the constraint's name); the key table's
// database makes the link on values under the constraint's name (registered, as
// temporary as the constraint) with the same container, so its "OnDeletion" and
// "OnUpdate" are the link's rules; then a Constraint_ForeignKey over the pointer
// field, that link and that key. "Key" or "Ptr" missing: xFeatureError
// ERR_FEATURE_NOT_SUPPORTED (0xA000) "Multiple field based constraint"; not a field:
// ERR_CONSTRAINT_WRONG_PROPERTY_TYPE with ("Key" or "Ptr", "I_Field or I_FieldEx").
// A failure after the pointer was indexed leaves it indexed; one after the link was
// made leaves the link in the database. An unnamed foreign key's link takes the name
// the table chose for the constraint. Any other kind gives null.
smart_ptr<I_Constraint> CreateConstraint(const smart_ptr<I_Table>& table, const String& name, EConstraintKind kind,
                                         EConstraintLevel level, bool temporary,
                                         const smart_ptr<const I_PropertyContainer>& properties);

// A constraint of kind 0, 1 or 4 over `field`, made and appended as CreateConstraint
// does from the kind's property naming that field, without the container and its
// search. A null field throws what such a property naming nothing throws:
// ERR_CONSTRAINT_WRONG_PROPERTY_TYPE (0x2350D) with the property's name ("PrimaryKey",
// "Unique" or "Index") and "I_FieldEx_Ptr or ArrayOfFields_Ptr". Any other kind gives
// null.
smart_ptr<I_Constraint> CreateFieldConstraint(const smart_ptr<I_Table>& table, const String& name,
                                              EConstraintKind kind, EConstraintLevel level, bool temporary,
                                              I_FieldEx* field);

// The fields of the table, in field order, that the condition reads; an empty array
// when none (or without a table).
smart_ptr<FieldArray> GetDependentFields(const smart_ptr<const I_Table>& table, const smart_ptr<I_ENode>& condition);

} // namespace qmx
