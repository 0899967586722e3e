// qmx::zsql::Node_QueryTRef: a table reference that stands where a query may stand:
// the wrapper of a join or a PIVOT in FROM, and a parenthesised joined or derived
// table used as a query primary. It holds the reference and prepares a joined one;
// running it as a query of its own is not offered yet.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/query/Node_TableRef.h"

namespace qmx
{
namespace zsql
{

class Node_QueryTRef : public Node_QueryExpr
{
public:
    explicit Node_QueryTRef(const smart_ptr<Node_TableRef>& reference);

    // Prepares the joined table (or PIVOT) it holds; a named or derived table throws
    // xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) "Table reference as a query".
    void PreprocessSql(SqlEnvironment& environment) override;
    // The join when the reference is one or wraps one, else null.
    smart_ptr<Node_Table_Join> get_Node_Table_Join() override;

    const smart_ptr<Node_TableRef> mReference;
};

} // namespace zsql
} // namespace qmx
