/*
 * Adds up the non-NULL values of an argument for SUM and AVG in one of three accumulators: signed
 * 64-bit, unsigned 64-bit or double. CalculateValue settles empty sets and constants itself and
 * sends the rest to Calculate_Sum or Calculate_Avg, which pick the accumulator and run a
 * SumSource. That either takes a walk already kept in SumWalks or makes one through Sum and
 * Summer. The free summing functions go straight to Sum and share nothing. The count of values
 * taken travels with the sum, since AVG divides by it and needs it to detect a set without values.
 */
#include "engine/sql/aggregates/ENode_Func_Sum.h"

#include <type_traits>

#include "base/sets/ArraySet.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_approximate.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/aggregates/ENode_Func_Agr_Walk.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrDateTimeInSum = 0x42511; // ERR_DATETIME_NOT_ALLOWED_IN_SUM_FUNC

// Integer sums wrap in 64 bits (in unsigned arithmetic, where wrapping is defined).
template <class T> T Add(T sum, T value)
{
    // Adding signed numbers directly would be undefined on overflow; through uint64_t the largest
    // int64_t plus 1 becomes the smallest one. Negative values come out right as well: -1 + 2
    // wraps round to 1.
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(static_cast<uint64_t>(sum) + static_cast<uint64_t>(value));
    else
        return sum + value;
}

// Accumulates one walk: Take is called for each record and Finish once at the end. The type T and
// the accessor belong together, as the accessor reads an I_Value as a T.
template <class T> class Summer
{
public:
    Summer(ValueAccessor<T> get, bool distinct) : mGet(get), mDistinct(distinct) {}

    void Take(const I_Value* value)
    {
        // A record without a value changes neither the sum nor the count, so AVG does not divide
        // by it.
        if (!value)
            return;
        // With DISTINCT nothing is added yet; a value seen twice can only be dropped once it is
        // compared with the others, so the adding is left to Finish.
        if (mDistinct)
        {
            mValues.Add(*value);
            return;
        }
        mSum = Add(mSum, (value->*mGet)());
        ++mTaken;
    }

    // Adds the collected values for DISTINCT and hands out sum and count. Call it only once: a
    // second call would add the distinct values to mSum again.
    T Finish(uint32_t* count)
    {
        if (mDistinct)
        {
            for (const smart_ptr<I_Value>& value : mValues.get_Values())
            {
                mSum = Add(mSum, (value.get()->*mGet)());
                ++mTaken;
            }
        }
        // The count is optional, as SUM has no use for it.
        if (count)
            *count = mTaken;
        return mSum;
    }

private:
    ValueAccessor<T> mGet;
    bool mDistinct;
    // Starts at zero, which is thus the sum of a set with no values; only mTaken tells that case
    // from values that add up to 0.
    T mSum = T();
    // Number of values added: non-NULL records, or different values with DISTINCT. For DISTINCT it
    // remains 0 until Finish.
    uint32_t mTaken = 0;
    DistinctValues mValues;
};

// The walk of either form: the set's positions, else the table's records.
template <class T>
T Sum(I_TableEx* table, ArraySet* set, AgrArgument argument, ValueAccessor<T> get, uint32_t first, uint32_t last,
      uint32_t* count, bool distinct)
{
    Summer<T> summer(get, distinct);
    // Joins the reading of the argument to the summing, so both kinds of walk below feed the same
    // Summer.
    const auto take = [&](uint32_t id) { summer.Take(argument.Read(id)); };
    // A selection wins over a table if both are given, so callers that mean the table must leave
    // the selection null.
    if (set)
    {
        ForEachPosition(*set, first, last, take);
    }
    else
    {
        if (!table)
            ThrowAggregateWithoutTable();
        // A table without storage counts as empty and gives the sum 0 with a count of 0.
        if (const smart_ptr<I_TableStorage> storage = table->get_Storage())
            ForEachStoredRecord(*storage, first, last, take);
    }
    return summer.Finish(count);
}

smart_ptr<I_Value> LLongValue(int64_t number)
{
    smart_ptr<I_Value> value(CreateValueLLong(false));
    value->put_LLong(number);
    return value;
}

