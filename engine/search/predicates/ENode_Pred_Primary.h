// qmx::ENode_Pred_Primary: the base of the primary predicates, the leaves of a
// condition tree (comparisons, IS NULL, IN, BETWEEN, LIKE, regular expressions);
// its operands are its children in order.
//
// Slot order: those of ENode_Pred, then PrepareLeftExpressionAfterJoin.
#pragma once

#include "engine/expr/ENode_Pred.h"

namespace qmx
{

class I_TableEx;

class ENode_Pred_Primary : public ENode_Pred
{
public:
    using ENode_Pred::ENode_Pred;

    // Called on every primary predicate of a tree rebound to a join result table;
    // nothing here (IN rebinds its tested expression).
    virtual void PrepareLeftExpressionAfterJoin(const smart_ptr<I_TableEx>&) {}

protected:
    // Each operand in order replaced by its OptimiseSelf answer, when it gives one.
    void OptimiseOperands()
    {
        for (uint32_t i = 1; i <= get_ChildCount(); ++i)
            if (smart_ptr<I_ENode> replacement = ChildAt(i)->OptimiseSelf())
                ReplaceChild(i, replacement);
    }
};

} // namespace qmx
