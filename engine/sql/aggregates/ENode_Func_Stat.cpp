/*
 * Collects running sums over the counted records in one walk and turns them into a standard
 * deviation, covariance or correlation once the walk is over. A walk goes over the positions of a
 * selection or the stored records of a table, reads its arguments through AgrArgument and fills a
 * Moments, which StdDevOf, CovarOf or CorrOf then reduces to a number. The count in that Moments
 * separates an empty set from a true 0.0, so the nodes hand it to StatResult and the free
 * functions report it through their count pointer. The nodes and the free functions share the same
 * walks and formulas, so a change in either place alters both.
 */
#include "engine/sql/aggregates/ENode_Func_Stat.h"

#include <algorithm>
#include <cmath>

#include "base/sets/ArraySet.h"
#include "base/values/I_Value.h"
#include "base/values/Value_approximate.h"
#include "engine/expr/ENode_Field.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/aggregates/ENode_Func_Agr_Walk.h"

namespace qmx
{
namespace zsql
{

namespace
{

// The one-pass sums of the counted records.
struct Moments
{
    // Starts at 0, so a default Moments already describes an empty set; callers return or keep one
    // when there is nothing to walk.
    uint32_t n = 0;
    // With a single argument sy, syy and sxy stay 0, so only StdDevOf may be applied to such sums.
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;

