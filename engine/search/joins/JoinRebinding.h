// Rebinding expressions to a join result table. Expressions of a query are built
// over the tables of its FROM list; after a join, the rows to test are the records
// of the join result table, whose fields are clones of the joined tables' fields,
// each tagged with its table's position in the join (its join column index) and
// sharing the storage of the field it was cloned from.
//
// A field of the join table stands for a field node when its join column index
// equals the node's and the two fields are brothers (one storage). The join column
// index tells apart the clones of one field when a table is joined twice under two
// aliases. A node whose join column index is 0 was never tied to a join position
// and stands for no field.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"

namespace qmx
{

class ENode_Field;
class I_ENode;
class I_FieldEx;
class I_TableEx;

// The field of the join table that stands for the node; null when there is none.
smart_ptr<I_FieldEx> GetBrother(const smart_ptr<I_TableEx>& joinTable, const smart_ptr<ENode_Field>& node);

// A new field node (the class for its field's type) over the field GetBrother finds,
// with the node's join column index, keeping the node it stands for; null when there
// is none. A node that an earlier rebinding made is rebound as the node it stood for.
smart_ptr<ENode_Field> PrepareFieldNode_AfterJoin(const smart_ptr<I_TableEx>& joinTable,
                                                  const smart_ptr<ENode_Field>& node);

// Rewrites the tree under `node` in place, depth first, a node before its children:
// a field node that a field of the join table stands for is replaced in `parent`
// at `index` (1-based) by a node over that field, one that none stands for keeps
// reading its own table; a primary predicate first rebinds its tested expression
// itself, an IS test its tested predicate, and a CASE its operand, WHEN parts,
// THEN and ELSE results, which are not its children. For a root that is not a
// field node pass the root as both node and parent, with index 0.
void PrepareENode_AfterJoin(const smart_ptr<I_TableEx>& joinTable, const smart_ptr<I_ENode>& node,
                            const smart_ptr<I_ENode>& parent, uint32_t index);

} // namespace qmx
