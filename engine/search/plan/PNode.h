// qmx::PNode: the base of the plan nodes. A node answers the records of its plan's
// table that satisfy its condition, within the selection when one is given, as a
// new BitSet or the selection itself; null and an empty set both mean none. A node
// never changes the selection it is given and keeps nothing between two runs.
//
// A node given an explain entry appends one child entry of its own (FOR, bracketed
// name, DO, times, ROWS) and hands that child to the steps below; without one it
// records nothing and reads no clock.
//
// A node whose answer an index gives without a set over the whole table also
// offers it as an array set (ExecuteAsArraySet): a statement whose answer is a few
// records then costs what those records cost, not what the table's size costs.
//
// Slot order: those of Node (Dump overridden), then DumpSelf, Execute,
// CanDoIndexedSearch, ExecuteAsArraySet.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/expr/Node.h"

namespace qmx
{

class ArraySet;
class BitSet;
class I_OStream;
class I_TableEx;
class Node_Explain;
class Plan;
class String;
struct IndexOrderedAnswer;

class PNode : public Node
{
public:
    // The plan is kept without a reference: it owns the tree.
    explicit PNode(const smart_ptr<Plan>& plan) : mPlan(plan.get()) {}

    // DumpSelf only; nodes with children print them too.
    void Dump(I_OStream& stream) override;

    // The node's own line and what belongs to it.
    virtual void DumpSelf(I_OStream& stream) = 0;
    // No records (null).
    virtual smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain);
    // Whether the answer comes from an index without visiting records: false.
    virtual bool CanDoIndexedSearch() const { return false; }
    // The answer over all records of the table, as Execute gives it without a
    // selection, in `answer` as a sorted array set (null for none), for a node that
    // finds it without visiting the table's other records; false (and `answer`
    // untouched) where the node offers no such road: false. A node that answers with
    // one index search also fills `inIndexOrder` when given.
    virtual bool ExecuteAsArraySet(smart_ptr<ArraySet>& answer, IndexOrderedAnswer* inIndexOrder);

    Plan* get_Plan() const { return mPlan; }

    // The explain steps of the nodes, also taken by the table search that runs the
    // plan. A new child entry of `explain` holding the start time; null (and no clock
    // read) without explain.
    static smart_ptr<Node_Explain> OpenEntry(const smart_ptr<Node_Explain>& explain);
    // The FOR text and the bracketed name; nothing without an entry.
    static void LabelEntry(Node_Explain* entry, const char* kind, const String& name);
    // The end time, the DO text and ROWS (the answer's count, 0 for none) shown;
    // nothing without an entry.
    static void CloseEntry(Node_Explain* entry, const String& action, const smart_ptr<BitSet>& answer);
    static void CloseEntry(Node_Explain* entry, const char* action, const smart_ptr<BitSet>& answer);

protected:
    // The plan's table.
    I_TableEx& Table() const;

private:
    Plan* mPlan;
};

} // namespace qmx
