/*
 * Answers a select list of plain aggregates over one table, with or without GROUP BY on integer
 * fields, by reading whole columns in runs instead of evaluating nodes record by record. Of checks
 * that the query has this shape and turns each select-list element into a form plus a column
 * index, or returns null. Build then calls Aggregate, which fills a Groups object run by run, and
 * WriteRecords, which makes one result record per group from it. The column index is the link
 * between the steps: it means the same position in mFields, in the runs and in the working values.
 */
#include "engine/sql/aggregates/columnar/ColumnarAggregation.h"

#include <algorithm>
#include <numeric>

#include "base/errors/xException.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_approximate.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/tables/TableStorage_Join.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "engine/sql/aggregates/ENode_Func_Agr.h"
#include "engine/sql/aggregates/columnar/GroupKeys.h"
#include "engine/sql/aggregates/columnar/NumberRuns.h"
#include "engine/sql/query/Node_SelectList.h"
#include "engine/sql/query/SelectList_Elem.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrInternalFunc = 0x99515;
// Up to this many records the aggregate table lives in RAM, as the builder's does.
constexpr uint32_t kMaxRamRecords = 1000;
constexpr auto kWriteAccess = static_cast<EValueAccess>(1);
constexpr auto kChangeAccess = static_cast<EValueAccess>(2);
bool gAllowed = true;
// GROUP BY of up to this many fields.
constexpr uint32_t kMaxGroupFields = 2;

// The field a node reads when it is a bound field leaf; null otherwise.
I_FieldEx* FieldOfNode(const I_ENode& node)
{
    // The node type is tested before the leaf is asked for, so a node of another type yields null
    // here even where FieldLeafOf alone might find a leaf.
    const ENode_Field* leaf = node.get_Type() == I_ENode::kNode_Field ? FieldLeafOf(&node) : nullptr;
    return leaf ? leaf->get_Field() : nullptr;
}

// Group keys must pass this test. Approximate numbers are accepted as arguments of aggregates but
// not as keys.
bool IsIntegerKind(NumberKind kind)
{
    return kind == NumberKind::kSigned || kind == NumberKind::kUnsigned;
}

} // namespace

// Per group (0-based, in the order they were met): its record count and per element
// what the element adds up; with GROUP BY, the keys that found the groups.
struct ColumnarAggregation::Groups
{
    // One element's running results, each vector indexed by group. Only the vectors that fit the
    // element's form and its column's number kind are filled; the rest stay at zero.
    struct Tally
    {
        // Non-NULL numbers taken, for COUNT, SUM and AVG. MIN and MAX leave it at 0 and tell by
        // bestIds whether they met a number.
        std::vector<uint64_t> counts;
        std::vector<int64_t> signedSums;
        std::vector<uint64_t> unsignedSums;
        std::vector<double> doubleSums;
        // MIN and MAX: the first record of the best number, and that number.
        std::vector<uint32_t> bestIds;
        // A best number means something only where bestIds of the same group is not 0. Until then
        // it is just the zero that Grow put there.
        std::vector<int64_t> bestSigned;
        std::vector<uint64_t> bestUnsigned;
        std::vector<double> bestDoubles;
    };

    // Null without GROUP BY. Everything then belongs to group 0, and the code tests this pointer
    // to tell the two cases apart.
    std::unique_ptr<GroupKeys> keys;
    // Selected records per group, NULLs included, which is what COUNT(*) shows. Its length is also
    // the number of groups.
    std::vector<uint64_t> sizes;
    std::vector<Tally> tallies;
    // Per element the element whose tally it reads: SUM and AVG of one field share
    // the first one's sums and counts, which are walked once.
    std::vector<size_t> tallyOf;

