/*
 * Evaluates a subquery as one value inside an expression. Preparation builds an environment for
 * the query and picks out its single select expression, which later supplies the result type. The
 * typed accessors go through ReadValue, which calls ExecuteSql when no value is held or the held
 * one comes from another execution run. ExecuteSql leaves the value and its run number in shared
 * members, so preparation must come before the first read: without the own environment a read
 * gives NULL and runs nothing.
 */
#include "engine/sql/query/ENode_QExpr.h"

#include <utility>

#include "base/io/I_Stream.h"
#include "base/object/InterfaceIds.h"
#include "base/object/I_Field.h"
#include "base/text/String.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/ExecutionRun.h"
#include "engine/sql/query/Node_QuerySelect.h"
#include "engine/sql/query/Node_SelectList.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Subquery.h"
#include "engine/diagnostics/EngineErrors.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrCardinalityViolation = 0x21000; // ERR_CARDINALITY_VIOLATION
constexpr uint32_t kErrFieldCount = 0x21503;           // ERR_FIELD_COUNT
constexpr uint32_t kErrInternal = 0x99000;             // ERR_INTERNAL_ERROR

} // namespace

ENode_QExpr::ENode_QExpr(smart_ptr<Node_QueryExpr> query) : ENode(kNode_Other), mQuery(std::move(query)) {}

ENode_QExpr::~ENode_QExpr() = default;

const INTERFACE_ITEM* ENode_QExpr::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Node, OffsetOf<Node>(this)},
                                           {IID_I_ENode, OffsetOf<I_ENode>(this)},
                                           {IID_I_SqlNode, OffsetOf<I_SqlNode>(this)},
                                           {0, 0}};
    return table;
}

void* ENode_QExpr::QueryInterface(uint32_t id) const
{
    return InterfaceTableQueryInterface(this, GetInterfaceTable(), id);
}

I_ENode::ResultType ENode_QExpr::get_ResultType() const
{
    // mSelectElement is assigned as the last step of PreprocessSql, so a first preparation that
    // threw also ends here.
    if (!mSelectElement || !mSelectElement->mExpr)
        return kResult_Unknown;
    // A block over one view or derived table knows the types of its columns once it
    // has run; the run's value is the one the next read of this run takes.
    if (mSelectElement->mExpr->get_ResultType() == kResult_Unknown && BindsNamesAtRun(mQuery.get()))
        const_cast<ENode_QExpr*>(this)->ReadValue();
    // Asked again after the possible run above, because that run may have settled a type that was
    // unknown before it.
    return mSelectElement->mExpr->get_ResultType();
}

const I_Value* ENode_QExpr::ReadValue()
{
    // A held value object that is itself NULL still counts as read and does not run the query
    // again in the same run.
    if ((!mValue || mValueRun != ExecutionRun::Current()) && mOwnEnvironment)
        ExecuteSql(*mOwnEnvironment, nullptr);
    // The numeric accessors give 0 for NULL, so this flag is what tells a NULL from a real 0.
    mIsNull = !mValue || mValue->get_IsNull();
    return mIsNull ? nullptr : mValue.get();
}

int32_t ENode_QExpr::long_val(uint32_t)
{
    const I_Value* value = ReadValue();
    return value ? value->get_Long() : 0;
}

int64_t ENode_QExpr::llong_val(uint32_t)
{
    const I_Value* value = ReadValue();
    return value ? value->get_LLong() : 0;
}

double ENode_QExpr::double_val(uint32_t)
{
    const I_Value* value = ReadValue();
    return value ? value->get_Double() : 0.0;
}

UChar* ENode_QExpr::str_val(uint32_t, UChar* buffer, int32_t limit)
{
    // Read before the buffer is checked, so the null flag is up to date even when the caller
    // passes no buffer.
    const I_Value* value = ReadValue();
    if (!buffer)
        return nullptr;
    if (!value)
    {
        *buffer = 0;
        return buffer;
    }
    return value->get_String(buffer, limit);
}

