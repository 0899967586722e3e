/*
 * Gives the SQL aggregate nodes their common part: binding to the argument's field and table,
 * keeping one result per set of records, answering it in the type a reader asks for, and summing
 * results for ROLLUP. Preprocess comes first and binds; a selection must be in place before
 * SetGroup, which stores the positions and has the derived class compute. That computation ends in
 * SetResult, and the readers convert mpValue without touching a record. AccumulateRollup adds the
 * same mpValue to the levels, so it belongs after a group's SetGroup and before the next one.
 */
#include "engine/sql/aggregates/ENode_Func_Agr.h"

#include <algorithm>
#include <memory>

#include "base/io/I_Stream.h"
#include "base/object/InterfaceIds.h"
#include "base/sets/ArraySet.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueConversion.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_approximate.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrAggrWithAggrParam = 0x42509;  // ERR_AGGR_FUNC_WITH_AGGR_PARAM
constexpr uint32_t kErrFeatureNotSupported = 0xA000; // ERR_FEATURE_NOT_SUPPORTED
constexpr uint16_t kNullable = 1;
constexpr uint32_t kRollupCapacity = 10;

smart_ptr<I_FieldEx> AsFieldEx(I_Field* field)
{
    return field ? smart_ptr<I_FieldEx>(static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)))
                 : smart_ptr<I_FieldEx>();
}

// A NULL value of the result's type for a ROLLUP level. A level must be able to be
// NULL (the builder restarts it that way) also when the group results are not
// nullable, as COUNT's are: a nullable value of the type, or a NULL copy of the
// result when the type has no plain nullable class.
smart_ptr<I_Value> NullLevelValue(const I_Value& result)
{
    const uint32_t type = result.get_Type();
    smart_ptr<I_Value> level;
    if (type == kTypeDouble)
        level = new Value_double_null();
    else
        level = internal::CreateValue(type, kNullable);
    if (!level)
        level = result.Clone(true);
    level->put_IsNull(true);
    return level;
}

// Gives the stream's indentation back however the writing ends.
class IndentScope
{
public:
    explicit IndentScope(I_OStream& stream) : mStream(stream) { mStream.IndentRight(); }
    ~IndentScope() { mStream.IndentLeft(); }
    // A copy would take the indentation back a second time in its destructor.
    IndentScope(const IndentScope&) = delete;
    IndentScope& operator=(const IndentScope&) = delete;

private:
    I_OStream& mStream;
};

} // namespace

ENode_Func_Agr::ENode_Func_Agr(bool distinct, ENode_Agr kind) : mDistinct(distinct), mKind(kind) {}

ENode_Func_Agr::ENode_Func_Agr(const smart_ptr<I_ENode>& arg, bool distinct, ENode_Agr kind)
    : ENode_Func(arg), mDistinct(distinct), mKind(kind)
{
}

ENode_Func_Agr::ENode_Func_Agr(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, bool distinct,
                               ENode_Agr kind)
    : ENode_Func(arg1, arg2), mDistinct(distinct), mKind(kind)
{
}

ENode_Func_Agr::~ENode_Func_Agr()
{
    mpValue = nullptr;
    mpRollupValues = nullptr;
    mpSelection = nullptr;
    mpSelection2 = nullptr;
    // The field is let go before the table that was obtained through it. mpSumWalks is not owned
    // and so is not released here.
    mpField = nullptr;
    mpTable = nullptr;
}

const INTERFACE_ITEM* ENode_Func_Agr::GetInterfaceTable() const
{
    // Built once, on the first call, since the offsets of the base parts do not depend on which
    // node asks. The zero row ends the table, as the lookup is given no count.
    static const INTERFACE_ITEM table[] = {{IID_I_Node, OffsetOf<Node>(this)},
                                           {IID_I_ENode, OffsetOf<I_ENode>(this)},
                                           {IID_I_SqlNode, OffsetOf<I_SqlNode>(this)},
                                           {0, 0}};
    return table;
}

void* ENode_Func_Agr::QueryInterface(uint32_t id) const
{
    return InterfaceTableQueryInterface(this, GetInterfaceTable(), id);
}

void ENode_Func_Agr::SetGroup(uint32_t first, uint32_t last)
{
    // The positions go in first because CalculateValue takes no arguments and reads them from
    // these members.
    mGroupFirst = first;
    mGroupLast = last;
    CalculateValue();
}

