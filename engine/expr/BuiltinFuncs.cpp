#include "engine/expr/BuiltinFuncs.h"

#include <cstdint>

#include "engine/expr/functions/ENode_Func_Arithmetic.h"
#include "engine/expr/functions/ENode_Func_Concat.h"
#include "engine/expr/functions/ENode_Func_Conditional.h"
#include "engine/expr/functions/ENode_Func_Head.h"
#include "engine/expr/functions/ENode_Func_LastRecID.h"
#include "engine/expr/functions/ENode_Func_Length.h"
#include "engine/expr/functions/ENode_Func_LetterCase.h"
#include "engine/expr/functions/ENode_Func_Locate.h"
#include "engine/expr/functions/ENode_Func_Span.h"
#include "engine/expr/functions/ENode_Func_SubStr.h"
#include "engine/expr/functions/ENode_Func_TextBuild.h"
#include "engine/expr/functions/ENode_Func_Trim.h"
#include "engine/search/ENode_Pred_Not.h"
#include "engine/startup/EngineErrors.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFeatureNotSupported = 0xA000; // ERR_FEATURE_NOT_SUPPORTED

// The function classes come with the built-in function library; until a class is
// there its factory refuses, so that no caller ever evaluates a stand-in node.
[[noreturn]] void ThrowClassMissing(const char* name)
{
    throw xFeatureError(kErrFeatureNotSupported, name);
}

} // namespace

ENode_Func* make_mod()
{
    return new ENode_Func_Mod;
}

#define QMX_DEFINE_BUILTIN_FACTORY(factory, name)                                                                      \
    ENode_Func* factory()                                                                                              \
    {                                                                                                                  \
        ThrowClassMissing(name);                                                                                       \
    }
QMX_BUILTIN_FUNC_FACTORIES(QMX_DEFINE_BUILTIN_FACTORY)
#undef QMX_DEFINE_BUILTIN_FACTORY

#define QMX_DEFINE_TEXT_FACTORY(factory, type)                                                                         \
    ENode_Func* factory()                                                                                              \
    {                                                                                                                  \
        return new type;                                                                                               \
    }
QMX_TEXT_FUNC_FACTORIES(QMX_DEFINE_TEXT_FACTORY)
#undef QMX_DEFINE_TEXT_FACTORY

ENode_Func* make_if()
{
    return new ENode_Func_If;
}

ENode_Func* make_not()
{
    return new ENode_Pred_Not();
}

ENode_Func* make_user_defined_func_null()
{
    ThrowClassMissing("user-defined function");
}

ENode_Func* make_user_defined_func_int()
{
    ThrowClassMissing("user-defined function");
}

ENode_Func* make_user_defined_func_double()
{
    ThrowClassMissing("user-defined function");
}

ENode_Func* make_user_defined_func_str()
{
    ThrowClassMissing("user-defined function");
}

ENode_Func* make_user_defined_func_datetime()
{
    ThrowClassMissing("user-defined function");
}

ENode_Func* make_user_defined_func_date()
{
    ThrowClassMissing("user-defined function");
}

ENode_Func* make_user_defined_func_time()
{
    ThrowClassMissing("user-defined function");
}

} // namespace qmx
