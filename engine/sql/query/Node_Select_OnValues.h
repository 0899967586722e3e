// qmx::zsql::Node_Select_OnValues: a statement that returns rows of values, made
// with one row; its result is a cursor over the evaluated values with the default
// column names.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/CursorOnValues.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_Select_OnValues : public SqlNode
{
public:
    explicit Node_Select_OnValues(const smart_ptr<ValueRow>& row);

    // Replaces the environment's result cursor by the cursor over the rows.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Select_OnValues", then every expression of every row one step deeper.
    void Dump(I_OStream& stream) override;

    const smart_ptr<ValueRows> mRows;
};

} // namespace zsql
} // namespace qmx
