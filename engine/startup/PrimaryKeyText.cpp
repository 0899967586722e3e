/*
 * Finds a table's primary key by asking for its I_Constrainable side and scanning the constraints;
 * the three public functions share that one search and read the name or the fields from what it
 * returns.
 */
#include "engine/startup/PrimaryKeyText.h"

#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

namespace
{

smart_ptr<I_Constraint> PrimaryKeyOf(const I_Unknown* table)
{
    const I_Constrainable* constraints =
        table ? static_cast<const I_Constrainable*>(table->QueryInterface(IID_I_Constrainable)) : nullptr;
    // A null table and one without the interface both give 0 here, so the loop is skipped and the
    // result is null.
    const uint16_t count = constraints ? constraints->get_ConstraintCount() : 0;
    for (uint16_t i = 1; i <= count; ++i)
    {
        smart_ptr<I_Constraint> constraint = constraints->get_Constraint(i);
        if (constraint && constraint->get_Kind() == kConstraint_PrimaryKey)
            return constraint;
    }
    return nullptr;
}

} // namespace

String TablePrimaryKeyConstraint2String(smart_ptr<I_TableEx> table)
{
    const smart_ptr<I_Constraint> key = PrimaryKeyOf(table.get());
    return key ? key->get_Name() : String();
}

String TablePrimaryKeyFields2String(smart_ptr<I_TableEx> table)
{
    String text;
    if (const smart_ptr<I_Constraint> key = PrimaryKeyOf(table.get()))
    {
        const uint16_t count = key->get_FieldCount();
        for (uint16_t i = 1; i <= count; ++i)
        {
            text += key->get_Field(i)->get_Name();
            text += " ";
        }
    }
    return text;
}

bool IsPrimaryKey(smart_ptr<I_Field> field)
{
    if (!field)
        return false;
    const smart_ptr<I_Table> table = field->get_Table();
    const smart_ptr<I_Constraint> key = PrimaryKeyOf(table.get());
    // Comparing as I_Field pointers tests for the same object, not the same name. For a key over a
    // and b the count is 2, so either field gives false.
    return key && key->get_FieldCount() == 1 && static_cast<I_Field*>(key->get_Field(1).get()) == field.get();
}

} // namespace qmx