smart_ptr<I_Value> ULLongValue(uint64_t number)
{
    smart_ptr<I_Value> value(CreateValueULLong(false));
    value->put_ULLong(number);
    return value;
}

smart_ptr<I_Value> DoubleValue(double number)
{
    smart_ptr<I_Value> value(new Value_double());
    value->put_Double(number);
    return value;
}

// The answer of AVG when no value was counted.
smart_ptr<I_Value> NullDouble()
{
    smart_ptr<I_Value> value(new Value_double_null());
    value->put_IsNull(true);
    return value;
}

// The argument's value set to 0: the answer for no records.
smart_ptr<I_Value> ZeroLike(const I_Value& prototype)
{
    // Works on a clone so that writing the 0 does not change the value object of the field or
    // expression it was taken from.
    smart_ptr<I_Value> zero = prototype.Clone(true);
    zero->put_Long(0);
    return zero;
}

// The number type in which a sum is kept; it also fixes which I_Value getter reads the records.
enum class Accumulator
{
    // The argument cannot be summed: no walk is made, SUM answers 0 and AVG a NULL Double.
    kNone,
    kSigned,
    kUnsigned,
    kDouble
};

// Used by SUM, where the accumulator also decides the class of the result. Narrow types are
// widened to 64 bits: a Byte or Short field sums as a signed Long Long.
Accumulator ByTypeCode(uint32_t type)
{
    switch (type)
    {
    case kTypeBoolean:
    case kTypeByte:
    case kTypeShort:
    case kTypeMedium:
    case kTypeLong:
    case kTypeLLong:
        return Accumulator::kSigned;
    case kTypeUShort:
    case kTypeUMedium:
    case kTypeULong:
    case kTypeULLong:
        return Accumulator::kUnsigned;
    case kTypeFloat:
    case kTypeDouble:
        return Accumulator::kDouble;
    default:
        return Accumulator::kNone;
    }
}

// Used by AVG, which chooses by the value's category and not by its type code; its result is a
// Double whichever accumulator is taken.
Accumulator ByCategory(int32_t category)
{
    switch (category)
    {
    case kCategorySigned:
        return Accumulator::kSigned;
    case kCategoryUnsigned:
        return Accumulator::kUnsigned;
    case kCategoryApproximate:
        return Accumulator::kDouble;
    default:
        return Accumulator::kNone;
    }
}

// The records of the current set that a summing aggregate walks; a walk through the
// field is shared by way of `walks` when there are any.
struct SumSource
{
    // Borrowed from the node, and null in group mode. A SumSource must not outlive the calculation
    // that builds it.
    I_TableEx* table;
    smart_ptr<ArraySet> selection;
    // Both bounds are 0 for a whole table, else the first and last position in the selection, both
    // included.
    uint32_t first;
    uint32_t last;
    smart_ptr<I_FieldEx> field;
    // Null when the argument is a field. If set, it takes precedence over the field in Run.
    smart_ptr<I_ENode> expression;
    bool distinct;
    // May be null; then each aggregate makes its own walk.
    SumWalks* walks;

    // Returns the sum and, if asked, the count, reusing an earlier walk where it can.
    template <class T> T Run(ValueAccessor<T> get, uint32_t* count) const
    {
        // Only walks through a field can be shared, because the key below identifies the argument
        // by its field pointer and has no place for an expression.
        if (expression || !walks)
            return Sum<T>(table, selection.get(), AgrArgument(expression ? nullptr : field, expression), get, first,
                          last, count, distinct);
        // SUM(a) and AVG(a) over the same group describe the same walk here, while SUM(DISTINCT a)
        // or another group describes a different one.
        const SumWalks::Walk walk{field.get(), distinct, selection.get(), first, last};
        T sum = T();
        uint32_t taken = 0;
        if (!walks->Find(walk, sum, taken))
        {
            // The count is taken into the local variable even if the caller passed null, so that
            // an AVG which finds a walk kept by SUM still gets its divisor.
            sum = Sum<T>(table, selection.get(), AgrArgument(field, nullptr), get, first, last, &taken, distinct);
            walks->Keep(walk, selection, sum, taken);
        }
        if (count)
            *count = taken;
        return sum;
    }
};

