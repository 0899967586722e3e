/*
 * Keeps a constraint's name, level, temporary flag and single field pointer, and answers queries
 * from them. The four record checks and renaming end in NotYet, so they throw and leave the object
 * unchanged. The String overload of put_Name forwards to the one here and throws as well.
 */
#include "engine/schema/constraints/Constraint_Imp_1.h"

#include "base/errors/xException.h"
#include "base/object/I_Link.h"
#include "engine/schema/I_FieldEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000; // ERR_INTERNAL_ERROR

// Callers pass their own qualified name, so the error tells which operation was reached.
[[noreturn]] void NotYet(const char* operation)
{
    throw xInternalError(kErrInternalError, operation);
}

} // namespace

Constraint_Imp_1::Constraint_Imp_1(const String& name, EConstraintLevel level, I_FieldEx* field, bool temporary)
    : mName(name), mTemporary(temporary), mLevel(level), mField(field)
{
}

const INTERFACE_ITEM* Constraint_Imp_1::GetInterfaceTable() const
{
    // I_Constraint is the sole interface listed; the zero entry closes the table.
    static const INTERFACE_ITEM table[] = {{IID_I_Constraint, OffsetOf<I_Constraint>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_FieldEx> Constraint_Imp_1::get_Field(uint16_t index) const
{
    return index == 1 ? smart_ptr<I_FieldEx>(mField) : smart_ptr<I_FieldEx>();
}

smart_ptr<I_Link> Constraint_Imp_1::get_Link() const
{
    return smart_ptr<I_Link>();
}

void Constraint_Imp_1::Check_OnAddRecord() { NotYet("Constraint_Imp_1::Check_OnAddRecord"); }
void Constraint_Imp_1::Check_OnUpdateRecord(uint32_t) { NotYet("Constraint_Imp_1::Check_OnUpdateRecord"); }
void Constraint_Imp_1::Check_OnUpdateAllRecords(const BitSet&) { NotYet("Constraint_Imp_1::Check_OnUpdateAllRecords"); }
void Constraint_Imp_1::Check_OnDeleteRecord(uint32_t) { NotYet("Constraint_Imp_1::Check_OnDeleteRecord"); }
void Constraint_Imp_1::put_Name(const UChar*) { NotYet("Constraint_Imp_1::put_Name"); }

} // namespace qmx
