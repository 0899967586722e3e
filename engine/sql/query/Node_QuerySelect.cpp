#include "engine/sql/query/Node_QuerySelect.h"

#include <string>
#include <utility>
#include <vector>

#include "base/io/I_Stream.h"
#include "base/object/I_Field.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/Get_Param.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"
#include "engine/sql/frontend/CursorOnValues.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/QueryExplainStep.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kRowRoom = 10;
}

Node_QuerySelect::Node_QuerySelect(bool all, const smart_ptr<Node_SelectList>& selectList,
                                   const smart_ptr<Node_TableExpr>& tableExpression, const smart_ptr<I_XNode>& xNode,
                                   const smart_ptr<Name_List>& intoNames)
    : mAll(all), mSelectList(selectList), mTableExpression(tableExpression), mXNode(xNode), mIntoNames(intoNames)
{
}

void Node_QuerySelect::PreprocessSql(SqlEnvironment& environment)
{
    environment.mXNode = mXNode;
    if (mPivot)
        PreprocessPivot(environment);
    if (mTableExpression)
        mTableExpression->PreprocessSql(environment);
    if (mSelectList)
    {
        const bool deferred = mTableExpression && mTableExpression->mFromQueryDeferred;
        if (!deferred)
            mSelectList->PreprocessSql(environment);
        if (mTableExpression)
        {
            mTableExpression->mSelectList = mSelectList;
            mTableExpression->mDistinct = !mAll;
            if (!deferred)
                mTableExpression->PreprocessSelectList(environment);
        }
    }
    if (mIntoNames)
        mIntoTargets = Get_Params(&environment, mIntoNames);
}

void Node_QuerySelect::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    const smart_ptr<Node_Explain> step = BeginExplainStep(explain);
    // The last run's cursor goes first: a result that no cursor reads any more can
    // then be taken again by the table expression.
    mCursor = nullptr;
    if (mTableExpression)
        mTableExpression->ExecuteSql(environment, step);
    else
        Execute_Select(environment, step);
    if (mIntoTargets)
    {
        CheckCursorForVariable(environment.mCursor, mIntoTargets, true);
        FetchCursorRowToVariables(environment.mCursor, mIntoTargets);
    }
    else
        mCursor = environment.mCursor;
    EndExplainStep(step, "SIMPLE SELECT", environment.mCursor);
}

void Node_QuerySelect::Execute_Select(SqlEnvironment& environment, const smart_ptr<Node_Explain>&)
{
    const smart_ptr<Node_SelectList::ElementArray>& elements = mSelectList->mElements;
    smart_ptr<ValueRow> row(new ValueRow(elements->get_Count(), true));
    // Each alias with the cursor column of its own expression: star elements add
    // no expression, so element and column positions differ after one.
    std::vector<std::pair<uint16_t, std::string>> aliases;
    for (uint32_t i = 1; i <= elements->get_Count(); ++i)
    {
        const SelectList_Elem_Expr* element = dynamic_cast<const SelectList_Elem_Expr*>(elements->get_ItemAt(i).get());
        if (element == nullptr || !element->mExpr)
            continue;
        row->AddItem(element->mExpr);
        aliases.emplace_back(static_cast<uint16_t>(row->get_Count()), element->mAlias);
    }
    smart_ptr<ValueRows> rows(new ValueRows(kRowRoom, true));
    rows->AddItem(row);
    environment.mCursor = MakeCursorOnValues(environment, rows);

    for (const auto& [column, alias] : aliases)
    {
        if (alias.empty() || column > environment.mCursor->get_FieldCount())
            continue;
        environment.mCursor->get_Field(column)->put_Name(toString(alias));
    }
}

uint32_t Node_QuerySelect::get_ColumnCount()
{
    return mSelectList ? static_cast<uint16_t>(mSelectList->mElements->get_Count()) : 0;
}

smart_ptr<Node_SelectList> Node_QuerySelect::get_SelectList()
{
    return mSelectList;
}

void Node_QuerySelect::Dump(I_OStream& stream)
{
    print(stream, "QuerySelect");
    stream.IndentRight();
    printIf(stream, mAll ? 1 : 0, "mAll");
    if (mSelectList)
        mSelectList->Dump(stream);
    if (mTableExpression)
        mTableExpression->Dump(stream);
    if (mIntoNames)
        mIntoNames->Dump(stream);
    stream.IndentLeft();
}

void Node_QuerySelect::PreprocessPivot(SqlEnvironment&) {}

void Node_QuerySelect::PreprocessCurrentPivot(SqlEnvironment&) {}

} // namespace zsql
} // namespace qmx
