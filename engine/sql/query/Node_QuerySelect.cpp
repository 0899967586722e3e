#include "engine/sql/query/Node_QuerySelect.h"

#include <string>
#include <utility>
#include <vector>

#include "base/io/I_Stream.h"
#include "base/object/I_Field.h"
#include "base/sets/ArraySet.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/Get_Param.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"
#include "engine/expr/functions/ENode_Func_Conditional.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/search/predicates/PredicateNodeFactory.h"
#include "engine/sql/aggregates/ENode_Func_AgrFactory.h"
#include "engine/sql/frontend/CursorOnValues.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_QueryTRef.h"
#include "engine/sql/query/Node_Table_NonJoin.h"
#include "engine/sql/query/QueryExplainStep.h"
#include "engine/sql/query/QueryFactories.h"
#include "engine/sql/query/QueryFormRefusal.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kRowRoom = 10;
constexpr uint32_t kErrFeatureNotSupported = 0xA000;

std::string ToUtf8(const String& text)
{
    return text.isEmpty() ? std::string() : std::string(text.getBufferA("UTF-8"));
}

template <class Item> void Replace(ArrayOfSmartPtrs<Item>& array, uint32_t position, const Item& item)
{
    array.RemoveItemAt(position);
    array.InsertAfterAt(item, position - 1);
}

// The PIVOT that a FROM item stands for: the tree parser wraps it as a derived table
// over a table-reference query.
smart_ptr<Node_Table_Pivot> PivotOf(const smart_ptr<Node_TableRef>& item)
{
    const auto* wrapper = dynamic_cast<const Node_Table_NonJoin*>(item.get());
    const auto* query = wrapper ? dynamic_cast<const Node_QueryTRef*>(wrapper->get_Query().get()) : nullptr;
    return smart_ptr<Node_Table_Pivot>(query ? dynamic_cast<Node_Table_Pivot*>(query->mReference.get()) : nullptr);
}

// The column reference of an expression element that is nothing more; else none.
smart_ptr<I_ENode> PlainColumnOf(const smart_ptr<SelectList_Elem>& element)
{
    const auto* expression = dynamic_cast<const SelectList_Elem_Expr*>(element.get());
    if (!expression || !dynamic_cast<const ENode_Field_Desc*>(expression->mExpr.get()))
        return nullptr;
    return expression->mExpr;
}

// The aggregate expressions of the select list (an expression that holds an
// aggregate anywhere in it).
std::vector<smart_ptr<I_ENode>> AggregativeExpressionsOf(const Node_SelectList& selectList)
{
    std::vector<smart_ptr<I_ENode>> expressions;
    const smart_ptr<Node_SelectList::ElementArray>& elements = selectList.mElements;
    for (uint32_t i = 1; i <= elements->get_Count(); ++i)
    {
        const auto* element = dynamic_cast<const SelectList_Elem_Expr*>(elements->get_ItemAt(i).get());
        if (element && element->mExpr && element->mExpr->get_IsAggregative())
            expressions.push_back(element->mExpr);
    }
    return expressions;
}

// A block without FROM has no records of its own: a column that one of its aggregate
// expressions reads belongs to no row of the block, and its aggregate has nothing
// to run over.
void RefuseAggregateOfColumn(const Node_SelectList& selectList)
{
    for (const smart_ptr<I_ENode>& expression : AggregativeExpressionsOf(selectList))
    {
        const smart_ptr<I_ENode::FieldExArray> fields(new I_ENode::FieldExArray(2, true));
        expression->AddParticipatedFields(fields);
        if (fields->get_Count() != 0)
            RefuseQueryForm("Aggregate over a column in a query without FROM");
    }
}

