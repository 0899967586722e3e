/*
 * Forwards each value read of a function call node to an installed hook and converts the node it
 * returns. Preprocess must run first: it gathers the database and the argument nodes that Call
 * passes on. Every accessor then follows the same path: take a depth guard, move the arguments to
 * the record, run the hook, read the result, and copy its null state. The guard's counter is
 * shared by all such calls on one thread, so nested calls add up.
 */
#include "engine/expr/functions/ENode_Func_UDF.h"

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/Environment.h"
#include "engine/interfaces/I_DatabaseEx.h"

namespace qmx
{

UDF_ExecuteFunc pUDF_Execute = nullptr;

namespace
{

constexpr uint32_t kErrCommandNotAllowed = 0x55502; // ERR_COMMAND_NOT_ALLOWED

thread_local int tRoutineCallDepth = 0;

} // namespace

RoutineCallDepth::RoutineCallDepth()
{
    // The test comes before the increment because a constructor that throws gets no destructor
    // call, so the counter must still be unchanged. With 64 guards alive, the next one throws.
    if (tRoutineCallDepth >= kMaxRoutineCallDepth)
        throw zsql::xZSQL_Semantic(kErrCommandNotAllowed, "CALL");
    ++tRoutineCallDepth;
}

RoutineCallDepth::~RoutineCallDepth()
{
    --tRoutineCallDepth;
}

ENode_Func_UDF::ENode_Func_UDF(ResultType resultType) : mDeclaredType(resultType)
{
    mResultType = resultType;
}

void ENode_Func_UDF::put_NodeName(const String& name)
{
    ENode_Func::put_NodeName(name);
    mName = name;
}

smart_ptr<I_ENode> ENode_Func_UDF::Preprocess(Environment* environment)
{
    ENode_Func::Preprocess(environment);
    mDatabase = environment ? environment->mDatabase : nullptr;
    const uint32_t count = get_ChildCount();
    // The array is created with a size of at least 1, even for a call without arguments.
    smart_ptr<UDF_ArgArray> args(new UDF_ArgArray(count ? count : 1, true));
    for (uint32_t i = 1; i <= count; ++i)
        args->AddItem(get_Child(i));
    mArgs = args;
    return nullptr;
}

void ENode_Func_UDF::SetCurrentRecID(uint32_t recId)
{
    // Before preparation there are no argument nodes to move, and Call returns no result either.
    if (!mArgs)
        return;
    for (uint32_t i = 1; i <= mArgs->get_Count(); ++i)
        if (I_ENode* arg = mArgs->get_ItemAt(i).get())
            arg->put_CurrentRecID(recId);
}

smart_ptr<I_ENode> ENode_Func_UDF::Call(uint32_t recId)
{
    SetCurrentRecID(recId);
    if (!pUDF_Execute || !mArgs)
        return nullptr;
    // The hook takes the name by non-const reference, so it gets a copy and cannot change the one
    // kept for later calls.
    String name(mName);
    return pUDF_Execute(smart_ptr<I_DatabaseEx>(mDatabase), name, mArgs);
}

bool ENode_Func_UDF::TakeNull(const smart_ptr<I_ENode>& result)
{
    mIsNull = !result || result->is_null();
    return mIsNull;
}

int32_t ENode_Func_UDF::long_val(uint32_t recId)
{
    // Declared before the result, the guard is destroyed after it, so releasing the result node
    // still counts as part of the call.
    const RoutineCallDepth depth;
    const smart_ptr<I_ENode> result = Call(recId);
    // The value is read first and the null flag after it, because reading a node can set its flag.
    // This holds for the other accessors too.
    const int32_t value = result ? result->long_val(0) : 0;
    return TakeNull(result) ? 0 : value;
}

int64_t ENode_Func_UDF::llong_val(uint32_t recId)
{
    const RoutineCallDepth depth;
    const smart_ptr<I_ENode> result = Call(recId);
    const int64_t value = result ? result->llong_val(0) : 0;
    return TakeNull(result) ? 0 : value;
}

double ENode_Func_UDF::double_val(uint32_t recId)
{
    const RoutineCallDepth depth;
    const smart_ptr<I_ENode> result = Call(recId);
    const double value = result ? result->double_val(0) : 0.0;
    return TakeNull(result) ? 0.0 : value;
}

UChar* ENode_Func_UDF::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    const RoutineCallDepth depth;
    const smart_ptr<I_ENode> result = Call(recId);
    UChar* end = result ? result->str_val(0, buffer, limit) : nullptr;
    return TakeNull(result) ? nullptr : end;
}

String* ENode_Func_UDF::str_val(uint32_t recId, int32_t limit)
{
    const RoutineCallDepth depth;
    const smart_ptr<I_ENode> result = Call(recId);
    String* text = result ? result->str_val(0, limit) : nullptr;
    if (TakeNull(result))
    {
        // The text from the result node belongs to this method until it is returned, so a NULL
        // result must free it here.
        delete text;
        return nullptr;
    }
    return text;
}

int32_t ENode_Func_UDF::define_length(uint32_t)
{
    return 0;
}

} // namespace qmx
