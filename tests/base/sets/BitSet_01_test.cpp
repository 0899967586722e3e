/*
 * Checks BitSet_01, a set that holds either all ids from 1 to MaxValue or none, so a flag and
 * MaxValue describe it completely. The tests take such a constant set through calls that would
 * change it, queries, assignment, algebra and cloning with plain sets, and the saved form. Refused
 * calls must throw and leave the set as it was; everything else must look as it would for a plain
 * BitSet with the same members. Each test builds its own sets, and only the services installed for
 * the suite are shared.
 */
#include "base/sets/BitSet_01.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/errors/xException.h"
#include "base/sets/BitSetIterator_01.h"
#include "base/text/String.h"
#include "tests/base/sets/SetTestKit.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::Ids;
using test::MakeBits;
using test::Members;
using test::Range;

class BitSet_01Test : public ::testing::Test
{
protected:
    // gtest runs this once before the suite's first test, so the suite also works when a filter
    // selects it alone.
    static void SetUpTestSuite() { test::InstallTestServices(); }
};

TEST_F(BitSet_01Test, MutatorsRefuseWithTheirNames)
{
    const BitSet other(10);
    // Pairs a call with the exact name its exception must carry as parameter 1. The set comes in
    // by reference so that the loop can hand each row a fresh one.
    struct Case
    {
        const char* name;
        std::function<void(BitSet_01&)> call;
    };
    const Case cases[] = {
        {"BitSet_01::Append", [](BitSet_01& s) { s.Append(1); }},
        {"BitSet_01::Remove", [](BitSet_01& s) { s.Remove(1); }},
        {"BitSet_01::get_ArrayPtr", [](BitSet_01& s) { s.get_ArrayPtr(); }},
        {"BitSet_01::SetAll", [](BitSet_01& s) { s.SetAll(); }},
        {"BitSet_01::ClearAll", [](BitSet_01& s) { s.ClearAll(); }},
        {"BitSet_01::SetBits", [](BitSet_01& s) { s.SetBits(1, 2); }},
        {"BitSet_01::ClearBits", [](BitSet_01& s) { s.ClearBits(1, 2); }},
        {"BitSet_01::SetAllBytes", [](BitSet_01& s) { s.SetAllBytes(0, 0); }},
        {"BitSet_01::Invert", [](BitSet_01& s) { s.Invert(); }},
        {"BitSet_01::operator=", [](BitSet_01& s) { s = "101"; }},
        {"BitSet_01::Union", [&](BitSet_01& s) { s.Union(other); }},
        {"BitSet_01::Intersection", [&](BitSet_01& s) { s.Intersection(other); }},
        {"BitSet_01::Difference", [&](BitSet_01& s) { s.Difference(other); }},
        {"BitSet_01::SymmetricDifference", [&](BitSet_01& s) { s.SymmetricDifference(other); }},
        {"BitSet_01 copy constructor", [&](BitSet_01&) { BitSet_01 copy(other); }},
    };
    for (const Case& c : cases)
    {
        smart_ptr<BitSet_01> set(new BitSet_01(true, 10));
        try
        {
            c.call(*set);
            // Reached only when the call returns normally. Without it, a mutator that silently did
            // nothing would pass.
            ADD_FAILURE() << c.name << ": no exception";
        }
        catch (const xInternalError& e)
        {
            EXPECT_EQ(0x99514u, e.get_ErrorCode()) << c.name;
            EXPECT_TRUE(e.get_Param(1) == c.name) << c.name;
        }
        // The refusal must come before any change, so all 10 members are still there.
        EXPECT_EQ(10u, set->get_Count()) << c.name;
    }
}

