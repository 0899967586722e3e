#include "engine/index/sorting/TableSorter.h"

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Set.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "engine/index/sorting/I_SM.h"
#include "engine/index/sorting/MapSet.h"
#include "engine/index/sorting/SM_Factory.h"
#include "engine/index/sorting/SM_OnArray.h"
#include "engine/interfaces/I_FieldSortable.h"
#include "engine/interfaces/I_Record.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage_Join.h"

#include <algorithm>
#include <vector>

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
// Attempts to read the first key's map, with a reindex of the field between them.
constexpr uint32_t kFirstKeyAttempts = 3;

smart_ptr<I_FieldSortable> SortableOf(const I_Unknown* field)
{
    return smart_ptr<I_FieldSortable>(AsSortable(field));
}

// The field that owns the item field's storage, as the join keys read it.
smart_ptr<I_FieldSortable> BrotherOf(const I_FieldSortable& field)
{
    const smart_ptr<I_FieldEx> brother = field.get_Brother();
    return SortableOf(brother.get());
}

// The field a table sorter's first key reads and reindexes: the storage-owning
// field, else the item's own (Get_SM makes the map of a result's column for the
// field that owns its storage likewise).
smart_ptr<I_FieldSortable> KeyFieldOf(const smart_ptr<I_FieldSortable>& field)
{
    const smart_ptr<I_FieldSortable> brother = BrotherOf(*field);
    return brother ? brother : field;
}

// The joined table whose records a key of a join sorter reads: the key field's own
// join column, else the item's (a field of one of the joined tables carries none).
uint32_t JoinColumnOf(const I_FieldSortable& field, const SortItem& item)
{
    const uint32_t column = field.get_JoinColumnIndex();
    return column != 0 ? column : item.fieldIndex;
}

// A column that the result over a join computes itself, not a copy of a joined
// table's field: its value is its expression's over a whole row, each field read on
// the record the row holds for its own table (NULL where it holds none), so that no
// joined table's records can rank it.
bool IsComputedOverRows(const I_FieldSortable& field)
{
    const smart_ptr<I_FieldEx> brother = field.get_Brother();
    return (!brother || brother.get() == &field) && field.get_IsMethod();
}

struct ValuedRow
{
    smart_ptr<I_Value> value;
    uint32_t row;
};

// A map of the join rows themselves, not attached to any index: each row of the set
// ranked by the column's value, computed through the result's record (which reads
// the rows of the join's storage), equal values one rank, NULL rows left at 0 as an
// index's map leaves them. Null when the column has no record or the rows lie beyond
// the map.
smart_ptr<I_SM> RankRowsByValue(I_FieldSortable& field, const Set& rows)
{
    I_Record* record = field.get_Record();
    if (!record)
        return smart_ptr<I_SM>();
    const smart_ptr<SM_OnArray> map(new SM_OnArray_T<uint32_t>(&field));
    map->Create();
    std::vector<ValuedRow> valued;
    valued.reserve(rows.get_Count());
    const uint32_t current = record->get_RecID();
    const smart_ptr<SetIterator> it = rows.get_Iterator();
    for (uint32_t row = it->FirstItem(); row != 0; row = it->NextItem())
    {
        if (row > map->get_ItemCount())
        {
            record->put_RecID(current);
            return smart_ptr<I_SM>();
        }
        record->put_RecID(row);
        record->ReadRecord(smart_ptr<FieldExArray>());
        const smart_ptr<I_Value> value = field.get_Value();
        if (!value->get_IsNull())
            valued.push_back({value->Clone(true), row});
    }
    record->put_RecID(current);
    const auto before = [](const ValuedRow& a, const ValuedRow& b)
    { return a.value->Compare(*b.value, kCompareCollate) < 0; };
    std::stable_sort(valued.begin(), valued.end(), before);
    uint32_t rank = 0;
    for (size_t i = 0; i < valued.size(); ++i)
    {
        if (i == 0 || before(valued[i - 1], valued[i]))
            ++rank;
        map->Set(valued[i].row, rank);
    }
    return smart_ptr<I_SM>(map.get());
}

