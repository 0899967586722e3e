// qmx::ApplyFormula: a task that changes one field's stored value in every record
// of a set with a modify formula (bulk updates of tables, value links and link
// conversions), run synchronously on the caller's thread.
//
// For each record, in ascending record-id order, the stored value is read into one
// reused value object, the formula changes it, and it is written straight into the
// field's storage: no trigger, constraint or link of the table is involved. When the
// field has an index, the (old value, RecID) pair is taken out before the write and
// the (new value, RecID) pair put in after it, so the index stays in step. A
// calculated field is left alone.
//
// Reference counted (count 0 when made); QueryInterface answers 1 and 2002.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/schema/fields/UseFormula.h"

namespace qmx
{

class I_FieldEx;
class I_Index;
class I_Value;
class ModifyFormula;
class Set;

class ApplyFormula : public Task
{
public:
    // `set` may be null (nothing to change); an ArraySet is stepped in ascending
    // record order (MakeSelection). An empty name names the task "ApplyFormula". The
    // formula's task pointer is set to this task.
    ApplyFormula(const smart_ptr<I_FieldEx>& field, const smart_ptr<ModifyFormula>& formula,
                 const smart_ptr<const Set>& set, const String& name);
    // The formula keeps no pointer to a task that is gone.
    ~ApplyFormula() override;

    // State 1, the walk, then state 2. With nothing to walk the field's dirty flag is
    // cleared; each record written marks the field dirty for its write and clears the
    // flag again. The walk ends early once the formula sets the state to 2 or 3.
    //
    // A failure of the field, its index or the formula ends the walk: the records
    // before it keep their new values, the failing record keeps its old value and
    // index entry, the task's error becomes the exception's code (xException), the
    // state 2, and the exception passes to the caller.
    void Run() override;
    double get_Completion() const override;

    // Records changed by the last Run.
    uint32_t get_Processed() const { return mProcessed; }

private:
    void Walk();
    // Writes `value` over `previous` in one record, with the index pairs swapped when
    // there is an index; on failure the record and the index are as before.
    void WriteRecord(uint32_t recId, const smart_ptr<I_Value>& value, const smart_ptr<I_Value>& previous,
                     const smart_ptr<I_Index>& index);

    smart_ptr<I_FieldEx> mField;
    smart_ptr<ModifyFormula> mFormula;
    smart_ptr<const Set> mSet;
    uint32_t mProcessed = 0;
    uint32_t mTotal = 0;
};

// A task named "ApplyFormula" over the set: made, run and ended. Errors of the walk
// pass to the caller.
void RunApplyFormula(const smart_ptr<I_FieldEx>& field, const smart_ptr<ModifyFormula>& formula,
                     const smart_ptr<const Set>& set);

} // namespace qmx
