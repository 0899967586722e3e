/*
 * Tests the array of (key, id) pairs that index sorting works on. A map is filled with ids from a
 * set, gets its keys from a sort map, is sorted, has ties broken by a further sort level, and ends
 * as a selection of ids and a bit set of group starts. ListMap plays the sort map and records
 * which ids are read, so tests can also check that no needless key is fetched. The last test
 * repeats the loading for rows of a join.
 */
#include "engine/index/sorting/MapSet.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/index/sorting/I_SM.h"
#include "tests/engine/index/IndexTestKit.h"
#include "tests/engine/index/SortTestKit.h"

namespace qmx
{
namespace
{

using test::IdsOf;
using Pairs = std::vector<std::pair<uint32_t, uint32_t>>; // (key, id)

// A sort map over a fixed list of keys (key of id i at i - 1); it records the ids
// it is asked for.
class ListMap : public I_SM
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit ListMap(std::vector<uint32_t> keys) : mKeys(std::move(keys)) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_SM, OffsetOf<I_SM>(this)}, {0, 0}};
        return table;
    }

    // Ids count from 1, and id 0, which stands for no record, has key 0. An id past the list makes
    // at() throw, so a wrong id cannot pass unnoticed.
    uint32_t Get(uint32_t recID) override
    {
        asked.push_back(recID);
        return recID == 0 ? 0 : mKeys.at(recID - 1);
    }

    // The code under test should need Get alone. The methods with a result have no return
    // statement, so they depend on UnexpectedCall not returning.
    bool get_Exists() const override { test::UnexpectedCall("ListMap::get_Exists"); }
    bool get_IsOpen() const override { test::UnexpectedCall("ListMap::get_IsOpen"); }
    bool get_IsReadOnly() const override { test::UnexpectedCall("ListMap::get_IsReadOnly"); }
    uint64_t get_Size() const override { test::UnexpectedCall("ListMap::get_Size"); }
    void Create() override { test::UnexpectedCall("ListMap::Create"); }
    void Open() override { test::UnexpectedCall("ListMap::Open"); }
    void Close() override { test::UnexpectedCall("ListMap::Close"); }
    void Flush() override { test::UnexpectedCall("ListMap::Flush"); }
    void ThrowOut() override { test::UnexpectedCall("ListMap::ThrowOut"); }
    uint32_t get_ItemCount() const override { test::UnexpectedCall("ListMap::get_ItemCount"); }
    bool get_IsOrphan() const override { test::UnexpectedCall("ListMap::get_IsOrphan"); }
    uint32_t get_ItemSize() const override { test::UnexpectedCall("ListMap::get_ItemSize"); }
    bool get_HaveOwnStorage() const override { test::UnexpectedCall("ListMap::get_HaveOwnStorage"); }
    void Set(uint32_t, uint32_t) override { test::UnexpectedCall("ListMap::Set"); }
    smart_ptr<ArraySet> GetReverse() override { test::UnexpectedCall("ListMap::GetReverse"); }
    bool OnRecordAdd(uint32_t, bool, uint32_t) override { test::UnexpectedCall("ListMap::OnRecordAdd"); }

    std::vector<uint32_t> asked;

private:
    std::vector<uint32_t> mKeys;
};

smart_ptr<MapSet> MapOf(const Pairs& pairs)
{
    smart_ptr<MapSet> map(new MapSet(static_cast<uint32_t>(pairs.size())));
    for (size_t i = 0; i < pairs.size(); ++i)
        map->get_Items()[i] = {pairs[i].first, pairs[i].second};
    return map;
}

Pairs PairsOf(const MapSet& map)
{
    Pairs pairs;
    for (uint32_t i = 0; i < map.get_Count(); ++i)
        pairs.push_back({map.get_Items()[i].key, map.get_Items()[i].id});
    return pairs;
}