TEST_F(BitSet_01Test, MembersAreAllOrNone)
{
    struct Case
    {
        bool value;
        uint32_t maxValue;
        bool empty;
        uint32_t count;
    };
    // Both values are tried with MaxValue 0 and 50. The row (true, 0) is the odd one: its value is
    // true, yet it has no members.
    const Case cases[] = {{true, 0, true, 0}, {false, 50, true, 0}, {true, 50, false, 50}, {false, 0, true, 0}};
    for (const Case& c : cases)
    {
        smart_ptr<BitSet_01> set(new BitSet_01(c.value, c.maxValue));
        EXPECT_EQ(c.empty, set->get_IsEmpty()) << c.value << "/" << c.maxValue;
        EXPECT_EQ(c.count, set->get_Count());
        EXPECT_EQ(c.maxValue - c.count, set->get_Bits_0_Count());
        EXPECT_EQ(BitSet::BytesInArrayFor(c.maxValue), set->get_BytesInArray());
        EXPECT_EQ(c.count ? Range(1, c.maxValue) : Ids(), Members(*set));
        EXPECT_FALSE(set->Include(0));
        EXPECT_FALSE(set->Include(c.maxValue + 1));
        // In a full set the nth member is n itself. 0 means "no such member", which is unambiguous
        // because ids start at 1.
        EXPECT_EQ(c.count ? 7u : 0u, set->FindNth_1_Bit(7));
        EXPECT_EQ(0u, set->FindNth_1_Bit(c.maxValue + 1));
        uint32_t first = 9, last = 9;
        set->get_NonZeroBounds(first, last);
        // These bounds are ids, not the word indices a plain set gives: 1 and 50 for (true, 50).
        // For (true, 0) they are 1 and 0, an empty interval, while a false value gives 0 and 0.
        EXPECT_EQ(c.value ? 1u : 0u, first);
        EXPECT_EQ(c.value ? c.maxValue : 0u, last);
    }
    EXPECT_TRUE(BitSet_01(true, 5).IsEqual(*MakeBits(5, {1, 2, 3, 4, 5})));
    // The ids are the same, but MaxValue 6 against 5 is enough to make the sets unequal.
    EXPECT_FALSE(BitSet_01(true, 5).IsEqual(*MakeBits(6, {1, 2, 3, 4, 5})));
    EXPECT_TRUE(BitSet_01(false, 5).IsEqual(BitSet(5)));
    EXPECT_FALSE(BitSet_01(false, 5).IsEqual(*MakeBits(5, {2})));
}

TEST_F(BitSet_01Test, AssignmentKeepsTheValueAndTakesMaxValueOnlyFromAFullSource)
{
    BitSet full(8);
    full.SetAll();
    struct Case
    {
        bool value;
        const BitSet* source;
        uint32_t maxValue;
    };
    const BitSet_01 all(true, 7), none(false, 7);
    const Case cases[] = {
        {true, &all, 7},  // a constant all-ones source passes the bounds test
        {false, &all, 0}, // a false value always ends at 0
        {true, &none, 0}, // no member
        {true, &full, 0}, // a plain source's bounds are word indices 0 and 0
    };
    for (const Case& c : cases)
    {
        smart_ptr<BitSet_01> set(new BitSet_01(c.value, *c.source));
        EXPECT_EQ(c.value, set->get_Value());
        EXPECT_EQ(c.maxValue, set->get_MaxValue());
        // InitSelf sets MaxValue whatever the assignment left behind. 33 ids need 5 bytes plus a
        // spare one, rounded up to 8.
        set->InitSelf(33);
        EXPECT_EQ(33u, set->get_MaxValue());
        EXPECT_EQ(8u, set->get_BytesInArray());
    }
}

