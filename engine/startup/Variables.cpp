/*
 * Forwards variable lookups through two function pointers that start out null, so the callers need
 * no direct tie to the store that fills them. Each lookup tests its own pointer on every call.
 */
#include "engine/startup/Variables.h"

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "engine/expr/I_ENode.h"

namespace qmx
{

namespace internal
{

SystemVariableLookup pGetSystemVariable = nullptr;
UserVariableLookup pGetUserVariable = nullptr;

} // namespace internal

namespace
{

constexpr uint32_t kErrFuncMustNotBeCalled = 0x99514; // ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED

// Marked noreturn because both callers go straight on to call through the pointer they found null.
[[noreturn]] void ThrowNoStore(const String& name)
{
    throw xInternalError(kErrFuncMustNotBeCalled, name.c_str());
}

} // namespace

smart_ptr<I_ENode> GetSystemVariable(Environment* environment, const String& name)
{
    if (!internal::pGetSystemVariable)
        ThrowNoStore(name);
    return internal::pGetSystemVariable(environment, name);
}

smart_ptr<I_ENode> GetUserVariable(Environment* environment, const String& name, bool warn)
{
    if (!internal::pGetUserVariable)
        ThrowNoStore(name);
    return internal::pGetUserVariable(environment, name, warn);
}

} // namespace qmx
