/*
 * Holds the data constraints share and writes it as catalogue properties, with one subclass for a
 * single field pointer and one for a counted array of fields. get_Writes guards every property
 * write, so a temporary constraint changes in memory only. Field positions are 1-based in both
 * subclasses, and a position out of range gives null instead of an error.
 */
#include "engine/schema/constraints/Constraint_Imp.h"

#include "base/object/I_Link.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/schema/constraints/ConstraintArray.h"

namespace qmx
{

Constraint_Imp::Constraint_Imp(const String& name, EConstraintLevel level, bool temporary)
    : I_SchemaStorable_Impl(nullptr, kSysItem_Constraint), mName(name), mTemporary(temporary), mLevel(level)
{
}

const INTERFACE_ITEM* Constraint_Imp::GetInterfaceTable() const
{
    // Built on the first call and then shared, which relies on the interface offsets being the
    // same in every constraint object. The zero entry ends the table.
    static const INTERFACE_ITEM table[] = {{IID_I_Constraint, OffsetOf<I_Constraint>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {0, 0}};
    return table;
}

void Constraint_Imp::put_Name(const UChar* text)
{
    mName = String(text);
    if (get_Writes())
        get_Schema()->SetProperty(smart_ptr<I_SchemaStorable>(this), kSysItem_ConstraintName, text);
}

smart_ptr<I_Link> Constraint_Imp::get_Link() const
{
    return smart_ptr<I_Link>();
}

smart_ptr<I_SchemaStorable> Constraint_Imp::CreateElementInstance(SysItemKind, uint32_t)
{
    return smart_ptr<I_SchemaStorable>();
}

void Constraint_Imp::WriteProperties()
{
    if (!get_Writes())
        return;
    const smart_ptr<I_Schema> schema = get_Schema();
    const smart_ptr<I_SchemaStorable> self(this);
    schema->SetProperty(self, kSysItem_ConstraintName, mName);
    schema->SetProperty(self, kSysItem_ConstraintLevel, static_cast<int32_t>(mLevel));
    // get_Kind is answered by the concrete class, so a check stores 2 here and a foreign key would
    // give 3.
    schema->SetProperty(self, kSysItem_ConstraintKind, static_cast<int32_t>(get_Kind()));
}

// ---- One field ----

Constraint_Imp_1::Constraint_Imp_1(const String& name, EConstraintLevel level, I_FieldEx* field, bool temporary)
    : Constraint_Imp(name, level, temporary), mField(field)
{
}

smart_ptr<I_FieldEx> Constraint_Imp_1::get_Field(uint16_t index) const
{
    // The count stays 1 even when mField is null, so callers must test the result for index 1 too.
    return index == 1 ? smart_ptr<I_FieldEx>(mField) : smart_ptr<I_FieldEx>();
}

void Constraint_Imp_1::WriteProperties()
{
    Constraint_Imp::WriteProperties();
    if (get_Writes() && mField)
        get_Schema()->SetProperty(smart_ptr<I_SchemaStorable>(this), kSysItem_ConstrFieldID,
                                  static_cast<int32_t>(mField->get_ID()));
}

// ---- Several fields ----

Constraint_Imp_N::Constraint_Imp_N(const String& name, EConstraintLevel level, const smart_ptr<FieldArray>& fields,
                                   bool temporary)
    : Constraint_Imp(name, level, temporary), mFields(ConvertFieldsArray(fields))
{
    // The conversion gives null for a null or empty array; putting an empty array in its place
    // lets the other methods dereference mFields untested.
    if (!mFields)
        mFields = new FieldExArray(1, true);
}

smart_ptr<I_FieldEx> Constraint_Imp_N::get_Field(uint16_t index) const
{
    // With two fields, 1 and 2 pass while 0 and 3 give null before the array is touched.
    if (index == 0 || index > mFields->get_Count())
        return smart_ptr<I_FieldEx>();
    return mFields->get_ItemAt(index);
}

uint16_t Constraint_Imp_N::get_FieldCount() const
{
    return static_cast<uint16_t>(mFields->get_Count());
}

bool Constraint_Imp_N::get_DependOn(smart_ptr<const I_FieldEx> field) const
{
    // Conversion can leave null elements in the array, and a null argument would match one of
    // them, so it is turned away first.
    if (!field)
        return false;
    for (uint32_t i = 1; i <= mFields->get_Count(); ++i)
        if (mFields->get_ItemAt(i).get() == field.get())
            return true;
    return false;
}

} // namespace qmx
