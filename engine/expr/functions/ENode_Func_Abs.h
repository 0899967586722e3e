// The mathematical functions of one argument that compute in the width asked for:
// each accessor reads the argument with the accessor of the same width. A NULL
// argument gives NULL; no other value does.
//
// ENode_Func_Abs ("ABS", over ENode_Func_Num: the result type follows the
//   argument): the absolute value; the smallest integer of a width stays itself.
// ENode_Func_Sign ("Sign", integer): -1, 0 or 1 as the argument is negative, 0
//   or positive, whatever its type and width.
// ENode_Func_Square ("Square", double): x times x; the integer forms multiply in
//   32 or 64 bits and wrap on overflow.
//
// One argument each. Slot order: those of the base, with long_val, llong_val and
// (Abs, Square) double_val overridden.
#pragma once

#include "engine/expr/functions/ENode_Func_Double.h"
#include "engine/expr/functions/ENode_Func_Int.h"
#include "engine/expr/functions/ENode_Func_Num.h"

namespace qmx
{

class ENode_Func_Abs final : public ENode_Func_Num
{
public:
    ENode_Func_Abs();
    explicit ENode_Func_Abs(const smart_ptr<I_ENode>& x);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;

private:
    void InitInfo();
    // The one argument, none before the node has one.
    I_ENode* Argument() const;
};

class ENode_Func_Sign final : public ENode_Func_Int
{
public:
    ENode_Func_Sign();
    explicit ENode_Func_Sign(const smart_ptr<I_ENode>& x);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;

private:
    void InitInfo();
    // The one argument, none before the node has one.
    I_ENode* Argument() const;
};

class ENode_Func_Square final : public ENode_Func_Double
{
public:
    ENode_Func_Square();
    explicit ENode_Func_Square(const smart_ptr<I_ENode>& x);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;

private:
    void InitInfo();
    // The one argument, none before the node has one.
    I_ENode* Argument() const;
};

} // namespace qmx
