// Table_Indirect: ORDER BY from the order of an index. When the selection that
// Refresh made is the answer of one search of an index, or every record of the
// original table, and the first sort key is that index's field, the index already
// holds the records in the order the sorter would give: by the key's values (its
// sort map ranks the values in index order), equal values by ascending RecID. The
// order is then taken from the index instead of sorting.
//
// Taken only where it agrees with the sorter: ascending, or descending over a unique
// index (the exact reverse); a key that may repeat decides alone only when it is
// the single key. Records without a value (NULL) are not in the index: the whole
// table is taken only when the index holds as many records as the selection.
#include "engine/schema/tables/Table_Indirect.h"

#include <algorithm>

#include "base/object/I_TypedFields.h"
#include "base/sets/ArraySet.h"
#include "base/sets/Range.h"
#include "engine/index/I_Index.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/interfaces/I_FieldSortable.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/tables/ResultColumnCopy.h"
#include "engine/schema/tables/TableStorage_Indirect.h"

namespace qmx
{

namespace
{

constexpr uint32_t kAll = 0xFFFFFFFF;

// The field whose sort map the sorter reads for the item: the one that owns the
// column's storage.
smart_ptr<I_FieldEx> SortKeyOf(const SortItem& item)
{
    const smart_ptr<I_FieldEx> column(AsSortable(item.field));
    if (!column)
        return column;
    const smart_ptr<I_FieldEx> brother = column->get_Brother();
    return brother ? brother : column;
}

// The index that orders the key's values: none for a field indexed by its words.
smart_ptr<I_Index> ValueIndexOf(const I_FieldEx& key)
{
    if (!key.get_Indexed())
        return smart_ptr<I_Index>();
    if (const I_FldString* text = dynamic_cast<const I_FldString*>(&key))
        if (text->get_IndexByWords())
            return smart_ptr<I_Index>();
    const smart_ptr<I_FldStorage> storage = key.get_Storage();
    return storage ? storage->get_IndexFile(true) : smart_ptr<I_Index>();
}

smart_ptr<ArraySet> Reversed(const ArraySet& ids)
{
    smart_ptr<ArraySet> reversed(new ArraySet(ids.get_Count()));
    if (ids.get_Count() != 0)
        reversed->AppendItemsReverse(ids.get_End() - 1, ids.get_Count());
    return reversed;
}

} // namespace

void Table_Indirect::put_SortFollows(bool follows)
{
    mSortFollows = follows;
    if (!follows)
        ForgetRefreshedSelection();
}

void Table_Indirect::ForgetRefreshedSelection()
{
    // The copy was made for the selection that goes; its memory goes with it.
    mColumnCopy.reset();
    mRefreshedSelection = nullptr;
    mSelectsAll = false;
    mIndexOrder = IndexOrderedAnswer();
}

smart_ptr<ArraySet> Table_Indirect::SortedByIndex(const SortOrder& order) const
{
    if (!mRefreshedSelection || order.get_Count() == 0 || !order.get_ItemAt(1)->field)
        return smart_ptr<ArraySet>();
    const SortItem& first = *order.get_ItemAt(1);
    const smart_ptr<I_FieldEx> key = SortKeyOf(first);
    const smart_ptr<I_Index> index = key ? ValueIndexOf(*key) : smart_ptr<I_Index>();
    if (!index)
        return smart_ptr<ArraySet>();
    const bool ascending = first.direction == kOrderAscending;
    if (!index->get_IsUnique() && (!ascending || order.get_Count() > 1))
        return smart_ptr<ArraySet>();
    const smart_ptr<ArraySet> ids = RefreshedInIndexOrder(*key, *index);
    if (!ids || ascending)
        return ids;
    return Reversed(*ids);
}

smart_ptr<ArraySet> Table_Indirect::RefreshedInIndexOrder(const I_FieldEx& key, I_Index& index) const
{
    if (!mRefreshedSelection || !mSelection || mSelection->GetSelection().get() != mRefreshedSelection.get())
        return smart_ptr<ArraySet>();
    // Over another result the index would order that result's original records.
    if (!mOriginal || dynamic_cast<const Table_Indirect*>(mOriginal.get()))
        return smart_ptr<ArraySet>();
    const uint32_t count = mRefreshedSelection->get_Count();
    if (mIndexOrder.ids)
        return mIndexOrder.field.get() == &key && mIndexOrder.ids->get_Count() == count ? mIndexOrder.ids
                                                                                          : smart_ptr<ArraySet>();
    const smart_ptr<I_Table> table = key.get_Table();
    if (!mSelectsAll || table.get() != static_cast<const I_Table*>(mOriginal.get()) ||
        index.get_RecordCount() != count || count != mOriginal->get_RecordCount())
        return smart_ptr<ArraySet>();
    const smart_ptr<const Range> everyValue(new Range(true, nullptr, nullptr, true));
    const smart_ptr<ArraySet> all = index.FindAsArraySet(everyValue, kAll);
    return all && all->get_Count() == count ? all : smart_ptr<ArraySet>();
}

} // namespace qmx