// The reference count lives in the object, so a second smart_ptr made from the raw pointer shares
// the ownership.
std::vector<uint32_t> BitsOf(const smart_ptr<BitSet>& bits)
{
    return IdsOf(smart_ptr<Set>(bits.get()));
}

TEST(MapSetSorts, SortsOrderWholePairsEqualKeysByIdAndLeaveTheRestAlone)
{
    std::mt19937 random(7);
    for (uint32_t n : {1u, 2u, 3u, 10u, 257u})
    {
        SCOPED_TRACE(n);
        Pairs pairs;
        // Few distinct keys make many ties, while ids stay unique, so each order has just one
        // right result. The key 0xFFFFFFFF would come before 0 if keys were compared as signed
        // numbers.
        for (uint32_t i = 0; i < n; ++i)
            pairs.push_back({random() % 5 == 0 ? 0xFFFFFFFFu : random() % 8, i + 1});
        // Sorting [1, n - 2] must leave the first and the last pair where they are.
        const uint32_t first = n > 2 ? 1 : 0;
        const uint32_t last = n > 2 ? n - 2 : n - 1;
        struct Order
        {
            const char* what;
            void (MapSet::*sort)(uint32_t, uint32_t);
            bool (*before)(const std::pair<uint32_t, uint32_t>&, const std::pair<uint32_t, uint32_t>&);
        };
        const Order orders[] = {
            {"qsort", &MapSet::qsort,
             [](const auto& a, const auto& b)
             { return a.first < b.first || (a.first == b.first && a.second < b.second); }},
            {"qsort_desc", &MapSet::qsort_desc,
             [](const auto& a, const auto& b)
             { return a.first > b.first || (a.first == b.first && a.second < b.second); }},
            {"qsort_id", &MapSet::qsort_id, [](const auto& a, const auto& b) { return a.second < b.second; }},
        };
        for (const Order& order : orders)
        {
            SCOPED_TRACE(order.what);
            Pairs shuffled = pairs;
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            const smart_ptr<MapSet> map = MapOf(shuffled);
            ((*map).*order.sort)(first, last);
            const Pairs sorted = PairsOf(*map);
            if (n > 2)
            {
                EXPECT_EQ(shuffled.front(), sorted.front());
                EXPECT_EQ(shuffled.back(), sorted.back());
            }
            EXPECT_TRUE(std::is_sorted(sorted.begin() + first, sorted.begin() + last + 1, order.before));
            Pairs expected = shuffled;
            Pairs got = sorted;
            // Sorting both copies the same way shows that no pair was lost, doubled or torn apart.
            std::sort(expected.begin(), expected.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(expected, got);
        }
    }
}

TEST(MapSetSorts, RangesOutsideThePairsAreLeftAlone)
{
    const Pairs pairs = {{3, 1}, {1, 2}, {2, 3}};
    const smart_ptr<MapSet> map = MapOf(pairs);
    // Bounds are inclusive, so with three pairs the last valid index is 2. A bad range is ignored
    // as a whole, not cut to fit: sorting 0 to 2 here would have changed the order. The other
    // calls have first after last, and both bounds outside.
    map->qsort(0, 3);
    map->qsort_desc(2, 1);
    map->qsort_id(5, 9);
    EXPECT_EQ(pairs, PairsOf(*map));
    const smart_ptr<MapSet> empty(new MapSet(0));
    // Even index 0 is out of range in an empty map, which has no array at all.
    empty->qsort(0, 0);
    EXPECT_EQ(nullptr, empty->get_Items());
}

TEST(MapSetLoading, LoadSetTakesIdsInAscendingOrderAndSortsTheCallersSet)
{
    smart_ptr<ArraySet> set(new ArraySet(4));
    for (uint32_t id : {9u, 2u, 5u})
        set->Append(id);
    // The ids were appended out of order, and the flag has to say so, or the set could pass for
    // sorted and be read as 9, 2, 5.
    set->put_IsSorted(false);
    const smart_ptr<MapSet> map(new MapSet(3));
    map->LoadSet(smart_ptr<Set>(set.get()));
    EXPECT_EQ((Pairs{{0, 2}, {0, 5}, {0, 9}}), PairsOf(*map));
    EXPECT_TRUE(set->get_IsSorted());

    // More ids than pairs: the pairs take the first ones.
    const smart_ptr<MapSet> small(new MapSet(2));
    small->LoadSet(smart_ptr<Set>(set.get()));
    EXPECT_EQ((Pairs{{0, 2}, {0, 5}}), PairsOf(*small));
}

TEST(MapSetLoading, LoadSMAndCopyToMapReadTheKeysOfTheIds)
{
    const smart_ptr<ListMap> keys(new ListMap({40, 10, 30}));
    const smart_ptr<MapSet> map = MapOf({{0, 3}, {0, 1}, {0, 2}});
    // The key comes from the id of a pair, not from its position: the first pair has id 3 and gets
    // 30, the third key. The pairs keep their places.
    map->LoadSM(smart_ptr<I_SM>(keys.get()), 7);
    EXPECT_EQ((Pairs{{30, 3}, {40, 1}, {10, 2}}), PairsOf(*map));

    // Here the end is exclusive, unlike in the sorts: only position 1 is read. Its id 1 gets key
    // 1, while position 2 keeps 10 where the new map would have given 3.
    map->CopyToMap(1, 2, smart_ptr<I_SM>(new ListMap({1, 2, 3})), 0);
    EXPECT_EQ((Pairs{{30, 3}, {1, 1}, {10, 2}}), PairsOf(*map));
}

TEST(MapSetLevels, AnalyseFindsAdjacentEqualKeys)
{
    const struct
    {
        Pairs pairs;
        bool ties;
    } cases[] = {
        {{}, false},
        {{{5, 1}}, false},
        {{{1, 1}, {2, 2}, {3, 3}}, false},
        {{{1, 1}, {2, 2}, {2, 3}}, true},
    };
    for (const auto& c : cases)
    {
        const smart_ptr<MapSet> map = MapOf(c.pairs);
        // Ties are assumed until Analyse has looked, so a map that was not analysed is treated as
        // if it had some.
        EXPECT_TRUE(map->get_HasTies());
        map->Analyse();
        EXPECT_EQ(c.ties, map->get_HasTies()) << c.pairs.size();
    }
}

TEST(MapSetLevels, SortSortedBreaksTiesIntoDenseGroups)
{
    // Level one: ids 1, 2, 3 tied, id 4 alone. Level two: keys by id 5, 3, 5, 9.
    const struct
    {
        EOrder order;
        Pairs expected;
        bool ties;
    } cases[] = {
        {kOrderAscending, {{1, 2}, {2, 1}, {2, 3}, {3, 4}}, true},
        {kOrderDescending, {{1, 1}, {1, 3}, {2, 2}, {3, 4}}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.order);
        const smart_ptr<MapSet> map = MapOf({{7, 1}, {7, 2}, {7, 3}, {8, 4}});
        const smart_ptr<ListMap> keys(new ListMap({5, 3, 5, 9}));
        // Equal keys must already lie next to each other, since only runs are sorted again.
        // Ascending, id 2 (key 3) comes before ids 1 and 3 (key 5), and the groups are numbered 1,
        // 2, 2 and then 3 for id 4. Descending turns the order round inside the run only, so id 4
        // stays last.
        map->SortSorted(smart_ptr<I_SM>(keys.get()), c.order, 0);
        Pairs got = PairsOf(*map);
        // Ids 1 and 3 stay tied; their order is the heap sort's.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(c.expected, got);
        EXPECT_EQ(c.ties, map->get_HasTies());
        EXPECT_EQ(c.order, map->get_Direction());
        // Only the tied run is read.
        std::sort(keys->asked.begin(), keys->asked.end());
        EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), keys->asked);
    }

    // Id 3 has the lowest second key, 0, but stays behind the others because the first level has
    // already placed it. With all ties broken, the new keys are simply 1, 2, 3.
    const smart_ptr<MapSet> distinct = MapOf({{7, 1}, {7, 2}, {9, 3}});
    distinct->SortSorted(smart_ptr<I_SM>(new ListMap({2, 1, 0})), kOrderAscending, 0);
    EXPECT_EQ((Pairs{{1, 2}, {2, 1}, {3, 3}}), PairsOf(*distinct));
    EXPECT_FALSE(distinct->get_HasTies());
}

