/*
 * Checks the array templates for plain values, raw pointers, smart pointers and class objects:
 * growth, insertion, removal, resizing, copying and who destroys the items. Positions start at
 * one, and zero means "before the first item" for an insertion and "not found" for a search.
 * Counted objects add to a counter when destroyed, so a test can tell deletion from mere removal.
 * The counter is declared before the array, because the array's destructor may still add to it.
 */
#include "base/object/Array.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tests/base/object/Counted.h"

namespace qmx
{
namespace
{

using test::Counted;
using Ptrs = ArrayOfPtrs<Counted*>;
using SmartPtrs = ArrayOfSmartPtrs<smart_ptr<Counted>>;
using Simples = ArrayOfSimples<uint32_t>;

// Copies the contents into a vector, so that a whole array can be compared at once; the loop
// includes get_Count because positions start at one.
std::vector<uint32_t> Items(const Simples& array)
{
    std::vector<uint32_t> items;
    for (uint32_t i = 1; i <= array.get_Count(); ++i)
        items.push_back(array.get_ItemAt(i));
    return items;
}

void Fill(Simples& array, std::initializer_list<uint32_t> items)
{
    for (uint32_t item : items)
        array.AddItem(item);
}

TEST(ArrayTest, GrowsByDoublingFromTen)
{
    Simples array(0, false);
    EXPECT_EQ(array.get_Capacity(), 0u);
    const struct
    {
        // The rows continue on one array, so appends is a running total. The first item gives room
        // for 10, the 11th doubles it to 20, the 21st to 40 and the 41st to 80.
        uint32_t appends;
        uint32_t capacity;
    } cases[] = {{1, 10}, {10, 10}, {11, 20}, {20, 20}, {21, 40}, {41, 80}};
    uint32_t appended = 0;
    for (const auto& c : cases)
    {
        while (appended < c.appends)
            array.AddItem(++appended * 7);
        EXPECT_EQ(array.get_Capacity(), c.capacity) << "after " << c.appends << " appends";
        EXPECT_EQ(array.get_Count(), c.appends);
    }
    // Each item was stored as seven times its position, so one lost or moved while growing shows
    // up here.
    for (uint32_t i = 1; i <= array.get_Count(); ++i)
        ASSERT_EQ(array.get_ItemAt(i), i * 7) << "item " << i << " lost while growing";
}

TEST(ArrayTest, InsertAfterAtPositions)
{
    // The new item goes behind the given position: 0 puts it first, and 8, beyond the three items,
    // appends it. With capacity 3 the array is full, so the insertion doubles the room to 6.
    const struct
    {
        uint32_t capacity;
        uint32_t position;
        std::vector<uint32_t> expected;
        uint32_t expectedCapacity;
    } cases[] = {
        {10, 0, {9, 1, 2, 3}, 10}, {10, 1, {1, 9, 2, 3}, 10}, {10, 3, {1, 2, 3, 9}, 10},
        {10, 8, {1, 2, 3, 9}, 10}, {3, 0, {9, 1, 2, 3}, 6},   {3, 2, {1, 2, 9, 3}, 6},
    };
    for (const auto& c : cases)
    {
        Simples array(c.capacity, false);
        Fill(array, {1, 2, 3});
        array.InsertAfterAt(9, c.position);
        EXPECT_EQ(Items(array), c.expected) << "position " << c.position << ", capacity " << c.capacity;
        EXPECT_EQ(array.get_Capacity(), c.expectedCapacity);
    }
}

// An array made with room takes its slots with the first item, whichever way it
// comes; the room asked for stays the capacity, and a copy made before any item is
// just as usable.
TEST(ArrayTest, AnArrayWithRoomTakesItsFirstItemsInEveryWay)
{
    const struct
    {
        const char* way;
        void (*put)(Simples&);
        std::vector<uint32_t> expected;
    } cases[] = {
        {"AddItem", [](Simples& a) { a.AddItem(7); }, {7}},
        {"InsertAfterAt", [](Simples& a) { a.InsertAfterAt(7, 0); }, {7}},
        {"SetItemsCount within the room", [](Simples& a) { a.SetItemsCount(3); }, {0, 0, 0}},
        {"SetItemsCount then AddItem", [](Simples& a) { a.SetItemsCount(2); a.AddItem(7); }, {0, 0, 7}},
    };
    for (const auto& c : cases)
    {
        Simples array(4, false);
        // The copy is taken while the original has no items, and both then go through the same
        // steps, which shows that neither relies on the other's storage.
        const smart_ptr<Simples> copy(new Simples(array));
        c.put(array);
        c.put(*copy);
        EXPECT_EQ(Items(array), c.expected) << c.way;
        EXPECT_EQ(Items(*copy), c.expected) << c.way << ", on a copy";
        EXPECT_EQ(array.get_Capacity(), 4u) << c.way;
        EXPECT_EQ(copy->get_Capacity(), 4u) << c.way;
    }
    int destroyed = 0;
    {
        SmartPtrs smart(4, false);
        smart.AddItem(smart_ptr<Counted>(new Counted(&destroyed)));
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(ArrayTest, InsertAndAppendOfAnItemThatLivesInTheArray)
{
    Simples full(3, false);
    Fill(full, {1, 2, 3});
    // The array is full, so this append has to grow while its argument comes from the array
    // itself. {1, 2, 3} becomes {1, 2, 3, 2}, and inserting item 4 in front then gives {2, 1, 2,
    // 3, 2}; the value must survive both the growth and the shift.
    full.AddItem(full.get_ItemAt(2));
    full.InsertAfterAt(full.get_ItemAt(4), 0);
    EXPECT_EQ(Items(full), (std::vector<uint32_t>{2, 1, 2, 3, 2}));
}

TEST(ArrayTest, RemoveItemAtShiftsDownAndIgnoresOutOfRangePositions)
{
    const struct
    {
        // Positions 0 and 4 lie outside the three items and must leave the array unchanged.
        uint32_t position;
        std::vector<uint32_t> expected;
    } cases[] = {
        {0, {1, 2, 3}}, {1, {2, 3}}, {2, {1, 3}}, {3, {1, 2}}, {4, {1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        Simples array(10, false);
        Fill(array, {1, 2, 3});
        array.RemoveItemAt(c.position);
        EXPECT_EQ(Items(array), c.expected) << "position " << c.position;
    }
}

TEST(ArrayTest, RemovalUnderRPNothingLeavesACopyOfTheLastItem)
{
    Counted a, b, c;
    Ptrs array(10, false);
    for (Counted* item : {&a, &b, &c})
        array.AddItem(item);

    array.RemoveItemAt(2);
    EXPECT_EQ(array.get_Count(), 2u);
    EXPECT_EQ(array.get_ItemAt(2), &c);
    // Raising the count uncovers the freed third slot again. The removal moved &c down to slot 2
    // without clearing slot 3, so the same pointer now appears twice. This array owns nothing, so
    // the duplicate is not deleted twice.
    array.SetItemsCount(3);
    EXPECT_EQ(array.get_ItemAt(3), &c);
}

TEST(ArrayTest, RemovalUnderRPSetZeroEmptiesTheFreedSlotAndDropsItsReference)
{
    int destroyed = 0;
    smart_ptr<Counted> a(new Counted(&destroyed)), b(new Counted(&destroyed)), c(new Counted(&destroyed));
    SmartPtrs array(10, false);
    for (const auto& item : {a, b, c})
        array.AddItem(item);
    // One reference is the variable's and one the array's; the copies in the loop's list are
    // already gone.
    ASSERT_EQ(c->RefCount(), 2);

    array.RemoveItemAt(2);
    EXPECT_EQ(array.get_Count(), 2u);
    EXPECT_EQ(array.get_ItemAt(2), c);
    EXPECT_EQ(b->RefCount(), 1);
    // After the shift c sits in slot 2 only. A freed slot that still held it would make this 3.
    EXPECT_EQ(c->RefCount(), 2);
    array.SetItemsCount(3);
    EXPECT_FALSE(array.get_ItemAt(3));
    EXPECT_EQ(destroyed, 0);
}

TEST(ArrayTest, RemovingTheOnlyItemOfANonOwningSmartArrayReleasesIt)
{
    int destroyed = 0;
    SmartPtrs array(10, false);
    array.AddItem(smart_ptr<Counted>(new Counted(&destroyed)));
    // The array holds the only reference, so the item dies here even though the array was made as
    // not owning; that flag does not stop a smart pointer from releasing.
    array.RemoveItemAt(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(array.get_Count(), 0u);
}

TEST(ArrayTest, OwningPointerArrayDeletesRemovedItemsUnlessKept)
{
    int destroyed = 0;
    Ptrs array(10, true);
    Counted* kept = new Counted(&destroyed);
    array.AddItem(new Counted(&destroyed));
    array.AddItem(kept);

    array.RemoveItemAt(1);
    EXPECT_EQ(destroyed, 1);
    // The first removal moved kept down to position 1. Passing true takes it out without deleting
    // it, which hands it back to the test to delete.
    array.RemoveItemAt(1, true);
    EXPECT_EQ(destroyed, 1);
    delete kept;
}

TEST(ArrayTest, SmartItemsKeepTheirCountsThroughShiftsAndGrowth)
{
    smart_ptr<Counted> a(new Counted), b(new Counted), c(new Counted);
    SmartPtrs array(2, false);
    array.AddItem(a);
    array.AddItem(b);
    // {a, b} becomes {c, a, b} here and {c, a, a, b} after the next insertion. So a ends with
    // three references, its variable and two slots, while b and c have two each.
    array.InsertAfterAt(c, 0); // grows and shifts
    array.InsertAfterAt(a, 1);
    ASSERT_EQ(array.get_Count(), 4u);
    EXPECT_EQ(array.get_ItemAt(1), c);
    EXPECT_EQ(array.get_ItemAt(2), a);
    EXPECT_EQ(array.get_ItemAt(3), a);
    EXPECT_EQ(array.get_ItemAt(4), b);
    EXPECT_EQ(a->RefCount(), 3);
    EXPECT_EQ(b->RefCount(), 2);
    EXPECT_EQ(c->RefCount(), 2);
}

TEST(ArrayTest, SwapItemsExchangesTwoItemsAndKeepsTheirCounts)
{
    smart_ptr<Counted> a(new Counted), b(new Counted), c(new Counted);
    SmartPtrs array(2, true);
    for (const auto& item : {a, b, c})
        array.AddItem(item);
    array.SwapItems(1, 3);
    // Swapping an item with itself must neither lose it nor change its count.
    array.SwapItems(2, 2);
    EXPECT_EQ(array.get_ItemAt(1), c);
    EXPECT_EQ(array.get_ItemAt(2), b);
    EXPECT_EQ(array.get_ItemAt(3), a);
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(b->RefCount(), 2);
    EXPECT_EQ(c->RefCount(), 2);
}

TEST(ArrayTest, FindIndexGivesTheFirstEqualItem)
{
    Counted a, b, absent;
    Ptrs array(10, false);
    for (Counted* item : {&a, &b, &a})
        array.AddItem(item);
    EXPECT_EQ(array.FindIndex(&a), 1u);
    EXPECT_EQ(array.FindIndex(&b), 2u);
    // Zero can stand for "not found" because no item has that position.
    EXPECT_EQ(array.FindIndex(&absent), 0u);

    smart_ptr<Counted> x(new Counted), y(new Counted);
    SmartPtrs smart(10, false);
    for (const auto& item : {y, x, x})
        smart.AddItem(item);
    EXPECT_EQ(smart.FindIndex(x), 2u);
    EXPECT_EQ(smart.FindIndex(smart_ptr<Counted>()), 0u);
}

TEST(ArrayTest, ResizeDisposesOnlyWhatAnOwningArrayCutsOff)
{
    const struct
    {
        // An owning array cut from three items to capacity 2 deletes one and keeps two, while a
        // non-owning one also drops to two but deletes nothing. Capacity 5 only adds room.
        bool owns;
        uint32_t capacity;
        int destroyed;
        uint32_t count;
    } cases[] = {
        {true, 0, 3, 0}, {false, 0, 0, 0}, {true, 2, 1, 2}, {false, 2, 0, 2}, {true, 5, 0, 3}, {false, 5, 0, 3},
    };
    for (const auto& c : cases)
    {
        int destroyed = 0;
        std::vector<Counted*> objects;
        {
            Ptrs array(3, c.owns);
            for (int i = 0; i < 3; ++i)
            {
                objects.push_back(new Counted(&destroyed));
                array.AddItem(objects.back());
            }
            array.Resize(c.capacity);
            EXPECT_EQ(destroyed, c.destroyed) << "owns " << c.owns << ", capacity " << c.capacity;
            EXPECT_EQ(array.get_Count(), c.count);
            EXPECT_EQ(array.get_Capacity(), c.capacity);
            for (uint32_t i = 1; i <= array.get_Count(); ++i)
                EXPECT_EQ(array.get_ItemAt(i), objects[i - 1]);
        }
        // The non-owning array left all three objects alive, including those it cut off, so the
        // test deletes them through its own list. An owning array deleted its remaining items at
        // the end of the block, so the total is 3 either way.
        if (!c.owns)
        {
            for (Counted* object : objects)
                delete object;
        }
        EXPECT_EQ(destroyed, 3) << "owns " << c.owns << ", capacity " << c.capacity;
    }
}

TEST(ArrayTest, ResizeOfASmartArrayReleasesWhatItCutsOff)
{
    int destroyed = 0;
    SmartPtrs array(10, false);
    for (int i = 0; i < 3; ++i)
        array.AddItem(smart_ptr<Counted>(new Counted(&destroyed)));
    // Smart items are released when cut off, without the owning flag: two die here and the last
    // one at capacity 0.
    array.Resize(1);
    EXPECT_EQ(destroyed, 2);
    array.Resize(0);
    EXPECT_EQ(destroyed, 3);
}

TEST(ArrayTest, SetItemsCount)
{
    int destroyed = 0;
    Ptrs owning(4, true);
    for (int i = 0; i < 3; ++i)
        owning.AddItem(new Counted(&destroyed));
    // Lowering the count disposes of items 2 and 3, as the array owns them.
    owning.SetItemsCount(1);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(owning.get_Count(), 1u);

    Simples simples(2, false);
    Fill(simples, {4, 5});
    // Growing by count takes exactly the room asked for, 12, and not a doubled capacity such as
    // 16. The ten new items read as zero.
    simples.SetItemsCount(12);
    EXPECT_EQ(simples.get_Capacity(), 12u);
    EXPECT_EQ(Items(simples), (std::vector<uint32_t>{4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ArrayTest, CopyOfAnOwningArrayOwnsNothing)
{
    int destroyed = 0;
    smart_ptr<Ptrs> original(new Ptrs(10, true));
    for (int i = 0; i < 3; ++i)
        original->AddItem(new Counted(&destroyed));
    {
        // If the copy owned the pointers as well, both arrays would delete the same three objects.
        // Destroying the copy must therefore leave the counter at 0.
        smart_ptr<Ptrs> copy(new Ptrs(*original));
        EXPECT_EQ(copy->get_Count(), 3u);
        EXPECT_EQ(copy->get_Capacity(), 10u);
        EXPECT_EQ(copy->get_ItemAt(2), original->get_ItemAt(2));
    }
    EXPECT_EQ(destroyed, 0);
    original = nullptr;
    EXPECT_EQ(destroyed, 3);

    smart_ptr<Counted> item(new Counted(&destroyed));
    SmartPtrs smart(10, true);
    smart.AddItem(item);
    {
        SmartPtrs copy(smart);
        // The variable, the original array and the copy each hold one reference; the copy's goes
        // away with it.
        EXPECT_EQ(item->RefCount(), 3);
    }
    EXPECT_EQ(item->RefCount(), 2);
}

TEST(ArrayTest, OwningPointerArrayDeletesMoreThan65535Items)
{
    // More than 16 bits can count: a 16-bit counter would wrap at 65536 and see only 4464 of the
    // 70000 items.
    const uint32_t kItems = 70000;
    int destroyed = 0;
    smart_ptr<Ptrs> array(new Ptrs(10, true));
    for (uint32_t i = 0; i < kItems; ++i)
        array->AddItem(new Counted(&destroyed));
    ASSERT_EQ(array->get_Count(), kItems);
    array = nullptr;
    EXPECT_EQ(destroyed, static_cast<int>(kItems));
}

// An item whose copy fails on demand, to show that a failed growth leaves the array
// as it was.
struct Fragile
{
    // The number of copies that may still succeed, shared by all objects because the array makes
    // the copies itself.
    static int sCopiesLeft;
    int value = 0;
    Fragile() = default;
    explicit Fragile(int v) : value(v) {}
    Fragile(const Fragile& other) : value(other.value) { Spend(); }
    Fragile& operator=(const Fragile& other)
    {
        Spend();
        value = other.value;
        return *this;
    }
    static void Spend()
    {
        // The test reads the value before lowering it: from 2, two copies pass and the third
        // throws. The value is then -1, so later copies do not throw.
        if (sCopiesLeft-- == 0)
            throw std::runtime_error("copy failed");
    }
};
int Fragile::sCopiesLeft = 1000;

TEST(ArrayTest, FailedGrowthKeepsStorageCountAndItems)
{
    // Capacity 2 is filled exactly, so the third item forces new storage and the failure falls in
    // the middle of the growth.
    ArrayOfClasses<Fragile> array(2, false);
    array.AddItem(Fragile(1));
    array.AddItem(Fragile(2));
    Fragile::sCopiesLeft = 2; // the value copy and the first moved item, then failure
    EXPECT_THROW(array.AddItem(Fragile(3)), std::runtime_error);
    // The budget is static and outlives this test, so the ample value is put back before anything
    // else copies an item.
    Fragile::sCopiesLeft = 1000;
    // The old storage must still be in place: same count, same capacity and both values, with no
    // trace of the third item.
    EXPECT_EQ(array.get_Count(), 2u);
    EXPECT_EQ(array.get_Capacity(), 2u);
    EXPECT_EQ(array.get_ItemAt(1).value, 1);
    EXPECT_EQ(array.get_ItemAt(2).value, 2);
}

} // namespace
} // namespace qmx
