// qmx::MapSet: an array of (key, id) pairs, each two unsigned 32-bit words, key
// first. The sorters order records by the keys of their sort maps in it, and the
// bulk build of numeric indexes hands the sorted pairs of a field to its index
// (Index_Imp::LoadMapSet).
//
// Keys of field values: for the unsigned types (Byte, Unsigned Short, Unsigned
// Medium, Unsigned Long, Unsigned Long Long and Time) the value itself; for every
// other type the value as a signed 32-bit number plus kSignedKeyBias, so that the
// unsigned order of the keys is the order of the values, negative ones included.
//
// Sorting works level by level: the keys of the first sort map order the pairs;
// SortSorted breaks the ties of the current keys by a further map and leaves dense
// group numbers from 1 as the keys; the remaining ties are ordered by id ascending
// (SortGroupsByRecID). The pair sorts work in place over inclusive ranges
// [first, last]; the key sorts order equal keys by id ascending.
//
// qmx::MapSetOnJoin: the ids are 1-based rows of a join table, and a key is the rank
// of the record that the row holds for the joined table of the given column, or of
// the row itself for column 0.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "engine/index/sorting/SortOrder.h"

namespace qmx
{

class ArraySet;
class BitSet;
class I_SM;
class I_TableStorage_Join;
class I_Value;
class Set;

constexpr uint32_t kSignedKeyBias = 0x80000000;

// Type codes 3, 5, 7, 9, 11 and 17.
bool IsUnsignedKeyType(uint32_t type);

// Puts the value that `key` stands for into `value` (of the type the key was made
// from).
void PutKeyIntoValue(uint32_t key, I_Value& value);

class MapSet : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    struct Item
    {
        uint32_t key;
        uint32_t id;
    };

    // `count` pairs of zeros; never resized. Direction ascending, ties assumed.
    explicit MapSet(uint32_t count);
    ~MapSet() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint32_t get_Count() const { return mCount; }
    // Null when the count is 0.
    Item* get_Items() const { return mItems.get(); }
    EOrder get_Direction() const { return mDirection; }
    void put_Direction(EOrder direction) { mDirection = direction; }
    // Some two adjacent pairs have equal keys (as far as Analyse or SortSorted last
    // found; true before either ran).
    bool get_HasTies() const { return mHasTies; }

    // The keys of all pairs from the map (nothing without pairs or map). The column
    // is used by MapSetOnJoin only.
    virtual void LoadSM(const smart_ptr<I_SM>& map, uint32_t column);
    // For each pair of [first, last): key = the map's key of the pair's id.
    virtual void CopyToMap(uint32_t first, uint32_t last, const smart_ptr<I_SM>& map, uint32_t column);

    // The set's ids into the id words in ascending order, at most count of them.
    // Sorts the set first when it is not sorted (the caller's set changes).
    void LoadSet(const smart_ptr<Set>& set);

    // By key ascending, by key descending, by id ascending; [first, last] inclusive.
    // A range that does not lie within the pairs is left alone.
    void qsort(uint32_t first, uint32_t last);
    void qsort_desc(uint32_t first, uint32_t last);
    void qsort_id(uint32_t first, uint32_t last);

    // The has-ties flag from the current keys (false for fewer than two pairs).
    void Analyse();
    // Breaks the ties of the current keys by the keys of `map` in `order` (1
    // ascending); afterwards the keys are dense group numbers from 1 in sorted order
    // and the has-ties flag tells whether some group holds more than one pair.
    void SortSorted(const smart_ptr<I_SM>& map, EOrder order, uint32_t column);
    // When ties are flagged: every run of equal keys by id ascending.
    void SortGroupsByRecID();
    // SortGroupsByRecID, then a new array set of the ids in pair order.
    smart_ptr<ArraySet> BuildSelection();
    // A new bit set of count bits: with ties, the 1-based position of the first pair
    // of every run of equal keys; without, every bit.
    smart_ptr<BitSet> BuildGroupMap() const;

private:
    // Calls `run` with [first, end) of every run of equal keys, in order. The run's
    // end is found before `run` is called, which may rewrite the keys of its run.
    template <class F> void ForEachRun(F run) const;

    std::unique_ptr<Item[]> mItems;
    uint32_t mCount;
    EOrder mDirection = kOrderAscending;
    bool mHasTies = true;
};

class MapSetOnJoin : public MapSet
{
public:
    MapSetOnJoin(uint32_t count, const smart_ptr<I_TableStorage_Join>& join);
    ~MapSetOnJoin() override;

    // CopyToMap over all pairs with `column`.
    void LoadSM(const smart_ptr<I_SM>& map, uint32_t column) override;
    // key = the map's key of the record that row id holds for the table at `column`
    // (1-based; GetRowColumn(id - 1, column - 1)); for column 0 the key of the row
    // itself, from a map of the join's rows (a column the result computes over each
    // row).
    void CopyToMap(uint32_t first, uint32_t last, const smart_ptr<I_SM>& map, uint32_t column) override;

private:
    smart_ptr<I_TableStorage_Join> mJoin;
};

} // namespace qmx
