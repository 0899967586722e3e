// The plan nodes of constant conditions: qmx::PNode_Select_All (a condition that is
// always true) and qmx::PNode_Select_None (never true). Neither records an explain
// entry.
#pragma once

#include "engine/search/plan/PNode.h"

namespace qmx
{

class PNode_Select_All : public PNode
{
public:
    explicit PNode_Select_All(const smart_ptr<Plan>& plan) : PNode(plan) {}

    // "PNode_Select_All".
    void DumpSelf(I_OStream& stream) override;
    // The selection itself when one is given, else SelectAllRecords of the table.
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;
};

class PNode_Select_None : public PNode
{
public:
    explicit PNode_Select_None(const smart_ptr<Plan>& plan) : PNode(plan) {}

    // "PNode_Select_None".
    void DumpSelf(I_OStream& stream) override;
    // Null.
    smart_ptr<BitSet> Execute(const smart_ptr<BitSet>& selection, const smart_ptr<Node_Explain>& explain) override;
};

} // namespace qmx