struct JoinKey
{
    smart_ptr<I_SM> map;
    uint32_t column = 0; // 0: the map ranks the rows themselves
};

// The map that ranks the rows for a sort item and the column it reads them through;
// no map when the item's field has no storage-owning field or no sort map.
JoinKey JoinKeyOf(const SortItem& item, const Set& rows)
{
    const smart_ptr<I_FieldSortable> field = SortableOf(item.field);
    if (!field)
        return {};
    if (IsComputedOverRows(*field))
        return {RankRowsByValue(*field, rows), 0};
    const smart_ptr<I_FieldSortable> keyField = BrotherOf(*field);
    if (!keyField)
        return {};
    return {Get_SM(keyField, true), JoinColumnOf(*field, item)};
}

} // namespace

TableSorter::TableSorter(const smart_ptr<I_Table>& table, const smart_ptr<Set>& set, const smart_ptr<SortOrder>& order,
                         bool makeGroups)
    : mTable(table), mSet(set), mOrder(order), mMakeGroups(makeGroups),
      mItemCount(order ? static_cast<uint16_t>(order->get_Count()) : 0)
{
    if (makeGroups)
        mGroups = new ArrayOfBitSets(10, true);
    if (!mOrder || !mTable)
        return;
    for (uint32_t i = 1; i <= mOrder->get_Count(); ++i)
    {
        SortItem* item = mOrder->get_ItemAt(i);
        if (item && !item->field)
            item->field = mTable->get_Field(item->fieldIndex).get();
    }
}

TableSorter::~TableSorter() = default;

const INTERFACE_ITEM* TableSorter::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_TableSorter, OffsetOf<I_TableSorter>(this)}, {0, 0}};
    return table;
}

const SortItem* TableSorter::FirstItem() const
{
    return mItemCount != 0 ? mOrder->get_ItemAt(1) : nullptr;
}

void TableSorter::put_MapSet(const smart_ptr<MapSet>& mapSet)
{
    mMapSet = mapSet;
}

void TableSorter::Sort()
{
    const SortItem* first = FirstItem();
    if (!first || !mSet || mSet->get_IsEmpty())
        return;
    mMapSet = new MapSet(mSet->get_Count());
    mMapSet->LoadSet(mSet);

    const smart_ptr<I_FieldSortable> field = SortableOf(first->field);
    if (!field)
        return;
    const smart_ptr<I_FieldSortable> keyField = KeyFieldOf(field);
    smart_ptr<I_SM> map;
    smart_ptr<I_SM> nullOrder;
    for (uint32_t failures = 0;;)
    {
        map = Get_SM(keyField, true);
        if (!map)
            return;
        try
        {
            mMapSet->LoadSM(FirstKeysOf(map, nullOrder), 0);
            break;
        }
        catch (const xException&)
        {
            if (++failures >= kFirstKeyAttempts)
                throw;
        }
        // The reindex rebuilds the index and throws out the map attached to it.
        keyField->Reindex();
    }
    const smart_ptr<I_SM> values = nullOrder ? map : smart_ptr<I_SM>();
    map = nullptr;
    SortByFirstKeys(first->direction, values, 0);
}

smart_ptr<I_SM> TableSorter::FirstKeysOf(const smart_ptr<I_SM>& map, smart_ptr<I_SM>& nullOrder) const
{
    nullOrder = map->get_NullOrder(get_MayMissRecords());
    return nullOrder ? nullOrder : map;
}