// Refuses a date, time or date-time argument.
void CheckNotDateTime(const ENode_Func& node)
{
    // Children are numbered from 1. All of them are checked, although only the first is summed.
    for (uint32_t i = 1; i <= node.get_ChildCount(); ++i)
    {
        const I_ENode::ResultType type = node.get_Child(i)->get_ResultType();
        if (type == I_ENode::kResult_DateTime || type == I_ENode::kResult_Date || type == I_ENode::kResult_Time)
            throw xSyntaxOrAccessSQLError(kErrDateTimeInSum);
    }
}

// Number of positions in an inclusive range: 3..7 gives 5. A last of 0 marks the empty set, and a
// reversed range also gives 0 where the unsigned subtraction would wrap to a huge number.
uint32_t SetWidth(uint32_t first, uint32_t last)
{
    return last == 0 || last < first ? 0 : last - first + 1;
}

} // namespace

// ---- The summing functions ----

#define ZK_SUM_FORMS(NAME, DISTINCT)                                                                                   \
    template <class T>                                                                                                 \
    T NAME(const smart_ptr<I_TableEx>& table, const smart_ptr<I_FieldEx>& field, ValueAccessor<T> get, uint32_t first, \
           uint32_t last, uint32_t* count)                                                                             \
    {                                                                                                                  \
        return Sum<T>(table.get(), nullptr, AgrArgument(field, nullptr), get, first, last, count, DISTINCT);           \
    }                                                                                                                  \
    template <class T>                                                                                                 \
    T NAME(ArraySet* set, const smart_ptr<I_FieldEx>& field, ValueAccessor<T> get, uint32_t first, uint32_t last,      \
           uint32_t* count)                                                                                            \
    {                                                                                                                  \
        return Sum<T>(nullptr, set, AgrArgument(field, nullptr), get, first, last, count, DISTINCT);                   \
    }                                                                                                                  \
    template <class T>                                                                                                 \
    T NAME(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& expression, ValueAccessor<T> get,              \
           uint32_t first, uint32_t last, uint32_t* count)                                                             \
    {                                                                                                                  \
        return Sum<T>(table.get(), nullptr, AgrArgument(nullptr, expression), get, first, last, count, DISTINCT);      \
    }                                                                                                                  \
    template <class T>                                                                                                 \
    T NAME(ArraySet* set, const smart_ptr<I_ENode>& expression, ValueAccessor<T> get, uint32_t first, uint32_t last,   \
           uint32_t* count)                                                                                            \
    {                                                                                                                  \
        return Sum<T>(nullptr, set, AgrArgument(nullptr, expression), get, first, last, count, DISTINCT);              \
    }

// The template bodies are defined in this source, so other sources can link only against the types
// instantiated explicitly below: double, int64_t and uint64_t. Another T needs its own line there.
ZK_SUM_FORMS(SumRecords, false)
ZK_SUM_FORMS(SumRecordsDistinct, true)
#undef ZK_SUM_FORMS

#define ZK_SUM_INSTANCES(NAME, T)                                                                                      \
    template T NAME<T>(const smart_ptr<I_TableEx>&, const smart_ptr<I_FieldEx>&, ValueAccessor<T>, uint32_t, uint32_t, \
                       uint32_t*);                                                                                     \
    template T NAME<T>(ArraySet*, const smart_ptr<I_FieldEx>&, ValueAccessor<T>, uint32_t, uint32_t, uint32_t*);       \
    template T NAME<T>(const smart_ptr<I_TableEx>&, const smart_ptr<I_ENode>&, ValueAccessor<T>, uint32_t, uint32_t,   \
                       uint32_t*);                                                                                     \
    template T NAME<T>(ArraySet*, const smart_ptr<I_ENode>&, ValueAccessor<T>, uint32_t, uint32_t, uint32_t*);

ZK_SUM_INSTANCES(SumRecords, double)
ZK_SUM_INSTANCES(SumRecords, int64_t)
ZK_SUM_INSTANCES(SumRecords, uint64_t)
ZK_SUM_INSTANCES(SumRecordsDistinct, double)
ZK_SUM_INSTANCES(SumRecordsDistinct, int64_t)
ZK_SUM_INSTANCES(SumRecordsDistinct, uint64_t)
#undef ZK_SUM_INSTANCES

