// qmx::ENode_Func_UDF: the call of a user-defined SQL function in an expression. It
// evaluates nothing itself: each value read hands the database, the function's
// lower-case name and the argument nodes to the hook pUDF_Execute, which the SQL
// layer installs, and reports the value of the node the hook returns. No hook, or
// no node returned, reads as NULL.
//
// The result type is the one the function declares (fixed when the node is made,
// never derived from the arguments); the argument count is not checked here but by
// the routine when it binds the arguments. The node is never constant: the routine
// may read tables, and runs afresh for every value read.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/ENode_Func.h"

namespace qmx
{

class I_DatabaseEx;

using UDF_ArgArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
// Runs the named function of the database with the argument nodes; the node that
// holds its result, or none.
using UDF_ExecuteFunc = smart_ptr<I_ENode> (*)(smart_ptr<I_DatabaseEx> database, String& name,
                                               smart_ptr<UDF_ArgArray> args);
// Empty until an SQL database is made.
extern UDF_ExecuteFunc pUDF_Execute;

// Limits the depth of routine calls made inside one another on a thread (a CALL in
// a procedure, a function whose value calls a function): the call that would go
// beyond kMaxRoutineCallDepth throws xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED
// (0x55502) with "CALL" instead of exhausting the stack.
class RoutineCallDepth
{
public:
    static constexpr int kMaxRoutineCallDepth = 64;

    RoutineCallDepth();
    ~RoutineCallDepth();
    RoutineCallDepth(const RoutineCallDepth&) = delete;
    RoutineCallDepth& operator=(const RoutineCallDepth&) = delete;
};

class ENode_Func_UDF : public ENode_Func
{
public:
    explicit ENode_Func_UDF(ResultType resultType);

    // The hook's result read for RecID 0 through the same accessor; its null flag
    // becomes the node's.
    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;
    // 0: a call has no fixed maximum length.
    int32_t define_length(uint32_t recId) override;
    // The preparation of ENode_Func, then the environment's database and a fresh
    // array of the current argument nodes are kept for the evaluations.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    bool get_IsStandard() const override { return false; }
    bool is_const() const override { return false; }
    void put_NodeName(const String& name) override;
    void SetResultType() override { mResultType = mDeclaredType; }

    // Every kept argument node gets the record as its current one.
    void SetCurrentRecID(uint32_t recId);

private:
    // SetCurrentRecID, then the hook's result; none without hook or preparation.
    smart_ptr<I_ENode> Call(uint32_t recId);
    // The node's null flag from the result (NULL when there is none).
    bool TakeNull(const smart_ptr<I_ENode>& result);

    const ResultType mDeclaredType;
    String mName;
    // Not counted: the database owns the statements and routines that hold the node,
    // and a counted reference would keep it alive through them.
    I_DatabaseEx* mDatabase = nullptr;
    smart_ptr<UDF_ArgArray> mArgs;
};

} // namespace qmx
