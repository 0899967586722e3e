// qmx::zsql::Node_AssignCursorDef: [SET] name, name, ... = SELECT ... (or :=). Runs
// the query, which must give one column per name and at most one row, and copies
// that row into the variables in order; a query without rows sets them all to NULL.
// The statement leaves no cursor behind.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class VariableName_List;

namespace zsql
{

class Node_QueryExpr;

class Node_AssignCursorDef : public SqlNode
{
public:
    using VariableArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

    Node_AssignCursorDef(const smart_ptr<VariableName_List>& names, const smart_ptr<Node_QueryExpr>& query);
    ~Node_AssignCursorDef() override;

    // The query, then the names in order: xDBError ERR_DB_IDENTIFIER_NOT_FOUND
    // (0x51500) with the first name that is no variable or parameter. A name with
    // one at-sign finds or makes the user variable.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Runs the query read-only (cursor location 1, lock type 2, direction 2, left so
    // in the environment). Throws xCardinalitySQLError without parameters, assigning
    // nothing: ERR_TOO_FEW_VALUES (0x21501) for more columns than names,
    // ERR_TOO_MUCH_VALUES (0x21502) for fewer, or for two rows or more; the query's
    // cursor then stays in the environment. On success the cursor is dropped.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "AssignCursorNode", then one level deeper the names and the query.
    void Dump(I_OStream& stream) override;

    const smart_ptr<VariableName_List>& get_Names() const { return mNames; }
    const smart_ptr<Node_QueryExpr>& get_Query() const { return mQuery; }
    // The nodes the names resolved to; null before preparation.
    const smart_ptr<VariableArray>& get_Variables() const { return mVariables; }

private:
    const smart_ptr<VariableName_List> mNames;
    const smart_ptr<Node_QueryExpr> mQuery;
    smart_ptr<VariableArray> mVariables;
};

// The factory of the tree walk: a new node, no reference held.
Node_AssignCursorDef* make_assign_cursor(const smart_ptr<VariableName_List>& names,
                                         const smart_ptr<Node_QueryExpr>& query);

} // namespace zsql
} // namespace qmx
