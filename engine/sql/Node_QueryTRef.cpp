/*
 * Wraps a table reference as a query that refuses preparation but still exposes a wrapped join.
 */
#include "engine/sql/Node_QueryTRef.h"

#include "engine/sql/Node_Table_Join.h"
#include "engine/sql/QueryFormRefusal.h"

namespace qmx
{
namespace zsql
{

Node_QueryTRef::Node_QueryTRef(const smart_ptr<Node_TableRef>& reference) : mReference(reference) {}

void Node_QueryTRef::PreprocessSql(SqlEnvironment&)
{
    RefuseQueryForm("Table reference as a query");
}

smart_ptr<Node_Table_Join> Node_QueryTRef::get_Node_Table_Join()
{
    // Null also results when mReference itself is null, so callers must test it.
    return smart_ptr<Node_Table_Join>(dynamic_cast<Node_Table_Join*>(mReference.get()));
}

} // namespace zsql
} // namespace qmx
