// qmx::PNode_Not: the negation of the node below it, within the selection.
//
// Over a field node (PNode_Field or derived, but for the linked-field node
// PNode_Field_Point) the answer is the records whose value in that field is not
// NULL and that the child did not find, so that NOT of a field condition never
// finds a NULL; over any other node it is the plain complement within the table.
// That complement is right only for a child that is never UNKNOWN for a record: a
// scan of a condition that can be UNKNOWN must not be negated here.
//
// Explain: one entry, FOR "Field" with the field's name or "Table" with the table's,
// DO "Not", ROWS; the child's entries and the inversion's go under it.
#pragma once

#include "engine/search/plan/PNode.h"

namespace qmx
{

class PNode_Not : public PNode
{
public:
    PNode_Not(const smart_ptr<Plan>& plan, const smart_ptr<PNode>& child) : PNode(plan), mChild(child) {}

    // "PNode_Not" alone: the child is not printed.
    void DumpSelf(I_OStream& stream) override;
    // The selection's records that the child does not answer, as told above; null
    // or an empty set when none is left. Exceptions of the child, the field and the
    // table pass through, leaving the entry without end time, DO and ROWS.
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;
    // The child's.
    bool CanDoIndexedSearch() const override { return mChild->CanDoIndexedSearch(); }

    const smart_ptr<PNode>& get_Child() const { return mChild; }

private:
    const smart_ptr<PNode> mChild;
};

} // namespace qmx