// ---- SUM ----

ENode_Func_Sum::ENode_Func_Sum(const smart_ptr<I_ENode>& arg, bool distinct, ENode_Agr kind)
    : ENode_Func_Agr(arg, distinct, kind)
{
    InitInfo();
}

ENode_Func_Sum::ENode_Func_Sum(const smart_ptr<I_ENode>& arg, bool distinct) : ENode_Func_Agr(arg, distinct, kAgr_Sum)
{
    InitInfo();
}

ENode_Func_Sum::ENode_Func_Sum(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, bool distinct)
    : ENode_Func_Agr(arg1, arg2, distinct, kAgr_Sum)
{
    InitInfo();
}

ENode_Func_Sum::~ENode_Func_Sum() = default;

void ENode_Func_Sum::InitInfo()
{
    ENode_Func::InitInfo("SUM", 1, 3);
}

smart_ptr<I_ENode> ENode_Func_Sum::Preprocess(Environment* environment)
{
    // The base class goes first, so the check sees the arguments as they stand after its
    // preprocessing; its replacement node is passed on unchanged.
    smart_ptr<I_ENode> replacement = ENode_Func_Agr::Preprocess(environment);
    CheckNotDateTime(*this);
    return replacement;
}

// Takes the first route that fits: field, constant, then any other expression. An empty set is
// answered with 0 in the argument's own value class and without a walk.
void ENode_Func_Sum::CalculateValue()
{
    if (mpField)
    {
        // Only the type of this value matters here; the records are read later, during the walk.
        const smart_ptr<I_Value> prototype = mpField->get_Value();
        SetResult(mGroupLast == 0 ? ZeroLike(*prototype) : Calculate_Sum(prototype->get_Type(), nullptr));
        return;
    }
    const smart_ptr<I_ENode> argument = get_Child(1);
    if (argument->is_const())
    {
        // A constant needs no walk: it is multiplied by the number of positions, so SUM(5) over
        // positions 3..6 is 5 · 4 = 20. The product is written back into the constant's value,
        // which keeps its class. If toValue gives nothing, a Long Long 0 takes its place.
        smart_ptr<I_Value> constant = argument->toValue();
        if (!constant)
            constant = LLongValue(0);
        // A constant has one distinct value: SUM(DISTINCT 5) is 5.
        if (mGroupLast == 0)
            constant->put_Long(0);
        else
            constant->put_Double(constant->get_Double() * (mDistinct ? 1 : SetWidth(mGroupFirst, mGroupLast)));
        SetResult(constant);
        return;
    }
    // The working value shows in which type the expression is calculated; without one there is
    // nothing to choose an accumulator by, and the sum is 0.
    const smart_ptr<I_Value> working = _GetValue(argument);
    if (!working)
        SetResult(LLongValue(0));
    else
        SetResult(mGroupLast == 0 ? ZeroLike(*working) : Calculate_Sum(working->get_Type(), argument));
}

// Runs the walk with the accumulator for the type code. For a field argument expression is null
// and mpField supplies the values.
smart_ptr<I_Value> ENode_Func_Sum::Calculate_Sum(uint32_t type, const smart_ptr<I_ENode>& expression)
{
    // Sum prefers a selection to a table, so this relies on mpSelection being empty whenever
    // OnTable() is true.
    const SumSource source{OnTable() ? mpTable.get() : nullptr,
                           mpSelection,
                           OnTable() ? 0 : mGroupFirst,
                           OnTable() ? 0 : mGroupLast,
                           mpField,
                           expression,
                           mDistinct,
                           mpSumWalks};
    switch (ByTypeCode(type))
    {
    case Accumulator::kSigned:
        // No count is requested, so a set that holds only NULL values gives 0 here and not NULL.
        return LLongValue(source.Run<int64_t>(&I_Value::get_LLong, nullptr));
    case Accumulator::kUnsigned:
        return ULLongValue(source.Run<uint64_t>(&I_Value::get_ULLong, nullptr));
    case Accumulator::kDouble:
        return DoubleValue(source.Run<double>(&I_Value::get_Double, nullptr));
    default:
        // Types without an accumulator, such as those not listed in ByTypeCode, give 0 without
        // reading a record.
        return LLongValue(0);
    }
}