void ENode_Func_Agr::SetSelection(const smart_ptr<ArraySet>& selection)
{
    // Nothing is computed here: mpValue still answers for the former set until the next SetGroup.
    mpSelection = selection;
}

void ENode_Func_Agr::SetSelection2(const smart_ptr<ArraySet>& selection)
{
    mpSelection2 = selection;
}

void ENode_Func_Agr::SetResult(const smart_ptr<I_Value>& value)
{
    mpValue = value;
    mIsNull = !mpValue || mpValue->get_IsNull();
}

smart_ptr<I_Value> ENode_Func_Agr::ConvertedResult(uint32_t type)
{
    // The flag is derived again from mpValue on every read, because a conversion that yields
    // nothing sets it below although the result itself is not NULL; the next reader must not
    // inherit that.
    mIsNull = !mpValue || mpValue->get_IsNull();
    if (mIsNull)
        return nullptr;
    smart_ptr<I_Value> converted = ConvertValue(*mpValue, type);
    if (!converted || converted->get_IsNull())
    {
        mIsNull = true;
        return nullptr;
    }
    return converted;
}

int32_t ENode_Func_Agr::long_val(uint32_t)
{
    const smart_ptr<I_Value> converted = ConvertedResult(kTypeLong);
    return converted ? converted->get_Long() : 0;
}

int64_t ENode_Func_Agr::llong_val(uint32_t)
{
    const smart_ptr<I_Value> converted = ConvertedResult(kTypeLLong);
    return converted ? converted->get_LLong() : 0;
}

double ENode_Func_Agr::double_val(uint32_t)
{
    const smart_ptr<I_Value> converted = ConvertedResult(kTypeDouble);
    return converted ? converted->get_Double() : 0.0;
}

UChar* ENode_Func_Agr::str_val(uint32_t, UChar* buffer, int32_t limit)
{
    // A NULL result leaves the buffer unwritten, without even a terminator, so the caller has to
    // look at the null flag before reading it.
    mIsNull = !mpValue || mpValue->get_IsNull();
    if (mIsNull || !buffer)
        return buffer;
    // Through a String: a number's text form would not heed the limit.
    const String text = mpValue->get_String(limit);
    // A text of 5 characters under limit 3 copies 3 and puts the terminator at index 3; with limit
    // -1 it copies all 5 and terminates at index 5. The returned pointer stands on the terminator,
    // so a caller can append there.
    int32_t count = text.length();
    if (limit >= 0)
        count = std::min(count, limit);
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = text.charAt(i);
    buffer[count] = 0;
    return buffer + count;
}

String* ENode_Func_Agr::str_val(uint32_t, int32_t limit)
{
    mIsNull = !mpValue || mpValue->get_IsNull();
    if (mIsNull)
        return nullptr;
    // Held by a unique_ptr so that the string is freed if truncate throws; release then hands it
    // to the caller, who must delete it.
    std::unique_ptr<String> text(new String(mpValue->get_String(limit)));
    if (limit >= 0 && text->length() > limit)
        text->truncate(limit);
    return text.release();
}

int32_t ENode_Func_Agr::define_length(uint32_t)
{
    // Reads the whole text (-1 is no limit) and, unlike the value accessors, leaves the null flag
    // alone.
    return mpValue && !mpValue->get_IsNull() ? mpValue->get_String(-1).length() : 0;
}

I_Field* ENode_Func_Agr::GetSingleField()
{
    return mpField.get();
}

smart_ptr<I_ENode> ENode_Func_Agr::Preprocess(Environment* environment)
{
    const uint32_t count = get_ChildCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        // The replacement must be in place before the child is fetched again below, so that the
        // checks and the binding see the node that will really be evaluated.
        if (smart_ptr<I_ENode> replacement = ChildAt(i)->Preprocess(environment))
            ReplaceChild(i, replacement);
        I_ENode* child = ChildAt(i);
        if (child->get_IsAggregative())
            throw xSyntaxOrAccessSQLError(kErrAggrWithAggrParam);
        // Called only for its effect of settling the type; the returned type is not needed here.
        child->get_ResultType();
    }
    if (count == 0)
        return nullptr;
    I_ENode* first = ChildAt(1);
    // Only the first argument binds. SUM(a) gets both field and table from a; SUM(a + 1) is no
    // single field, so mpField stays null and only the table of a is taken.
    mpField = AsFieldEx(first->GetSingleField());
    if (mpField)
    {
        mpTable = mpField->get_TableEx();
    }
    else if (I_FieldEx* used = first->DefineUsedField())
    {
        mpTable = used->get_TableEx();
    }
    return nullptr;
}

