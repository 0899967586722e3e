// qmx::ENode_Pred_Primary: the base of the primary predicates, the leaves of a
// condition tree (comparisons, IS NULL, IN, BETWEEN, LIKE, regular expressions);
// its operands are its children in order.
//
// Slot order: those of ENode_Pred, then PrepareLeftExpressionAfterJoin.
#pragma once

#include "engine/search/ENode_Pred.h"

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
};

} // namespace qmx
