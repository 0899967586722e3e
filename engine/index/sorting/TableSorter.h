// qmx::TableSorter and qmx::JoinSorter: sorting by ranks. Every sort key has a sort
// map (SM_Factory.h) that gives each record the rank of its value, so records are
// ordered by unsigned 32-bit keys in a MapSet, never by comparing values: the first
// key orders the whole set, each further key re-orders only the runs still tied, and
// records tied on every key end in ascending id order. A key whose map cannot set its
// NULL records apart (I_SM::get_NullOrder) sorts by its null order first and then
// by the map, one level: its NULL records form one group below every value.
//
// A table sorter sorts record ids of one table. Every key's field is read through
// its storage-owning field (its brother) when it has one; when the first key's map
// fails to read (an xException), the field is reindexed and the read tried again,
// three attempts in all. A key without a sort map stops the sorting at its level.
//
// A join sorter sorts the 1-based rows of a join table; each key reads the record
// that the row holds for the key's joined table, except a column that the result
// over the join computes itself, whose values over each row rank the rows. It does
// not retry.
#pragma once

#include <cstdint>

#include "engine/index/sorting/SortOrder.h"
#include "engine/index/sorting/I_TableSorter.h"

namespace qmx
{

class I_SM;
class I_Table;
class MapSet;
class Set;

class TableSorter : public I_TableSorter
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Sort items without a field get the table's field at their field index (the
    // item keeps a plain pointer). With `makeGroups` the group map of every level
    // before a further key is kept.
    TableSorter(const smart_ptr<I_Table>& table, const smart_ptr<Set>& set, const smart_ptr<SortOrder>& order,
                bool makeGroups);
    ~TableSorter() override;

    // Rows: I_TableSorter (2052).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Nothing without a sort order, items or a non-empty set. A second call sorts
    // anew and appends to the groups again.
    void Sort() override;
    smart_ptr<BitSet> MakeGroupMap() const override;
    // Sorts the tied runs of the map set by id in place (a later MakeGroupMap sees
    // the same runs).
    smart_ptr<ArraySet> MakeResult() const override;
    smart_ptr<ArrayOfBitSets> GetAllGroups() const override { return mGroups; }

    // The levels of the second and later items.
    virtual void SortRest();
    // Breaks the ties by the item's map; false when the item's field has none.
    virtual bool SortNextField(const SortItem& item);

protected:
    const smart_ptr<I_Table>& get_Table() const { return mTable; }
    const smart_ptr<Set>& get_Set() const { return mSet; }
    uint16_t get_ItemCount() const { return mItemCount; }
    // The first item, or null when there is none.
    const SortItem* FirstItem() const;
    const smart_ptr<MapSet>& get_MapSet() const { return mMapSet; }
    void put_MapSet(const smart_ptr<MapSet>& mapSet);
    // The map whose keys the pairs are loaded with for a first key of `map`: its null
    // order when it has one, else the map itself.
    smart_ptr<I_SM> FirstKeysOf(const smart_ptr<I_SM>& map, smart_ptr<I_SM>& nullOrder) const;
    // Sorts all pairs by the first item's direction, breaks their ties by `values`
    // (the first key's own map, when the pairs hold its null order; else null) read at
    // `column`, then the further levels.
    void SortByFirstKeys(EOrder direction, const smart_ptr<I_SM>& values, uint32_t column);
    // Breaks the ties of the map set by `map` (by its null order first, when it has
    // one) read at `column`.
    void BreakTies(const smart_ptr<I_SM>& map, EOrder direction, uint32_t column);
    // Whether the records the maps are read at may be RecID 0: the rows of a join.
    virtual bool get_MayMissRecords() const { return false; }

private:
    smart_ptr<I_Table> mTable;
    smart_ptr<Set> mSet;
    smart_ptr<SortOrder> mOrder;
    bool mMakeGroups;
    uint16_t mItemCount;
    smart_ptr<MapSet> mMapSet;
    smart_ptr<ArrayOfBitSets> mGroups;
};

class JoinSorter : public TableSorter
{
public:
    // The set is every row of the join table.
    JoinSorter(const smart_ptr<I_Table>& joinTable, const smart_ptr<SortOrder>& order, bool makeGroups);

    // Nothing for an empty join table or without items, and nothing when the first
    // item's field has no storage-owning field or no sort map. A table whose storage
    // is not a join storage throws xInternalError ERR_INTERNAL_INVALID_PARAMETER.
    void Sort() override;
    bool SortNextField(const SortItem& item) override;

protected:
    // An outer join's row misses the record of a table, even of a column that holds
    // no NULL: it sorts and groups as a NULL.
    bool get_MayMissRecords() const override { return true; }
};

// A new sorter, held by no reference yet: the caller's smart_ptr takes the first.
I_TableSorter* CreateSorter(const smart_ptr<I_Table>& table, const smart_ptr<Set>& set,
                            const smart_ptr<SortOrder>& order, bool makeGroups);
// The same over all rows of a join table; null without a table.
I_TableSorter* CreateJoinSorter(const smart_ptr<I_Table>& joinTable, const smart_ptr<SortOrder>& order,
                                bool makeGroups);

} // namespace qmx
