/*
 * Gives an expression a constant whose value comes from the list of bound values in the
 * statement's environment. Preprocess stores the environment and takes the value; later the
 * evaluating accessors go through PrepareBindingValue, mostly by way of CurrentValue, to pick up a
 * replaced entry. The const observers use FollowEntry instead, which takes a replaced entry too
 * but stays quiet while there is none to read. The held value, its text pointer and the node and
 * result types are all set in PrepareBindingValue.
 */
#include "engine/sql/query/ENode_Const_Bind.h"

#include <string>

#include "base/io/I_Stream.h"
#include "base/object/InterfaceIds.h"
#include "base/text/String.h"
#include "base/values/Value_string.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/Environment.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrParamMismatch = 0x7001;   // ERR_CLAUSE_DOESNOT_MATCH_DYNAMIC_PARAM_SPECIFICATION
constexpr uint32_t kErrParamsRequired = 0x7004;  // ERR_CLAUSE_REQUIRED_FOR_DYNAMIC_PARAMETERS

} // namespace

ENode_Const_Bind::ENode_Const_Bind(uint32_t number) : ENode_Const(kNode_Other), mNumber(number) {}

const INTERFACE_ITEM* ENode_Const_Bind::GetInterfaceTable() const
{
    // The offsets are worked out on the first call and reused for later objects; the {0, 0} entry
    // ends the table.
    static const INTERFACE_ITEM table[] = {{IID_I_Node, OffsetOf<Node>(this)},
                                           {IID_I_ENode, OffsetOf<I_ENode>(this)},
                                           {IID_I_SqlNode, OffsetOf<I_SqlNode>(this)},
                                           {0, 0}};
    return table;
}

void* ENode_Const_Bind::QueryInterface(uint32_t id) const
{
    return InterfaceTableQueryInterface(this, GetInterfaceTable(), id);
}

void ENode_Const_Bind::PrepareBindingValue()
{
    // A plain pointer: the conditional would copy the counted one on every read.
    const Environment::ValueList* values = mEnvironment ? mEnvironment->mBoundValues.get() : nullptr;
    if (!values)
        throw xDynamicSQLError(kErrParamsRequired);
    // Numbers are 1-based: with 3 bound values, 1 to 3 pass, while 0 and 4 are refused before
    // get_ItemAt is reached.
    if (mNumber == 0 || mNumber > values->get_Count())
        throw xDynamicSQLError(kErrParamMismatch, ("the text has parameter " + std::to_string(mNumber) + ", " +
                                                   std::to_string(values->get_Count()) + " values are bound")
                                                      .c_str());
    const smart_ptr<I_Value>& entry = values->get_ItemAt(mNumber);
    // The same object means that nothing is read again. The test for a non-null entry matters on
    // the first call, when an empty entry would equal the still empty mValue and slip past the
    // error below.
    if (entry && entry.get() == mValue.get())
        return;
    mValue = entry;
    // Cleared at once because mText points into the value held before, which the assignment above
    // may have released.
    mText = nullptr;
    if (!mValue)
        throw xDynamicSQLError(kErrParamMismatch, ("bound value " + std::to_string(mNumber) + " is empty").c_str());
    // Only string values are Value_string; a failing cast costs a walk of the
    // value's whole class tree, and a batch binds a new value on every row.
    const VALUE_CATEGORY category = mValue->get_Category();
    if (category == kCategoryString)
        mText = dynamic_cast<const Value_string*>(mValue.get());
    mIsNull = mValue->get_IsNull();
    switch (category)
    {
    case kCategorySigned:
    case kCategoryUnsigned:
        mBoundType = kNode_IntConst;
        mResultType = kResult_Int;
        break;
    case kCategoryApproximate:
        mBoundType = kNode_DoubleConst;
        mResultType = kResult_Double;
        break;
    case kCategoryString:
    case kCategoryBinary:
        mBoundType = kNode_StrConst;
        mResultType = kResult_String;
        mLengthType = kLength_Fixed;
        // The length is taken from the value at this moment; max_length reads it again, since the
        // same object can later hold a longer text.
        mDefinedLength = static_cast<int32_t>(mValue->get_Length());
        break;
    case kCategoryDate:
        // Dates, times and date-times share the integer node kind and are told apart by the result
        // type alone.
        mBoundType = kNode_IntConst;
        mResultType = kResult_Date;
        break;
    case kCategoryTime:
        mBoundType = kNode_IntConst;
        mResultType = kResult_Time;
        break;
    case kCategoryDateTime:
        mBoundType = kNode_IntConst;
        mResultType = kResult_DateTime;
        break;
    default:
        throw xDynamicSQLError(kErrParamMismatch,
                               ("bound value " + std::to_string(mNumber) + " is of no type a parameter takes").c_str());
    }
}

