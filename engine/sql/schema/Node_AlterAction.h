// qmx::zsql::Node_AlterAction: the base of the actions of an ALTER TABLE statement
// (column, constraint, index and rename actions). The statement gives every action
// its table before the action is prepared; preparation, execution and the dump are
// those of SqlNode until a kind replaces them.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_AlterAction : public SqlNode
{
public:
    // Null until the statement sets it.
    smart_ptr<I_TableEx> mTable;

protected:
    // Only a kind of action is ever made.
    Node_AlterAction() = default;
};

} // namespace zsql
} // namespace qmx
