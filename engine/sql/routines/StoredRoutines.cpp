#include "engine/sql/routines/StoredRoutines.h"

#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Indirect.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/FuncFactory.h"
#include "engine/expr/I_Node.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_Goods.h"
#include "engine/interfaces/I_StoredProcedure.h"
#include "engine/sql/frontend/I_SqlDatabaseEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/SqlParser.h"
#include "engine/sql/frontend/SqlParserPool.h"
#include "engine/sql/routines/Node_Block.h"
#include "engine/sql/routines/Node_Function_Def.h"
#include "engine/sql/routines/Node_Return.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrSPNotFound = 0x92501;        // ERR_SP_NOT_FOUND
constexpr uint32_t kErrInternalError = 0x99000;     // ERR_INTERNAL_ERROR
// The most nodes looked at to tell whether an argument reads a parameter; beyond
// it the argument counts as reading it.
constexpr uint32_t kReadThroughBudget = 10000;

// The definition the stored text holds: its first statement, which must create the
// routine itself (a text stored by another writer may hold other statements first,
// or another routine).
smart_ptr<Node_Procedure_Def> ParseDefinition(SqlEnvironment& environment, I_StoredProcedure& procedure)
{
    if (!environment.mSqlDatabase)
        throw xInternalError(kErrInternalError, procedure.get_Name().c_str());
    SqlParser& parser = SqlParserPool::GetSqlParserPool()->get_Parser();
    const smart_ptr<I_SqlNode> statement = parser.ParseSingleCommand(*environment.mSqlDatabase, procedure.get_Text());
    const smart_ptr<Node_Procedure_Def> definition(dynamic_cast<Node_Procedure_Def*>(statement.get()));
    if (!definition || !definition->get_Body() ||
        toString(definition->get_Name()).caseCompare(procedure.get_Name()) != 0)
        throw xInternalError(kErrInternalError, procedure.get_Name().c_str());
    return definition;
}

// A function enters the registry unless its name is there already: it stays
// registered while only its body was dropped.
void RegisterWhenMissing(const Node_Procedure_Def& definition, const smart_ptr<I_DatabaseEx>& database)
{
    const auto* function = dynamic_cast<const Node_Function_Def*>(&definition);
    const FuncMap* registry = database ? database->get_FuncFactory() : nullptr;
    if (function && registry && registry->count(function->get_RegistryName()) != 0)
        return;
    definition.Register(database);
}

// Parses, registers and prepares the routine's stored definition in an environment
// of its own, which has no enclosing statement: the body sees nothing outside the
// routine but the user and system variables, wherever it is first used.
smart_ptr<Node_Block> Compile(SqlEnvironment& environment, I_StoredProcedure& procedure)
{
    const smart_ptr<Node_Procedure_Def> definition = ParseDefinition(environment, procedure);
    SqlEnvironment own(smart_ptr<I_SqlDatabaseEx>(environment.mSqlDatabase), String(), nullptr);
    RegisterWhenMissing(*definition, smart_ptr<I_DatabaseEx>(own.mDatabase));
    const smart_ptr<Node_Block> body = definition->get_Body();
    body->PreprocessSql(own);
    const smart_ptr<I_Consumer> consumer(static_cast<I_Consumer*>(procedure.QueryInterface(IID_I_Consumer)));
    if (consumer)
        SetDependency(own, consumer);
    procedure.put_Query(smart_ptr<I_Node>(body.get()));
    return body;
}

// Whether the value of `node` is read through `target`: the node itself, one of its
// children, or what an indirect node or a parameter stands for, at any depth.
bool ReadsThrough(I_ENode* node, const I_ENode* target, uint32_t& budget)
{
    if (!node || budget == 0)
        return budget == 0;
    --budget;
    if (node == target)
        return true;
    if (auto* indirect = dynamic_cast<ENode_Indirect*>(node))
        return ReadsThrough(indirect->get_Target().get(), target, budget);
    if (auto* parameter = dynamic_cast<ENode_ParameterDef*>(node))
        return ReadsThrough(parameter->get_Data().get(), target, budget);
    for (uint32_t i = 1; i <= node->get_ChildCount(); ++i)
        if (ReadsThrough(node->get_Child(i).get(), target, budget))
            return true;
    return false;
}

// The declared parameters that refer to their argument forget the node of the
// previous call, so that this call's binding makes them refer to this call's nodes.
// A parameter whose new argument reads the parameter itself (a routine calling
// itself with its own parameter) keeps its binding: the argument's value is written
// into the bound node, since a binding to itself would never end. Nothing when the
// count is wrong: the binding refuses it.
void ForgetPreviousBindings(const Node_Block& body, const smart_ptr<RoutineArgumentArray>& arguments)
{
    const uint32_t count = body.get_ArgumentCount();
    if (count == 0 || !arguments || arguments->get_Count() != count)
        return;
    const smart_ptr<ParameterDefArray>& definitions = body.get_Definitions();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<ENode_ParameterDef>& definition = definitions->get_ItemAt(i);
        if (definition->get_Mode() == kParam_In)
            continue;
        auto* indirect = dynamic_cast<ENode_Indirect*>(definition->get_Data().get());
        uint32_t budget = kReadThroughBudget;
        if (indirect && !ReadsThrough(arguments->get_ItemAt(i).get(), indirect, budget))
            indirect->Unbind();
    }
}

} // namespace

smart_ptr<I_SqlNode> PrepareSP(SqlEnvironment& environment, String& name, smart_ptr<RoutineArgumentArray> arguments)
{
    const smart_ptr<I_StoredProcedure> procedure =
        environment.mDatabase ? environment.mDatabase->get_StoredProcedure(name) : nullptr;
    if (!procedure)
        throw xStoredProcedureError(kErrSPNotFound, name.c_str());
    return PrepareSP(environment, procedure, true, arguments);
}

smart_ptr<I_SqlNode> PrepareSP(SqlEnvironment& environment, smart_ptr<I_StoredProcedure> procedure, bool bind,
                               smart_ptr<RoutineArgumentArray> arguments)
{
    const smart_ptr<I_Node> kept = procedure->get_Query();
    smart_ptr<Node_Block> body(dynamic_cast<Node_Block*>(kept.get()));
    if (!body)
        body = Compile(environment, *procedure);
    if (bind)
    {
        ForgetPreviousBindings(*body, arguments);
        body->put_ArgumentDefinitions(arguments);
    }
    return smart_ptr<I_SqlNode>(static_cast<I_SqlNode*>(body.get()));
}

} // namespace zsql

void UDF_Prepare(smart_ptr<I_DatabaseEx> database, smart_ptr<I_StoredProcedure> procedure)
{
    const smart_ptr<zsql::I_SqlDatabaseEx> sql(database);
    if (!sql || !procedure)
        return;
    zsql::SqlEnvironment environment(sql, String(), nullptr);
    zsql::PrepareSP(environment, procedure, false, nullptr);
}

smart_ptr<I_ENode> UDF_Execute(smart_ptr<I_DatabaseEx> database, String& name,
                               smart_ptr<zsql::RoutineArgumentArray> arguments)
{
    const smart_ptr<zsql::I_SqlDatabaseEx> sql(database);
    if (!sql)
        return nullptr;
    zsql::SqlEnvironment environment(sql, String(), nullptr);
    const smart_ptr<zsql::I_SqlNode> body = zsql::PrepareSP(environment, name, arguments);
    try
    {
        body->ExecuteSql(environment, nullptr);
    }
    catch (const zsql::xReturnIssued& returned)
    {
        return returned.get_Value();
    }
    return nullptr;
}

} // namespace qmx
