// The statement nodes of SQL functions: CREATE [OR REPLACE] FUNCTION and DROP
// FUNCTION [IF EXISTS]. A function is a stored routine (stored, compiled and called
// as a procedure is) that a database also knows in its function registry, by
// lower-case name, mapped to the factory of call nodes whose result type follows the
// declared return type; the registry is not stored.
#pragma once

#include <string>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/routines/Node_Procedure_Def.h"

namespace qmx
{

class ENode_TypeDef;
class I_DatabaseEx;

namespace zsql
{

class Node_Function_Def : public Node_Procedure_Def
{
public:
    // `name`: UTF-8 text as written; the registry name is its lower-case form.
    Node_Function_Def(std::string name, bool orReplace, const smart_ptr<RoutineParameterArray>& parameters,
                      const smart_ptr<ENode_TypeDef>& resultType, smart_ptr<Node_Block> body);
    ~Node_Function_Def() override;

    const String& get_RegistryName() const { return mRegistryName; }
    const smart_ptr<ENode_TypeDef>& get_ResultType() const { return mResultType; }

    // Enters the registry name into the database's function map. Throws xUDFError
    // with the registry name: ERR_UDF_NOT_SUPPORTED_RETURN_TYPE (0x94501) when the
    // return type has no constant (Fixed Binary, VarBinary, BLOB, Picture ...),
    // ERR_UDF_NAME_NOT_UNIQUE (0x94503), the map unchanged, when the name is taken.
    void Register(const smart_ptr<I_DatabaseEx>& database) const override;

    void PreprocessSql(SqlEnvironment& environment) override;
    // With OR REPLACE the name leaves the registry first; then the function is
    // registered (an error ends the statement) and stored as a procedure is. When
    // storing fails, the registration is withdrawn again.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "FunctionCreate", then one step in: the name, the OR REPLACE flag, the return
    // type, the body.
    void Dump(I_OStream& stream) override;

private:
    smart_ptr<ENode_TypeDef> mResultType;
    String mRegistryName;
};

class Node_FunctionDropDef : public Node_ProcedureDropDef
{
public:
    Node_FunctionDropDef(std::string name, bool ifExists);
    ~Node_FunctionDropDef() override;

    void PreprocessSql(SqlEnvironment& environment) override;
    // The name leaves the registry, then the routine is dropped as DROP PROCEDURE
    // drops it (so the name is unregistered even when no routine is found).
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "FunctionDrop", then one step in: the name and, with IF EXISTS, "IfExists = 1".
    void Dump(I_OStream& stream) override;
};

// Removes the lower-case name from the database's function registry: false when it
// is not there; xUDFError ERR_UDF_MASK_STANDARD_FUNCTION (0x94502) with the name for
// a built-in function.
bool UnRegister(const smart_ptr<I_DatabaseEx>& database, const String& name);

} // namespace zsql
} // namespace qmx
