#include "engine/sql/query/Node_QueryTRef.h"

#include "engine/sql/query/Node_Table_Join.h"
#include "engine/sql/query/Node_Table_NonJoin.h"
#include "engine/sql/query/QueryFormRefusal.h"

namespace qmx
{
namespace zsql
{

Node_QueryTRef::Node_QueryTRef(const smart_ptr<Node_TableRef>& reference) : mReference(reference) {}

void Node_QueryTRef::PreprocessSql(SqlEnvironment& environment)
{
    // A joined table is prepared here for the table expression that takes it out of
    // its wrapper (a PIVOT refuses its own preparation); a named or derived table
    // standing as a query of its own is not offered.
    if (!get_Node_Table_Join() && dynamic_cast<Node_Table_NonJoin*>(mReference.get()))
        RefuseQueryForm("Table reference as a query");
    mReference->PreprocessSql(environment);
}

smart_ptr<Node_Table_Join> Node_QueryTRef::get_Node_Table_Join()
{
    if (Node_Table_Join* join = dynamic_cast<Node_Table_Join*>(mReference.get()))
        return smart_ptr<Node_Table_Join>(join);
    // A parenthesised join standing as a query primary is wrapped once more.
    if (const Node_Table_NonJoin* wrapper = dynamic_cast<Node_Table_NonJoin*>(mReference.get()))
        return wrapper->get_Node_Table_Join();
    return nullptr;
}

} // namespace zsql
} // namespace qmx
