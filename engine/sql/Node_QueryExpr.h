// qmx::zsql::Node_QueryExpr: the base of every query expression (SELECT blocks,
// VALUES, TABLE, table references, WITH, set operations, SHOW statements, link
// queries): a statement node that leaves a result cursor and answers its shape.
//
// Slot order: those of SqlNode, then get_ColumnCount, get_Cursor.
#pragma once

#include <cstdint>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/smart_ptr.h"
#include "engine/sql/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_QueryExpr : public SqlNode
{
public:
    // Deletes the own environment.
    ~Node_QueryExpr() override;

    // The number of result columns; 0 until a kind says otherwise.
    virtual uint32_t get_ColumnCount();
    // The cursor of the last execution, with a new reference; null before.
    virtual smart_ptr<I_Cursor> get_Cursor();

    // An environment that belongs to the query, owned; null unless a kind sets one.
    SqlEnvironment* mEnvironment = nullptr;
    // Not counted: the environment the query ran in holds the cursor.
    I_Cursor* mCursor = nullptr;

protected:
    // Only a kind of query is ever made.
    Node_QueryExpr() = default;
};

} // namespace zsql
} // namespace qmx