TEST_F(BitSet_01Test, CopiesAlgebraAndRunsSeeTheMembers)
{
    smart_ptr<BitSet_01> all(new BitSet_01(true, 5));
    smart_ptr<BitSet> copy(all->Clone(true));
    // The null cast proves that the clone is a plain BitSet with its own buffer, so it can be
    // changed although its source cannot.
    EXPECT_EQ(nullptr, dynamic_cast<BitSet_01*>(copy.get()));
    EXPECT_EQ(Range(1, 5), Members(*copy));
    EXPECT_EQ(4u, copy->get_BytesInArray());
    smart_ptr<BitSet> blank(all->Clone(false));
    EXPECT_EQ(nullptr, dynamic_cast<BitSet_01*>(blank.get()));
    EXPECT_EQ(5u, blank->get_MaxValue());
    EXPECT_TRUE(blank->get_IsEmpty());

    EXPECT_EQ((Ids{1, 2, 3, 4, 5, 9}), Members(*Union(*MakeBits(10, {2, 9}), *all)));
    EXPECT_EQ((Ids{3, 7}), Members(*Intersection(BitSet_01(true, 20), *MakeBits(10, {3, 7}))));
    EXPECT_EQ((Ids{1, 3, 4, 5}), Members(*Difference(*all, *MakeBits(10, {2}))));
    EXPECT_EQ((Ids{2}), Members(*Difference(*MakeBits(10, {2}), BitSet_01(false, 10))));

    // Wrapping the raw pointer a second time works only because the reference count belongs to the
    // object, not to the smart_ptr.
    smart_ptr<Set> asSet(all.get());
    smart_ptr<Set> united = asSet->Union(smart_ptr<Set>(MakeBits(8, {8}).get()));
    EXPECT_EQ((Ids{1, 2, 3, 4, 5, 8}), Members(*dynamic_cast<const BitSet*>(united.get())));

    smart_ptr<BitSet> plain = MakeBits(5, {5});
    plain->Union(*all);
    EXPECT_EQ(Range(1, 5), Members(*plain));
    *plain = BitSet_01(false, 5);
    EXPECT_TRUE(plain->get_IsEmpty());
    EXPECT_TRUE(BitSet(BitSet_01(true, 5)).IsEqual(*all));

    smart_ptr<BitSet> out(new BitSet(10));
    // The ten members form one run, from which the lowest 4 ids are taken.
    EXPECT_TRUE(BitSet_01(true, 10).FindContinuous(4, *out));
    EXPECT_EQ(Range(1, 4), Members(*out));
    EXPECT_FALSE(BitSet_01(false, 10).FindContinuous(1, *out));
}

TEST_F(BitSet_01Test, FormsAreThoseOfAPlainSetWithTheMembers)
{
    // An empty constant set is saved as the kind byte and a zero length. No MaxValue follows, so
    // the 1000 is lost.
    EXPECT_EQ((Bytes{0x02, 0, 0, 0, 0}), test::StreamForm(BitSet_01(false, 1000)));
    EXPECT_EQ((Bytes{0x02, 0, 0, 0, 0}), test::StreamForm(BitSet_01(true, 0)));

    const Bytes form = test::StreamForm(BitSet_01(true, 1000));
    // Kind byte, length, bits and MaxValue. 1000 ids fill 125 bytes; the spare byte makes 126,
    // rounded up to 128.
    ASSERT_EQ(1u + 4 + 128 + 4, form.size());
    EXPECT_EQ((Bytes{0x02, 128, 0, 0, 0}), Bytes(form.begin(), form.begin() + 5));
    EXPECT_EQ(Bytes(125, 0xFF), Bytes(form.begin() + 5, form.begin() + 130)); // ids 1..1000
    // The padding is written as zeros, whereas a plain set after SetAll would save ones there.
    EXPECT_EQ(Bytes(3, 0x00), Bytes(form.begin() + 130, form.begin() + 133));
    EXPECT_EQ((Bytes{0xE8, 0x03, 0, 0}), Bytes(form.end() - 4, form.end()));

    // From expects the data after the kind byte, hence begin() + 1 here and below.
    smart_ptr<BitSet> read(new BitSet(0));
    read->From(test::Reading(Bytes(form.begin() + 1, form.end())), true);
    EXPECT_EQ(1000u, read->get_Count());
    EXPECT_EQ(1000u, read->get_MaxValue());

    // Starts at MaxValue 7 so that the 0 checked below must come from the reading.
    smart_ptr<BitSet> none(new BitSet(7));
    const Bytes empty = test::StreamForm(BitSet_01(false, 1000));
    none->From(test::Reading(Bytes(empty.begin() + 1, empty.end())), true);
    EXPECT_EQ(0u, none->get_MaxValue());
    EXPECT_TRUE(none->get_IsEmpty());

    smart_ptr<BitSet_01> constant(new BitSet_01(true, 3));
    EXPECT_THROW(constant->From(test::Reading(Bytes(form.begin() + 1, form.end())), true), xInternalError);
    EXPECT_EQ(3u, constant->get_Count());
}

} // namespace
} // namespace qmx
