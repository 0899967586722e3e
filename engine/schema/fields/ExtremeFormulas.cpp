/*
 * Keeps the running minimum or maximum of a walk: both formulas share Step, which holds the
 * extreme and its record, and differ in the comparison they pass it.
 */
#include "engine/schema/fields/ExtremeFormulas.h"

#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"

namespace qmx
{

void ExtremeFormula::CleanUp()
{
    mRecID = 0;
    // mExtreme keeps its old object; the null mData alone makes get_Value answer null and Step
    // clone the next value afresh.
    mData = nullptr;
}

smart_ptr<I_Value> ExtremeFormula::get_Value() const
{
    return mData ? mExtreme : nullptr;
}

template <class IsBeyond> bool ExtremeFormula::Step(uint32_t recId, const I_Value& value, IsBeyond isBeyond)
{
    if (value.get_IsNull())
        return false;
    if (!mData)
    {
        mRecID = recId;
        mExtreme = value.Clone(true);
        mData = mExtreme->begin();
        mType = value.get_Type();
        return true;
    }
    // For values 5, 3, 3 the minimum is taken at the first 3: the second compares as 0, which is
    // not beyond.
    if (!isBeyond(value.Compare(*mExtreme, kCompareCollate)))
        return false;
    mRecID = recId;
    mExtreme->Assign(value);
    mData = mExtreme->begin();
    // Two Boolean values: once the extreme changed, no value can go beyond it.
    if (mType == kTypeBoolean)
        EndWalk(I_Task::kTaskFinished);
    return true;
}

bool MinFormula::DoFormula(uint32_t recId, const I_Value& value)
{
    return Step(recId, value, [](int32_t valueVsExtreme) { return valueVsExtreme < 0; });
}

bool MaxFormula::DoFormula(uint32_t recId, const I_Value& value)
{
    Step(recId, value, [](int32_t valueVsExtreme) { return valueVsExtreme > 0; });
    return !value.get_IsNull();
}

} // namespace qmx
