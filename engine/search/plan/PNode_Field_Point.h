// qmx::PNode_Field_Point: a condition on a field of another table, reached from the
// searched table through a link. The inner node answers the condition within the
// field's own table (the linked table), always over that whole table; the link
// maps those records to the searched table's records linked to them (kToChild,
// from the linked table to the searched one), and the answer is cut to the
// selection. A searched record linked to several matching records is in the answer
// once.
//
// Counts as indexed exactly when the linked field has an index, so that the AND and
// OR nodes run it among their indexed children.
//
// Explain: one entry, FOR "Field" with the linked field's name, DO
// "FindLinkedAsBitSet", ROWS; the inner node writes nothing.
#pragma once

#include "engine/search/plan/PNode_Field.h"

namespace qmx
{

class I_Link;
class I_Table;

class PNode_Field_Point : public PNode_Field
{
public:
    // `field` belongs to the linked table, which is taken from its get_Table.
    PNode_Field_Point(const smart_ptr<Plan>& plan, const smart_ptr<I_FieldEx>& field, const smart_ptr<I_Link>& link,
                      const smart_ptr<I_Table>& searchedTable, const smart_ptr<PNode>& inner);
    ~PNode_Field_Point() override;

    // "PNode_Field_Point" alone: the inner node is not printed.
    void DumpSelf(I_OStream& stream) override;
    // The selected records of the searched table linked to a record the inner node
    // finds; null when it finds none. Exceptions of the inner node and of the link
    // pass through, leaving the entry without end time, DO and ROWS.
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

    const smart_ptr<PNode>& get_Inner() const { return mInner; }
    const smart_ptr<I_Link>& get_Link() const { return mLink; }
    const smart_ptr<I_Table>& get_SearchedTable() const { return mSearchedTable; }
    const smart_ptr<I_Table>& get_LinkedTable() const { return mLinkedTable; }

private:
    const smart_ptr<PNode> mInner;
    const smart_ptr<I_Table> mSearchedTable;
    const smart_ptr<I_Table> mLinkedTable;
    const smart_ptr<I_Link> mLink;
};

} // namespace qmx
