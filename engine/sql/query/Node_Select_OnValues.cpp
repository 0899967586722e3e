/*
 * Keeps one row of expressions in a row array and, at each run, builds a cursor over that array as
 * the statement's result, without using the explain node.
 */
#include "engine/sql/query/Node_Select_OnValues.h"

#include "base/io/I_Stream.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

Node_Select_OnValues::Node_Select_OnValues(const smart_ptr<ValueRow>& row) : mRows(new ValueRows(1, true))
{
    mRows->AddItem(row);
}

void Node_Select_OnValues::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    // The array holds the expressions, not their results, so a repeated run builds its cursor from
    // them again and owes nothing to the earlier one.
    environment.mCursor = MakeCursorOnValues(environment, mRows);
}

void Node_Select_OnValues::Dump(I_OStream& stream)
{
    print(stream, "Select_OnValues");
    stream.IndentRight();
    for (uint32_t r = 1; r <= mRows->get_Count(); ++r)
    {
        const smart_ptr<ValueRow>& row = mRows->get_ItemAt(r);
        for (uint32_t i = 1; i <= row->get_Count(); ++i)
            print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(row->get_ItemAt(i).get())));
    }
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