// ---- AVG ----

ENode_Func_Avg::ENode_Func_Avg(const smart_ptr<I_ENode>& arg, bool distinct, ENode_Agr kind)
    : ENode_Func_Agr(arg, distinct, kind)
{
    InitInfo();
}

ENode_Func_Avg::ENode_Func_Avg(const smart_ptr<I_ENode>& arg, bool distinct) : ENode_Func_Agr(arg, distinct, kAgr_Avg)
{
    InitInfo();
}

ENode_Func_Avg::ENode_Func_Avg(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, bool distinct)
    : ENode_Func_Agr(arg1, arg2, distinct, kAgr_Avg)
{
    InitInfo();
}

ENode_Func_Avg::~ENode_Func_Avg() = default;

void ENode_Func_Avg::InitInfo()
{
    ENode_Func::InitInfo("AVG", 1, 3);
}

smart_ptr<I_ENode> ENode_Func_Avg::Preprocess(Environment* environment)
{
    // Same order as in SUM: base class first, then the check on the arguments it leaves.
    smart_ptr<I_ENode> replacement = ENode_Func_Agr::Preprocess(environment);
    CheckNotDateTime(*this);
    return replacement;
}

// Follows the same three routes as SUM. For a field or expression an empty set gives 0 in the
// argument's class, whereas a set whose values are all NULL goes through the walk and gives a NULL
// Double.
void ENode_Func_Avg::CalculateValue()
{
    if (mpField)
    {
        const smart_ptr<I_Value> prototype = mpField->get_Value();
        SetResult(mGroupLast == 0 ? ZeroLike(*prototype) : Calculate_Avg(prototype->get_Category(), nullptr));
        return;
    }
    const smart_ptr<I_ENode> argument = get_Child(1);
    if (argument->is_const())
    {
        // The average of equal values is the value itself, so neither the width of the set nor
        // DISTINCT plays a part, and the constant keeps its class.
        const smart_ptr<I_Value> constant = argument->toValue();
        SetResult(constant ? constant : NullDouble());
        return;
    }
    const smart_ptr<I_Value> working = _GetValue(argument);
    if (!working)
        SetResult(NullDouble());
    else
        SetResult(mGroupLast == 0 ? ZeroLike(*working) : Calculate_Avg(working->get_Category(), argument));
}

// Gets sum and count from a single walk and divides at the end, so the values 1, 2 and NULL give 3
// / 2 = 1.5.
smart_ptr<I_Value> ENode_Func_Avg::Calculate_Avg(int32_t category, const smart_ptr<I_ENode>& expression)
{
    const SumSource source{OnTable() ? mpTable.get() : nullptr,
                           mpSelection,
                           OnTable() ? 0 : mGroupFirst,
                           OnTable() ? 0 : mGroupLast,
                           mpField,
                           expression,
                           mDistinct,
                           mpSumWalks};
    uint32_t count = 0;
    double sum = 0.0;
    switch (ByCategory(category))
    {
    case Accumulator::kSigned:
        // The integers are added exactly in 64 bits and converted once at the end; converting
        // before the division also keeps the fraction.
        sum = static_cast<double>(source.Run<int64_t>(&I_Value::get_LLong, &count));
        break;
    case Accumulator::kUnsigned:
        sum = static_cast<double>(source.Run<uint64_t>(&I_Value::get_ULLong, &count));
        break;
    case Accumulator::kDouble:
        sum = source.Run<double>(&I_Value::get_Double, &count);
        break;
    default:
        // Leaves the count at 0, which turns into a NULL Double below.
        break;
    }
    // The test on the count must precede the division, which would otherwise be 0.0 / 0.0 and give
    // NaN.
    return count == 0 ? NullDouble() : DoubleValue(sum / static_cast<double>(count));
}

} // namespace zsql
} // namespace qmx