TEST(MapSetResults, SelectionOrdersTiesByIdAndGroupMapMarksRunStarts)
{
    // Group starts are positions counted from 1: the run of key 1 starts at position 1 and that of
    // key 2 at position 3. Inside the runs the ids are deliberately out of order.
    const smart_ptr<MapSet> map = MapOf({{1, 3}, {1, 1}, {2, 5}, {2, 4}, {2, 2}});
    EXPECT_EQ((std::vector<uint32_t>{1, 3}), BitsOf(map->BuildGroupMap()));
    const smart_ptr<ArraySet> selection = map->BuildSelection();
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 2, 4, 5}), IdsOf(smart_ptr<Set>(selection.get())));
    EXPECT_EQ(5u, selection->get_Count());
    // The runs are sorted in place, and stay the runs the group map sees.
    EXPECT_EQ((Pairs{{1, 1}, {1, 3}, {2, 2}, {2, 4}, {2, 5}}), PairsOf(*map));
    EXPECT_EQ((std::vector<uint32_t>{1, 3}), BitsOf(map->BuildGroupMap()));

    // Without ties nothing is reordered and every position starts a group.
    const smart_ptr<MapSet> unique = MapOf({{1, 3}, {2, 1}, {3, 2}});
    // Without this call the map would still count as having ties, and the shortcut for unique keys
    // would not be tested.
    unique->Analyse();
    EXPECT_EQ((std::vector<uint32_t>{3, 1, 2}), IdsOf(smart_ptr<Set>(unique->BuildSelection().get())));
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), BitsOf(unique->BuildGroupMap()));
}

