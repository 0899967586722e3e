#include "engine/index/sorting/TableSorter.h"

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Set.h"
#include "engine/interfaces/I_FieldSortable.h"
#include "engine/index/sorting/I_SM.h"
#include "engine/index/sorting/MapSet.h"
#include "engine/index/sorting/SM_Factory.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage_Join.h"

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

// The field whose sort map a key of a table sorter reads: the storage-owning field,
// else the item's own. A map is kept by the index it is attached to, so it must be
// made for the field that lives as long as that index, never for a column of a
// result table that shares the storage and goes with its table.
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

smart_ptr<I_SM> TableSorter::FirstKeysOf(const smart_ptr<I_SM>& map, smart_ptr<I_SM>& nullOrder)
{
    nullOrder = map->get_NullOrder();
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
    if (const smart_ptr<I_SM> nullOrder = map->get_NullOrder())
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
    const smart_ptr<I_SM> map = field ? Get_SM(KeyFieldOf(field), true) : smart_ptr<I_SM>();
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
    if (!first || get_Table()->get_RecordCount() == 0)
        return;
    const smart_ptr<I_FieldSortable> field = SortableOf(first->field);
    const smart_ptr<I_FieldSortable> keyField = field ? BrotherOf(*field) : smart_ptr<I_FieldSortable>();
    if (!keyField)
        return;
    const uint32_t column = JoinColumnOf(*field, *first);
    smart_ptr<I_SM> map = Get_SM(keyField, true);
    if (!map)
        return;

    const smart_ptr<I_TableEx> table(get_Table());
    const smart_ptr<I_TableStorage_Join> join(table ? table->get_Storage() : smart_ptr<I_TableStorage>());
    if (!join)
        throw xInternalError(kErrInvalidParameter, "JoinSorter::Sort");
    const smart_ptr<MapSet> mapSet(new MapSetOnJoin(get_Set()->get_Count(), join));
    put_MapSet(mapSet);
    mapSet->LoadSet(get_Set());
    smart_ptr<I_SM> nullOrder;
    mapSet->LoadSM(FirstKeysOf(map, nullOrder), column);
    const smart_ptr<I_SM> values = nullOrder ? map : smart_ptr<I_SM>();
    map = nullptr;
    SortByFirstKeys(first->direction, values, column);
}

bool JoinSorter::SortNextField(const SortItem& item)
{
    const smart_ptr<I_FieldSortable> field = SortableOf(item.field);
    const smart_ptr<I_FieldSortable> keyField = field ? BrotherOf(*field) : smart_ptr<I_FieldSortable>();
    const smart_ptr<I_SM> map = keyField ? Get_SM(keyField, true) : smart_ptr<I_SM>();
    if (!map)
        return false;
    BreakTies(map, item.direction, JoinColumnOf(*field, item));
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
