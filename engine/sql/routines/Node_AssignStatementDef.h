// qmx::zsql::Node_AssignStatementDef: [SET] target = value (or :=). The target is a
// column reference as written: a name with one leading at-sign is a user variable
// (made, holding NULL, when it does not exist yet), a name with two is a system
// variable and cannot be assigned, and any other reference is resolved as in an
// expression: a declared variable, a routine parameter, or a column (NEW.column in
// a trigger body). Each execution evaluates the value once and then assigns it, so
// SET x = x + 1 reads the old value.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class ENode_Field_Desc;

namespace zsql
{

class Node_AssignStatementDef : public SqlNode
{
public:
    Node_AssignStatementDef(const smart_ptr<ENode_Field_Desc>& target, const smart_ptr<I_ENode>& value);
    ~Node_AssignStatementDef() override;

    // The value first, then the target. Throws xZelkovaError
    // ERR_ZELKOVA_ASSIGN_TO_SYSTEM_VARIABLE_ERROR (0x93503) with the name for a name
    // with two leading at-signs; a target that resolves to nothing throws what its
    // resolution throws (ERR_DB_IDENTIFIER_NOT_FOUND, 0x51500, for a plain name); a
    // column is then prepared for assignment (refused outside a trigger body).
    void PreprocessSql(SqlEnvironment& environment) override;
    // The target takes a NULL constant for a NULL value, otherwise a new constant
    // of the value's own type (xFeatureError ERR_FEATURE_NOT_SUPPORTED, 0xA000, for
    // a type that has none). The affected count and the query flags stay as they are.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "AssignStatementNode", then one level deeper the target and the value.
    void Dump(I_OStream& stream) override;

    // Set by preparation when the target names a user variable.
    bool get_IsUserVariable() const { return mIsUserVariable; }
    // The descriptor until preparation, then the node it resolved to.
    const smart_ptr<I_ENode>& get_Target() const { return mTarget; }
    const smart_ptr<I_ENode>& get_Value() const { return mValue; }

private:
    bool mIsUserVariable = false;
    smart_ptr<I_ENode> mTarget;
    smart_ptr<I_ENode> mValue;
};

// The factory of the tree walk: a new node, no reference held.
Node_AssignStatementDef* make_assign_statement(const smart_ptr<ENode_Field_Desc>& target,
                                               const smart_ptr<I_ENode>& value);

} // namespace zsql
} // namespace qmx
