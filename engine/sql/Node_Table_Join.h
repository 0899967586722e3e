// qmx::zsql::Node_Table_Join: a joined table of a FROM clause, as a query that
// stands for a parenthesised table reference answers it. Only the reference kind is
// declared here; the join itself is prepared and executed by the joined-table nodes.
#pragma once

#include "engine/sql/Node_TableRef.h"

namespace qmx
{
namespace zsql
{

class Node_Table_Join : public Node_TableRef
{
};

} // namespace zsql
} // namespace qmx