    // Adds one value to the sums; after 2, 4 and 6 they are n = 3, sx = 12 and sxx = 56.
    void Add(double x)
    {
        ++n;
        sx += x;
        sxx += x * x;
    }
    void Add(double x, double y)
    {
        // The one-argument form raises n, so a pair counts once and n is the number of pairs in
        // which both values were present.
        Add(x);
        sy += y;
        syy += y * y;
        sxy += x * y;
    }
};

// Derives the deviation from the sums by the identity sum((x - mean)²) = sxx - sx²/n. For 2, 4, 6
// that is 56 - 144/3 = 8: the sample form divides by 2 and gives 2.0, the population form divides
// by 3 and gives about 1.633.
double StdDevOf(const Moments& m, bool population)
{
    // Keeps both divisors above 0: n would be 0 for an empty set, and n - 1 would be 0 for a
    // sample of one value.
    if (m.n == 0 || (!population && m.n < 2))
        return 0.0;
    const double n = static_cast<double>(m.n);
    const double variance = (m.sxx - m.sx * m.sx / n) / (population ? n : n - 1);
    // Rounding can leave the difference of two nearly equal numbers a little below 0, where sqrt
    // would return NaN. The comparison is also false for a NaN variance, which therefore ends as
    // 0.0 too.
    return variance > 0 ? std::sqrt(variance) : 0.0;
}

// Population covariance from the sums, dividing by n. For the pairs (1,2), (2,4), (3,6) sxy is 28
// and sx·sy/n is 6·12/3 = 24, so the result is 4/3.
double CovarOf(const Moments& m)
{
    if (m.n == 0)
        return 0.0;
    const double n = static_cast<double>(m.n);
    return (m.sxy - m.sx * m.sy / n) / n;
}

// Divides the covariance by both population deviations; all three use the divisor n, so it cancels
// out. For (1,2), (2,4), (3,6) the variances are 2/3 and 8/3, the product of their roots is 4/3,
// and 4/3 over 4/3 gives 1.0.
double CorrOf(const Moments& m)
{
    if (m.n == 0)
        return 0.0;
    const double n = static_cast<double>(m.n);
    const double varianceX = (m.sxx - m.sx * m.sx / n) / n;
    const double varianceY = (m.syy - m.sy * m.sy / n) / n;
    // Written as a negated comparison so that a NaN variance is caught along with zero and
    // negative ones; past this point neither root can be 0 or NaN.
    if (!(varianceX > 0) || !(varianceY > 0))
        return 0.0;
    // Taking each root before multiplying keeps the product in range where multiplying two very
    // large or very small variances first could overflow or underflow.
    return CovarOf(m) / (std::sqrt(varianceY) * std::sqrt(varianceX));
}

// One argument over the set's positions, else the table's records.
Moments SingleMoments(I_TableEx* table, ArraySet* set, AgrArgument argument, uint32_t first, uint32_t last,
                      bool distinct)
{
    Moments moments;
    // Filled only for DISTINCT; otherwise the values go straight into the sums and this stays
    // empty.
    DistinctValues values;
    // Called once for each record id of the walk; a null from Read means that the record does not
    // count, so it touches neither the sums nor n.
    const auto take = [&](uint32_t id)
    {
        const I_Value* value = argument.Read(id);
        if (!value)
            return;
        // DISTINCT has to know the whole set of values before anything is summed, so the walk only
        // collects here and the sums are made after it.
        if (distinct)
            values.Add(*value);
        else
            moments.Add(value->get_Double());
    };
    // A selection takes precedence over the table; the callers in this source pass one and leave
    // the other null.
    if (set)
    {
        ForEachPosition(*set, first, last, take);
    }
    else
    {
        // With neither a selection nor a table there is nothing to walk, which is an error and not
        // an empty set.
        if (!table)
            ThrowAggregateWithoutTable();
        // A table without storage is treated as empty: the sums stay 0 and n stays 0. The smart
        // pointer keeps the storage referenced for the whole walk.
        if (const smart_ptr<I_TableStorage> storage = table->get_Storage())
            ForEachStoredRecord(*storage, first, last, take);
    }
    // Has to run after the walk. For DISTINCT n then counts the different values, not the records:
    // 5, 5, 7 gives n = 2 and sx = 12.
    if (distinct)
        for (const smart_ptr<I_Value>& value : values.get_Values())
            moments.Add(value->get_Double());
    return moments;
}

// Two arguments: at one record of the table, or at position i of each selection.
Moments PairMoments(I_TableEx* table, ArraySet* set, ArraySet* set2, AgrArgument first, AgrArgument second,
                    uint32_t from, uint32_t to)
{
    Moments moments;
    // Reads one pair and counts it only when both values are there; if the first is missing, the
    // second argument is not evaluated at all.
    const auto take = [&](uint32_t idFirst, uint32_t idSecond)
    {
        const I_Value* x = first.Read(idFirst);
        if (!x)
            return;
        // The first value is converted before the second argument is read, so its pointer is not
        // used after the second Read. Swapping the two steps would make the result depend on that
        // pointer still holding the first value, for instance in COVAR(a, a).
        const double xValue = x->get_Double();
        if (const I_Value* y = second.Read(idSecond))
            moments.Add(xValue, y->get_Double());
    };
    if (set)
    {
        // Without a second selection both arguments are read at the same record ids.
        ArraySet& other = set2 ? *set2 : *set;
        // The narrower of the two selections bounds the loop, so that neither id array is read
        // past the positions it offers.
        const uint32_t width = std::min(GroupWidth(*set, from, to), GroupWidth(other, from, to));
        // Positions count from 1 while the array counts from 0: from = 3 starts at index 2, and a
        // width of 3 reads indexes 2, 3 and 4. With a selection, from must therefore be at least
        // 1.
        const uint32_t* ids = set->get_Begin() + (from - 1);
        const uint32_t* ids2 = other.get_Begin() + (from - 1);
        for (uint32_t i = 0; i < width; ++i)
            take(ids[i], ids2[i]);
        return moments;
    }
    if (!table)
        ThrowAggregateWithoutTable();
    // In a table both arguments belong to the same record, so its id is passed twice.
    if (const smart_ptr<I_TableStorage> storage = table->get_Storage())
        ForEachStoredRecord(*storage, from, to, [&](uint32_t id) { take(id, id); });
    return moments;
}

// Reports n to a caller that asked for it; count may be null.
void Counted(const Moments& moments, uint32_t* count)
{
    if (count)
        *count = moments.n;
}

// The result of a calculation: NULL when no record counted.
smart_ptr<I_Value> StatResult(uint32_t count, double number)
{
    // The count decides and not the number, as the formulas also return 0.0 for an empty set and
    // that must not pass for a real result.
    if (count == 0)
    {
        smart_ptr<I_Value> null(new Value_double_null());
        null->put_IsNull(true);
        return null;
    }
    smart_ptr<I_Value> value(new Value_double());
    value->put_Double(number);
    return value;
}

// How a two-argument aggregate reads an argument: through the field of a field
// leaf, else by evaluating it.
AgrArgument ArgumentOf(const smart_ptr<I_ENode>& node)
{
    // The leaf test comes first because an expression such as a + 1 can also have a single field;
    // reading it through that field would lose the + 1. A field that does not offer I_FieldEx
    // falls back to evaluation of the node.
    I_Field* field = FieldLeafOf(node.get()) ? node->GetSingleField() : nullptr;
    const smart_ptr<I_FieldEx> fieldEx(field ? static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)) : nullptr);
    return fieldEx ? AgrArgument(fieldEx, nullptr) : AgrArgument(nullptr, node);
}

} // namespace