void ENode_Func_Agr::DumpSelf(I_OStream& stream)
{
    ENode_Func::DumpSelf(stream);
    const IndentScope deeper(stream);
    print(stream, mDistinct ? "Distinct" : "All");
}

void ENode_Func_Agr::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>) {}

void ENode_Func_Agr::PreprocessSql(SqlEnvironment&) {}

void ThrowAggregateWithoutTable()
{
    throw xFeatureError(kErrFeatureNotSupported, "Aggregate function expression depends on different tables");
}

void ENode_Func_Agr::MakeRollupValues()
{
    // The new array replaces the old one only when complete. Its size is fixed from mRollupLevels
    // here, so the level count has to be set before the first AccumulateRollup. Without a result
    // there is no type to follow, and the levels become Double.
    smart_ptr<ValueArray> levels(new ValueArray(kRollupCapacity, true));
    for (uint32_t level = 1; level <= mRollupLevels; ++level)
        levels->AddItem(mpValue ? NullLevelValue(*mpValue) : smart_ptr<I_Value>(new Value_double_null()));
    mpRollupValues = levels;
}

void ENode_Func_Agr::AccumulateRollup()
{
    if (!mpRollupValues)
        MakeRollupValues();
    if (!mpValue)
        return;
    const I_Value& result = *mpValue;
    // Each group goes into every level; a level is restarted by setting it NULL. With two levels,
    // results 3 and 4 make both 7; if level 1 is then set NULL and 5 follows, level 1 holds 5 and
    // level 2 holds 12.
    for (uint32_t level = 1; level <= mpRollupValues->get_Count(); ++level)
    {
        I_Value* sum = mpRollupValues->get_ItemAt(level).get();
        if (!sum)
            continue;
        switch (result.get_Type())
        {
        case kTypeLong:
        case kTypeULong:
            // Signed and unsigned share this branch because addition modulo 2^32 gives the same
            // bits for both: -1 is 0xFFFFFFFF, and adding 3 wraps to 2.
            sum->put_ULong(sum->get_ULong() + result.get_ULong());
            break;
        case kTypeLLong:
        case kTypeULLong:
            // Added as unsigned because signed overflow is undefined in C++, while unsigned
            // addition wraps; the cast back keeps the bits.
            sum->put_LLong(static_cast<int64_t>(static_cast<uint64_t>(sum->get_LLong()) +
                                                static_cast<uint64_t>(result.get_LLong())));
            break;
        case kTypeDouble:
            sum->put_Double(sum->get_Double() + result.get_Double());
            break;
        default:
            break;
        }
    }
}

smart_ptr<I_Value> ENode_Func_Agr::GetRollupValue(uint32_t level) const
{
    // Levels count from 1, so 0 is refused like a level past the end. The caller shares the
    // array's own object, which is why setting it NULL restarts the level.
    if (!mpRollupValues || level == 0 || level > mpRollupValues->get_Count())
        return nullptr;
    return mpRollupValues->get_ItemAt(level);
}

smart_ptr<I_Value> _GetValue(const smart_ptr<I_ENode>& node)
{
    if (!node)
        return nullptr;
    smart_ptr<I_Value> value = node->toValue();
    // A value that cannot be NULL would read a NULL record as 0.
    if (!value || !value->get_IsNullable())
    {
        // The nullable value takes over what toValue gave; when none can be created, the value
        // from toValue is kept as it is.
        if (smart_ptr<I_Value> nullable = CreateResultValue(node))
        {
            if (value)
                nullable->Assign(*value);
            value = nullable;
        }
    }
    if (!value)
        return nullptr;
    const int32_t bytes = node->GetBytes(0);
    // Only ever enlarges: a node of 40 bytes raises an allocation of 16 to 40, while a length of 0
    // or less, or one that already fits, changes nothing.
    if (bytes > 0 && static_cast<uint32_t>(bytes) > value->get_Allocated())
        value->put_Allocated(static_cast<uint32_t>(bytes));
    return value;
}

} // namespace zsql
} // namespace qmx
