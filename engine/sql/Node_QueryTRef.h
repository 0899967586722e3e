// qmx::zsql::Node_QueryTRef: a table reference that stands where a query may stand:
// the wrapper of a join or a PIVOT in FROM, and a parenthesised joined or derived
// table used as a query primary. It holds the reference; running it is not offered
// yet, so its preparation refuses.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/sql/Node_QueryExpr.h"
#include "engine/sql/Node_TableRef.h"

namespace qmx
{
namespace zsql
{

class Node_QueryTRef : public Node_QueryExpr
{
public:
    explicit Node_QueryTRef(const smart_ptr<Node_TableRef>& reference);

    // Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) "Table reference as a query".
    void PreprocessSql(SqlEnvironment& environment) override;
    // The join when the reference is one, else null.
    smart_ptr<Node_Table_Join> get_Node_Table_Join() override;

    const smart_ptr<Node_TableRef> mReference;
};

} // namespace zsql
} // namespace qmx
