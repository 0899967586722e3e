/*
 * Supplies the fallback answers for query kinds that override nothing: zero columns, no select
 * list, no joined table, and whatever cursor mCursor holds.
 */
#include "engine/sql/query/Node_QueryExpr.h"

#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_SelectList.h"
#include "engine/sql/query/Node_Table_Join.h"

namespace qmx
{
namespace zsql
{

Node_QueryExpr::~Node_QueryExpr()
{
    // Needs no null check, since deleting a null pointer does nothing.
    delete mEnvironment;
}

uint32_t Node_QueryExpr::get_ColumnCount()
{
    return 0;
}

smart_ptr<I_Cursor> Node_QueryExpr::get_Cursor()
{
    return mCursor;
}

smart_ptr<Node_SelectList> Node_QueryExpr::get_SelectList()
{
    return nullptr;
}

smart_ptr<Node_Table_Join> Node_QueryExpr::get_Node_Table_Join()
{
    return nullptr;
}

} // namespace zsql
} // namespace qmx
