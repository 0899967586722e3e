/*
 * Counts records, non-NULL values or distinct values and wraps the number in a new unsigned value.
 * The node methods only choose a route by mode, by DISTINCT and by whether the argument is a plain
 * field; the free functions do the counting. Fields use bitset NULL searches and, for distinct
 * counts over a whole table, the index. Expressions are evaluated record by record through an
 * AgrArgument. A constant, or an expression with neither set nor table, is judged once by its
 * value outside any record.
 */
#include "engine/sql/aggregates/ENode_Func_Count.h"

#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/index/I_Index.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/aggregates/ENode_Func_Agr_Walk.h"

namespace qmx
{
namespace zsql
{

namespace
{

// The width of a range of positions or record ids: 0 for last 0.
uint32_t RangeWidth(uint32_t first, uint32_t last)
{
    // The last < first test keeps the unsigned subtraction from wrapping: 5..3 would otherwise
    // give 4294967295. A normal range includes both ends, so 3..7 gives 5.
    return last == 0 || last < first ? 0 : last - first + 1;
}

smart_ptr<I_Value> CountValue(uint32_t count)
{
    smart_ptr<I_Value> value(CreateValueULong(false));
    value->put_ULong(count);
    return value;
}

// A search or range may give no set at all, which counts as zero records.
uint32_t CountOf(const smart_ptr<BitSet>& set)
{
    return set ? set->get_Count() : 0;
}

// Visits the records of the range: positions of the set, else record ids of the
// table (whole for 0, 0).
template <class Visit> void ForEachRecord(I_TableEx& table, uint32_t first, uint32_t last, ArraySet* set, Visit&& visit)
{
    if (set)
    {
        ForEachPosition(*set, first, last, visit);
        return;
    }
    const smart_ptr<I_TableStorage> storage = table.get_Storage();
    // A table without storage is treated as having no records.
    if (storage)
        ForEachStoredRecord(*storage, first, last, visit);
}

// The table whose records an expression is evaluated on: its single field's, else
// the given one (the one table that an expression over several of its fields reads).
smart_ptr<I_TableEx> WalkedTable(I_ENode& expression, I_TableEx* table)
{
    // The result is null when there is neither a single field nor a given table; callers test for
    // that before they walk.
    const smart_ptr<I_TableEx> own = TableOfSingleField(expression);
    return own ? own : smart_ptr<I_TableEx>(table);
}

// The distinct non-NULL values of an indexed field over its whole table, from the
// index order, where equal values lie together.
uint32_t CountDistinctByIndex(I_FieldEx& field, I_Index& index)
{
    const smart_ptr<I_IndexIterator> pairs = index.MakeNewIndexIterator();
    if (!pairs)
        return 0;
    // Records are read into this separate value, so the comparison below can hold it against the
    // one kept from an earlier pair.
    const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    smart_ptr<I_Value> previous;
    uint32_t count = 0;
    for (uint32_t id = pairs->FirstPair(); id != 0; id = pairs->NextPair(nullptr))
    {
        field.ReadValue(id, value);
        // NULLs are dropped before the comparison, so `previous` never holds one and a NULL
        // between two pairs does not split a run.
        if (value->get_IsNull())
            continue;
        // Comparing with the last kept value is enough because the index puts equal values side by
        // side: A, A, B, B counts 2. Values that the collation treats as equal count as one.
        if (previous && previous->Compare(*value, kCompareCollate) == 0)
            continue;
        ++count;
        // The first kept value is cloned and later ones are assigned into that clone, which saves
        // a new object per distinct value.
        if (previous)
            previous->Assign(*value);
        else
            previous = value->Clone(true);
    }
    return count;
}

} // namespace

// With a set, repeated and missing records matter, so positions are counted; without one, the
// answer is the size of a bitset of existing records.
uint32_t CountRecords(const smart_ptr<I_FieldEx>& field, uint32_t first, uint32_t last, ArraySet* set)
{
    const smart_ptr<I_TableEx> table = field->get_TableEx();
    if (set)
    {
        // RecID 0 (the missing side of an outer join) is no record and counts as NULL.
        uint32_t listed = 0;
        ForEachPosition(*set, first, last, [&](uint32_t id) { listed += id != 0 ? 1 : 0; });
        // A field that cannot be NULL, or a group with no real record, needs no NULL search.
        if (!field->get_Nullable() || listed == 0)
            return listed;
        // One NULL search for the group; a record listed twice (a join) counts twice.
        const smart_ptr<BitSet> records = table->SelectNoneRecords();
        // Collects the group's records as search input. RecID 0 is no record and must stay out of
        // the bitset.
        ForEachPosition(*set, first, last,
                        [&](uint32_t id)
                        {
                            if (id != 0)
                                records->SetBits(id, id);
                        });
        const smart_ptr<BitSet> nulls = field->FindNulls(smart_ptr<const BitSet>(records.get()), kAgrSearch);
        uint32_t count = 0;
        // The bitset has lost repetitions, so the positions are walked again. Ids 4, 0, 7, 4 with
        // record 7 NULL give a count of 2: record 4 twice, nothing for 0 and 7. A missing `nulls`
        // set means that no record is NULL.
        ForEachPosition(*set, first, last,
                        [&](uint32_t id) { count += id == 0 || (nulls && nulls->Include(id)) ? 0 : 1; });
        return count;
    }
    const smart_ptr<BitSet> records = RecordsInRange(*table, first, last);
    // Without nullability each existing record in the range counts; a missing set gives 0.
    if (!records || !field->get_Nullable())
        return CountOf(records);
    return CountOf(field->FindNotNulls(smart_ptr<const BitSet>(records.get()), kAgrSearch));
}

uint32_t CountRecordsDistinct(const smart_ptr<I_FieldEx>& field, uint32_t first, uint32_t last, ArraySet* set)
{
    const smart_ptr<I_TableEx> table = field->get_TableEx();
    // The index covers the whole table, so it can only answer for the whole table; a set or a
    // narrower range has to be walked.
    if (!set && first == 0 && last == 0 && field->get_Indexed())
    {
        const smart_ptr<I_FldStorage> storage = field->get_Storage();
        // A field may be indexed and still yield no index here; the count then falls through to
        // the walk below.
        if (const smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : smart_ptr<I_Index>())
            return CountDistinctByIndex(*field, *index);
    }
    AgrArgument argument(field, nullptr);
    DistinctValues distinct;
    const auto take = [&](uint32_t id)
    {
        if (const I_Value* value = argument.Read(id))
            distinct.Add(*value);
    };
    if (set)
    {
        ForEachPosition(*set, first, last, take);
        return distinct.get_Count();
    }
    smart_ptr<BitSet> records = RecordsInRange(*table, first, last);
    // Take would skip NULLs anyway; searching first spares reading those records one by one.
    if (records && field->get_Nullable())
        records = field->FindNotNulls(smart_ptr<const BitSet>(records.get()), kAgrSearch);
    // Tested after both steps, since the range as well as the search may return no set.
    if (!records)
        return 0;
    const smart_ptr<SetIterator> ids = records->get_Iterator();
    for (uint32_t id = ids->FirstItem(); id != 0; id = ids->NextItem())
        take(id);
    return distinct.get_Count();
}

uint32_t CountRecords_ENode(const smart_ptr<I_ENode>& expression, uint32_t first, uint32_t last, ArraySet* set,
                            I_TableEx* table)
{
    AgrArgument argument(nullptr, expression);
    const smart_ptr<I_TableEx> walked = WalkedTable(*expression, table);
    // The expression has the same value for each record here, so one look at it decides between
    // all records and none.
    if (expression->is_const() || (!walked && !set))
    {
        const smart_ptr<I_Value>& outside = argument.get_Working();
        if (!outside || outside->get_IsNull())
            return 0;
        // A set's width is limited to the positions that exist, while a bare range is taken as
        // given: 2..5 counts 4.
        return set ? GroupWidth(*set, first, last) : RangeWidth(first, last);
    }
    uint32_t count = 0;
    const auto take = [&](uint32_t id) { count += argument.Read(id) ? 1 : 0; };
    // Without a set, `walked` cannot be null at this point, because the early return has taken
    // that case.
    if (set)
        ForEachPosition(*set, first, last, take);
    else
        ForEachRecord(*walked, first, last, nullptr, take);
    return count;
}

uint32_t CountRecordsDistinct_ENode(const smart_ptr<I_ENode>& expression, uint32_t first, uint32_t last, ArraySet* set,
                                    I_TableEx* table)
{
    const smart_ptr<I_TableEx> walked = WalkedTable(*expression, table);
    // An expression read outside any record has one value for the whole range.
    if (expression->is_const() || (!walked && !set))
        return CountRecords_ENode(expression, first, last, set, table) != 0 ? 1 : 0;
    // Created only after the shortcut above, which does its own evaluation through
    // CountRecords_ENode.
    AgrArgument argument(nullptr, expression);
    DistinctValues distinct;
    const auto take = [&](uint32_t id)
    {
        if (const I_Value* value = argument.Read(id))
            distinct.Add(*value);
    };
    if (set)
        ForEachPosition(*set, first, last, take);
    else
        ForEachRecord(*walked, first, last, nullptr, take);
    return distinct.get_Count();
}

// Counts the records for which Read gives null, so an expression without a value class counts each
// record as NULL.
uint32_t CountNullRecords_ENode(const smart_ptr<I_ENode>& expression, I_TableEx* table)
{
    const smart_ptr<I_TableEx> walked = WalkedTable(*expression, table);
    if (!walked)
        return 0;
    AgrArgument argument(nullptr, expression);
    uint32_t count = 0;
    ForEachRecord(*walked, 0, 0, nullptr, [&](uint32_t id) { count += argument.Read(id) ? 0 : 1; });
    return count;
}

// ---- COUNT(*) ----

ENode_Func_CountStar::ENode_Func_CountStar() : ENode_Func_Agr(false, kAgr_CountStar)
{
    InitInfo();
}

ENode_Func_CountStar::~ENode_Func_CountStar() = default;

void ENode_Func_CountStar::InitInfo()
{
    ENode_Func::InitInfo("COUNT(*)", 0, 1);
}

void ENode_Func_CountStar::CalculateValue()
{
    // The group's bounds are taken as they stand, with no check against the selection: 4..9 gives
    // 6.
    SetResult(CountValue(RangeWidth(mGroupFirst, mGroupLast)));
}

// ---- COUNT ----

ENode_Func_Count::ENode_Func_Count(const smart_ptr<I_ENode>& arg, bool distinct, ENode_Agr kind)
    : ENode_Func_Agr(arg, distinct, kind)
{
    InitInfo();
}

ENode_Func_Count::ENode_Func_Count(const smart_ptr<I_ENode>& arg, bool distinct)
    : ENode_Func_Agr(arg, distinct, kAgr_Count)
{
    InitInfo();
}

ENode_Func_Count::~ENode_Func_Count() = default;

void ENode_Func_Count::InitInfo()
{
    ENode_Func::InitInfo("COUNT( fldName )", 1, 2);
}

void ENode_Func_Count::CalculateValue()
{
    uint32_t count = 0;
    // An empty group must stop here: passed on without a set, 0, 0 would mean the whole table to
    // the counting functions.
    if (mGroupLast != 0)
    {
        if (OnTable())
            count = mDistinct ? Calculate_CountDistinct_OnTable() : Calculate_Count_OnTable();
        else
            count = mDistinct ? Calculate_CountDistinct_OnGroup() : Calculate_Count_OnGroup();
    }
    SetResult(CountValue(count));
}

// Counts by subtraction: 100 records with 7 NULLs give 93.
uint32_t ENode_Func_Count::Calculate_Count_OnTable()
{
    // With no table the argument reads no field, so the group's bounds supply the number of
    // records.
    if (!mpTable)
        return CountRecords_ENode(get_Child(1), mGroupFirst, mGroupLast, nullptr, nullptr);
    const uint32_t records = mpTable->get_RecordCount();
    const uint32_t nulls = Calculate_NullsCount();
    // Guards the unsigned subtraction; a NULL count that reaches the record count gives 0.
    return nulls < records ? records - nulls : 0;
}

// The first two routes pass 0, 0 for the whole table. The last has no table, where 0, 0 would
// count nothing, so it passes the group's bounds.
uint32_t ENode_Func_Count::Calculate_CountDistinct_OnTable()
{
    if (mpField)
        return CountRecordsDistinct(mpField, 0, 0, nullptr);
    if (mpTable)
        return CountRecordsDistinct_ENode(get_Child(1), 0, 0, nullptr, mpTable.get());
    return CountRecordsDistinct_ENode(get_Child(1), mGroupFirst, mGroupLast, nullptr, nullptr);
}

uint32_t ENode_Func_Count::Calculate_Count_OnGroup()
{
    if (mpField)
        return CountRecords(mpField, mGroupFirst, mGroupLast, mpSelection.get());
    // The table is passed for an expression over several fields, though a selection, when present,
    // decides which records are visited.
    return CountRecords_ENode(get_Child(1), mGroupFirst, mGroupLast, mpSelection.get(), mpTable.get());
}

uint32_t ENode_Func_Count::Calculate_CountDistinct_OnGroup()
{
    if (mpField)
        return CountRecordsDistinct(mpField, mGroupFirst, mGroupLast, mpSelection.get());
    return CountRecordsDistinct_ENode(get_Child(1), mGroupFirst, mGroupLast, mpSelection.get(), mpTable.get());
}

uint32_t ENode_Func_Count::Calculate_NullsCount()
{
    // No record set is given, so the search is not narrowed; the caller subtracts the result from
    // the record count of the whole table.
    if (mpField)
        return CountOf(mpField->FindNulls(smart_ptr<const BitSet>(), kAgrSearch));
    return CountNullRecords_ENode(get_Child(1), mpTable.get());
}

} // namespace zsql
} // namespace qmx
