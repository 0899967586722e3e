// qmx::Plan: the tree of plan nodes that one table search runs. The plan holds its
// table and its root with a reference each; the root owns its children, and every
// node points back to the plan without a reference. Releasing the plan releases the
// whole tree.
//
// A plan may run again for the same condition when nothing in it was derived from
// the values of the condition's constants at planning time: its nodes either
// evaluate the condition themselves (scans) or hold a constant's own value object
// (a bound value), which a search reads when it runs. The planner tells the plan
// which constants those are; AnswersAgain checks them before each further run.
//
// Reference counted on its own (0 after construction); its interface table lists
// I_Unknown only.
#pragma once

#include <utility>
#include <vector>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class ArraySet;
class BitSet;
class I_ENode;
class I_TableEx;
class I_Value;
class Node_Explain;
struct IndexOrderedAnswer;
class PNode;

class Plan : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // No root yet.
    explicit Plan(const smart_ptr<I_TableEx>& table);
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    ~Plan() override;

    // One row: 1 I_Unknown.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The root's answer over all records of the table (no selection), with the
    // explain entry given (or none); null without a root. Exceptions of the nodes
    // pass through.
    smart_ptr<BitSet> Execute(const smart_ptr<Node_Explain>& explain);
    // The root's ExecuteAsArraySet; false without a root.
    bool ExecuteAsArraySet(smart_ptr<ArraySet>& answer, IndexOrderedAnswer* inIndexOrder);

    const smart_ptr<PNode>& get_Root() const { return mRoot; }
    void put_Root(const smart_ptr<PNode>& root) { mRoot = root; }
    const smart_ptr<I_TableEx>& get_Table() const { return mTable; }

    // A constant node of the condition and the value object of it that the plan holds.
    using ConstantRead = std::pair<smart_ptr<I_ENode>, smart_ptr<I_Value>>;
    // The plan took nothing else from the values of its condition than `reads`.
    void put_RunsAgainWith(std::vector<ConstantRead> reads);
    // True when the plan was told it may run again and each of its constants still
    // gives the very value object it holds, not NULL: planning the same condition
    // now would make the same plan. False for a plan never told so.
    bool AnswersAgain() const;

private:
    smart_ptr<PNode> mRoot;
    smart_ptr<I_TableEx> mTable;
    bool mRunsAgain = false;
    std::vector<ConstantRead> mConstantReads;
};

} // namespace qmx