    // Up to `count` groups, the new ones empty.
    void Grow(uint32_t count)
    {
        // Groups are only added, never removed. The early return also means that the tallies must
        // exist before the first call: one appended later would stay without entries until the
        // number of groups next rises.
        if (count <= sizes.size())
            return;
        sizes.resize(count, 0);
        for (Tally& tally : tallies)
        {
            tally.counts.resize(count, 0);
            tally.signedSums.resize(count, 0);
            tally.unsignedSums.resize(count, 0);
            tally.doubleSums.resize(count, 0.0);
            tally.bestIds.resize(count, 0);
            tally.bestSigned.resize(count, 0);
            tally.bestUnsigned.resize(count, 0);
            tally.bestDoubles.resize(count, 0.0);
        }
    }
};

// Returns null as soon as one part of the query does not fit, and a partly filled object is then
// freed by its unique_ptr. Group columns are registered before the elements, so they get the
// lowest indexes. For GROUP BY b, a with the list a, SUM(c), AVG(c), the fields become b, a, c,
// and the elements become group field 1, sum of column 2 and average of column 2.
std::unique_ptr<ColumnarAggregation> ColumnarAggregation::Of(const smart_ptr<I_TableEx>& source,
                                                             const smart_ptr<Node_SelectList>& selectList,
                                                             const smart_ptr<ENodeArray>& groupBy)
{
    Table_Indirect* indirect = dynamic_cast<Table_Indirect*>(source.get());
    if (!gAllowed || !indirect || !selectList || !selectList->mElements)
        return nullptr;
    const smart_ptr<I_TableStorage> storage = indirect->get_Storage();
    // The rest of the class reads columns of one original table by its own record ids, so a source
    // that stores a join is left out.
    if (dynamic_cast<TableStorage_Join*>(storage.get()) != nullptr)
        return nullptr;
    const I_TableEx* table = indirect->get_OriginalTable().get();
    // Accepts a field only when it belongs to the original table, whose record ids the selection
    // holds, and has a number kind that can be read in runs. A null field is refused too, so the
    // callers need not test for it.
    const auto ownNumbers = [table](I_FieldEx* field)
    { return field && field->get_TableEx().get() == table && NumberKindOf(*field) != NumberKind::kNone; };

    std::vector<I_FieldEx*> groupFields;
    const uint32_t groupCount = groupBy ? groupBy->get_Count() : 0;
    if (groupCount > kMaxGroupFields)
        return nullptr;
    for (uint32_t i = 1; i <= groupCount; ++i)
    {
        const smart_ptr<I_ENode>& node = groupBy->get_ItemAt(i);
        const ENode_Field* leaf = node ? FieldLeafOf(node.get()) : nullptr;
        I_FieldEx* field = node ? FieldOfNode(*node) : nullptr;
        // A leaf with a rollup index is refused because the groups are built for one level only,
        // from the full key.
        if (!leaf || leaf->get_RollupIndex() != 0 || !ownNumbers(field) || !IsIntegerKind(NumberKindOf(*field)))
            return nullptr;
        groupFields.push_back(field);
    }
    const smart_ptr<BitSet> selection = indirect->SelectAllRecords();
    // An empty selection is refused here, so the aggregation starts with at least one selected
    // record.
    if (!selection || selection->get_IsEmpty() || !selection->get_ArrayPtr())
        return nullptr;

    std::unique_ptr<ColumnarAggregation> aggregation(new ColumnarAggregation(source, selectList, selection));
    for (I_FieldEx* field : groupFields)
        aggregation->mGroupColumns.push_back(aggregation->ColumnOf(field));
    const Node_SelectList::ElementArray& elements = *selectList->mElements;
    for (uint32_t i = 1; i <= elements.get_Count(); ++i)
    {
        const auto* element = dynamic_cast<const SelectList_Elem_Expr*>(elements.get_ItemAt(i).get());
        if (!element || !element->mExpr)
            return nullptr;
        const I_ENode& node = *element->mExpr;
        // A select-list field that is not among the group fields is not caught here. It then fails
        // the cast to an aggregate below, and the whole query is refused.
        const auto groupField = std::find(groupFields.begin(), groupFields.end(), FieldOfNode(node));
        if (FieldOfNode(node) && groupField != groupFields.end())
        {
            // When GROUP BY names the same field twice, the search finds the first one. Both
            // entries hold the same column index, so it makes no difference which is used.
            aggregation->mElements.push_back(
                {Element::Form::kGroupField, aggregation->mGroupColumns[size_t(groupField - groupFields.begin())]});
            continue;
        }
        const auto* aggregate = dynamic_cast<const ENode_Func_Agr*>(&node);
        // DISTINCT is refused because the tallies keep only totals and cannot tell whether a
        // number was met before.
        if (!aggregate || aggregate->get_Distinct())
            return nullptr;
        Element::Form form;
        switch (aggregate->get_Kind())
        {
        case kAgr_CountStar:
            // COUNT(*) reads no column. The index -1 marks that, and later steps must test for it
            // before they use the index.
            aggregation->mElements.push_back({Element::Form::kCountStar, -1});
            continue;
        case kAgr_Count:
            form = Element::Form::kCount;
            break;
        case kAgr_Sum:
            form = Element::Form::kSum;
            break;
        case kAgr_Avg:
            form = Element::Form::kAvg;
            break;
        case kAgr_Min:
            form = Element::Form::kMin;
            break;
        case kAgr_Max:
            form = Element::Form::kMax;
            break;
        default:
            return nullptr;
        }
        I_FieldEx* field = aggregate->get_FieldEx().get();
        const smart_ptr<I_ENode> argument = aggregate->get_ChildCount() == 1 ? aggregate->get_Child(1) : nullptr;
        // The single argument must be the bare field itself. An expression such as a + 1 gives no
        // field from FieldOfNode and is refused, since only stored columns are read.
        if (!argument || FieldOfNode(*argument) != field || !ownNumbers(field))
            return nullptr;
        aggregation->mElements.push_back({form, aggregation->ColumnOf(field)});
    }
    return aggregation;
}