I_Value* ENode_Const_Bind::CurrentValue()
{
    PrepareBindingValue();
    // The pointer is not counted and lasts only while the node holds this value; a later access
    // may replace it.
    return mValue.get();
}

void ENode_Const_Bind::FollowEntry() const
{
    const Environment::ValueList* values = mEnvironment ? mEnvironment->mBoundValues.get() : nullptr;
    // Unlike PrepareBindingValue, a missing list or a number out of range is no error here: the
    // node goes on answering from what it last held, or from its initial state.
    if (!values || mNumber == 0 || mNumber > values->get_Count())
        return;
    const smart_ptr<I_Value>& entry = values->get_ItemAt(mNumber);
    // The node caches what it reads from its value; taking a new one is not a change
    // a caller can see, so the const observers may do it.
    if (entry && entry.get() != mValue.get())
        const_cast<ENode_Const_Bind*>(this)->PrepareBindingValue();
}

I_ENode::Type ENode_Const_Bind::get_Type() const
{
    FollowEntry();
    return mBoundType;
}

I_ENode::ResultType ENode_Const_Bind::get_ResultType() const
{
    FollowEntry();
    return ENode_Const::get_ResultType();
}

bool ENode_Const_Bind::is_null() const
{
    FollowEntry();
    // Asks the value itself and not the cached mIsNull, because an object set to NULL in place is
    // still the same entry and PrepareBindingValue would return early without refreshing the flag.
    return mValue ? mValue->get_IsNull() : ENode_Const::is_null();
}

int32_t ENode_Const_Bind::long_val(uint32_t)
{
    const I_Value* value = CurrentValue();
    const VALUE_CATEGORY category = value->get_Category();
    // Date and time values are read with get_Long; the other categories, date-times included, use
    // get_Medium.
    return category == kCategoryDate || category == kCategoryTime ? value->get_Long() : value->get_Medium();
}

int64_t ENode_Const_Bind::llong_val(uint32_t)
{
    return CurrentValue()->get_LLong();
}

double ENode_Const_Bind::double_val(uint32_t)
{
    return CurrentValue()->get_Double();
}

UChar* ENode_Const_Bind::str_val(uint32_t, UChar* buffer, int32_t limit)
{
    // The value is fetched before the buffer is looked at, so binding errors are thrown even for a
    // null buffer, which is then simply returned.
    const I_Value* value = CurrentValue();
    return buffer ? value->get_String(buffer, limit) : buffer;
}

String* ENode_Const_Bind::str_val(uint32_t, int32_t limit)
{
    // The caller owns the new String and has to delete it.
    return new String(CurrentValue()->get_String(limit));
}

int32_t ENode_Const_Bind::max_length(uint32_t recId)
{
    const I_Value* value = CurrentValue();
    if (mResultType == kResult_String)
        mDefinedLength = static_cast<int32_t>(value->get_Length());
    return ENode_Const::max_length(recId);
}

smart_ptr<I_ENode> ENode_Const_Bind::Preprocess(Environment* environment)
{
    // The environment has to be stored first, since PrepareBindingValue finds the bound values
    // through it; a null one ends in the missing-parameters error.
    mEnvironment = environment;
    PrepareBindingValue();
    // Null tells the parent that this node stays in the tree and needs no replacement.
    return nullptr;
}

smart_ptr<I_Value> ENode_Const_Bind::toValue()
{
    return smart_ptr<I_Value>(CurrentValue());
}

const Value_string* ENode_Const_Bind::get_BoundText()
{
    // Preparing first keeps the pointer in step with the current entry; it is valid only while
    // that value stays held.
    PrepareBindingValue();
    return mText;
}

void ENode_Const_Bind::DumpSelf(I_OStream& stream)
{
    print(stream, "ENode_Const_Bind");
    stream.IndentRight();
    print(stream, static_cast<int>(mNumber));
    stream.IndentLeft();
}

void ENode_Const_Bind::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>) {}

void ENode_Const_Bind::PreprocessSql(SqlEnvironment& environment)
{
    Preprocess(&environment);
}

I_ENode* make_node_binding(uint32_t number)
{
    return new ENode_Const_Bind(number);
}

} // namespace zsql
} // namespace qmx
