#include "engine/sql/query/Node_Select.h"

#include <limits>
#include <string>

#include "base/io/I_Stream.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_QuerySelect.h"
#include "engine/sql/query/Node_QueryTRef.h"
#include "engine/sql/query/Node_RelationalAlgebra.h"
#include "engine/sql/query/Node_SelectList.h"
#include "engine/sql/query/QueryExplainStep.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrFeatureNotSupported = 0xA000;
constexpr uint32_t kErrDbIdentifierNotFound = 0x51500;
constexpr uint32_t kErrFieldNotFound = 0x8050B;

// A line "label = value" with the value as an unsigned 32-bit decimal.
void PrintUnsigned(I_OStream& stream, const char* label, uint32_t value)
{
    String line(label);
    line += " = ";
    line.addUInt(value);
    print(stream, line);
}

// Whether the select list that get_SelectList gives for the query is prepared at
// each run: that of a block whose FROM is one view or derived table, which knows its
// columns only once that source has run; a set operation's is its left operand's,
// a parenthesised query's that of the query inside.
bool PreparesSelectListAtRun(const Node_QueryExpr* query)
{
    if (const auto* block = dynamic_cast<const Node_QuerySelect*>(query))
        return block->mTableExpression && block->mTableExpression->mFromQueryDeferred;
    if (const auto* operation = dynamic_cast<const Node_RelationalAlgebra*>(query))
        return PreparesSelectListAtRun(operation->mLeft.get());
    if (const auto* parenthesised = dynamic_cast<const Node_QueryTRef*>(query))
        return PreparesSelectListAtRun(parenthesised->ParenthesisedQuery().get());
    return false;
}

// While the query runs, names the statement whose ORDER BY names wait for its select
// list (or none); on every exit the environment gets back the sort order it had,
// not the one of the run, whose keys name the fields of that run's tables.
class OrderByOfTheRun
{
public:
    OrderByOfTheRun(SqlEnvironment& environment, Node_Select* waiting)
        : mEnvironment(environment), mWaiting(environment.mOrderByAtRun), mSortOrder(environment.mSortOrder)
    {
        mEnvironment.mOrderByAtRun = waiting;
    }
    ~OrderByOfTheRun()
    {
        mEnvironment.mOrderByAtRun = mWaiting;
        mEnvironment.mSortOrder = mSortOrder;
    }
    OrderByOfTheRun(const OrderByOfTheRun&) = delete;
    OrderByOfTheRun& operator=(const OrderByOfTheRun&) = delete;

private:
    SqlEnvironment& mEnvironment;
    Node_Select* const mWaiting;
    const smart_ptr<SortOrder> mSortOrder;
};

} // namespace

// ---- Node_Select_OrderBy_Elem

Node_Select_OrderBy_Elem::Node_Select_OrderBy_Elem(const smart_ptr<ENode_Field_Desc>& field, EOrder direction,
                                                   EOrderNulls nulls)
    : mField(field), mDirection(direction), mNulls(nulls), mColumnIndex(field->get_ColumnNumber())
{
}

void Node_Select_OrderBy_Elem::PreprocessSql(SqlEnvironment&)
{
    if (!mField->get_PointerQualifier().empty())
        throw xFeatureError(kErrFeatureNotSupported, "Order by pointed field");
}

const std::string& Node_Select_OrderBy_Elem::get_ColumnName(uint32_t& number) const
{
    const std::string& name = mField->get_FieldName();
    if (name.empty())
        number = mColumnIndex;
    return name;
}

void Node_Select_OrderBy_Elem::Dump(I_OStream& stream)
{
    print(stream, "OrderBy_Elem");
    stream.IndentRight();
    mField->Dump(stream);
    print(stream, static_cast<int>(mDirection), "Asc or Desc");
    print(stream, static_cast<int>(mNulls), "Nulls First or Last");
    stream.IndentLeft();
}

// ---- Node_Select

