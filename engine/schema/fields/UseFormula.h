// qmx::Task and qmx::UseFormula: a long operation over many records as a named
// task with a state, an error code and a set of affected records, run
// synchronously on the caller's thread.
//
// UseFormula walks a record set over one field: for each record, in ascending
// record-id order, it reads the field's value into one reused value object and
// hands it read-only to a constant formula. The walk ends after the last record,
// once the formula's true answers reach the hit limit (0xFFFFFFFF: no limit; 0:
// nothing is read), or as soon as the formula sets the task's state to 2 (answer
// complete) or 3 (values it cannot handle).
//
// Reference counted (count 0 when made); QueryInterface answers 1 and 2002.
#pragma once

#include <cstdint>

#include "base/object/I_Task.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"

namespace qmx
{

class ConstFormula;
class I_FieldEx;
class I_Value;
class Set;

// The set a walk over the field steps: an ArraySet, which may list its records in
// any order, becomes a BitSet sized by the physical record count of the field's
// table (or its largest record id, when that is greater), so that the column is
// read in ascending record order; any other set is answered as it is.
smart_ptr<const Set> MakeSelection(const I_FieldEx& field, const smart_ptr<const Set>& set);

class Task : public I_Task
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit Task(const String& name) : mName(name) {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    EState get_State() const override { return mState; }
    void put_State(EState state) override { mState = state; }
    int32_t get_Error() const override { return mError; }
    void put_Error(int32_t error) override { mError = error; }
    smart_ptr<Set> get_AffectedRecords() const override { return mAffected; }
    void put_AffectedRecords(smart_ptr<Set> records) override { mAffected = records; }
    // The task is listed by no task manager: nothing to take it off.
    void Destroy() override {}

private:
    String mName;
    smart_ptr<Set> mAffected;
    EState mState = kTaskCreated;
    int32_t mError = 0;
};

class UseFormula : public Task
{
public:
    // `set` may be null (nothing to walk); an ArraySet is walked as a BitSet sized
    // by the physical record count of the field's table, so that the column is read
    // in ascending record order. `value`, when given, is the object each record's
    // value is read into; it must be of the field's own value class. Without one, a
    // clone of the field's current value is used. The formula's task pointer is set
    // to this task.
    UseFormula(const smart_ptr<I_FieldEx>& field, const smart_ptr<ConstFormula>& formula,
               const smart_ptr<const Set>& set, uint32_t limit, const smart_ptr<I_Value>& value, const String& name);
    // The formula keeps no pointer to a task that is gone.
    ~UseFormula() override;

    // State 1, the formula's CleanUp, the walk, then state 2. An exception of the
    // field or the formula leaves the task in state 2 and passes to the caller.
    void Run() override;
    double get_Completion() const override;

    // Records stepped by the last Run.
    uint32_t get_Processed() const { return mProcessed; }

private:
    void Walk();

    smart_ptr<I_FieldEx> mField;
    smart_ptr<ConstFormula> mFormula;
    smart_ptr<const Set> mSet;
    uint32_t mLimit;
    uint32_t mProcessed = 0;
    uint32_t mTotal = 0;
    smart_ptr<I_Value> mValue;
};

// A task named "UseFormula" over the set with no value object given: made, run and
// ended. Errors of the walk pass to the caller.
void RunUseFormula(const smart_ptr<I_FieldEx>& field, const smart_ptr<ConstFormula>& formula,
                   const smart_ptr<const Set>& set, uint32_t limit);

} // namespace qmx
