// qmx::ENode_Func_ShiftLeft and qmx::ENode_Func_ShiftRight: the operators '<<' and
// '>>' (operator codes 1 and 2 of make_enode), over the value and the shift count,
// in that order. Integer results in both widths: long_val shifts the 32-bit value
// by the low 5 bits of the 32-bit count, llong_val the 64-bit value by the low 6
// bits of the 64-bit count. Left shifts fill with zeros, right shifts copy the
// sign bit (arithmetic shift).
//
// NULL: a NULL value (the count is then not read), a count of 0 (its null flag is
// then not consulted) and a NULL count each give NULL; so x << 0 is NULL, not x.
//
// Display names "ShiftLeft", "ShiftRight"; exactly two arguments.
//
// Slot order: those of ENode_Func_Int, with long_val and llong_val overridden.
#pragma once

#include "engine/expr/functions/ENode_Func_Int.h"

namespace qmx
{

struct ShiftLeftOperator
{
    static constexpr const char* kName = "ShiftLeft";
    template <class T> static T Shift(T value, unsigned distance);
};

struct ShiftRightOperator
{
    static constexpr const char* kName = "ShiftRight";
    template <class T> static T Shift(T value, unsigned distance);
};

// Instantiated for the two shift operators only (ENode_Func_Shift.cpp).
template <class Operator> class ENode_Func_Shift : public ENode_Func_Int
{
public:
    ENode_Func_Shift();
    ENode_Func_Shift(const smart_ptr<I_ENode>& value, const smart_ptr<I_ENode>& count);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;

private:
    void InitInfo();
    // The value shifted in the width of T; null flag as the header says.
    template <class T> T Shifted(uint32_t recId);
};

class ENode_Func_ShiftLeft final : public ENode_Func_Shift<ShiftLeftOperator>
{
public:
    using ENode_Func_Shift::ENode_Func_Shift;
};

class ENode_Func_ShiftRight final : public ENode_Func_Shift<ShiftRightOperator>
{
public:
    using ENode_Func_Shift::ENode_Func_Shift;
};

} // namespace qmx
