// The free helpers over a table's constraint array: a 1-based array kept in
// ascending order of kind (primary key, unique, check, foreign key, index), those of
// equal kind in the order they came. A constraint's position in it is its number in
// the table's constraint maps and in every set of dependent constraints.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_Constraint.h"

namespace qmx
{

class BitSet;
class I_Field;
class I_FieldEx;
class SetIterator;
class String;

using ConstraintArray = ArrayOfSmartPtrs<smart_ptr<I_Constraint>>;

// Inserts `constraint` after the last one whose kind is not above its own (first
// when there is none).
void AddConstraintSorted(ConstraintArray& array, const smart_ptr<I_Constraint>& constraint);
// The first constraint of that name (exact, letter case counts) or of that kind;
// its position through `index` when that is not null; null when none.
smart_ptr<I_Constraint> FindConstraintByName(const ConstraintArray& array, const String& name, uint16_t* index);
smart_ptr<I_Constraint> FindConstraintByKind(const smart_ptr<const ConstraintArray>& array, EConstraintKind kind,
                                             uint16_t* index);
// Check_OnUpdateRecord(recId) of each constraint at the positions given, in order.
void CheckOnUpdateConstraints(uint32_t recId, SetIterator& positions, const ConstraintArray& array);
void CheckOnUpdateConstraints(uint32_t recId, const BitSet& positions, const ConstraintArray& array);
// Check_OnUpdateAllRecords(records) of each constraint at the positions given.
void CheckOnUpdateAllConstraints(const BitSet& records, SetIterator& positions, const ConstraintArray& array);
// OnUpdateRecord(recId) of each constraint at the positions given.
void UpdateConstraints(uint32_t recId, SetIterator& positions, const ConstraintArray& array);
void UpdateConstraints(uint32_t recId, const BitSet& positions, const ConstraintArray& array);
// Leaves in `positions` only the keys (kinds 0 and 1).
void ToLeaveForUpdate(BitSet& positions, const ConstraintArray& array);
// OnDeleteRecord(recId) of the keys at the head of the array.
void DeleteForeignKeysFromArray(ConstraintArray& array, uint32_t recId);
// The same fields as I_FieldEx (an element that is not one becomes null); null for a
// null or empty array.
smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>>
ConvertFieldsArray(const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>>& fields);
// A name no constraint of the owner's table has: the kind's prefix ("PK_", "U_",
// "CK_", "FK_", "I_"), the table's name, "_" and the name of each field the
// constraint depends on (every field of the table for a constraint without fields),
// then the smallest counter 1, 2, ... that makes it free. The owner is a table or a
// field of one. xMethodError ERR_METHOD_WRONG_PARAM_VALUE (0x9050B) with
// "MakeUniqueConstraintName" and "inConstrainable" for another owner, "inConstraint"
// for an unknown kind.
String MakeUniqueConstraintName(const I_Constrainable& owner, const I_Constraint& constraint);

} // namespace qmx