String* ENode_QExpr::str_val(uint32_t, int32_t limit)
{
    const I_Value* value = ReadValue();
    // Each call allocates a new String and the node keeps no pointer to it.
    return value ? new String(value->get_String(limit)) : nullptr;
}

smart_ptr<I_ENode> ENode_QExpr::Preprocess(Environment* environment)
{
    auto* statement = dynamic_cast<SqlEnvironment*>(environment);
    if (!statement)
        throw xInternalError(kErrInternal);
    PreprocessSql(*statement);
    // Null means no replacement node: Node_JoinSpec::PreprocessSql, for one, swaps its condition
    // only for a predicate it gets back.
    return nullptr;
}

void ENode_QExpr::Dump(I_OStream& stream)
{
    print(stream, "ENode_QueryExpr");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(static_cast<Node*>(mQuery.get())));
    stream.IndentLeft();
}

void ENode_QExpr::PreprocessSql(SqlEnvironment& environment)
{
    // A pooled plan would also read a new value on each run; it is still not kept,
    // as before runs took a new value.
    environment.mNotForPool = true;
    // Once a database is held, later preparations reuse the environment made with it, even if they
    // come with another statement environment.
    if (!mDatabase)
    {
        mDatabase = environment.mSqlDatabase;
        mOwnEnvironment = MakeSubqueryEnvironment(environment);
    }
    if (mQuery)
        PrepareInOwnEnvironment(*mQuery, *mOwnEnvironment, environment);
    // Set before the shape checks, so it does not say that the select list was accepted;
    // mSelectElement is assigned only after they pass.
    mPrepared = true;

    // A null query fails this cast too and gets the same error as a query of another kind.
    auto* select = dynamic_cast<Node_QuerySelect*>(mQuery.get());
    if (!select)
        throw xCardinalitySQLError(kErrCardinalityViolation);
    const smart_ptr<Node_SelectList> list = select->get_SelectList();
    // A missing list counts as 0 elements, so it ends in the field count error, as `SELECT a, b`
    // does with 2.
    const uint32_t count = list && list->mElements ? list->mElements->get_Count() : 0;
    if (count != 1)
        throw xCardinalitySQLError(kErrFieldCount);
    smart_ptr<SelectList_Elem> element = list->mElements->get_ItemAt(1);
    // A star passes the count as one element and is refused here, since its number of columns is
    // not fixed by the list.
    auto* expression = dynamic_cast<SelectList_Elem_Expr*>(element.get());
    if (!expression)
        throw xCardinalitySQLError(kErrCardinalityViolation);
    mSelectElement = expression;
}

void ENode_QExpr::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    if (!mQuery)
        throw xCardinalitySQLError(kErrCardinalityViolation);
    if (!mOwnEnvironment)
        PreprocessSql(environment);
    // Dropped before the run: if the query throws, no value of an earlier run remains, and the
    // next read tries again.
    mValue = nullptr;
    mQuery->ExecuteSql(*mOwnEnvironment, nullptr);
    const smart_ptr<I_Cursor> cursor = mOwnEnvironment->mCursor;
    if (!cursor || cursor->get_FieldCount() != 1)
    {
        // The environment lives as long as this node, so a refused cursor is released here instead
        // of staying in it.
        mOwnEnvironment->mCursor = nullptr;
        throw xCardinalitySQLError(kErrFieldCount);
    }
    // No row is an error as well, not a NULL: counts of 0 and 2 both throw, and only 1 passes.
    if (cursor->get_RecordCount() != 1)
    {
        mOwnEnvironment->mCursor = nullptr;
        throw xCardinalitySQLError(kErrCardinalityViolation);
    }
    const smart_ptr<I_Field> field = cursor->get_Field(1);
    mValue = field ? field->get_Value() : nullptr;
    mValueRun = ExecutionRun::Current();
}

} // namespace zsql
} // namespace qmx
