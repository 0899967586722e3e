/*
 * Creates, drops and calls stored procedures. Creation hands the database the statement's text
 * together with the prepared body, and a call gets its body from PrepareSP and takes the RETURN
 * signal as a normal end. Preparation has to run before execution, because the body that is stored
 * and the arguments that are bound are the nodes preparation left in place. Create and drop look
 * the name up without warnings and decide from a null or non-null result what to do.
 */
#include "engine/sql/routines/Node_Procedure_Def.h"

#include <utility>

#include "base/io/I_Stream.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/I_Node.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/functions/ENode_Func_UDF.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_Goods.h"
#include "engine/interfaces/I_StoredProcedure.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/routines/Node_Block.h"
#include "engine/sql/routines/Node_Return.h"
#include "engine/sql/routines/StoredRoutines.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrSPNotFound = 0x92501;      // ERR_SP_NOT_FOUND
constexpr uint32_t kErrSPNameNotUnique = 0x92502; // ERR_SP_NAME_NOT_UNIQUE
constexpr uint32_t kErrInternalError = 0x99000;   // ERR_INTERNAL_ERROR

// A statement without a database ends here with an internal error, so callers can use the
// reference without a test of their own.
I_DatabaseEx& DatabaseOf(const SqlEnvironment& environment)
{
    if (!environment.mDatabase)
        throw xInternalError(kErrInternalError);
    return *environment.mDatabase;
}

// A missing routine is an ordinary answer for both callers, so warnings are off for as long as the
// lookup runs. The result may be null and has to be tested.
smart_ptr<I_StoredProcedure> FindRoutine(I_DatabaseEx& database, const String& name)
{
    const WarningsOff quiet;
    return database.get_StoredProcedure(name);
}

} // namespace

// ---- Node_Procedure_Def

Node_Procedure_Def::Node_Procedure_Def(std::string name, bool orReplace,
                                       const smart_ptr<RoutineParameterArray>& parameters, smart_ptr<Node_Block> body)
    : mName(std::move(name)), mOrReplace(orReplace), mBody(std::move(body))
{
    // The body takes over the parameters and this node keeps no copy of them. Without a body they
    // are not looked at.
    if (mBody)
        mBody->put_ArgumentDeclarations(parameters);
}

// Defined here because mBody is released with the node and the header only declares Node_Block;
// its full type is known in this file.
Node_Procedure_Def::~Node_Procedure_Def() = default;

void Node_Procedure_Def::PreprocessSql(SqlEnvironment& environment)
{
    if (mBody)
        mBody->PreprocessSql(environment);
}

void Node_Procedure_Def::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    I_DatabaseEx& database = DatabaseOf(environment);
    const String name = toString(mName);
    if (const smart_ptr<I_StoredProcedure> old = FindRoutine(database, name))
    {
        // The throw comes before anything is dropped or stored, so the existing routine stays as
        // it was.
        if (!mOrReplace)
            throw xStoredProcedureError(kErrSPNameNotUnique, name.c_str());
        // The drop has to come before the creation below, which uses the same name.
        database.DropStoredProcedure(old);
    }
    // The statement's own text: a request of several statements would otherwise
    // store the others too, and a routine that is not the request's first statement
    // could not be compiled again from it.
    const String& text =
        environment.StatementText().length() > 0 ? environment.StatementText() : environment.QueryText();
    // The body goes along as it stands after PreprocessSql, as a plain I_Node; the pointer is null
    // when the statement has no body.
    const smart_ptr<I_StoredProcedure> procedure =
        database.CreateStoredProcedure(name, text, smart_ptr<I_Node>(mBody.get()));
    // QueryInterface gives an untyped pointer, hence the cast. A procedure that offers no
    // I_Consumer gets no dependencies recorded.
    const smart_ptr<I_Consumer> consumer(static_cast<I_Consumer*>(procedure->QueryInterface(IID_I_Consumer)));
    if (consumer)
        SetDependency(environment, consumer);
}

void Node_Procedure_Def::Register(const smart_ptr<I_DatabaseEx>&) const {}

void Node_Procedure_Def::DumpHead(I_OStream& stream) const
{
    print(stream, toString(mName));
    print(stream, mOrReplace ? 1 : 0);
}

