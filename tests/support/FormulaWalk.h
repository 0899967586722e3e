// A walk of a constant formula over given record values, standing for the engine's
// UseFormula task: it sets the formula's task pointer, puts the task in state 1 and
// the formula in its starting state (CleanUp), steps the records in the order
// given, counts the true steps against the hit limit (0xFFFFFFFF: none) and stops
// after the step that reaches it or that sets the state to 2 or 3. A walk that no
// formula stopped ends in state 2; a formula's state 3 is kept.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/object/I_Task.h"
#include "base/object/smart_ptr.h"
#include "base/sets/Set.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/schema/fields/Formula.h"

namespace qmx
{
namespace test
{

class FormulaWalk : public I_Task
{
    QMX_IMPLEMENT_UNKNOWN

public:
    using Records = std::vector<std::pair<uint32_t, smart_ptr<I_Value>>>;

    FormulaWalk(const smart_ptr<ConstFormula>& formula, Records records, uint32_t hitLimit = 0xFFFFFFFF);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The walk; gives the number of records stepped.
    uint32_t Walk();

    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    EState get_State() const override { return mState; }
    void put_State(EState state) override { mState = state; }
    int32_t get_Error() const override { return 0; }
    void put_Error(int32_t) override {}
    smart_ptr<Set> get_AffectedRecords() const override { return nullptr; }
    void put_AffectedRecords(smart_ptr<Set>) override {}
    double get_Completion() const override { return 0; }
    void Run() override { Walk(); }
    void Destroy() override {}

private:
    smart_ptr<ConstFormula> mFormula;
    Records mRecords;
    uint32_t mHitLimit;
    EState mState = kTaskCreated;
    String mName;
};

} // namespace test
} // namespace qmx