// A block without FROM stands over one implicit row: its aggregates run over a
// group of that one row, as the aggregate table builder runs them over a group of
// records, so that COUNT(*) is 1 and MAX(5) is 5. The row is position 1 of a
// selection; the record id it holds is never read, as the arguments read no column.
void AggregateOverTheImplicitRow(const Node_SelectList& selectList)
{
    const smart_ptr<ArraySet> row(new ArraySet(1));
    row->Append(1);
    for (const smart_ptr<I_ENode>& expression : AggregativeExpressionsOf(selectList))
    {
        expression->SetSelection(row);
        expression->SetGroup(1, 1);
    }
}

} // namespace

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
        else
            RefuseAggregateOfColumn(*mSelectList);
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
    // no expression, so element and column positions differ after one. Columns
    // without an alias keep their default names and need no entry.
    std::vector<std::pair<uint16_t, const std::string*>> aliases;
    for (uint32_t i = 1; i <= elements->get_Count(); ++i)
    {
        const SelectList_Elem_Expr* element = dynamic_cast<const SelectList_Elem_Expr*>(elements->get_ItemAt(i).get());
        if (element == nullptr || !element->mExpr)
            continue;
        row->AddItem(element->mExpr);
        if (!element->mAlias.empty())
            aliases.emplace_back(static_cast<uint16_t>(row->get_Count()), &element->mAlias);
    }
    AggregateOverTheImplicitRow(*mSelectList);
    smart_ptr<ValueRows> rows(new ValueRows(kRowRoom, true));
    rows->AddItem(row);
    environment.mCursor = MakeCursorOnValues(environment, rows);

    for (const auto& [column, alias] : aliases)
    {
        if (column > environment.mCursor->get_FieldCount())
            continue;
        environment.mCursor->get_Field(column)->put_Name(toString(*alias));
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

void Node_QuerySelect::PreprocessPivot(SqlEnvironment& environment)
{
    if (!mTableExpression || !mTableExpression->get_From() || !mSelectList)
        return;
    Node_TableExpr::TableRefArray& from = *mTableExpression->get_From();
    for (uint32_t i = 1; i <= from.get_Count(); ++i)
    {
        const smart_ptr<Node_Table_Pivot> pivot = PivotOf(from.get_ItemAt(i));
        if (!pivot)
            continue;
        PreprocessCurrentPivot(environment, pivot);
        Replace(from, i, smart_ptr<Node_TableRef>(pivot->get_TableRef().get()));
        const smart_ptr<Node_SelectList::ElementArray>& elements = mSelectList->mElements;
        for (uint32_t e = 1; e <= elements->get_Count(); ++e)
            if (const smart_ptr<I_ENode> column = PlainColumnOf(elements->get_ItemAt(e)))
                mTableExpression->add_GroupBy(column);
    }
}

void Node_QuerySelect::PreprocessCurrentPivot(SqlEnvironment&, const smart_ptr<Node_Table_Pivot>& pivot)
{
    const auto* aggregate = dynamic_cast<const ENode_Func_Agr*>(pivot->mAggregate.get());
    if (!aggregate || !pivot->mValues)
        return;
    // The conditional argument stands in for the aggregate's one argument; an
    // aggregate of two arguments would pair the condition with one of them only.
    if (aggregate->get_ChildCount() > 1)
        throw xFeatureError(kErrFeatureNotSupported, "PIVOT over an aggregate of two arguments");
    // Without an argument (COUNT(*)) each row of the value counts once: COUNT of 1
    // where the pivot column holds the value, NULL elsewhere.
    const bool countsRows = aggregate->get_ChildCount() == 0;
    const smart_ptr<I_ENode> argument = countsRows ? smart_ptr<I_ENode>(new ENode_Int(1)) : aggregate->get_Child(1);
    const ENode_Agr kind = countsRows ? kAgr_Count : aggregate->get_Kind();

    const smart_ptr<I_ENode> pivotColumn(new ENode_Field_Desc(ToUtf8(pivot->mPivotColumn)));
    const smart_ptr<Node_SelectList::ElementArray>& elements = mSelectList->mElements;
    const NameArray& values = *pivot->mValues->get_Names();
    for (uint32_t v = 1; v <= values.get_Count(); ++v)
    {
        const String& value = *values.get_ItemAt(v);
        const std::string name = ToUtf8(value);
        for (uint32_t e = 1; e <= elements->get_Count(); ++e)
        {
            const smart_ptr<I_ENode> column = PlainColumnOf(elements->get_ItemAt(e));
            if (!column || dynamic_cast<const ENode_Field_Desc*>(column.get())->get_FieldName() != name)
                continue;
            const smart_ptr<I_ENode> condition(
                qmx::make_enode_pred_cmp(pivotColumn, kPred_Equal, smart_ptr<I_ENode>(new ENode_Str(value))));
            const smart_ptr<I_ENode> conditional(
                new ENode_Func_If(condition, argument, smart_ptr<I_ENode>(new ENode_Null())));
            const smart_ptr<I_ENode> pivoted(make_enodeAgr(kind, conditional, true));
            Replace(*elements, e, make_selectlist_elem_expr(pivoted, name));
            break;
        }
    }
    mSelectList->NoteElementKinds();
}

} // namespace zsql
} // namespace qmx
