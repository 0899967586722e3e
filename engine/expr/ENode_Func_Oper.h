// qmx::ENode_Func_Oper: the base of the binary operators that the node factories
// make by operator code (Plus, Minus, Concat, Mult, Div, Mod). Each operator class
// answers its code through get_OperType; the function-node base merges and folds
// only the operators whose operands commute and associate (Plus, Mult).
//
// Slot order: those of ENode_Func, then get_OperType.
#pragma once

#include <cstdint>

#include "engine/expr/ENode_Func.h"

namespace qmx
{

// The operator codes, the same numbers as the operator codes of the node factories.
enum EOperType : int32_t
{
    kOper_None = 0,
    kOper_Plus = 3,
    kOper_Minus = 4,
    kOper_Concat = 5,
    kOper_Mult = 6,
    kOper_Div = 7,
    kOper_Mod = 8
};

class ENode_Func_Oper : public ENode_Func
{
public:
    using ENode_Func::ENode_Func;

    virtual EOperType get_OperType() const = 0;
};

} // namespace qmx
