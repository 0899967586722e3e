// qmx::zsql::Node_TableRef: the base of every item of a FROM clause (a named table or
// view, a derived table, a WITH reference, a joined table, the join condition of a join, a
// PIVOT). It holds the table the item yields once preparation has bound it.
//
// Slot order: those of SqlNode; it adds none.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_TableRef : public SqlNode
{
public:
    // A stored table, the result table of a view or derived table, or a join table;
    // null until preparation binds the reference.
    smart_ptr<I_TableEx> mTable;

protected:
    Node_TableRef() = default;
};

} // namespace zsql
} // namespace qmx
