// Formulas: the per-record step of a walk over a field's values. The walk belongs
// to a task (UseFormula hands each record's value read-only to a ConstFormula,
// ApplyFormula hands it to a ModifyFormula and writes it back); the formula decides
// what the step does with the value and may end the walk early by setting its
// task's state: 2 when its answer is complete, 3 when the values are ones it cannot
// handle. The walk checks the state after every record.
//
// Life: made by its user, handed to one task (which sets the task pointer when it
// is built), put in its starting state by CleanUp before the first record, stepped
// once per record, read by its user after the walk; another CleanUp runs it again.
//
// Reference counted (count 0 when made); the interface table answers id 1 only.
// Slot order: those of I_Unknown, then CleanUp, then DoFormula in the two kinds.
#pragma once

#include <cstdint>

#include "base/object/I_Task.h"
#include "base/object/I_Unknown.h"

namespace qmx
{

class I_Value;

class Formula : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    Formula() = default;
    Formula(const Formula&) = delete;
    Formula& operator=(const Formula&) = delete;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The starting state of a walk; nothing here.
    virtual void CleanUp() {}

    // The task that runs the formula: a back pointer, not counted (the task holds
    // the formula). Null until a task is built on the formula.
    I_Task* get_Task() const { return mTask; }
    void put_Task(I_Task* task) { mTask = task; }

protected:
    // Sets the running task's state (2 or 3), which ends the walk; nothing without
    // a task.
    void EndWalk(I_Task::EState state);

private:
    I_Task* mTask = nullptr;
};

class ConstFormula : public Formula
{
public:
    // The step for one record: true for a hit, which the running task counts
    // against its own limit.
    virtual bool DoFormula(uint32_t recId, const I_Value& value) = 0;
};

class ModifyFormula : public Formula
{
public:
    // The step for one record; the task writes the value back afterwards.
    virtual bool DoFormula(uint32_t recId, I_Value& value) = 0;
};

} // namespace qmx
