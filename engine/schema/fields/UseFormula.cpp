/*
 * Runs a formula over the records of a set, one field value at a time. The constructor fixes the
 * selection and the number of records to step, and links the formula to the task; Run resets the
 * formula, walks and sets the final state. During the walk the formula steers through its return
 * value, which counts towards the limit, and through the task state, which is checked after each
 * record that did not reach the limit.
 */
#include "engine/schema/fields/UseFormula.h"

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/Formula.h"

namespace qmx
{

smart_ptr<const Set> MakeSelection(const I_FieldEx& field, const smart_ptr<const Set>& set)
{
    const ArraySet* ids = dynamic_cast<const ArraySet*>(set.get());
    if (!ids)
        return set;
    const smart_ptr<I_TableEx> table = field.get_TableEx();
    uint32_t size = table ? table->get_PhysicalRecordCount() : 0;
    // Ids above the physical count widen the set: with 100 records and an id of 130 the size is
    // 130.
    for (const uint32_t* id = ids->get_Begin(); id != ids->get_End(); ++id)
        size = *id > size ? *id : size;
    return smart_ptr<const Set>(new BitSet(size, smart_ptr<const ArraySet>(ids)));
}

const INTERFACE_ITEM* Task::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Task, OffsetOf<I_Task>(this)}, {0, 0}};
    return table;
}

UseFormula::UseFormula(const smart_ptr<I_FieldEx>& field, const smart_ptr<ConstFormula>& formula,
                       const smart_ptr<const Set>& set, uint32_t limit, const smart_ptr<I_Value>& value,
                       const String& name)
    : Task(name), mField(field), mFormula(formula), mSet(set ? MakeSelection(*field, set) : set), mLimit(limit),
      mValue(value)
{
    mFormula->put_Task(this);
    // A limit of 0 or a null set gives a total of 0, which makes Run skip the walk and the
    // completion read 1.0.
    mTotal = limit != 0 && mSet ? mSet->get_Count() : 0;
}

UseFormula::~UseFormula()
{
    // Another task may have taken over the formula since, and its pointer must not be cleared.
    if (mFormula->get_Task() == this)
        mFormula->put_Task(nullptr);
}

void UseFormula::Run()
{
    put_State(kTaskRunning);
    mProcessed = 0;
    try
    {
        mFormula->CleanUp();
        if (mTotal != 0)
            Walk();
    }
    catch (...)
    {
        put_State(kTaskFinished);
        throw;
    }
    put_State(kTaskFinished);
}

void UseFormula::Walk()
{
    const smart_ptr<SetIterator> iterator = mSet->get_Iterator();
    uint32_t recId = iterator->FirstItem();
    if (recId == 0)
        return;
    const smart_ptr<I_Value> value = mValue ? mValue : mField->get_Value()->Clone(true);
    uint32_t hits = 0;
    for (; recId != 0; recId = iterator->NextItem())
    {
        mField->ReadValue(recId, value);
        const bool hit = mFormula->DoFormula(recId, *value);
        // Counted before either early return, so the record that ends the walk is included.
        ++mProcessed;
        if (hit && ++hits == mLimit)
            return;
        const EState state = get_State();
        if (state == kTaskFinished || state == kTaskCancelled)
            return;
    }
}

double UseFormula::get_Completion() const
{
    return mTotal == 0 ? 1.0 : static_cast<double>(mProcessed) / mTotal;
}

void RunUseFormula(const smart_ptr<I_FieldEx>& field, const smart_ptr<ConstFormula>& formula,
                   const smart_ptr<const Set>& set, uint32_t limit)
{
    const smart_ptr<UseFormula> task(new UseFormula(field, formula, set, limit, nullptr, String(u"UseFormula")));
    task->Run();
    task->Destroy();
}

} // namespace qmx
