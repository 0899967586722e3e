/*
 * Enters a user-defined function into a database's function map under its lower-case name. The
 * declared return type is turned into a constant node, whose result type picks the matching
 * call-node factory from a table. The map is touched only in the last step, after the checks on
 * the database and the type.
 */
#include "engine/sql/Node_Function_Def.h"

#include <cstdint>
#include <iterator>

#include "base/errors/xException.h"
#include "base/text/TextRoutines.h"
#include "engine/database/I_DatabaseEx.h"
#include "engine/expr/BuiltinFuncs.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/FuncFactory.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/NodeFactory.h"
#include "engine/expr/xUDFError.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrNotSupportedReturnType = 0x94501; // ERR_UDF_NOT_SUPPORTED_RETURN_TYPE
constexpr uint32_t kErrNameNotUnique = 0x94503;          // ERR_UDF_NAME_NOT_UNIQUE
constexpr uint32_t kErrInvalidParameter = 0x99513;       // ERR_INTERNAL_INVALID_PARAMETER

// Indexed by I_ENode::ResultType.
constexpr FuncFactory kFactoryByResultType[] = {
    make_user_defined_func_null, make_user_defined_func_int,      make_user_defined_func_double,
    make_user_defined_func_str,  make_user_defined_func_datetime, make_user_defined_func_date,
    make_user_defined_func_time,
};

String RegistryNameOf(const char* name)
{
    // Decoded from UTF-8 before lowering, so case is changed on characters and not on single
    // bytes.
    String key(name, -1, GetConverter_UTF8());
    key.toLower();
    return key;
}

} // namespace

Node_Function_Def::Node_Function_Def(const char* name, const smart_ptr<ENode_TypeDef>& resultType)
    : mResultType(resultType), mRegistryName(RegistryNameOf(name))
{
}

void Node_Function_Def::Register(const smart_ptr<I_DatabaseEx>& database) const
{
    // A null database and one without a function map end in the same internal error.
    FuncMap* registry = database ? database->get_FuncFactory() : nullptr;
    if (!registry)
        throw xInternalError(kErrInvalidParameter);

    // The constant is made only to learn its result type. A missing return type is reported like
    // one that has no constant.
    const smart_ptr<I_ENode> constant(mResultType ? make_enode_const(mResultType) : nullptr);
    if (!constant)
        throw xUDFError(kErrNotSupportedReturnType, mRegistryName.c_str());
    const auto resultType = static_cast<uint32_t>(constant->get_ResultType());
    // The table has seven entries, so 0 to 6 pass; the unsigned cast makes a negative value fail
    // here as well.
    if (resultType >= std::size(kFactoryByResultType))
        throw xUDFError(kErrNotSupportedReturnType, mRegistryName.c_str());

    if (!RegisterFunc(mRegistryName, kFactoryByResultType[resultType], *registry))
        throw xUDFError(kErrNameNotUnique, mRegistryName.c_str());
}

} // namespace zsql
} // namespace qmx