void Node_Procedure_Def::DumpBody(I_OStream& stream) const
{
    if (mBody)
        mBody->Dump(stream);
}

void Node_Procedure_Def::Dump(I_OStream& stream)
{
    print(stream, "ProcedureCreate");
    stream.IndentRight();
    DumpHead(stream);
    DumpBody(stream);
    stream.IndentLeft();
}

// ---- Node_ProcedureDropDef

Node_ProcedureDropDef::Node_ProcedureDropDef(std::string name, bool ifExists)
    : mName(std::move(name)), mIfExists(ifExists)
{
}

Node_ProcedureDropDef::~Node_ProcedureDropDef() = default;

// Nothing to prepare: the name is looked up only when the statement runs.
void Node_ProcedureDropDef::PreprocessSql(SqlEnvironment&) {}

void Node_ProcedureDropDef::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    I_DatabaseEx& database = DatabaseOf(environment);
    const String name = toString(mName);
    // A routine that is found is dropped. A missing one ends the statement quietly with IF EXISTS
    // and throws without it.
    if (const smart_ptr<I_StoredProcedure> procedure = FindRoutine(database, name))
        database.DropStoredProcedure(procedure);
    else if (!mIfExists)
        throw xStoredProcedureError(kErrSPNotFound, name.c_str());
}

// The title is a parameter so that a derived drop statement can print the same layout under its
// own heading.
void Node_ProcedureDropDef::DumpAs(I_OStream& stream, const char* title) const
{
    print(stream, title);
    stream.IndentRight();
    print(stream, toString(mName));
    if (mIfExists)
        printIf(stream, 1, String("IfExists"));
    stream.IndentLeft();
}

void Node_ProcedureDropDef::Dump(I_OStream& stream)
{
    DumpAs(stream, "ProcedureDrop");
}

// ---- Node_CallProcedureDef

Node_CallProcedureDef::Node_CallProcedureDef(std::string name, smart_ptr<RoutineArgumentArray> arguments)
    : mName(std::move(name)), mArguments(std::move(arguments))
{
}

Node_CallProcedureDef::~Node_CallProcedureDef() = default;

void Node_CallProcedureDef::PreprocessSql(SqlEnvironment& environment)
{
    if (!mArguments)
        return;
    // Positions in the array start at 1, so the loop includes get_Count() itself.
    for (uint32_t i = 1; i <= mArguments->get_Count(); ++i)
    {
        I_ENode* argument = mArguments->get_ItemAt(i).get();
        if (!argument)
            continue;
        if (smart_ptr<I_ENode> replacement = argument->Preprocess(&environment))
        {
            // Removing and inserting keeps each argument at its place. For i = 2, item 2 is
            // removed and the replacement goes in after item 1, so it is item 2 again; for i = 1
            // it goes in after position 0, which is the front. The count is the same afterwards,
            // so the loop stays in step. The raw pointer must not be used after the removal, as
            // the array may have held the last reference.
            mArguments->RemoveItemAt(i);
            mArguments->InsertAfterAt(replacement, i - 1);
        }
    }
}

void Node_CallProcedureDef::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    // Lives until the method is left, by return or by exception, and so spans both the preparation
    // of the body and its run.
    const RoutineCallDepth depth;
    String name = toString(mName);
    // The body is not kept here: a CALL inside the routine's own body would hold
    // the body that holds it.
    const smart_ptr<I_SqlNode> body = PrepareSP(environment, name, mArguments);
    // Only the RETURN signal is caught. Errors raised by the body pass through to whoever runs the
    // CALL.
    try
    {
        body->ExecuteSql(environment, explain);
    }
    catch (const xReturnIssued&)
    {
        // RETURN ends the procedure; a procedure has no use for the value.
    }
}

void Node_CallProcedureDef::Dump(I_OStream& stream)
{
    print(stream, "CallProcedure");
    stream.IndentRight();
    print(stream, toString(mName));
    stream.IndentRight();
    // The cast gives null for an empty entry and for an argument that is no I_Node, and such
    // entries are left out of the dump.
    if (mArguments)
        for (uint32_t i = 1; i <= mArguments->get_Count(); ++i)
            if (I_Node* printable = dynamic_cast<I_Node*>(mArguments->get_ItemAt(i).get()))
                printable->Dump(stream);
    stream.IndentLeft();
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
