// The conditional function nodes: each yields the value of one of its argument
// nodes, or NULL, for the current record.
//
// ENode_Func_Conditional: the length model they share. The maximum length is the
// largest among the nodes that can supply the value (-1, unbounded, when one of them
// is); the length varies per record when one of them does.
//
// ENode_Func_Branch: the nodes that first choose a branch for the record
// (FindBranch) and then evaluate only that node, with the caller's accessor and
// buffer; the node takes the branch's null flag. No branch makes the node NULL: 0,
// 0.0, no string, and from the buffer form what NoBranchEnd gives.
//
// ENode_Func_If (display name "IF", 3 arguments: condition, then, else): a NULL
// condition chooses no branch, a non-zero one the then argument, zero the else one;
// the condition is read before either. Result type by the default rule.
//
// ENode_Func_IfNull ("IF_NUL", 2 arguments, made by the name "ifnull"): the first
// argument unless it is NULL, else the second; result type by the default rule.
//
// ENode_Func_NullIf ("NullIF", 2 arguments) and ENode_Func_Coalesce ("Coalesce", 2
// to no limit) take their result type from the first argument at each Preprocess;
// a later argument of another known result type is refused there with xMethodError
// ERR_METHOD_WRONG_PARAM_VALUE (0x9050B): "NullIF" and "2", or "Coalesce" and the
// argument's index counted from 0. COALESCE with fewer than 2 arguments gives
// ERR_METHOD_PARAMS_TOO_FEW (0x9050C) with "Coalesce" and "2".
#pragma once

#include <vector>

#include "engine/expr/ENode_Func.h"

namespace qmx
{

class ENode_Func_Conditional : public ENode_Func
{
public:
    using ENode_Func::ENode_Func;

    int32_t define_length(uint32_t recId) override;
    void setup_length_type() override;

protected:
    // The nodes that can supply the value; by default every argument.
    virtual std::vector<I_ENode*> ResultNodes() const;
};

class ENode_Func_Branch : public ENode_Func_Conditional
{
public:
    using ENode_Func_Conditional::ENode_Func_Conditional;

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;

    // The node whose value the node has for the record, not held; null for NULL.
    virtual I_ENode* FindBranch(uint32_t recId) = 0;

protected:
    // What the buffer form returns without a branch: the buffer position unchanged.
    virtual UChar* NoBranchEnd(UChar* buffer) const { return buffer; }
};

class ENode_Func_If final : public ENode_Func_Branch
{
public:
    ENode_Func_If();
    ENode_Func_If(const smart_ptr<I_ENode>& condition, const smart_ptr<I_ENode>& whenTrue,
                  const smart_ptr<I_ENode>& whenFalse);

    I_ENode* FindBranch(uint32_t recId) override;
};

class ENode_Func_NullIf final : public ENode_Func_Conditional
{
public:
    ENode_Func_NullIf(const smart_ptr<I_ENode>& value, const smart_ptr<I_ENode>& nullValue);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    // The first text goes to the caller's buffer, the second is read cut to the same
    // room; the texts compare exactly. NULL gives a null pointer.
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void SetResultType() override;

private:
    // Reads both arguments with `read`; the first value, or `none` with the null
    // flag set when either is NULL or both are equal.
    template <class Value, class Read> Value Answer(uint32_t recId, Read read, Value none);
};

// The nodes whose value is that of their first argument that is not NULL, each
// argument evaluated with the caller's accessor (the buffer forms writing into the
// caller's buffer from its start) only while the earlier ones are NULL; all NULL
// gives NULL (a null pointer from the buffer form).
class ENode_Func_FirstNotNull : public ENode_Func_Conditional
{
public:
    using ENode_Func_Conditional::ENode_Func_Conditional;

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;

private:
    // The value of the first argument that `read` finds not NULL, or `none`.
    template <class Value, class Read> Value FirstNotNull(uint32_t recId, Read read, Value none);
};

class ENode_Func_Coalesce final : public ENode_Func_FirstNotNull
{
public:
    explicit ENode_Func_Coalesce(const smart_ptr<ArgArray>& args);

    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void SetResultType() override;
};

// ENode_Func_IfNull ("IF_NUL", exactly 2 arguments): the first argument unless it
// is NULL, else the second. Result type by the default rule over both.
class ENode_Func_IfNull final : public ENode_Func_FirstNotNull
{
public:
    ENode_Func_IfNull();
    ENode_Func_IfNull(const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second);
};

} // namespace qmx
