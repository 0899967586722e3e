/*
 * Refuses a WITH query during preparation, before its parts are prepared.
 */
#include "engine/sql/Node_QueryWith.h"

#include "engine/sql/QueryFormRefusal.h"

namespace qmx
{
namespace zsql
{

void Node_QueryWith::PreprocessSql(SqlEnvironment&)
{
    RefuseQueryForm("WITH");
}

} // namespace zsql
} // namespace qmx
