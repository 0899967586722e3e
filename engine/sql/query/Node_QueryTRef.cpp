/*
 * Makes a table reference usable where a query is expected. Preparation, execution, the column
 * count and the select list first ask ParenthesisedQuery which case they have: an inner query, to
 * which the call is forwarded, or null, where the reference is left to the code that unwraps the
 * join. The case is worked out anew on each call, so the cursor is the one thing the node keeps
 * from a run.
 */
#include "engine/sql/query/Node_QueryTRef.h"

#include "base/io/I_Stream.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_SelectList.h"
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
    if (const smart_ptr<Node_QueryExpr> query = ParenthesisedQuery())
    {
        query->PreprocessSql(environment);
        return;
    }
    const auto* named = dynamic_cast<const Node_Table_NonJoin*>(mReference.get());
    // A non-join reference gets past this test only if it carries a query; a wrapped join that
    // does so is prepared below, like a bare join.
    if (named && !named->get_Query())
        RefuseQueryForm("Table reference as a query");
    mReference->PreprocessSql(environment);
}

void Node_QueryTRef::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    const smart_ptr<Node_QueryExpr> query = ParenthesisedQuery();
    if (!query)
        return;
    // Dropped first, so that a run that throws does not leave the cursor of an earlier run in the
    // node.
    mCursor = nullptr;
    query->ExecuteSql(environment, explain);
    mCursor = environment.mCursor;
}

uint32_t Node_QueryTRef::get_ColumnCount()
{
    const smart_ptr<Node_QueryExpr> query = ParenthesisedQuery();
    return query ? query->get_ColumnCount() : 0;
}

smart_ptr<Node_SelectList> Node_QueryTRef::get_SelectList()
{
    const smart_ptr<Node_QueryExpr> query = ParenthesisedQuery();
    return query ? query->get_SelectList() : nullptr;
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

void Node_QueryTRef::Dump(I_OStream& stream)
{
    print(stream, "QueryTableRef");
    stream.IndentRight();
    mReference->Dump(stream);
    stream.IndentLeft();
}

smart_ptr<Node_QueryExpr> Node_QueryTRef::ParenthesisedQuery() const
{
    const auto* wrapper = dynamic_cast<const Node_Table_NonJoin*>(mReference.get());
    // A wrapper can carry a query and a join at once, and then the join wins: the result is null
    // and the column count 0.
    if (!wrapper || !wrapper->get_Query() || wrapper->get_Node_Table_Join())
        return nullptr;
    return wrapper->get_Query();
}

} // namespace zsql
} // namespace qmx
