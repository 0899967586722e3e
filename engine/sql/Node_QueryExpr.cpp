/*
 * Gives query nodes their default shape and cleanup: the environment is owned and deleted, the
 * cursor only borrowed.
 */
#include "engine/sql/Node_QueryExpr.h"

#include "engine/sql/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

Node_QueryExpr::~Node_QueryExpr()
{
    delete mEnvironment;
}

uint32_t Node_QueryExpr::get_ColumnCount()
{
    return 0;
}

smart_ptr<I_Cursor> Node_QueryExpr::get_Cursor()
{
    return smart_ptr<I_Cursor>(mCursor);
}

} // namespace zsql
} // namespace qmx