void TableSorter::SortByFirstKeys(EOrder direction, const smart_ptr<I_SM>& values, uint32_t column)
{
    const uint32_t count = mMapSet->get_Count();
    if (count != 0)
    {
        mMapSet->put_Direction(direction);
        if (direction == kOrderAscending)
            mMapSet->qsort(0, count - 1);
        else
            mMapSet->qsort_desc(0, count - 1);
    }
    if (values)
        mMapSet->SortSorted(values, direction, column);
    if (mItemCount > 1)
    {
        mMapSet->Analyse();
        SortRest();
    }
}

void TableSorter::BreakTies(const smart_ptr<I_SM>& map, EOrder direction, uint32_t column)
{
    if (const smart_ptr<I_SM> nullOrder = map->get_NullOrder(get_MayMissRecords()))
        mMapSet->SortSorted(nullOrder, direction, column);
    mMapSet->SortSorted(map, direction, column);
}

void TableSorter::SortRest()
{
    for (uint32_t i = 2; i <= mItemCount; ++i)
    {
        if (mMakeGroups)
            mGroups->AddItem(MakeGroupMap());
        if (!mMapSet->get_HasTies())
            return;
        const SortItem* item = mOrder->get_ItemAt(i);
        if (!item || !SortNextField(*item))
            return;
    }
}

bool TableSorter::SortNextField(const SortItem& item)
{
    const smart_ptr<I_FieldSortable> field = SortableOf(item.field);
    const smart_ptr<I_SM> map = field ? Get_SM(field, true) : smart_ptr<I_SM>();
    if (!map)
        return false;
    BreakTies(map, item.direction, 0);
    return true;
}

smart_ptr<BitSet> TableSorter::MakeGroupMap() const
{
    return mMapSet ? mMapSet->BuildGroupMap() : smart_ptr<BitSet>();
}

smart_ptr<ArraySet> TableSorter::MakeResult() const
{
    return mMapSet ? mMapSet->BuildSelection() : smart_ptr<ArraySet>();
}

JoinSorter::JoinSorter(const smart_ptr<I_Table>& joinTable, const smart_ptr<SortOrder>& order, bool makeGroups)
    : TableSorter(joinTable, smart_ptr<Set>(joinTable->SelectAllRecords()), order, makeGroups)
{
}

void JoinSorter::Sort()
{
    const SortItem* first = FirstItem();
    if (!first || get_Table()->get_RecordCount() == 0 || !get_Set())
        return;
    JoinKey key = JoinKeyOf(*first, *get_Set());
    if (!key.map)
        return;

    const smart_ptr<I_TableEx> table(get_Table());
    const smart_ptr<I_TableStorage_Join> join(table ? table->get_Storage() : smart_ptr<I_TableStorage>());
    if (!join)
        throw xInternalError(kErrInvalidParameter, "JoinSorter::Sort");
    const smart_ptr<MapSet> mapSet(new MapSetOnJoin(get_Set()->get_Count(), join));
    put_MapSet(mapSet);
    mapSet->LoadSet(get_Set());
    smart_ptr<I_SM> nullOrder;
    mapSet->LoadSM(FirstKeysOf(key.map, nullOrder), key.column);
    const smart_ptr<I_SM> values = nullOrder ? key.map : smart_ptr<I_SM>();
    key.map = nullptr;
    SortByFirstKeys(first->direction, values, key.column);
}

bool JoinSorter::SortNextField(const SortItem& item)
{
    const JoinKey key = JoinKeyOf(item, *get_Set());
    if (!key.map)
        return false;
    BreakTies(key.map, item.direction, key.column);
    return true;
}

I_TableSorter* CreateSorter(const smart_ptr<I_Table>& table, const smart_ptr<Set>& set,
                            const smart_ptr<SortOrder>& order, bool makeGroups)
{
    return new TableSorter(table, set, order, makeGroups);
}

I_TableSorter* CreateJoinSorter(const smart_ptr<I_Table>& joinTable, const smart_ptr<SortOrder>& order, bool makeGroups)
{
    return joinTable ? new JoinSorter(joinTable, order, makeGroups) : nullptr;
}

} // namespace qmx