using MapSetOnJoinTest = test::SortFixture;

TEST_F(MapSetOnJoinTest, KeysAreTheRanksOfTheRecordsTheRowsHold)
{
    const smart_ptr<test::SortTableStorage> join(new test::SortTableStorage);
    // Each row lists the records it holds, one for each column. Column 2 holds records 3, 0 and 1,
    // whose ranks are 20, none and 30, so the keys become 20, 0 and 30. The join is asked with row
    // and column counted from 0, hence the calls (0, 1), (1, 1) and (2, 1).
    join->rows = {{1, 3}, {2, 0}, {3, 1}};
    const smart_ptr<MapSetOnJoin> map(new MapSetOnJoin(3, smart_ptr<I_TableStorage_Join>(join.get())));
    smart_ptr<BitSet> rows(new BitSet(3));
    rows->SetAll();
    map->LoadSet(smart_ptr<Set>(rows.get()));
    const smart_ptr<ListMap> ranks(new ListMap({30, 10, 20}));
    map->LoadSM(smart_ptr<I_SM>(ranks.get()), 2);
    EXPECT_EQ((Pairs{{20, 1}, {0, 2}, {30, 3}}), PairsOf(*map));
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 1}, {2, 1}}), join->rowColumnCalls);

    // Column 0 reads a map of the rows themselves, without the join's records.
    map->CopyToMap(0, 3, smart_ptr<I_SM>(ranks.get()), 0);
    // The row ids 1, 2, 3 now read the ranks directly, and the call count stays at the three made
    // by LoadSM.
    EXPECT_EQ((Pairs{{30, 1}, {10, 2}, {20, 3}}), PairsOf(*map));
    EXPECT_EQ(3u, join->rowColumnCalls.size());
}

} // namespace
} // namespace qmx
