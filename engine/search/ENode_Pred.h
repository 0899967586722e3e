// qmx::ENode_Pred: the base of the predicates (search conditions), function nodes
// whose value is a truth value. Each predicate class answers its kind through
// get_PredType; the function-node base merges and folds only AND and OR, whose
// operands commute and associate.
//
// Slot order: those of ENode_Func, then get_PredType.
#pragma once

#include <cstdint>

#include "engine/expr/ENode_Func.h"

namespace qmx
{

// The predicate kinds: 0 for a predicate of no particular kind.
enum EPredType : int32_t
{
    kPred_None = 0,
    kPred_Less = 1,
    kPred_LessEqual = 2,
    kPred_NotEqual = 3,
    kPred_GreaterEqual = 4,
    kPred_Greater = 5,
    kPred_Equal = 6,
    kPred_StarEqual = 7,     // left outer-join comparison "*="
    kPred_EqualStar = 8,     // right outer-join comparison "=*"
    kPred_StarEqualStar = 9, // full outer-join comparison "*=*"
    kPred_And = 10,
    kPred_Or = 11,
    kPred_Not = 12,
    kPred_IsNull = 13,
    kPred_Between = 14,
    kPred_In = 15,
    kPred_Like = 16,
    kPred_RegEx = 17
};

class ENode_Pred : public ENode_Func
{
public:
    using ENode_Func::ENode_Func;

    virtual EPredType get_PredType() const { return kPred_None; }
};

} // namespace qmx
