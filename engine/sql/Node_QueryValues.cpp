/*
 * Keeps its own array of the given rows and refuses preparation.
 */
#include "engine/sql/Node_QueryValues.h"

#include "engine/sql/QueryFormRefusal.h"

namespace qmx
{
namespace zsql
{

Node_QueryValues::Node_QueryValues(const smart_ptr<RowArray>& rows) : mRows(new RowArray(10, true))
{
    // A null argument counts as zero rows, so mRows is then empty, not null.
    const uint32_t count = rows ? rows->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
        mRows->AddItem(rows->get_ItemAt(i));
}

void Node_QueryValues::PreprocessSql(SqlEnvironment&)
{
    RefuseQueryForm("VALUES");
}

} // namespace zsql
} // namespace qmx
