// qmx::zsql::Node_QueryExpr: the base of every query expression (SELECT blocks,
// VALUES, TABLE, table references, WITH, set operations, SHOW statements, link
// queries): a statement node that leaves a result cursor and answers its shape.
//
// Slot order: those of SqlNode, then get_ColumnCount, get_Cursor, get_SelectList,
// get_Node_Table_Join.
#pragma once

#include <cstdint>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_SelectList;
class Node_Table_Join;

class Node_QueryExpr : public SqlNode
{
public:
    // Deletes the own environment.
    ~Node_QueryExpr() override;

    // The number of result columns; 0 until a kind says otherwise.
    virtual uint32_t get_ColumnCount();
    // The cursor of the last execution, with a new reference; null before.
    virtual smart_ptr<I_Cursor> get_Cursor();
    // The select list whose columns the query returns; null for kinds without one.
    virtual smart_ptr<Node_SelectList> get_SelectList();
    // The joined table the query stands for; null unless it is a table reference.
    virtual smart_ptr<Node_Table_Join> get_Node_Table_Join();

    // An environment that belongs to the query, owned; null unless a kind sets one.
    SqlEnvironment* mEnvironment = nullptr;
    // The result of the last execution. Counted, so that a plan run again after its
    // environment released the cursor never reads a freed one; each execution
    // replaces it.
    smart_ptr<I_Cursor> mCursor;

protected:
    // Only a kind of query is ever made.
    Node_QueryExpr() = default;
};

} // namespace zsql
} // namespace qmx