// Defines four overloads under one name: over a table or a selection, each with a field or an
// expression as the argument. They differ only in which of the paired parameters is passed as
// null. The count is written even when the result is 0.0, which lets a caller tell an empty set
// from equal values.
#define ZK_STDDEV_FORMS(NAME, DISTINCT)                                                                                \
    double NAME(bool population, const smart_ptr<I_TableEx>& table, const smart_ptr<I_FieldEx>& field, uint32_t first, \
                uint32_t last, uint32_t* count)                                                                        \
    {                                                                                                                  \
        const Moments m = SingleMoments(table.get(), nullptr, AgrArgument(field, nullptr), first, last, DISTINCT);     \
        Counted(m, count);                                                                                             \
        return StdDevOf(m, population);                                                                                \
    }                                                                                                                  \
    double NAME(bool population, ArraySet* set, const smart_ptr<I_FieldEx>& field, uint32_t first, uint32_t last,      \
                uint32_t* count)                                                                                       \
    {                                                                                                                  \
        const Moments m = SingleMoments(nullptr, set, AgrArgument(field, nullptr), first, last, DISTINCT);             \
        Counted(m, count);                                                                                             \
        return StdDevOf(m, population);                                                                                \
    }                                                                                                                  \
    double NAME(bool population, const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& expression,              \
                uint32_t first, uint32_t last, uint32_t* count)                                                        \
    {                                                                                                                  \
        const Moments m =                                                                                              \
            SingleMoments(table.get(), nullptr, AgrArgument(nullptr, expression), first, last, DISTINCT);              \
        Counted(m, count);                                                                                             \
        return StdDevOf(m, population);                                                                                \
    }                                                                                                                  \
    double NAME(bool population, ArraySet* set, const smart_ptr<I_ENode>& expression, uint32_t first, uint32_t last,   \
                uint32_t* count)                                                                                       \
    {                                                                                                                  \
        const Moments m = SingleMoments(nullptr, set, AgrArgument(nullptr, expression), first, last, DISTINCT);        \
        Counted(m, count);                                                                                             \
        return StdDevOf(m, population);                                                                                \
    }

// Both names have the same overloads and differ only in the flag passed to SingleMoments, so the
// population choice remains a run-time argument of each.
ZK_STDDEV_FORMS(StdDevRecords, false)
ZK_STDDEV_FORMS(StdDevDistinctRecords, true)
#undef ZK_STDDEV_FORMS

#define ZK_PAIR_FORMS(NAME, RESULT)                                                                                    \
    double NAME(const smart_ptr<I_TableEx>& table, const smart_ptr<I_FieldEx>& first,                                  \
                const smart_ptr<I_FieldEx>& second, uint32_t from, uint32_t to, uint32_t* count)                       \
    {                                                                                                                  \
        const Moments m = PairMoments(table.get(), nullptr, nullptr, AgrArgument(first, nullptr),                      \
                                      AgrArgument(second, nullptr), from, to);                                         \
        Counted(m, count);                                                                                             \
        return RESULT(m);                                                                                              \
    }                                                                                                                  \
    double NAME(ArraySet* set, ArraySet* set2, const smart_ptr<I_FieldEx>& first, const smart_ptr<I_FieldEx>& second,  \
                uint32_t from, uint32_t to, uint32_t* count)                                                           \
    {                                                                                                                  \
        const Moments m =                                                                                              \
            PairMoments(nullptr, set, set2, AgrArgument(first, nullptr), AgrArgument(second, nullptr), from, to);      \
        Counted(m, count);                                                                                             \
        return RESULT(m);                                                                                              \
    }                                                                                                                  \
    double NAME(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second,  \
                uint32_t from, uint32_t to, uint32_t* count)                                                           \
    {                                                                                                                  \
        const Moments m = PairMoments(table.get(), nullptr, nullptr, AgrArgument(nullptr, first),                      \
                                      AgrArgument(nullptr, second), from, to);                                         \
        Counted(m, count);                                                                                             \
        return RESULT(m);                                                                                              \
    }                                                                                                                  \
    double NAME(ArraySet* set, ArraySet* set2, const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second,      \
                uint32_t from, uint32_t to, uint32_t* count)                                                           \
    {                                                                                                                  \
        const Moments m =                                                                                              \
            PairMoments(nullptr, set, set2, AgrArgument(nullptr, first), AgrArgument(nullptr, second), from, to);      \
        Counted(m, count);                                                                                             \
        return RESULT(m);                                                                                              \
    }

