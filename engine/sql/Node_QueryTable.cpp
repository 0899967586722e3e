/*
 * Refuses a TABLE query during preparation, before it could be executed.
 */
#include "engine/sql/Node_QueryTable.h"

#include "engine/sql/QueryFormRefusal.h"

namespace qmx
{
namespace zsql
{

void Node_QueryTable::PreprocessSql(SqlEnvironment&)
{
    RefuseQueryForm("TABLE");
}

} // namespace zsql
} // namespace qmx
