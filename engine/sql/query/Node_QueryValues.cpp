#include "engine/sql/query/Node_QueryValues.h"

#include "base/io/I_Stream.h"
#include "engine/expr/I_Node.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"
#include "engine/sql/frontend/CursorOnValues.h"
#include "engine/sql/frontend/I_SqlNode.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

Node_QueryValues::Node_QueryValues(const smart_ptr<RowArray>& rows) : mRows(new RowArray(10, true))
{
    const uint32_t count = rows ? rows->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
        mRows->AddItem(rows->get_ItemAt(i));
}

void Node_QueryValues::PreprocessSql(SqlEnvironment& environment)
{
    for (uint32_t r = 1; r <= mRows->get_Count(); ++r)
    {
        const smart_ptr<Row>& row = mRows->get_ItemAt(r);
        for (uint32_t c = 1; row && c <= row->get_Count(); ++c)
        {
            const smart_ptr<I_ENode>& expression = row->get_ItemAt(c);
            void* node = expression ? expression->QueryInterface(IID_I_SqlNode) : nullptr;
            if (node != nullptr)
                static_cast<I_SqlNode*>(node)->PreprocessSql(environment);
        }
    }
}

void Node_QueryValues::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    mValuesCursor = MakeCursorOnValues(environment, mRows);
    mCursor = mValuesCursor;
    environment.mCursor = mValuesCursor;
}

uint32_t Node_QueryValues::get_ColumnCount()
{
    if (mRows->get_Count() == 0 || !mRows->get_ItemAt(1))
        return 0;
    return mRows->get_ItemAt(1)->get_Count();
}

void Node_QueryValues::Dump(I_OStream& stream)
{
    print(stream, "QueryValues");
    stream.IndentRight();
    for (uint32_t r = 1; r <= mRows->get_Count(); ++r)
    {
        const smart_ptr<Row>& row = mRows->get_ItemAt(r);
        for (uint32_t c = 1; row && c <= row->get_Count(); ++c)
            print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(row->get_ItemAt(c).get())));
    }
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
