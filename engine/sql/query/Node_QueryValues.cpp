/*
 * Turns literal rows into a result cursor. Construction copies the row pointers, preparation
 * checks that the rows are equally wide and prepares the subqueries among their expressions, and
 * execution builds a new cursor from the same rows on each run. The first row sets the column
 * count, and rows and expressions are counted from 1.
 */
#include "engine/sql/query/Node_QueryValues.h"

#include "base/io/I_Stream.h"
#include "engine/diagnostics/EngineErrors.h"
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

namespace
{

constexpr uint32_t kErrTooFewValues = 0x21501;  // ERR_TOO_FEW_VALUES
constexpr uint32_t kErrTooMuchValues = 0x21502; // ERR_TOO_MUCH_VALUES

uint32_t WidthOf(const smart_ptr<Node_QueryValues::Row>& row)
{
    // A null row counts as having no expressions, so beside a first row of two it is refused as
    // too short.
    return row ? row->get_Count() : 0;
}

} // namespace

Node_QueryValues::Node_QueryValues(const smart_ptr<RowArray>& rows) : mRows(new RowArray(10, true))
{
    const uint32_t count = rows ? rows->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
        mRows->AddItem(rows->get_ItemAt(i));
}

void Node_QueryValues::PreprocessSql(SqlEnvironment& environment)
{
    // The columns are those of the first row: a row of another width would leave a
    // column without its value or a value without its column.
    for (uint32_t r = 2; r <= mRows->get_Count(); ++r)
    {
        const uint32_t width = WidthOf(mRows->get_ItemAt(r));
        // With rows of 3, 3 and 2 expressions, r = 3 finds 2 < 3 and throws 0x21501; a last row of
        // 4 would throw 0x21502.
        if (width < WidthOf(mRows->get_ItemAt(1)))
            throw xCardinalitySQLError(kErrTooFewValues);
        if (width > WidthOf(mRows->get_ItemAt(1)))
            throw xCardinalitySQLError(kErrTooMuchValues);
    }
    // A second pass, so that no subquery is prepared for a statement whose row widths are refused.
    for (uint32_t r = 1; r <= mRows->get_Count(); ++r)
    {
        const smart_ptr<Row>& row = mRows->get_ItemAt(r);
        for (uint32_t c = 1; row && c <= row->get_Count(); ++c)
        {
            const smart_ptr<I_ENode>& expression = row->get_ItemAt(c);
            // Null means a plain expression, which needs no preparation. The result is an untyped
            // pointer, so the cast below is valid only for the interface asked for here.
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
        // Rows are not marked off in the output: two rows of two expressions print as four nodes
        // in sequence.
        for (uint32_t c = 1; row && c <= row->get_Count(); ++c)
            print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(row->get_ItemAt(c).get())));
    }
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
