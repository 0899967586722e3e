/*
 * Evaluates a stored condition against record values and turns a zero result into a violation
 * error. Additions and updates go through TestPending, while OnAddToOwner walks the records
 * already in the table; both end in Refuse, which throws and never returns.
 */
#include "engine/schema/constraints/Constraint_Check.h"

#include "base/errors/xException.h"
#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_FieldEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrCheckViolation = 0x23504;   // ERR_CONSTRAINT_CHECK_VIOLATION
constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

} // namespace

template <class Base> void Constraint_CheckOf<Base>::ThrowNoCondition()
{
    throw xInternalError(kErrInvalidParameter, "Constraint_Check");
}

template <class Base> smart_ptr<I_Table> Constraint_CheckOf<Base>::get_CheckedTable() const
{
    // The one-field base counts a field even when its pointer is null, so the pointer is tested
    // here, not the count.
    if (const smart_ptr<I_FieldEx> first = this->get_Field(1))
        return first->get_Table();
    return mCondition ? mCondition->get_BaseTable() : smart_ptr<I_Table>();
}

template <class Base> void Constraint_CheckOf<Base>::Refuse() const
{
    const smart_ptr<I_Table> table = get_CheckedTable();
    throw xConstraintError(kErrCheckViolation, table ? table->get_Name().c_str() : u"", this->get_Name().c_str());
}

template <class Base> void Constraint_CheckOf<Base>::TestPending() const
{
    if (mCondition->long_val(0) == 0)
        Refuse();
}

template <class Base> void Constraint_CheckOf<Base>::OnAddToOwner()
{
    const smart_ptr<I_FieldEx> first = this->get_Field(1);
    if (!first)
    {
        TestPending();
        return;
    }
    const smart_ptr<I_Table> table = first->get_Table();
    // Without a table or a record set there is nothing to test, and the constraint is accepted.
    const smart_ptr<BitSet> records = table ? table->SelectAllRecords() : smart_ptr<BitSet>();
    if (!records)
        return;
    // With records 1, 3 and 7, where 3 gives 0, the condition runs for 1 and 3, Refuse throws, and
    // 7 is never evaluated.
    const smart_ptr<SetIterator> each = records->get_Iterator();
    for (bool more = each->First(); more; more = each->Next())
        if (mCondition->long_val(**each) == 0)
            Refuse();
}

template <class Base> void Constraint_CheckOf<Base>::WriteProperties()
{
    Base::WriteProperties();
    // The base returns silently when it writes nothing, so the same condition is tested again
    // here.
    if (this->get_Writes() && !mText.isEmpty())
        this->WriteLongProperty(kSysItem_ConstrExpression, mText);
}

template class Constraint_CheckOf<Constraint_Imp_1>;
template class Constraint_CheckOf<Constraint_Imp_N>;

} // namespace qmx
