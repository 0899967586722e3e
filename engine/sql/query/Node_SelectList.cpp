/*
 * Passes each request for the whole select list on to its elements in written order, counting from
 * 1. That order fixes the result columns, so a name lookup must count columns the way the elements
 * lay them out.
 */
#include "engine/sql/query/Node_SelectList.h"

#include "base/io/I_Stream.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

Node_SelectList::Node_SelectList(const smart_ptr<ElementArray>& elements) : mElements(elements)
{
    NoteElementKinds();
}

void Node_SelectList::NoteElementKinds()
{
    // Both flags start from false because the loop can only set them; this lets the method run
    // again after elements were replaced. An empty list leaves both false.
    mHasPlainElements = false;
    mHasAggregateElements = false;
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i)
    {
        if (mElements->get_ItemAt(i)->get_IsAggregative())
            mHasAggregateElements = true;
        else
            mHasPlainElements = true;
    }
}

void Node_SelectList::PreprocessSql(SqlEnvironment& environment)
{
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i)
    {
        environment.mSelectListIndex = i;
        mElements->get_ItemAt(i)->PreprocessSql(environment);
    }
}

void Node_SelectList::AppendFieldsTo(const smart_ptr<I_ResultColumns>& result, SqlEnvironment& environment)
{
    // The names of a view's column list are handed out one by one, so a repeated layout has to
    // start over from the first.
    if (environment.mViewColumnNames)
        environment.mViewColumnNames->ResetPosition();
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i)
        mElements->get_ItemAt(i)->AppendFieldsTo(result, environment);
}

void Node_SelectList::CreateAggrTableFields(const smart_ptr<I_Table>& table)
{
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i)
        mElements->get_ItemAt(i)->CreateAggrTableField(table);
}

uint32_t Node_SelectList::FindColumnByName(const std::string& qualifier, const std::string& column) const
{
    uint32_t count = 0;
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i)
    {
        // An element may stand for several columns, so its own answer counts from its first one.
        // If the first element moves count to 3 without a match and the second answers 1, the
        // result is 3 + 1 = 4.
        const uint32_t before = count;
        if (const uint32_t found = mElements->get_ItemAt(i)->get_InternalColumnIndex(qualifier, column, count))
            return before + found;
    }
    return 0;
}

void Node_SelectList::Dump(I_OStream& stream)
{
    print(stream, "SelectList");
    stream.IndentRight();
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i)
        mElements->get_ItemAt(i)->Dump(stream);
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
