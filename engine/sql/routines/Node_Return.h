// qmx::zsql::Node_Return: RETURN [expression] inside a routine body. Executing it
// ends the routine at once: it throws xReturnIssued with the expression node, not
// evaluated. Blocks and loops let the signal through without running handlers; a
// function call evaluates the node after the body has ended, CALL drops it.
//
// qmx::zsql::xReturnIssued is no xException, as LEAVE and ITERATE are not.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

class xReturnIssued
{
public:
    explicit xReturnIssued(smart_ptr<I_ENode> value) : mValue(std::move(value)) {}

    // The RETURN expression; null for a RETURN without one.
    const smart_ptr<I_ENode>& get_Value() const { return mValue; }

private:
    smart_ptr<I_ENode> mValue;
};

class Node_Return : public SqlNode
{
public:
    // `value` may be null: the routine then ends without a value (NULL for a
    // function).
    explicit Node_Return(smart_ptr<I_ENode> value);
    ~Node_Return() override;

    // The expression's Preprocess; a node it returns takes the expression's place.
    void PreprocessSql(SqlEnvironment& environment) override;
    // Throws xReturnIssued with the expression.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Function: Return", then the expression's dump one level deeper.
    void Dump(I_OStream& stream) override;

    const smart_ptr<I_ENode>& get_Value() const { return mValue; }

private:
    smart_ptr<I_ENode> mValue;
};

} // namespace zsql
} // namespace qmx
