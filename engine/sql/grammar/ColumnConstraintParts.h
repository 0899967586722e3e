// What the column-constraint walk makes of a column definition: the one-column list
// of a UNIQUE, PRIMARY KEY or INDEXED column, and a DEFAULT value as a constant.
#pragma once

#include "base/object/smart_ptr.h"

namespace qmx
{

class ENode_Const;
class I_ENode;
class IndexColumn_List;

namespace zsql
{

class Node_FieldDef;

// A new list holding the pair (the column's name, 0): the whole column.
smart_ptr<IndexColumn_List> OneColumn(const Node_FieldDef& field);

// The constant a literal or date/time function walk made; empty when the node is no
// constant (no such walk makes one).
smart_ptr<ENode_Const> AsConstant(const smart_ptr<I_ENode>& node);

} // namespace zsql
} // namespace qmx
