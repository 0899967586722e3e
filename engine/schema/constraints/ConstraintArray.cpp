/*
 * Works on a table's or field's constraints as an array ordered by kind, whose positions count
 * from 1 so that 0 can mean "none" or "end". AddConstraintSorted keeps that order, and
 * DeleteForeignKeysFromArray depends on it to stop early. The update functions take sets of
 * positions and call the constraint at each one; checking and updating are separate walks, which
 * the caller has to put in order. The rest finds constraints, converts field lists and makes names
 * that are still free in the table.
 */
#include "engine/schema/constraints/ConstraintArray.h"

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrMethodWrongParamValue = 0x9050B; // ERR_METHOD_WRONG_PARAM_VALUE

template <class Step> void ForEachPosition(SetIterator& positions, Step step)
{
    // Zero ends the walk, which works because no constraint has position 0.
    for (uint32_t position = positions.FirstItem(); position != 0; position = positions.NextItem())
        step(position);
}

const char* PrefixOf(EConstraintKind kind)
{
    switch (kind)
    {
    case kConstraint_PrimaryKey:
        return "PK_";
    case kConstraint_Unique:
        return "U_";
    case kConstraint_Check:
        return "CK_";
    case kConstraint_ForeignKey:
        return "FK_";
    case kConstraint_Index:
        return "I_";
    }
    // A kind not listed above gives null, which MakeUniqueConstraintName turns into an error.
    return nullptr;
}

// The owner may be a table or a field; a field leads to the table it belongs to. Anything else
// gives a null pointer, which the caller must test.
smart_ptr<I_TableEx> TableOf(const I_Constrainable& owner)
{
    if (I_TableEx* table = static_cast<I_TableEx*>(owner.QueryInterface(IID_I_TableEx)))
        return smart_ptr<I_TableEx>(table);
    if (const I_FieldEx* field = static_cast<const I_FieldEx*>(owner.QueryInterface(IID_I_FieldEx)))
        return field->get_TableEx();
    return smart_ptr<I_TableEx>();
}

} // namespace

void AddConstraintSorted(ConstraintArray& array, const smart_ptr<I_Constraint>& constraint)
{
    const EConstraintKind kind = constraint->get_Kind();
    uint32_t after = array.get_Count();
    // The search runs from the end and stops at an equal kind, so constraints of one kind keep the
    // order in which they were added. With kinds ranked 1, 1, 3, a new 1 goes in after position 2.
    // Positions behind the new one move up by one, so position sets made earlier no longer fit.
    while (after > 0 && array.get_ItemAt(after)->get_Kind() > kind)
        --after;
    array.InsertAfterAt(constraint, after);
}

smart_ptr<I_Constraint> FindConstraintByName(const ConstraintArray& array, const String& name, uint16_t* index)
{
    for (uint32_t i = 1; i <= array.get_Count(); ++i)
        if (array.get_ItemAt(i)->get_Name() == name)
        {
            // Written only on a match; after a failed search the caller's variable still has its
            // old value.
            if (index)
                *index = static_cast<uint16_t>(i);
            return array.get_ItemAt(i);
        }
    return smart_ptr<I_Constraint>();
}

smart_ptr<I_Constraint> FindConstraintByKind(const smart_ptr<const ConstraintArray>& array, EConstraintKind kind,
                                             uint16_t* index)
{
    // A null array is tested on each turn before its count is read, and gives the same empty
    // result as no match.
    for (uint32_t i = 1; array && i <= array->get_Count(); ++i)
        if (array->get_ItemAt(i)->get_Kind() == kind)
        {
            if (index)
                *index = static_cast<uint16_t>(i);
            return array->get_ItemAt(i);
        }
    return smart_ptr<I_Constraint>();
}

void CheckOnUpdateConstraints(uint32_t recId, SetIterator& positions, const ConstraintArray& array)
{
    // No result is gathered, so a constraint can stop the walk only by throwing, and later
    // positions are then not checked.
    ForEachPosition(positions, [&](uint32_t position) { array.get_ItemAt(position)->Check_OnUpdateRecord(recId); });
}

void CheckOnUpdateConstraints(uint32_t recId, const BitSet& positions, const ConstraintArray& array)
{
    if (positions.get_Count() == 0)
        return;
    CheckOnUpdateConstraints(recId, *positions.get_Iterator(), array);
}