ZK_PAIR_FORMS(CovarRecords, CovarOf)
ZK_PAIR_FORMS(CorrRecords, CorrOf)
#undef ZK_PAIR_FORMS

// ---- STDDEV ----

ENode_Func_StdDev::ENode_Func_StdDev(const smart_ptr<I_ENode>& arg, bool distinct, bool population)
    : ENode_Func_Agr(arg, distinct, kAgr_StdDev), mPopulation(population)
{
    // Must run after mPopulation is set, since the function name is chosen by it; the initializer
    // list sees to that.
    InitInfo();
}

ENode_Func_StdDev::~ENode_Func_StdDev() = default;

void ENode_Func_StdDev::InitInfo()
{
    // Qualified because the InitInfo without parameters declared in this class hides the inherited
    // one.
    ENode_Func::InitInfo(mPopulation ? "STDDEV_POP" : "STDDEV", 1, 1);
}

// Walks the current set and stores the result in the node. A mGroupLast of 0 marks an empty set:
// no walk is made, the moments stay at 0 and the result is NULL.
void ENode_Func_StdDev::CalculateValue()
{
    Moments moments;
    if (mGroupLast != 0)
    {
        // Exactly one of the two is given: the field when the node has one, else the first
        // argument as an expression.
        const AgrArgument argument(mpField, mpField ? nullptr : get_Child(1));
        // On a table the bounds 0, 0 ask for all records; in a group mGroupFirst and mGroupLast
        // are positions in the selection.
        moments = OnTable() ? SingleMoments(mpTable.get(), nullptr, argument, 0, 0, mDistinct)
                            : SingleMoments(nullptr, mpSelection.get(), argument, mGroupFirst, mGroupLast, mDistinct);
    }
    SetResult(StatResult(moments.n, StdDevOf(moments, mPopulation)));
}

// ---- COVAR and CORR ----

namespace
{

// The moments of a two-argument aggregate over its current set.
Moments PairMomentsOf(ENode_Func_Agr& node, ArraySet* selection, ArraySet* selection2, uint32_t first, uint32_t last)
{
    // An empty set returns before any table is looked up, so it gives NULL even where a walk would
    // throw for want of a table.
    if (last == 0)
        return Moments();
    const smart_ptr<I_ENode> x = node.get_Child(1);
    const smart_ptr<I_ENode> y = node.get_Child(2);
    // The presence of a selection alone chooses between group and table mode here.
    if (selection)
        return PairMoments(nullptr, selection, selection2, ArgumentOf(x), ArgumentOf(y), first, last);
    // The node's own table comes first and the one of the second argument's field is the fallback;
    // if both are missing, PairMoments throws.
    smart_ptr<I_TableEx> table = node.get_TableEx();
    if (!table)
        table = TableOfSingleField(*y);
    return PairMoments(table.get(), nullptr, nullptr, ArgumentOf(x), ArgumentOf(y), 0, 0);
}

} // namespace

ENode_Func_Covar::ENode_Func_Covar(const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second)
    : ENode_Func_Agr(first, second, false, kAgr_Covar)
{
    InitInfo("COVAR", 2, 2);
}

ENode_Func_Covar::~ENode_Func_Covar() = default;

// CovarOf is evaluated even for an empty set, where its 0.0 is dropped because StatResult sees a
// count of 0.
void ENode_Func_Covar::CalculateValue()
{
    const Moments moments = PairMomentsOf(*this, mpSelection.get(), mpSelection2.get(), mGroupFirst, mGroupLast);
    SetResult(StatResult(moments.n, CovarOf(moments)));
}

ENode_Func_Corr::ENode_Func_Corr(const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second)
    : ENode_Func_Agr(first, second, false, kAgr_Corr)
{
    InitInfo("CORR", 2, 2);
}

ENode_Func_Corr::~ENode_Func_Corr() = default;

// Differs from COVAR only in the formula. An argument that has the same value in each counted pair
// gives 0.0 and not NULL, since the count is above 0.
void ENode_Func_Corr::CalculateValue()
{
    const Moments moments = PairMomentsOf(*this, mpSelection.get(), mpSelection2.get(), mGroupFirst, mGroupLast);
    SetResult(StatResult(moments.n, CorrOf(moments)));
}

} // namespace zsql
} // namespace qmx
