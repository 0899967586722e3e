/*
 * Rewrites one field's stored values over a fixed set of records. The constructor settles the set
 * and its count and ties the formula to the task; Run wraps Walk in the state changes, and Walk
 * passes each changed value to WriteRecord, which keeps storage and index in step. The formula can
 * stop the walk through the task's state.
 */
#include "engine/schema/fields/ApplyFormula.h"

#include "base/errors/xException.h"
#include "base/sets/Set.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/fields/Formula.h"

namespace qmx
{

namespace
{

String TaskName(const String& name)
{
    return name.length() == 0 ? String(u"ApplyFormula") : name;
}

} // namespace

ApplyFormula::ApplyFormula(const smart_ptr<I_FieldEx>& field, const smart_ptr<ModifyFormula>& formula,
                           const smart_ptr<const Set>& set, const String& name)
    : Task(TaskName(name)), mField(field), mFormula(formula), mSet(set ? MakeSelection(*field, set) : set)
{
    mFormula->put_Task(this);
    mTotal = mSet ? mSet->get_Count() : 0;
}

ApplyFormula::~ApplyFormula()
{
    // The formula may have been given to another task since; that task's pointer must survive this
    // destructor.
    if (mFormula->get_Task() == this)
        mFormula->put_Task(nullptr);
}

void ApplyFormula::Run()
{
    put_State(kTaskRunning);
    mProcessed = 0;
    try
    {
        if (!mField->get_IsMethod())
            Walk();
    }
    catch (const xException& e)
    {
        put_Error(static_cast<int32_t>(e.get_ErrorCode()));
        put_State(kTaskFinished);
        throw;
    }
    catch (...)
    {
        // An exception of another type offers no error code, so only the state is set.
        put_State(kTaskFinished);
        throw;
    }
    put_State(kTaskFinished);
}

void ApplyFormula::Walk()
{
    const smart_ptr<SetIterator> iterator = mTotal != 0 ? mSet->get_Iterator() : nullptr;
    uint32_t recId = iterator ? iterator->FirstItem() : 0;
    if (recId == 0)
    {
        mField->put_IsDirty(false);
        return;
    }
    const smart_ptr<I_FldStorage> storage = mField->get_Storage();
    const smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
    const smart_ptr<I_Value> value = mField->get_Value()->Clone(true);
    // DoFormula changes the value in place, so the old one is copied first; WriteRecord needs it
    // to find the index pair and to undo a failed write.
    const smart_ptr<I_Value> previous = value->Clone(true);
    for (; recId != 0; recId = iterator->NextItem())
    {
        mField->ReadValue(recId, value);
        previous->Assign(*value);
        mFormula->DoFormula(recId, *value);
        WriteRecord(recId, value, previous, index);
        ++mProcessed;
        // The state is read after the write, so the record at which the formula asks to stop is
        // still stored and counted: a stop at the third record leaves mProcessed at 3.
        const EState state = get_State();
        if (state == kTaskFinished || state == kTaskCancelled)
            return;
    }
}

void ApplyFormula::WriteRecord(uint32_t recId, const smart_ptr<I_Value>& value, const smart_ptr<I_Value>& previous,
                               const smart_ptr<I_Index>& index)
{
    // This stands outside the try: if the removal itself throws, nothing has been written and no
    // pair is put back.
    if (index)
        index->DeletePair(previous, recId);
    bool written = false;
    try
    {
        mField->put_IsDirty(true);
        mField->WriteValue(recId, value);
        written = true;
        mField->put_IsDirty(false);
        if (index)
            index->AddPair(value, recId);
    }
    catch (...)
    {
        mField->put_IsDirty(false);
        // Only a completed write needs undoing, as when AddPair fails after it. If WriteValue
        // threw, the storage is not written again and just the old index pair returns.
        if (written)
            mField->WriteValue(recId, previous);
        if (index)
            index->AddPair(previous, recId);
        throw;
    }
}

double ApplyFormula::get_Completion() const
{
    // An empty task counts as complete, which also avoids dividing by zero. The cast keeps the
    // fraction: 3 of 4 gives 0.75.
    return mTotal == 0 ? 1.0 : static_cast<double>(mProcessed) / mTotal;
}

void RunApplyFormula(const smart_ptr<I_FieldEx>& field, const smart_ptr<ModifyFormula>& formula,
                     const smart_ptr<const Set>& set)
{
    const smart_ptr<ApplyFormula> task(new ApplyFormula(field, formula, set, String()));
    task->Run();
    task->Destroy();
}

} // namespace qmx
