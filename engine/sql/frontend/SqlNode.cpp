/*
 * Answers interface queries for statement nodes from a table of offsets, and gives statement kinds
 * empty defaults for preparing and executing.
 */
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

const INTERFACE_ITEM* SqlNode::GetInterfaceTable() const
{
    // Built once, on the first call; the zero entry ends it.
    static const INTERFACE_ITEM table[] = {
        {IID_I_Node, OffsetOf<Node>(this)}, {IID_I_SqlNode, OffsetOf<I_SqlNode>(this)}, {0, 0}};
    return table;
}

void* SqlNode::QueryInterface(uint32_t id) const
{
    return InterfaceTableQueryInterface(this, GetInterfaceTable(), id);
}

void SqlNode::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>) {}

void SqlNode::PreprocessSql(SqlEnvironment&) {}

} // namespace zsql
} // namespace qmx