ColumnarAggregation::ColumnarAggregation(const smart_ptr<I_TableEx>& source,
                                         const smart_ptr<Node_SelectList>& selectList,
                                         const smart_ptr<BitSet>& selection)
    : mSource(source), mSelectList(selectList), mSelection(selection)
{
}

ColumnarAggregation::~ColumnarAggregation() = default;

void ColumnarAggregation::put_Allowed(bool allowed)
{
    // The switch is shared by the whole process and is read only in Of. Turning it off does not
    // stop an aggregation that was already made.
    gAllowed = allowed;
}

int32_t ColumnarAggregation::ColumnOf(I_FieldEx* field)
{
    // Fields are compared by address, and a known one keeps its index, so each column is loaded
    // once however many elements use it. Indexes stay valid because fields are only appended.
    const auto found = std::find(mFields.begin(), mFields.end(), field);
    if (found != mFields.end())
        return static_cast<int32_t>(found - mFields.begin());
    mFields.push_back(field);
    return static_cast<int32_t>(mFields.size() - 1);
}

namespace
{

// Adds the run's valid numbers of one column into the tallies of their groups:
// `take(group, position)` for each selected record whose number is not NULL.
template <class Take>
void ForValid(uint32_t count, const uint8_t* selected, const uint8_t* nulls, const uint32_t* groups, Take take)
{
    for (uint32_t i = 0; i < count; ++i)
        if (selected[i] && !nulls[i])
            take(groups[i], i);
}

template <class Number> bool Better(bool max, Number candidate, Number best)
{
    // Strict in both directions, so an equal number does not count as better and the earlier
    // record is kept.
    return max ? best < candidate : candidate < best;
}

} // namespace

