// qmx::zsql::Node_TableExpr: the FROM, WHERE, GROUP BY and HAVING of a query block,
// as the block sees it: the block hands it its select list and DISTINCT, and asks
// it to bind the select list once the FROM tables are known. The node holds the
// clauses as the tree parser built them; preparing and running them is not offered
// yet, so a table expression made from SQL text refuses its preparation.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"
#include "engine/search/ENode_Pred.h"
#include "engine/sql/Node_SelectList.h"
#include "engine/sql/Node_TableRef.h"
#include "engine/sql/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_TableExpr : public SqlNode
{
public:
    using TableRefArray = ArrayOfSmartPtrs<smart_ptr<Node_TableRef>>;
    using ENodeArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

    // The FROM items in written order, WHERE, the GROUP BY columns and HAVING; all
    // but the FROM list may be null.
    Node_TableExpr(const smart_ptr<TableRefArray>& from, const smart_ptr<ENode_Pred>& where,
                   const smart_ptr<ENodeArray>& groupBy, const smart_ptr<ENode_Pred>& having);

    // The preparation, the check of the prepared select list against the FROM tables
    // and the grouping, and the execution: here each throws xFeatureError
    // ERR_FEATURE_NOT_SUPPORTED (0xA000) "Table expression".
    void PreprocessSql(SqlEnvironment& environment) override;
    virtual void PreprocessSelectList(SqlEnvironment& environment);
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;

    smart_ptr<TableRefArray> mFrom;
    smart_ptr<ENode_Pred> mWhere;
    smart_ptr<ENodeArray> mGroupBy;
    smart_ptr<ENode_Pred> mHaving;

    smart_ptr<Node_SelectList> mSelectList;
    bool mDistinct = false;
    // The FROM list is one derived table whose columns are known only once it has
    // run: the select list is then prepared at execution.
    bool mFromQueryDeferred = false;

protected:
    Node_TableExpr() = default;
};

} // namespace zsql
} // namespace qmx
