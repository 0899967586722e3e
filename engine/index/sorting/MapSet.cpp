/*
 * Orders record ids by one or more sort maps, refining a single array of key/id pairs level by
 * level. Ids go in through LoadSet before keys are loaded, because each key is looked up by its
 * pair's id. Groups are runs of adjacent equal keys, so the pairs must already be in key order
 * when SortSorted, BuildSelection or BuildGroupMap walks them. The has-ties flag lets the last two
 * skip that walk, and it follows the keys only when Analyse or SortSorted has run since they
 * changed.
 */
#include "engine/index/sorting/MapSet.h"

#include <algorithm>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "engine/index/sorting/I_SM.h"
#include "engine/interfaces/I_TableStorage_Join.h"

namespace qmx
{

namespace
{

// Ties of the order are broken by id ascending, the order every caller ends with,
// so that the result does not depend on the sort algorithm. Function objects, so
// that the sorts inline their comparisons.
struct ByKeyAscending
{
    bool operator()(const MapSet::Item& a, const MapSet::Item& b) const
    {
        return a.key < b.key || (a.key == b.key && a.id < b.id);
    }
};

struct ByKeyDescending
{
    bool operator()(const MapSet::Item& a, const MapSet::Item& b) const
    {
        return a.key > b.key || (a.key == b.key && a.id < b.id);
    }
};

struct ById
{
    bool operator()(const MapSet::Item& a, const MapSet::Item& b) const { return a.id < b.id; }
};

} // namespace

// A code not listed counts as signed, and PutKeyIntoValue then takes the bias off its keys.
bool IsUnsignedKeyType(uint32_t type)
{
    switch (type)
    {
    case 3:
    case 5:
    case 7:
    case 9:
    case 11:
    case 17:
        return true;
    default:
        return false;
    }
}

void PutKeyIntoValue(uint32_t key, I_Value& value)
{
    // The subtraction wraps: key 0x7FFFFFFB minus the bias is 0xFFFFFFFB, which reads as -5.
    if (IsUnsignedKeyType(value.get_Type()))
        value.put_ULong(key);
    else
        value.put_Long(static_cast<int32_t>(key - kSignedKeyBias));
}

MapSet::MapSet(uint32_t count) : mItems(count != 0 ? new Item[count]() : nullptr), mCount(count) {}

MapSet::~MapSet() = default;

const INTERFACE_ITEM* MapSet::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

void MapSet::LoadSM(const smart_ptr<I_SM>& map, uint32_t)
{
    if (mCount != 0 && map)
        CopyToMap(0, mCount, map, 0);
}

// Virtual so that SortSorted reaches a join's ranks through the same call. It needs a map; LoadSM
// is the one that accepts null.
void MapSet::CopyToMap(uint32_t first, uint32_t last, const smart_ptr<I_SM>& map, uint32_t)
{
    for (uint32_t i = first; i < last && i < mCount; ++i)
        mItems[i].key = map->Get(mItems[i].id);
}

void MapSet::LoadSet(const smart_ptr<Set>& set)
{
    if (mCount == 0 || !set)
        return;
    if (!set->get_IsSorted())
        set->Sort();
    // Pairs beyond the set's ids keep the id they had, 0 in a new MapSet.
    if (const ArraySet* ids = dynamic_cast<const ArraySet*>(set.get()))
    {
        // As the iteration below, an id 0 ends the ids.
        const uint32_t count = std::min(mCount, ids->get_Count());
        const uint32_t* id = ids->get_Begin();
        for (uint32_t i = 0; i < count && id[i] != 0; ++i)
            mItems[i].id = id[i];
        return;
    }
    const smart_ptr<SetIterator> iterator = set->get_Iterator();
    uint32_t i = 0;
    for (uint32_t id = iterator->FirstItem(); id != 0 && i < mCount; id = iterator->NextItem())
        mItems[i++].id = id;
}

void MapSet::qsort(uint32_t first, uint32_t last)
{
    // For an empty MapSet a last of count - 1 wraps to 0xFFFFFFFF and fails this test. std::sort
    // takes an exclusive end, hence the + 1.
    if (first < last && last < mCount)
        std::sort(mItems.get() + first, mItems.get() + last + 1, ByKeyAscending());
}

void MapSet::qsort_desc(uint32_t first, uint32_t last)
{
    if (first < last && last < mCount)
        std::sort(mItems.get() + first, mItems.get() + last + 1, ByKeyDescending());
}

void MapSet::qsort_id(uint32_t first, uint32_t last)
{
    if (first < last && last < mCount)
        std::sort(mItems.get() + first, mItems.get() + last + 1, ById());
}

template <class F> void MapSet::ForEachRun(F run) const
{
    for (uint32_t first = 0; first < mCount;)
    {
        uint32_t end = first + 1;
        while (end < mCount && mItems[end].key == mItems[first].key)
            ++end;
        run(first, end);
        first = end;
    }
}

// Compares neighbours only, so equal keys that lie apart are not found.
void MapSet::Analyse()
{
    mHasTies = false;
    for (uint32_t i = 1; i < mCount && !mHasTies; ++i)
        mHasTies = mItems[i].key == mItems[i - 1].key;
}

// Example: keys 5, 5, 8 for ids 1, 2, 3, and a map that gives id 1 key 7 and id 2 key 4.
// Ascending, the first run becomes id 2, id 1 and the keys end as 1, 2, 3, without ties. Group
// numbers rise along the array for a descending level too, so a further level finds its runs in
// place.
void MapSet::SortSorted(const smart_ptr<I_SM>& map, EOrder order, uint32_t column)
{
    if (mCount == 0)
        return;
    mDirection = order;
    uint32_t group = 1;
    ForEachRun(
        [&](uint32_t first, uint32_t end)
        {
            if (end - first > 1)
            {
                CopyToMap(first, end, map, column);
                if (order == kOrderAscending)
                    qsort(first, end - 1);
                else
                    qsort_desc(first, end - 1);
                // The map's key is saved before the group number overwrites it, since the next
                // pair is compared with it.
                uint32_t previous = mItems[first].key;
                mItems[first].key = group;
                for (uint32_t i = first + 1; i < end; ++i)
                {
                    if (mItems[i].key != previous)
                        ++group;
                    previous = mItems[i].key;
                    mItems[i].key = group;
                }
            }
            else
            {
                mItems[first].key = group;
            }
            ++group;
        });
    // group ends one past the last number given, so group - 1 is the number of groups; fewer
    // groups than pairs means ties.
    mHasTies = group - 1 != mCount;
}

void MapSet::SortGroupsByRecID()
{
    // A run of one pair passes first twice, which qsort_id leaves alone.
    if (mHasTies)
        ForEachRun([this](uint32_t first, uint32_t end) { qsort_id(first, end - 1); });
}

smart_ptr<ArraySet> MapSet::BuildSelection()
{
    SortGroupsByRecID();
    smart_ptr<ArraySet> selection(new ArraySet(mCount));
    uint32_t* ids = selection->get_Begin();
    for (uint32_t i = 0; i < mCount; ++i)
        ids[i] = mItems[i].id;
    selection->SetItemsCount(mCount);
    return selection;
}

smart_ptr<BitSet> MapSet::BuildGroupMap() const
{
    smart_ptr<BitSet> groups(new BitSet(mCount));
    // Keys 1, 1, 2 set bits 1 and 3. Without ties each pair starts its own group.
    if (mHasTies)
        ForEachRun([&groups](uint32_t first, uint32_t) { groups->Append(first + 1); });
    else
        groups->SetAll();
    return groups;
}

MapSetOnJoin::MapSetOnJoin(uint32_t count, const smart_ptr<I_TableStorage_Join>& join) : MapSet(count), mJoin(join) {}

MapSetOnJoin::~MapSetOnJoin() = default;

void MapSetOnJoin::LoadSM(const smart_ptr<I_SM>& map, uint32_t column)
{
    if (get_Count() != 0 && map)
        CopyToMap(0, get_Count(), map, column);
}

void MapSetOnJoin::CopyToMap(uint32_t first, uint32_t last, const smart_ptr<I_SM>& map, uint32_t column)
{
    Item* items = get_Items();
    // Ids and columns count from 1, GetRowColumn from 0: id 5 in column 2 reads (4, 1). Ids must
    // be loaded first, as id 0 would wrap to row 0xFFFFFFFF.
    for (uint32_t i = first; i < last && i < get_Count(); ++i)
        items[i].key = map->Get(column == 0 ? items[i].id : mJoin->GetRowColumn(items[i].id - 1, column - 1));
}

} // namespace qmx
