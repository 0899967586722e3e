// qmx::zsql::Node_Function_Def: the statement node of CREATE FUNCTION. So far it
// holds what registering the function needs: the name and the declared return type.
// A database knows its user-defined functions by lower-case name, each mapped to the
// factory of call nodes whose result type follows the return type.
#pragma once

#include "base/object/smart_ptr.h"
#include "base/text/String.h"

namespace qmx
{

class ENode_TypeDef;
class I_DatabaseEx;

namespace zsql
{

class Node_Function_Def
{
public:
    // `name`: UTF-8 text as written; the registry name is its lower-case form.
    Node_Function_Def(const char* name, const smart_ptr<ENode_TypeDef>& resultType);

    const String& get_RegistryName() const { return mRegistryName; }
    const smart_ptr<ENode_TypeDef>& get_ResultType() const { return mResultType; }

    // Enters the registry name into the database's function map. Throws xUDFError
    // with the registry name: ERR_UDF_NOT_SUPPORTED_RETURN_TYPE (0x94501) when the
    // return type has no constant (Fixed Binary, VarBinary, BLOB, Picture ...),
    // ERR_UDF_NAME_NOT_UNIQUE (0x94503), the map unchanged, when the name is taken.
    void Register(const smart_ptr<I_DatabaseEx>& database) const;

private:
    smart_ptr<ENode_TypeDef> mResultType;
    String mRegistryName;
};

} // namespace zsql
} // namespace qmx