void ColumnarAggregation::Aggregate(Groups& groups) const
{
    // Must come before any call of Grow, which sizes the vectors of the tallies that exist at that
    // time.
    groups.tallies.resize(mElements.size());
    const auto sums = [](const Element& element)
    { return element.form == Element::Form::kSum || element.form == Element::Form::kAvg; };
    for (size_t e = 0; e < mElements.size(); ++e)
    {
        // The search stops at the first earlier match, so an owner is an element that owns its own
        // tally and no chain has to be followed. SUM(c), AVG(c), SUM(c) gives 0, 0, 0. COUNT, MIN
        // and MAX do not share and own theirs.
        size_t owner = e;
        for (size_t earlier = 0; earlier < e && owner == e; ++earlier)
            if (sums(mElements[e]) && sums(mElements[earlier]) && mElements[earlier].column == mElements[e].column)
                owner = earlier;
        groups.tallyOf.push_back(owner);
    }
    NumberRuns runs(mFields, mSelection);
    // Starts as all zeros and is left so without GROUP BY, which sends each record to group 0.
    // With GROUP BY each run overwrites it.
    std::vector<uint32_t> groupOf(NumberRuns::kRunRecords, 0);
    if (mGroupColumns.empty())
        groups.Grow(1);
    else
    {
        std::vector<GroupKeys::KeyColumn> keyColumns;
        // The key columns are given in GROUP BY order, each with its signedness, because the runs
        // hold signed and unsigned numbers in separate forms.
        for (const int32_t column : mGroupColumns)
            keyColumns.push_back({size_t(column), NumberKindOf(*mFields[size_t(column)]) == NumberKind::kSigned});
        groups.keys.reset(new GroupKeys(keyColumns));
    }

    while (runs.Next())
    {
        const uint32_t count = runs.get_Count();
        // One byte per record of the run. The bytes must be 0 or 1, because without GROUP BY they
        // are added up as the group's size: 1, 0, 1, 1 adds 3.
        const uint8_t* selected = runs.Selected();
        if (groups.keys)
        {
            // Assign may meet new keys, so Grow has to follow it before any group number is used
            // as an index. The raw pointers into the tallies are taken after that, in each run
            // anew, because growing can move the vectors.
            groups.keys->Assign(runs, groupOf.data());
            groups.Grow(groups.keys->get_Count());
            for (uint32_t i = 0; i < count; ++i)
                if (selected[i])
                    ++groups.sizes[groupOf[i]];
        }
        else
            groups.sizes[0] += std::accumulate(selected, selected + count, uint64_t(0));
        const uint32_t* groupIds = groupOf.data();
        for (size_t e = 0; e < mElements.size(); ++e)
        {
            const Element& element = mElements[e];
            // Skips what needs no walk: COUNT(*) comes from the sizes, a group field is read when
            // the records are written, and a sharing element uses its owner's tally. Walking the
            // latter as well would leave unused totals in its own tally.
            if (element.column < 0 || element.form == Element::Form::kGroupField || groups.tallyOf[e] != e)
                continue;
            const size_t column = size_t(element.column);
            const uint8_t* nulls = runs.Nulls(column);
            const NumberKind kind = NumberKindOf(*mFields[column]);
            Groups::Tally& tally = groups.tallies[e];
            uint64_t* counts = tally.counts.data();
            switch (element.form)
            {
            case Element::Form::kCount:
                ForValid(count, selected, nulls, groupIds, [&](uint32_t g, uint32_t) { ++counts[g]; });
                break;
            case Element::Form::kSum:
            case Element::Form::kAvg:
                if (kind == NumberKind::kSigned)
                {
                    const int64_t* numbers = runs.Signed(column);
                    int64_t* sums = tally.signedSums.data();
                    // Integer sums wrap in 64 bits, in unsigned arithmetic.
                    ForValid(count, selected, nulls, groupIds,
                             [&](uint32_t g, uint32_t i)
                             {
                                 // Signed overflow is undefined in C++, so the addition goes
                                 // through unsigned numbers. The largest value,
                                 // 9223372036854775807, plus 1 becomes -9223372036854775808.
                                 sums[g] = static_cast<int64_t>(static_cast<uint64_t>(sums[g]) +
                                                                static_cast<uint64_t>(numbers[i]));
                                 ++counts[g];
                             });
                }
                else if (kind == NumberKind::kUnsigned)
                {
                    const uint64_t* numbers = runs.Unsigned(column);
                    uint64_t* sums = tally.unsignedSums.data();
                    ForValid(count, selected, nulls, groupIds,
                             [&](uint32_t g, uint32_t i)
                             {
                                 sums[g] += numbers[i];
                                 ++counts[g];
                             });
                }
                else if (!groups.keys)
                {
                    // One group: the sum in a register, in record order.
                    const double* numbers = runs.Doubles(column);
                    // The sum is carried over from the previous run and stored back after this
                    // one, so the additions follow one order across run borders. That matters
                    // because the rounding of floating-point sums depends on the order.
                    double sum = tally.doubleSums[0];
                    uint64_t taken = 0;
                    for (uint32_t i = 0; i < count; ++i)
                    {
                        const bool valid = selected[i] && !nulls[i];
                        // A NULL or unselected record adds 0.0, which leaves the sum as it is, and
                        // its stored number is not used.
                        sum += valid ? numbers[i] : 0.0;
                        taken += valid ? 1 : 0;
                    }
                    tally.doubleSums[0] = sum;
                    counts[0] += taken;
                }
                else
                {
                    const double* numbers = runs.Doubles(column);
                    double* sums = tally.doubleSums.data();
                    ForValid(count, selected, nulls, groupIds,
                             [&](uint32_t g, uint32_t i)
                             {
                                 sums[g] += numbers[i];
                                 ++counts[g];
                             });
                }
                break;
            case Element::Form::kMin:
            case Element::Form::kMax:
            {
                const bool max = element.form == Element::Form::kMax;
                uint32_t* bestIds = tally.bestIds.data();
                const uint32_t first = runs.get_First();
                // Written once for the three number types: the caller passes a best vector and a
                // run of the same type. For MIN over 7, 3, 3 in records 11, 12, 13, the best is
                // first 7 at 11, then 3 at 12, and record 13 changes nothing.
                const auto offer = [&](auto* best, const auto* numbers)
                {
                    ForValid(count, selected, nulls, groupIds,
                             [&](uint32_t g, uint32_t i)
                             {
                                 // A later number replaces the best only when strictly better.
                                 if (bestIds[g] == 0 || Better(max, numbers[i], best[g]))
                                 {
                                     best[g] = numbers[i];
                                     // Position i of the run is record first + i. Id 0 stands for
                                     // "no number yet", so a group whose numbers are all NULL
                                     // keeps 0 to the end.
                                     bestIds[g] = first + i;
                                 }
                             });
                };
                if (kind == NumberKind::kSigned)
                    offer(tally.bestSigned.data(), runs.Signed(column));
                else if (kind == NumberKind::kUnsigned)
                    offer(tally.bestUnsigned.data(), runs.Unsigned(column));
                else
                    offer(tally.bestDoubles.data(), runs.Doubles(column));
                break;
            }
            default:
                break;
            }
        }
    }
}

