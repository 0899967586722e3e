/*
 * Checks what the set classes have in common: interface lookup, lifetime and the free AppendItems.
 * Sets and iterators are counted objects, and an iterator holds a reference to its set.
 */
#include "base/sets/Set.h"

#include <gtest/gtest.h>

#include "base/sets/BitSet_01.h"
#include "base/sets/SetIterator.h"
#include "tests/base/sets/SetTestKit.h"

namespace qmx
{
namespace
{

using test::Ids;

TEST(Set, InterfaceTablesOfSetsAndIterators)
{
    smart_ptr<Set> kinds[] = {smart_ptr<Set>(new ArraySet(0)), smart_ptr<Set>(new BitSet(8)),
                              smart_ptr<Set>(new BitSet_01(true, 8))};
    for (const smart_ptr<Set>& set : kinds)
    {
        void* plugin = set->QueryInterface(IID_I_ForeignPlugin);
        EXPECT_EQ(static_cast<I_ForeignPlugin*>(set.get()), plugin);
        // Both ids must give the same address, since identity is compared through I_Unknown.
        EXPECT_EQ(plugin, set->QueryInterface(IID_I_Unknown));
        EXPECT_EQ(static_cast<I_Serializable*>(set.get()), set->QueryInterface(IID_I_Serializable));
        // I_Serializable is a separate base with its own address, so a lookup that returned the
        // plugin pointer for it would be wrong.
        EXPECT_NE(plugin, set->QueryInterface(IID_I_Serializable));
        EXPECT_EQ(nullptr, set->QueryInterface(IID_I_Value));

        smart_ptr<SetIterator> it = set->get_Iterator();
        EXPECT_EQ(static_cast<I_ForeignPlugin*>(it.get()), it->QueryInterface(IID_I_ForeignPlugin));
        EXPECT_EQ(nullptr, it->QueryInterface(IID_I_Serializable));
    }
}

TEST(Set, IteratorKeepsItsSetAliveAndBackReferenceIsCleared)
{
    // Just a non-null marker; it is compared but never dereferenced. The set gets the address of
    // this variable and nulls it when it is destroyed.
    void* wrapper = reinterpret_cast<void*>(1);
    smart_ptr<SetIterator> it;
    {
        smart_ptr<Set> set(test::MakeBits(8, {4}).get());
        set->put_BackRef(&wrapper);
        it = set->get_Iterator();
    }
    // The set's own pointer is gone, so only the iterator keeps it alive.
    EXPECT_NE(nullptr, wrapper);
    EXPECT_EQ(4u, it->FirstItem());
    it = nullptr;
    EXPECT_EQ(nullptr, wrapper);
}

TEST(Set, FreeAppendItemsGoesThroughAppend)
{
    const uint32_t ids[] = {5, 0, 9};
    smart_ptr<ArraySet> array(new ArraySet(0));
    AppendItems(smart_ptr<Set>(array.get()), ids, 3, true);
    // With false the ids are read backwards from the given pointer, which must therefore point at
    // the last one: ids + 2 gives 9, 0, 5.
    AppendItems(smart_ptr<Set>(array.get()), ids + 2, 3, false);
    EXPECT_EQ((Ids{5, 0, 9, 9, 0, 5}), test::Items(*array));

    array->Sort();
    // Appending no ids must leave the sorted mark alone.
    AppendItems(smart_ptr<Set>(array.get()), ids, 0, true);
    EXPECT_TRUE(array->get_IsSorted());

    smart_ptr<BitSet> bits(new BitSet(8));
    AppendItems(smart_ptr<Set>(bits.get()), ids, 3, true); // 0 and 9 lie outside
    EXPECT_EQ((Ids{5}), test::Members(*bits));
}

} // namespace
} // namespace qmx
