// qmx::zsql::Node_VariableDef: DECLARE name type [DEFAULT value], one local variable
// of the enclosing block. Preparing it makes the variable, an in-out parameter
// definition of the name and type, and gives it its initial value; the block then
// registers the definition, so that the statements after the DECLARE find the name.
// Executing it does nothing: a variable keeps its value from one run of its block
// to the next.
#pragma once

#include <string>

#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/SqlNode.h"
#include "engine/sql/routines/Node_Block.h"

namespace qmx
{

class ENode_Const;
class ENode_ParameterDef;
class ENode_TypeDef;

namespace zsql
{

class Node_VariableDef : public SqlNode, public I_BlockDeclaration
{
public:
    // The name as written (UTF-8), the declared type, the DEFAULT literal (null for
    // none). No definition until it is prepared.
    Node_VariableDef(const std::string& name, const smart_ptr<ENode_TypeDef>& type,
                     const smart_ptr<ENode_Const>& defaultValue);
    ~Node_VariableDef() override;

    // A new definition replaces any earlier one; its value is a constant of its own
    // holding the DEFAULT's value, or NULL without a DEFAULT. Several variables
    // declared with one DEFAULT therefore never share a value.
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Declare Variable", then one level deeper the name, the type and the default.
    void Dump(I_OStream& stream) override;
    // The variable made by the preparation becomes one of the block's definitions
    // (ERR_ZELKOVA_PARAM_NAME_ALREADY_EXISTS, 0x93501, for a name it holds).
    void DeclareIn(Node_Block& block) override;

    // The variable made by the last preparation; null before.
    const smart_ptr<ENode_ParameterDef>& get_Param() const { return mDefinition; }
    const std::string& get_Name() const { return mName; }
    const smart_ptr<ENode_TypeDef>& get_Type() const { return mType; }
    const smart_ptr<ENode_Const>& get_Default() const { return mDefault; }

private:
    const std::string mName;
    const smart_ptr<ENode_TypeDef> mType;
    const smart_ptr<ENode_Const> mDefault;
    smart_ptr<ENode_ParameterDef> mDefinition;
};

// The factory of the tree walk: a new node, no reference held.
Node_VariableDef* make_variable_declaration(const std::string& name, const smart_ptr<ENode_TypeDef>& type,
                                            const smart_ptr<ENode_Const>& defaultValue);

} // namespace zsql
} // namespace qmx
