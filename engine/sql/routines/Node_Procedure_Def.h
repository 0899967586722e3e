// The statement nodes of stored procedures: CREATE [OR REPLACE] PROCEDURE (also the
// base of CREATE FUNCTION), DROP PROCEDURE [IF EXISTS] (also the base of DROP
// FUNCTION) and CALL.
//
// A procedure is stored under its name with the text of the statement that created
// it; its body block, prepared, is kept by the stored-procedure object in memory
// only and shared by every call. A call binds its argument nodes to the body's
// declared parameters: an IN parameter copies the argument's value, any other mode
// refers to the argument node, so that the routine's assignments reach the caller's
// variable.
//
// Names are the statement's UTF-8 text as written; stored routines are found
// without regard to letter case.
#pragma once

#include <string>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class ENode_ParameterDef;
class I_DatabaseEx;
class I_ENode;
class I_StoredProcedure;
class String;

namespace zsql
{

class Node_Block;

using RoutineParameterArray = ArrayOfSmartPtrs<smart_ptr<ENode_ParameterDef>>;
using RoutineArgumentArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

class Node_Procedure_Def : public SqlNode
{
public:
    // The parameters become the body's declared arguments: xZelkovaError
    // ERR_ZELKOVA_PARAM_NAME_ALREADY_EXISTS (0x93501) with the name when two share
    // a name.
    Node_Procedure_Def(std::string name, bool orReplace, const smart_ptr<RoutineParameterArray>& parameters,
                       smart_ptr<Node_Block> body);
    ~Node_Procedure_Def() override;

    // The body's preparation, in the statement's environment.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Stores the procedure with the statement's text and the prepared body: an
    // existing routine of the name is xStoredProcedureError ERR_SP_NAME_NOT_UNIQUE
    // (0x92502) with the name, unless OR REPLACE drops it first; an ill-formed name
    // is ERR_SP_BAD_NAME (0x92503). The routine then depends on every table and view
    // the body uses.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "ProcedureCreate", then one step in: the name, the OR REPLACE flag (0 or 1),
    // the body.
    void Dump(I_OStream& stream) override;

    // What the database must know of the routine besides its storage: nothing for a
    // procedure; a function enters its name into the database's function registry.
    virtual void Register(const smart_ptr<I_DatabaseEx>& database) const;

    const std::string& get_Name() const { return mName; }
    bool get_OrReplace() const { return mOrReplace; }
    const smart_ptr<Node_Block>& get_Body() const { return mBody; }

protected:
    // The name and flag lines of the dump.
    void DumpHead(I_OStream& stream) const;
    void DumpBody(I_OStream& stream) const;

private:
    std::string mName;
    bool mOrReplace;
    smart_ptr<Node_Block> mBody;
};

class Node_ProcedureDropDef : public SqlNode
{
public:
    Node_ProcedureDropDef(std::string name, bool ifExists);
    ~Node_ProcedureDropDef() override;

    void PreprocessSql(SqlEnvironment& environment) override;
    // Drops the routine of the name; none is xStoredProcedureError ERR_SP_NOT_FOUND
    // (0x92501) with the name, unless IF EXISTS was written.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "ProcedureDrop", then one step in: the name and, with IF EXISTS, "IfExists = 1".
    void Dump(I_OStream& stream) override;

    const std::string& get_Name() const { return mName; }
    bool get_IfExists() const { return mIfExists; }

protected:
    void DumpAs(I_OStream& stream, const char* title) const;

private:
    std::string mName;
    bool mIfExists;
};

class Node_CallProcedureDef : public SqlNode
{
public:
    // `arguments` never null (empty for CALL p()).
    Node_CallProcedureDef(std::string name, smart_ptr<RoutineArgumentArray> arguments);
    ~Node_CallProcedureDef() override;

    // Prepares the argument expressions (a node a preparation returns takes the
    // argument's place); the routine is not looked up yet.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Finds the routine (ERR_SP_NOT_FOUND, 0x92501, with the name), binds the
    // arguments (0x21501 or 0x21502 for a wrong count) and runs the body, whose
    // cursor, count and flags become the statement's. A RETURN ends the call; its
    // value is dropped.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "CallProcedure", then one step in the name and, a step further, each argument.
    void Dump(I_OStream& stream) override;

    const std::string& get_Name() const { return mName; }
    const smart_ptr<RoutineArgumentArray>& get_Arguments() const { return mArguments; }

private:
    std::string mName;
    smart_ptr<RoutineArgumentArray> mArguments;
};

} // namespace zsql
} // namespace qmx