void ColumnarAggregation::WriteRecords(I_Table& table, const Groups& groups) const
{
    // In the order of the builder's sort.
    const std::vector<uint32_t> order = groups.keys ? groups.keys->SortedGroups() : std::vector<uint32_t>{0};

    // The targets are matched to elements by position: element e fills field e + 1 of the result
    // table. The fields must therefore exist before this method is called.
    std::vector<smart_ptr<I_Value>> targets;
    for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
        targets.push_back(table.get_Field(i)->get_Value(kWriteAccess));
    // One value per column in the field's own type, used again for each group. MIN(a) and MAX(a)
    // share the same one, which works because each result is assigned to its target before the
    // next element is read.
    std::vector<smart_ptr<I_Value>> working;
    for (I_FieldEx* field : mFields)
        working.push_back(field->get_Value()->Clone(false));

    for (const uint32_t group : order)
    {
        // Each record goes through the same steps: blank it, fill the targets, then add it.
        table.SetBlank(kChangeAccess);
        for (size_t e = 0; e < mElements.size() && e < targets.size(); ++e)
        {
            const Element& element = mElements[e];
            I_Value& target = *targets[e];
            // Goes through tallyOf, because an element that shares has an empty tally of its own.
            const Groups::Tally& tally = groups.tallies[groups.tallyOf[e]];
            const NumberKind kind =
                element.column >= 0 ? NumberKindOf(*mFields[size_t(element.column)]) : NumberKind::kNone;
            smart_ptr<I_Value> result;
            switch (element.form)
            {
            case Element::Form::kGroupField:
                // As the builder shows a plain field: the column read on the group's
                // first record.
                mSource->get_FieldEx(static_cast<uint16_t>(e + 1))
                    ->ReadValue(groups.keys->get_FirstId(group), targets[e]);
                // The value was read straight into the target, so the assignment after the switch,
                // which would find no result and set NULL, must be skipped.
                continue;
            case Element::Form::kCountStar:
            case Element::Form::kCount:
                result = CreateValueULong(false);
                result->put_ULong(static_cast<uint32_t>(
                    element.form == Element::Form::kCountStar ? groups.sizes[group] : tally.counts[group]));
                break;
            case Element::Form::kSum:
                if (kind == NumberKind::kSigned)
                {
                    // A group without non-NULL numbers still gives 0 here, in the type of the
                    // accumulator, because the sums start at zero. SUM is never NULL.
                    result = CreateValueLLong(false);
                    result->put_LLong(tally.signedSums[group]);
                }
                else if (kind == NumberKind::kUnsigned)
                {
                    result = CreateValueULLong(false);
                    result->put_ULLong(tally.unsignedSums[group]);
                }
                else
                {
                    result = new Value_double();
                    result->put_Double(tally.doubleSums[group]);
                }
                break;
            case Element::Form::kAvg:
                // Without any number taken, result stays null and the target becomes NULL, which
                // also avoids a division by zero.
                if (tally.counts[group] != 0)
                {
                    // Integers are added exactly, or wrapped, in 64 bits and turned into a double
                    // only for the division. A signed sum of 7 over 2 numbers gives 3.5.
                    const double sum = kind == NumberKind::kSigned     ? static_cast<double>(tally.signedSums[group])
                                       : kind == NumberKind::kUnsigned ? static_cast<double>(tally.unsignedSums[group])
                                                                       : tally.doubleSums[group];
                    result = new Value_double();
                    result->put_Double(sum / static_cast<double>(tally.counts[group]));
                }
                break;
            default:
                // MIN and MAX: the stored value of the best record.
                if (const uint32_t id = tally.bestIds[group])
                {
                    // Reading the record again gives the value in the field's own type, where the
                    // tally holds only the widened number. With id 0 nothing is read and the
                    // target becomes NULL.
                    result = working[size_t(element.column)];
                    mFields[size_t(element.column)]->ReadValue(id, result);
                }
                break;
            }
            if (result && !result->get_IsNull())
                target.Assign(*result);
            else
                target.put_IsNull(true);
        }
        table.AddRecord();
    }
}

smart_ptr<I_Table> ColumnarAggregation::Build(const smart_ptr<I_Database>& database)
{
    Groups groups;
    // The records are aggregated before the table is created, because the number of groups decides
    // where the table lives: 1000 groups go to RAM, 1001 to disk.
    Aggregate(groups);
    const uint32_t records = static_cast<uint32_t>(groups.sizes.size());
    const smart_ptr<I_Table> table =
        database->CreateTable(String(), kTblResultTable, records <= kMaxRamRecords ? kStorage_RAM : kStorage_Disk, 1);
    // Thrown outside the try block, since there is no table to drop yet.
    if (!table)
        throw xInternalError(kErrInternalFunc, "ColumnarAggregation::Build");
    try
    {
        mSelectList->CreateAggrTableFields(table);
        WriteRecords(*table, groups);
    }
    catch (...)
    {
        // A failure while the fields are made or the records written drops the half-filled table,
        // and the caller gets the original exception.
        database->DropTable(table);
        throw;
    }
    return table;
}

} // namespace zsql
} // namespace qmx
