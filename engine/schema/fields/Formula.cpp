/*
 * Gives formulas their interface table and lets a step stop its walk by setting its task's state.
 */
#include "engine/schema/fields/Formula.h"

namespace qmx
{

const INTERFACE_ITEM* Formula::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

void Formula::EndWalk(I_Task::EState state)
{
    if (mTask)
        mTask->put_State(state);
}

} // namespace qmx
