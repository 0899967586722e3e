// The AND and OR plan nodes: qmx::PNode_Pred_And and qmx::PNode_Pred_Or over
// their base qmx::PNode_Pred, which holds the children.
//
// Every run first partitions the children in place, those that an index answers
// (CanDoIndexedSearch) first, and leaves them in that order. The indexed children
// run over the whole table and their answers are combined; the others then run
// only over the records that can still change the answer: for AND the selected
// records that every indexed child found (narrowed after each child), for OR the
// selected records not found yet (shrinking after each child). An AND stops at the
// first child that answers no record. An AND or OR node is itself never indexed,
// so a nested one runs in its parent's second phase.
//
// Sets: a child's answer may be a set someone else holds (the selection handed to
// it, a set its field shares). A set is changed in place only while this node
// holds the one reference to it; any other is copied first. So neither the
// caller's selection nor any set handed out or shared is ever changed, and the
// answer may be the caller's selection itself.
//
// Explain: one entry FOR "Predicate" ["AND"] or ["OR"] with ROWS, holding one
// sub-entry per phase that ran ("AND Indexed operands", "AND Non-Indexed operands",
// "OR Indexed operands", "OR Non-Indexed operands") with ROWS, under which the
// children write their entries in the order they ran. A child's exception passes
// through and leaves the entries open.
//
// Slot order: those of PNode, then AppendPNode.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "engine/search/plan/PNode.h"

namespace qmx
{

class PNode_Pred : public PNode
{
public:
    using ChildArray = ArrayOfSmartPtrs<smart_ptr<PNode>>;

    // No children yet.
    explicit PNode_Pred(const smart_ptr<Plan>& plan);

    // The node's line, then its children one step deeper in their current order.
    void Dump(I_OStream& stream) override;

    // Appends the child at the end; a null child is ignored.
    virtual void AppendPNode(const smart_ptr<PNode>& child);

    const smart_ptr<ChildArray>& get_Children() const { return mChildren; }

protected:
    // Partitions children 1..count in place, indexed ones first (a two-ended
    // exchange, not a stable sort); answers the number of indexed children.
    uint32_t SortArrayByIndexed(uint32_t count);

    PNode& ChildAt(uint32_t position) const { return *mChildren->get_ItemAt(position); }
    // Makes `set` a set that no other holder references, copying it when shared, so
    // that it can be changed in place.
    static void Own(smart_ptr<BitSet>& set);
    // The table's records not in `found` (none when the table answers no set).
    smart_ptr<BitSet> AllRecordsBut(const BitSet& found) const;

    const smart_ptr<ChildArray> mChildren;
};

class PNode_Pred_And : public PNode_Pred
{
public:
    using PNode_Pred::PNode_Pred;

    // "PNode_And".
    void DumpSelf(I_OStream& stream) override;
    // The selected records that every child answers; null without children or
    // when an indexed child answers null.
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

private:
    // Children 1..count over the whole table, intersected; null as soon as one
    // answers null (the later ones are not run).
    smart_ptr<BitSet> PNode_Pred_And_Execute_Indexed(uint32_t count, Node_Explain* explain);
    // Children first..last, each over the working selection narrowed by the
    // answers so far; the last child's answer, or null as soon as one answers null.
    smart_ptr<BitSet> PNode_Pred_And_Execute_NotIndexed(uint32_t first, uint32_t last, smart_ptr<BitSet> selection,
                                                       Node_Explain* explain);
};

class PNode_Pred_Or : public PNode_Pred
{
public:
    using PNode_Pred::PNode_Pred;

    // "PNode_Or".
    void DumpSelf(I_OStream& stream) override;
    // The selected records that some child answers; null when none does.
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;

private:
    // Children 1..count over the whole table, united; null when all answer null.
    smart_ptr<BitSet> PNode_Pred_Or_Execute_Indexed(uint32_t count, Node_Explain* explain);
    // Children first..last, each over the remaining records (null: the whole
    // table), which lose what each child found; the answers are united into
    // `result`.
    void PNode_Pred_Or_Execute_NotIndexed(uint32_t first, uint32_t last, smart_ptr<BitSet> remaining,
                                          smart_ptr<BitSet>& result, Node_Explain* explain);
};

} // namespace qmx
