// qmx::zsql::Node_If: IF ... ELSEIF ... ELSE ... END IF and the CASE statement in both
// its forms: a list of conditions and a parallel list of branch blocks. Running it
// runs the block of the first condition that holds (its value for record 0 is not
// 0, so UNKNOWN does not hold) and evaluates no later condition; when none holds
// nothing runs. An ELSE is a last branch whose condition always holds.
//
// Slot order: those of SqlNode.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class I_ENode;
class I_OStream;

namespace zsql
{

class Node_If : public SqlNode
{
public:
    using ConditionArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
    using BranchArray = ArrayOfSmartPtrs<smart_ptr<I_SqlNode>>;

    // Both lists empty, with room for 10; the tree parser adds one branch per IF,
    // ELSEIF or WHEN and for ELSE, in written order.
    Node_If();
    ~Node_If() override;

    // Appends one branch: its condition and its block, at the same place of both lists.
    void AddBranch(const smart_ptr<I_ENode>& condition, const smart_ptr<I_SqlNode>& body);

    const smart_ptr<ConditionArray>& get_ArrayOfConditions() const { return mArrayOfConditions; }
    const smart_ptr<BranchArray>& get_ArrayOfStatements() const { return mArrayOfStatements; }

    // Prepares the conditions (a replacement takes its condition's place), then the
    // branches.
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Procedure: IF", then one step in per branch "if" with its condition and "then"
    // with its block, each one step further in.
    void Dump(I_OStream& stream) override;

private:
    const smart_ptr<ConditionArray> mArrayOfConditions;
    const smart_ptr<BranchArray> mArrayOfStatements;
};

} // namespace zsql
} // namespace qmx
