/*
 * Checks the hash function and the name map built on it. The map keeps its entries sorted by the
 * hash of the lower-cased name, finds a hash by binary search, and tells names with equal hashes
 * apart by comparing the names themselves. Positions start at 1. A change counter lets callers
 * keep an earlier look-up result, so the last test follows it through every kind of change.
 */
#include "engine/schema/HashMap.h"

#include <string>
#include <unordered_map>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "tests/engine/database/IcuTestBinding.h"

namespace qmx
{
namespace
{

using HashMapTest = test::IcuTest;

// Values of an independent implementation of the published steps, over every tail
// length, signed tail bytes (0xE9, 0xFF) and UTF-16 text.
TEST(SuperFastHashTest, KnownValues)
{
    struct Case
    {
        const char* data;
        int32_t length;
        uint32_t hash;
    };
    // The first three rows give 0 for no bytes, a null pointer and a negative length; the null row
    // has length 4, so the pointer alone decides it. The hash works in blocks of four bytes:
    // lengths 1, 2, 3, 4, 5 and 11 leave tails of 1, 2, 3, 0, 1 and 3.
    const Case cases[] = {
        {"", 0, 0u},
        {nullptr, 4, 0u},
        {"abcd", -1, 0u},
        {"a", 1, 0x4866210bu},
        {"ab", 2, 0x8d55535eu},
        {"abc", 3, 0x1d272c17u},
        {"abcd", 4, 0x1cb7712cu},
        {"abcde", 5, 0x257dc0dau},
        {"hello world", 11, 0x0721b312u},
        {"\xe9", 1, 0x5f3e367fu},
        {"ab\xff", 3, 0x2127e9bau},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hash, SuperFastHash(c.data, c.length)) << (c.data ? c.data : "null") << " " << c.length;
}

TEST_F(HashMapTest, NameHashIsTheHashOfTheLowerCasedUnits)
{
    // A fixed value is needed here: comparing two spellings alone would also pass if names were
    // folded to upper case.
    EXPECT_EQ(0xff81cfb3u, HashMap::GetHashOf(String("Customers")));
    EXPECT_EQ(0xff81cfb3u, HashMap::GetHashOf(u"CUSTOMERS", -1));
}

TEST_F(HashMapTest, FindsIgnoringCaseAndHashIgnoresCase)
{
    String customers("Customers");
    String orders("Orders");
    // Both hold 0, so only their addresses tell the two entries apart.
    int first = 0, second = 0;
    HashMap map;
    map.Add(customers, &first);
    map.Add(orders, &second);

    EXPECT_EQ(HashMap::GetHashOf(String("CUSTOMERS")), HashMap::GetHashOf(customers));
    EXPECT_EQ(&first, map.Find(String("CUSTOMERS")));
    EXPECT_EQ(&second, map.Find(String("orders")));
    EXPECT_EQ(nullptr, map.Find(String("Customer")));
    // -1: up to the terminating zero.
    EXPECT_EQ(&first, map.Find(u"customers", -1));
    // The length stops the name after nine units, so XYZ takes no part.
    EXPECT_EQ(&first, map.Find(u"customersXYZ", 9));
    EXPECT_EQ(0u, HashMap::GetHashOf(String()));
    EXPECT_EQ(0u, HashMap::GetHashOf(u"", -1));
    EXPECT_EQ(nullptr, HashMap().Find(customers));
}

TEST_F(HashMapTest, ItemsStayInHashOrder)
{
    std::vector<String> names;
    for (int i = 0; i < 40; ++i)
        names.emplace_back((std::string("name") + std::to_string(i)).c_str());
    HashMap map;
    // The map is given the addresses of the vector's elements. The vector must not grow from here
    // on, which is why it is filled in a loop of its own.
    for (String& name : names)
        map.Add(name, &name);
    ASSERT_EQ(40u, map.get_Count());
    // Starts at 2 so that position i - 1 exists. Equal neighbours are allowed, since hashes may
    // collide.
    for (uint32_t i = 2; i <= map.get_Count(); ++i)
        EXPECT_LE(map.get_ItemAt(i - 1).hash, map.get_ItemAt(i).hash);
    for (String& name : names)
        EXPECT_EQ(&name, map.Find(name));

    uint32_t position = 0;
    EXPECT_TRUE(map.BSearch(map.get_ItemAt(1).hash, position));
    EXPECT_EQ(1u, position);
    const uint32_t last = map.get_ItemAt(40).hash;
    // Without this check last + 1 could wrap to 0, which would sort before the entries instead of
    // after them.
    ASSERT_LT(last, 0xFFFFFFFFu);
    // A miss reports where the hash would be inserted: 40 entries give 41. The empty map is the
    // exception and reports 0, not 1.
    EXPECT_FALSE(map.BSearch(last + 1, position));
    EXPECT_EQ(41u, position) << "past the end";
    EXPECT_FALSE(HashMap().BSearch(5, position));
    EXPECT_EQ(0u, position) << "empty map";
}

// Two different names whose lower-cased forms hash alike, found among generated
// names (a 32-bit hash collides within some 10^5 names).
std::pair<std::string, std::string> CollidingNames()
{
    std::unordered_map<uint32_t, std::string> seen;
    // With evenly spread hashes, two million names make about 2,000,000² / 2 / 2³² = 465 colliding
    // pairs, so the search ends long before the limit.
    for (int i = 0; i < 2000000; ++i)
    {
        const std::string name = "t" + std::to_string(i);
        const uint32_t hash = HashMap::GetHashOf(String(name.c_str()));
        // When the hash is already present, emplace leaves the map alone and returns the earlier
        // entry, so it->second is the other name of the pair.
        auto [it, fresh] = seen.emplace(hash, name);
        if (!fresh)
            return {it->second, name};
    }
    // Two empty strings mean that no pair was found; the caller asserts on that.
    return {};
}

TEST_F(HashMapTest, CollidingNamesAreBothFoundAndRemovedApart)
{
    const auto [a, b] = CollidingNames();
    ASSERT_FALSE(a.empty());
    String first(a.c_str()), second(b.c_str());
    ASSERT_EQ(HashMap::GetHashOf(first), HashMap::GetHashOf(second));
    int x = 0, y = 0;
    HashMap map;
    map.Add(first, &x);
    map.Add(second, &y);
    EXPECT_EQ(&y, map.get_ItemAt(1).object) << "the newer entry stands first";
    EXPECT_EQ(&x, map.Find(first));
    EXPECT_EQ(&y, map.Find(second));

    // The removed entry stands in front here. Adding it again puts it back in front, so the next
    // Remove has to reach past it to the entry behind; both places are covered.
    EXPECT_TRUE(map.Remove(second, &y));
    EXPECT_EQ(nullptr, map.Find(second));
    EXPECT_EQ(&x, map.Find(first));
    map.Add(second, &y);
    EXPECT_TRUE(map.Remove(first, &x));
    EXPECT_EQ(&y, map.Find(second));
    EXPECT_EQ(nullptr, map.Find(first));
}

TEST_F(HashMapTest, ChangeMovesTheEntryOnlyWhenTheOldOneIsThere)
{
    String oldName("Customers"), newName("Clients"), other("Other");
    int object = 0, stranger = 0;
    HashMap map;
    map.Add(oldName, &object);

    // The old name and the object must both match. A refused change leaves the old entry in place
    // and does not add the new name.
    EXPECT_FALSE(map.Change(other, newName, &object)) << "unknown old name";
    EXPECT_FALSE(map.Change(oldName, newName, &stranger)) << "known name, other object";
    EXPECT_EQ(1u, map.get_Count());
    EXPECT_EQ(nullptr, map.Find(newName));

    EXPECT_TRUE(map.Change(oldName, newName, &object));
    EXPECT_EQ(1u, map.get_Count());
    EXPECT_EQ(&object, map.Find(String("CLIENTS")));
    EXPECT_EQ(nullptr, map.Find(oldName));
    EXPECT_FALSE(map.Remove(oldName, &object));
}

// Holders of an earlier look-up trust it while the count stands still, so every
// change of the entries must move it and nothing else may.
TEST_F(HashMapTest, TheChangeCountMovesWithEveryChangeOfTheEntriesOnly)
{
    String name("Customers"), newName("Clients");
    int object = 0, stranger = 0;
    HashMap map;
    uint32_t seen = map.get_Changes();
    // Reports whether the counter moved since the last call and takes the new value as the next
    // starting point, so each check covers only the steps just before it.
    const auto moved = [&]
    {
        const bool result = map.get_Changes() != seen;
        seen = map.get_Changes();
        return result;
    };
    map.Add(name, &object);
    EXPECT_TRUE(moved()) << "Add";
    map.Find(name);
    EXPECT_FALSE(map.Remove(name, &stranger));
    EXPECT_FALSE(map.Change(newName, name, &object));
    EXPECT_FALSE(moved()) << "look-ups and refused changes";
    EXPECT_TRUE(map.Change(name, newName, &object));
    EXPECT_TRUE(moved()) << "Change";
    EXPECT_TRUE(map.Remove(newName, &object));
    EXPECT_TRUE(moved()) << "Remove";
    map.Add(name, &object);
    // The result is dropped on purpose: the call absorbs the move made by Add, so that the next
    // check sees Clear alone.
    moved();
    map.Clear();
    EXPECT_TRUE(moved()) << "Clear";
    EXPECT_EQ(0u, map.get_Count());
    EXPECT_EQ(nullptr, map.Find(name));

    // An entry added as not counted is found like any other, moves the count neither
    // way, and counts once it is renamed.
    String chosen("tmp_table_7");
    map.Add(chosen, &stranger, false);
    EXPECT_FALSE(moved()) << "uncounted Add";
    EXPECT_EQ(&stranger, map.Find(chosen));
    EXPECT_TRUE(map.Remove(chosen, &stranger));
    EXPECT_FALSE(moved()) << "uncounted Remove";
    map.Add(chosen, &stranger, false);
    // The renamed entry loses its uncounted state, which is why removing it below moves the
    // counter while removing it under its first name did not.
    EXPECT_TRUE(map.Change(chosen, newName, &stranger));
    EXPECT_TRUE(moved()) << "renamed uncounted entry";
    EXPECT_TRUE(map.Remove(newName, &stranger));
    EXPECT_TRUE(moved()) << "Remove of the renamed entry";
}

} // namespace
} // namespace qmx
