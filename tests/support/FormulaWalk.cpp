/*
 * Runs a formula over a fixed list of records while acting as the task the formula was given at
 * construction, so the formula can end the run by changing the task state.
 */
#include "tests/support/FormulaWalk.h"

namespace qmx
{
namespace test
{

FormulaWalk::FormulaWalk(const smart_ptr<ConstFormula>& formula, Records records, uint32_t hitLimit)
    : mFormula(formula), mRecords(std::move(records)), mHitLimit(hitLimit)
{
    mFormula->put_Task(this);
}

const INTERFACE_ITEM* FormulaWalk::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Task, OffsetOf<I_Task>(this)}, {0, 0}};
    return table;
}

uint32_t FormulaWalk::Walk()
{
    mState = kTaskRunning;
    mFormula->CleanUp();
    uint32_t stepped = 0;
    uint32_t hits = 0;
    for (const auto& record : mRecords)
    {
        // The limit is tested before each step: a limit of 0 steps nothing, and with a limit of 2
        // and hits on the first and third of five records, Walk returns 3.
        if (hits >= mHitLimit)
            break;
        ++stepped;
        if (mFormula->DoFormula(record.first, *record.second))
            ++hits;
        if (mState == kTaskFinished || mState == kTaskCancelled)
            break;
    }
    if (mState == kTaskRunning)
        mState = kTaskFinished;
    return stepped;
}

} // namespace test
} // namespace qmx
