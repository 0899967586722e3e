/*
 * Lets the root node optimise itself and returns its replacement, or the same root when it gives
 * none.
 */
#include "engine/search/plan/Optimiser.h"

#include "engine/expr/I_ENode.h"

namespace qmx
{

smart_ptr<I_ENode> Optimiser::Execute(const smart_ptr<I_ENode>& where) const
{
    if (!where)
        return nullptr;
    smart_ptr<I_ENode> replacement = where->OptimiseSelf();
    return replacement ? replacement : where;
}

} // namespace qmx