Node_Select::Node_Select(const smart_ptr<Node_QueryExpr>& query, const smart_ptr<OrderByArray>& order,
                         uint32_t limit, uint32_t offset)
    : mQuery(query), mOrder(order), mLimit(limit), mOffset(offset)
{
}

void Node_Select::PreprocessSql(SqlEnvironment& environment)
{
    if (mQuery)
        mQuery->PreprocessSql(environment);
    environment.mLimit = mLimit;
    environment.mOffset = mOffset;
    if (!mOrder)
        return;
    mNamesAtRun = PreparesSelectListAtRun(mQuery.get());
    const smart_ptr<SortOrder> order = MakeSortOrder(environment, mNamesAtRun);
    environment.mSortOrder = order;
    mSortOrder = order;
}

smart_ptr<SortOrder> Node_Select::SortOrderOfRun(SqlEnvironment& scope)
{
    return MakeSortOrder(scope, false);
}

smart_ptr<SortOrder> Node_Select::MakeSortOrder(SqlEnvironment& scope, bool namesAtRun)
{
    smart_ptr<Node_SelectList> selectList = mQuery ? mQuery->get_SelectList() : nullptr;
    smart_ptr<SortOrder> order(new SortOrder());
    for (uint32_t i = 1; i <= mOrder->get_Count(); ++i)
    {
        Node_Select_OrderBy_Elem& element = *mOrder->get_ItemAt(i);
        element.PreprocessSql(scope);
        uint32_t number = 0;
        const std::string& name = element.get_ColumnName(number);
        if (number != 0)
        {
            // A sort key holds 16 bits: a larger number would sort by another column.
            if (number > std::numeric_limits<uint16_t>::max())
                throw xFieldError(kErrFieldNotFound, std::to_string(number).c_str());
            order->AddItem(new SortItem(nullptr, static_cast<uint16_t>(number), element.mDirection));
            continue;
        }
        if (namesAtRun)
        {
            order->AddItem(new SortItem(nullptr, 0, element.mDirection));
            continue;
        }
        const std::string& qualifier = element.get_TableAliasName();
        const uint32_t column = selectList ? selectList->FindColumnByName(qualifier, name) : 0;
        if (column != 0)
        {
            element.put_ColumnIndex(column);
            order->AddItem(new SortItem(nullptr, static_cast<uint16_t>(column), element.mDirection));
            continue;
        }

        const std::string written = qualifier.empty() ? name : qualifier + "." + name;
        smart_ptr<I_ENode> bound;
        try
        {
            bound = element.mField->Preprocess(&scope);
        }
        catch (const xDBError& error)
        {
            // A name that the tables in scope do not hold is an unknown column here.
            if (error.get_ErrorCode() != kErrDbIdentifierNotFound)
                throw;
        }
        I_Field* field = bound ? bound->GetSingleField() : nullptr;
        if (field == nullptr)
            throw xFieldError(kErrFieldNotFound, written.c_str());
        order->AddItem(new SortItem(field, static_cast<uint16_t>(bound->get_JoinColumnIndex()), element.mDirection));
    }
    return order;
}

void Node_Select::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    const smart_ptr<Node_Explain> step = BeginExplainStep(explain);
    environment.mLimit = mLimit;
    environment.mOffset = mOffset;
    if (mOrder)
        environment.mSortOrder = mSortOrder;
    if (mQuery)
    {
        const OrderByOfTheRun waiting(environment, mNamesAtRun ? this : nullptr);
        mQuery->ExecuteSql(environment, step);
    }
    EndExplainStep(step, "SELECT", environment.mCursor);
}

void Node_Select::Dump(I_OStream& stream)
{
    print(stream, "Select");
    stream.IndentRight();
    if (mQuery)
        mQuery->Dump(stream);
    for (uint32_t i = 1; mOrder && i <= mOrder->get_Count(); ++i)
        mOrder->get_ItemAt(i)->Dump(stream);
    if (mLimit != SqlEnvironment::kNoLimit)
        PrintUnsigned(stream, "LimitRows", mLimit);
    if (mOffset != 0)
        PrintUnsigned(stream, "LimitOffset", mOffset);
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