void CheckOnUpdateAllConstraints(const BitSet& records, SetIterator& positions, const ConstraintArray& array)
{
    ForEachPosition(positions,
                    [&](uint32_t position) { array.get_ItemAt(position)->Check_OnUpdateAllRecords(records); });
}

void UpdateConstraints(uint32_t recId, SetIterator& positions, const ConstraintArray& array)
{
    ForEachPosition(positions, [&](uint32_t position) { array.get_ItemAt(position)->OnUpdateRecord(recId); });
}

void UpdateConstraints(uint32_t recId, const BitSet& positions, const ConstraintArray& array)
{
    // An empty set returns before an iterator is made.
    if (positions.get_Count() == 0)
        return;
    UpdateConstraints(recId, *positions.get_Iterator(), array);
}

void ToLeaveForUpdate(BitSet& positions, const ConstraintArray& array)
{
    for (uint32_t i = 1; i <= array.get_Count(); ++i)
        if (array.get_ItemAt(i)->get_Kind() > kConstraint_Unique)
            positions.Remove(i);
}

void DeleteForeignKeysFromArray(ConstraintArray& array, uint32_t recId)
{
    // The loop ends at the first kind ranked above kConstraint_Unique, which is right only while
    // the array is sorted by kind. The array itself is not changed: each constraint reached has
    // OnDeleteRecord called with the RecID.
    for (uint32_t i = 1; i <= array.get_Count() && array.get_ItemAt(i)->get_Kind() <= kConstraint_Unique; ++i)
        array.get_ItemAt(i)->OnDeleteRecord(recId);
}

smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>>
ConvertFieldsArray(const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>>& fields)
{
    // An absent list and an empty one both come back as a null pointer, so callers need a single
    // test.
    if (!fields || fields->get_Count() == 0)
        return smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>>();
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>> converted(
        new ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>(fields->get_Count(), true));
    for (uint32_t i = 1; i <= fields->get_Count(); ++i)
    {
        const smart_ptr<I_Field>& field = fields->get_ItemAt(i);
        // A null field, or one without the wider interface, is passed on as a null pointer and not
        // skipped, so that positions match those of the source list.
        converted->AddItem(
            smart_ptr<I_FieldEx>(field ? static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)) : nullptr));
    }
    return converted;
}

String MakeUniqueConstraintName(const I_Constrainable& owner, const I_Constraint& constraint)
{
    const smart_ptr<I_TableEx> table = TableOf(owner);
    // Names are compared with those of the whole table, even when the owner is a single field.
    const I_Constrainable* constraints =
        table ? static_cast<const I_Constrainable*>(table->QueryInterface(IID_I_Constrainable)) : nullptr;
    if (!constraints)
        throw xMethodError(kErrMethodWrongParamValue, "MakeUniqueConstraintName", "inConstrainable");
    const char* prefix = PrefixOf(constraint.get_Kind());
    if (!prefix)
        throw xMethodError(kErrMethodWrongParamValue, "MakeUniqueConstraintName", "inConstraint");

    String base(prefix);
    base << table->get_Name();
    const uint16_t count = constraint.get_FieldCount();
    if (count != 0)
    {
        for (uint16_t i = 1; i <= count; ++i)
        {
            const smart_ptr<I_FieldEx> field = constraint.get_Field(i);
            // Fields that the constraint lists but does not depend on are left out of the name. A
            // unique constraint on "Name" of table "Person" gives "U_Person_Name".
            if (field && constraint.get_DependOn(smart_ptr<const I_FieldEx>(field.get())))
                base << String(u"_") << field->get_Name();
        }
    }
    else
    {
        // A constraint that lists no fields is named after all fields of the table.
        for (uint16_t i = 1; i <= table->get_FieldCount(); ++i)
            if (const smart_ptr<I_Field> field = table->get_Field(i))
                base << String(u"_") << field->get_Name();
    }

    String name(base);
    for (uint32_t counter = 1; constraints->get_Constraint(name); ++counter)
    {
        // Each try starts again from the base, so a taken "U_Person_Name" is followed by
        // "U_Person_Name1" and then "U_Person_Name2", with no digits piling up.
        name = base;
        name.addUInt(counter);
    }
    return name;
}

} // namespace qmx
