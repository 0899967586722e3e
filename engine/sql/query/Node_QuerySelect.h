// qmx::zsql::Node_QuerySelect: a query block, SELECT list [INTO variables] [FROM ...].
// Preparation wires the select list into the table expression; execution runs the
// table expression or, without FROM, evaluates the select list once into a one-row
// cursor. INTO copies the single result row into variables.
//
// Slot order: those of Node_QueryExpr, then PreprocessPivot, PreprocessCurrentPivot.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/expr/Name_List.h"
#include "engine/interfaces/I_XNode.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/query/Node_SelectList.h"
#include "engine/sql/query/Node_TableExpr.h"
#include "engine/sql/routines/CursorToVariables.h"

namespace qmx
{
namespace zsql
{

class Node_Table_Pivot;

class Node_QuerySelect : public Node_QueryExpr
{
public:
    // `tableExpression`, `xNode` and `intoNames` may be null.
    Node_QuerySelect(bool all, const smart_ptr<Node_SelectList>& selectList,
                     const smart_ptr<Node_TableExpr>& tableExpression, const smart_ptr<I_XNode>& xNode,
                     const smart_ptr<Name_List>& intoNames);

    // Hands the XML node to the environment, prepares FROM and the select list and
    // resolves the INTO variables (ERR_DB_IDENTIFIER_NOT_FOUND 0x51500 for one
    // that is not declared). Without FROM, an aggregate item that reads a column
    // throws xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000).
    void PreprocessSql(SqlEnvironment& environment) override;
    // Leaves the result cursor in the environment, or with INTO assigns its one row
    // to the variables (0x21501, 0x21502 when the shapes differ); with an explain
    // node, a child "SIMPLE SELECT" with the cursor's record count.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // The one-row cursor of a block without FROM, its aggregates run over the one
    // implicit row; aliases name their columns.
    void Execute_Select(SqlEnvironment& environment, const smart_ptr<Node_Explain>& explain);
    // The number of select-list elements: a star counts as one.
    uint32_t get_ColumnCount() override;
    smart_ptr<Node_SelectList> get_SelectList() override;
    // "QuerySelect", then "mAll = 1" when set, the select list, the table expression
    // and the INTO names one step deeper.
    void Dump(I_OStream& stream) override;

    // The block whose FROM holds a PIVOT becomes a grouped query before anything
    // else of it is prepared: each PIVOT item of FROM is rewritten into the select
    // list (PreprocessCurrentPivot), replaced in place by its source, and every
    // select-list element that is a plain column reference is then appended to
    // GROUP BY (once per PIVOT item, so two PIVOTs repeat the columns, which GROUP
    // BY refuses with 0x57502). A PIVOT elsewhere (in a join, in a nested query) is
    // left to refuse its own preparation.
    virtual void PreprocessPivot(SqlEnvironment& environment);
    // For each value of the PIVOT in order, the first select-list element that is a
    // plain column reference named exactly (case counts) as the value becomes
    // AGG(IF(pivot column = 'value', argument, NULL)) AS value, over all values
    // (a DISTINCT is dropped). Without an argument (COUNT(*)) the argument is 1 and
    // the aggregate COUNT. An aggregate of two arguments throws xFeatureError
    // ERR_FEATURE_NOT_SUPPORTED (0xA000) "PIVOT over an aggregate of two arguments";
    // an expression that is no aggregate rewrites nothing.
    virtual void PreprocessCurrentPivot(SqlEnvironment& environment, const smart_ptr<Node_Table_Pivot>& pivot);

    const bool mAll;
    smart_ptr<Node_SelectList> mSelectList;
    smart_ptr<Node_TableExpr> mTableExpression;
    const smart_ptr<I_XNode> mXNode;
    bool mPivot = false;
    const smart_ptr<Name_List> mIntoNames;
    smart_ptr<VariableList> mIntoTargets;
};

} // namespace zsql
} // namespace qmx
