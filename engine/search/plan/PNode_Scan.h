// qmx::PNode_Scan: the plan node of last resort, which evaluates its condition once
// for every record of the selection (all records of the table without one) and
// takes the records for which long_val answers a value other than 0.
//
// Ordinary mode passes each RecID to the evaluation. Join mode is for a join
// result table whose fields read its current row: the table is put on each record
// (put_RecID) and the condition is evaluated for RecID 0; the table is left on the
// last record visited.
//
// Explain: one entry, FOR "EXPR" with an empty name, ROWS TO SCAN (the source's
// count), DO "Scan of column" (join mode: "Scan of Join Table on condition(s) which
// could not be resolved before join") and ROWS.
#pragma once

#include "engine/search/plan/PNode.h"

namespace qmx
{

class I_ENode;

class PNode_Scan : public PNode
{
public:
    PNode_Scan(const smart_ptr<Plan>& plan, const smart_ptr<I_ENode>& condition, bool joinMode);
    ~PNode_Scan() override;

    // "PNode_Scan", then one step deeper the condition's dump, or "NUL" when there
    // is no condition or it is no I_Node.
    void DumpSelf(I_OStream& stream) override;
    // ScanAlgorithm inside the explain entry.
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;
    // Null for an empty source; else a new set sized to the source's MaxValue, empty
    // when no record is taken. An exception of the evaluation stops the scan and
    // passes through; the records taken so far are dropped.
    smart_ptr<BitSet> ScanAlgorithm(const smart_ptr<BitSet>& selection, Node_Explain* explain);

    const smart_ptr<I_ENode>& get_Condition() const { return mExpr; }
    bool get_JoinMode() const { return mJoinMode; }

private:
    const smart_ptr<I_ENode> mExpr;
    const bool mJoinMode;
};

} // namespace qmx
