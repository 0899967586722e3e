/*
 * Adds and removes SQL functions in a database's function registry around the work that the
 * procedure base classes do. Creating a function enters its name first and then lets the base
 * class store the routine, taking the name out again if that fails. Dropping one removes the name
 * first and then lets the base class drop the routine. Both reach the registry through the
 * environment's database and form the key in the same helper.
 */
#include "engine/sql/routines/Node_Function_Def.h"

#include <cstdint>
#include <iterator>
#include <utility>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/text/TextRoutines.h"
#include "engine/expr/BuiltinFuncs.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/FuncFactory.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/NodeFactory.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/xUDFError.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/routines/Node_Block.h"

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

// Creating and dropping both make their key here, so MyFunc and MYFUNC both give myfunc and meet
// the same entry. The constructor passes get_Name() because its own name argument has already been
// moved into the base class.
String RegistryNameOf(const std::string& name)
{
    String key(name.c_str(), static_cast<int32_t>(name.size()), GetConverter_UTF8());
    key.toLower();
    return key;
}

smart_ptr<I_DatabaseEx> DatabaseOf(const SqlEnvironment& environment)
{
    return smart_ptr<I_DatabaseEx>(environment.mDatabase);
}

} // namespace

// ---- Node_Function_Def

Node_Function_Def::Node_Function_Def(std::string name, bool orReplace,
                                     const smart_ptr<RoutineParameterArray>& parameters,
                                     const smart_ptr<ENode_TypeDef>& resultType, smart_ptr<Node_Block> body)
    : Node_Procedure_Def(std::move(name), orReplace, parameters, std::move(body)), mResultType(resultType),
      mRegistryName(RegistryNameOf(get_Name()))
{
}

Node_Function_Def::~Node_Function_Def() = default;

void Node_Function_Def::Register(const smart_ptr<I_DatabaseEx>& database) const
{
    FuncMap* registry = database ? database->get_FuncFactory() : nullptr;
    if (!registry)
        throw xInternalError(kErrInvalidParameter);

    // The constant is built only to learn the result type that goes with the declared type. A
    // missing declared type gives a null constant and so ends in the same error as a type that has
    // none.
    const smart_ptr<I_ENode> constant(mResultType ? make_enode_const(mResultType) : nullptr);
    if (!constant)
        throw xUDFError(kErrNotSupportedReturnType, mRegistryName.c_str());
    const auto resultType = static_cast<uint32_t>(constant->get_ResultType());
    // The table has 7 entries, for result types 0 to 6. A value of 7 or more has no factory, and
    // without this test the lookup below would read past the end. A new result type needs its
    // entry at the matching index.
    if (resultType >= std::size(kFactoryByResultType))
        throw xUDFError(kErrNotSupportedReturnType, mRegistryName.c_str());

    if (!RegisterFunc(mRegistryName, kFactoryByResultType[resultType], *registry))
        throw xUDFError(kErrNameNotUnique, mRegistryName.c_str());
}

void Node_Function_Def::PreprocessSql(SqlEnvironment& environment)
{
    Node_Procedure_Def::PreprocessSql(environment);
}

void Node_Function_Def::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    const smart_ptr<I_DatabaseEx> database = DatabaseOf(environment);
    // Without this step Register would reject a name that is already there. The returned bool is
    // ignored, since OR REPLACE also applies to a function that does not exist yet.
    if (get_OrReplace())
        UnRegister(database, mRegistryName);
    // Stands outside the try block: if the name is taken, the catch below must not run, because it
    // would remove the entry that belongs to the existing function.
    Register(database);
    try
    {
        Node_Procedure_Def::ExecuteSql(environment, explain);
    }
    catch (...)
    {
        UnRegister(database, mRegistryName);
        // The bare throw passes on the original exception with its type, so the caller sees why
        // storing failed.
        throw;
    }
}

void Node_Function_Def::Dump(I_OStream& stream)
{
    print(stream, "FunctionCreate");
    stream.IndentRight();
    DumpHead(stream);
    if (mResultType)
        mResultType->Dump(stream);
    DumpBody(stream);
    stream.IndentLeft();
}

// ---- Node_FunctionDropDef

Node_FunctionDropDef::Node_FunctionDropDef(std::string name, bool ifExists)
    : Node_ProcedureDropDef(std::move(name), ifExists)
{
}

Node_FunctionDropDef::~Node_FunctionDropDef() = default;

void Node_FunctionDropDef::PreprocessSql(SqlEnvironment&) {}

void Node_FunctionDropDef::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    // A false result is not an error here: the base class still runs and applies its own handling
    // of the drop.
    UnRegister(DatabaseOf(environment), RegistryNameOf(get_Name()));
    Node_ProcedureDropDef::ExecuteSql(environment, explain);
}

void Node_FunctionDropDef::Dump(I_OStream& stream)
{
    DumpAs(stream, "FunctionDrop");
}

bool UnRegister(const smart_ptr<I_DatabaseEx>& database, const String& name)
{
    // A null database or a missing map gives false here, whereas Register throws an internal error
    // for the same state.
    FuncMap* registry = database ? database->get_FuncFactory() : nullptr;
    return registry && UnRegisterFunc(name, *registry);
}

} // namespace zsql
} // namespace qmx
