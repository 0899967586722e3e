#include "engine/index/pages/Index_Page_Directory.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

constexpr uint32_t kCatalogPages = 2;
constexpr uint32_t kDataPages = 5; // logical pages 3 to 7

Index_Page_Fence FenceOf(uint32_t logical, uint32_t values, const char* first, const char* last)
{
    Index_Page_Fence fence;
    fence.logical = logical;
    fence.values = values;
    fence.recIDs = values;
    fence.firstRecID = 10 * logical;
    fence.lastRecID = 10 * logical + values;
    fence.first = first;
    fence.last = last;
    return fence;
}

std::string Text(const char* bytes, size_t length)
{
    return bytes ? std::string(bytes, length) : std::string("(none)");
}

// An entry is made only when a page is first told to it; every question and every
// change of the directory answers as if all entries had been made unknown at once.
TEST(Index_Page_DirectoryTest, EntriesNeverToldAnswerAndMoveAsUnknownOnes)
{
    Index_Page_Directory directory;
    directory.EnsureSize(kCatalogPages, kDataPages);
    ASSERT_TRUE(directory.get_IsMade());
    for (uint32_t logical = 0; logical <= kCatalogPages + kDataPages + 1; ++logical)
    {
        EXPECT_EQ(nullptr, directory.Known(logical)) << logical;
        EXPECT_EQ(nullptr, directory.Find(logical)) << logical;
    }

    // Pages outside the data pages take nothing.
    const char outside[] = "out";
    for (uint32_t logical : {0u, kCatalogPages, kCatalogPages + kDataPages + 1})
    {
        directory.Remember(FenceOf(logical, 1, outside, outside), 3, 3);
        EXPECT_EQ(nullptr, directory.Find(logical)) << logical;
        Index_Page_FenceChange change;
        EXPECT_EQ(nullptr, directory.Resume(logical, change)) << logical;
    }

    // Forgetting, and a refresh of, an entry never told stays unknown.
    directory.Forget(4);
    directory.ForgetAll();
    const char value[] = "abc";
    EXPECT_EQ(nullptr, directory.Refresh(FenceOf(4, 2, value, value), 3, 3));
    EXPECT_EQ(nullptr, directory.Known(4));

    // A change resumes an entry never told: it holds the change's counts and values
    // (an empty last value, as a new entry's).
    Index_Page_FenceChange change;
    change.values = 7;
    change.recIDs = 8;
    change.firstRecID = 50;
    change.lastRecID = 57;
    change.first = "first";
    change.firstBytes = 5;
    const Index_Page_Fence* resumed = directory.Resume(5, change);
    ASSERT_NE(nullptr, resumed);
    EXPECT_EQ(5u, resumed->logical);
    EXPECT_EQ(7u, resumed->values);
    EXPECT_EQ(8u, resumed->recIDs);
    EXPECT_EQ(57u, resumed->lastRecID);
    EXPECT_EQ("first", Text(resumed->first, 5));
    ASSERT_NE(nullptr, resumed->last);
    EXPECT_EQ('\0', resumed->last[0]);
    EXPECT_NE(change.first, resumed->first) << "a copy of its own";

    // A remembered fence is kept in copies.
    char first[] = "pear";
    char last[] = "plum";
    directory.Remember(FenceOf(6, 3, first, last), 4, 4);
    std::memcpy(first, "xxxx", 4);
    const Index_Page_Fence* kept = directory.Find(6);
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(3u, kept->values);
    EXPECT_EQ("pear", Text(kept->first, 4));
    EXPECT_EQ("plum", Text(kept->last, 4));

    // Deleting a page never told keeps the directory and moves the later entries down.
    directory.OnPageDeleted(3);
    ASSERT_TRUE(directory.get_IsMade());
    ASSERT_NE(nullptr, directory.Find(4));
    EXPECT_EQ(7u, directory.Find(4)->values) << "the entry of page 5";
    ASSERT_NE(nullptr, directory.Find(5));
    EXPECT_EQ("pear", Text(directory.Find(5)->first, 4)) << "the entry of page 6";
    EXPECT_EQ(nullptr, directory.Known(6)) << "the entry of page 7, never told";
    EXPECT_EQ(nullptr, directory.Known(7)) << "past the pages now";
    // Four entries now: the same count keeps them.
    directory.EnsureSize(kCatalogPages, kDataPages - 1);
    EXPECT_NE(nullptr, directory.Known(5));

    // A page made in the middle is unknown and moves the later entries up.
    directory.OnPageInserted(4);
    ASSERT_TRUE(directory.get_IsMade());
    EXPECT_EQ(nullptr, directory.Known(4));
    ASSERT_NE(nullptr, directory.Find(5));
    EXPECT_EQ(7u, directory.Find(5)->values);
    ASSERT_NE(nullptr, directory.Find(6));
    EXPECT_EQ("plum", Text(directory.Find(6)->last, 4));
    directory.EnsureSize(kCatalogPages, kDataPages);
    EXPECT_NE(nullptr, directory.Known(6)) << "five entries again";

    // Forgetting all leaves told entries unknown, and a refresh by the same values
    // makes one known again.
    directory.ForgetAll();
    EXPECT_EQ(nullptr, directory.Known(6));
    char again[] = "pear";
    char lastAgain[] = "plum";
    const Index_Page_Fence* refreshed = directory.Refresh(FenceOf(6, 9, again, lastAgain), 4, 4);
    ASSERT_NE(nullptr, refreshed);
    EXPECT_EQ(9u, refreshed->values);
    EXPECT_NE(again, refreshed->first) << "its own copy";

    // A deletion outside the data pages drops the directory; another size makes it anew.
    directory.OnPageDeleted(kCatalogPages + kDataPages + 1);
    EXPECT_FALSE(directory.get_IsMade());
    directory.EnsureSize(kCatalogPages, kDataPages);
    EXPECT_TRUE(directory.get_IsMade());
    EXPECT_EQ(nullptr, directory.Known(6));
}

// A fence of page L with prefixes that tell it apart: first (L, 1), last (L, 2).
Index_Page_Fence PrefixedFenceOf(uint32_t logical, const char* value)
{
    Index_Page_Fence fence = FenceOf(logical, 2, value, value);
    fence.prefixed = true;
    fence.prefixStamp = 3;
    fence.firstPrefix.high = logical;
    fence.firstPrefix.low = 1;
    fence.lastPrefix.high = logical;
    fence.lastPrefix.low = 2;
    return fence;
}

// The array of prefixes answers for a page only what its known entry holds: every
// change of an entry empties its slot, and pages made or deleted move the slots
// with the entries.
TEST(Index_Page_DirectoryTest, PrefixSlotsHoldWhatTheirKnownEntriesHold)
{
    const char value[] = "v";
    const auto tell = [&](Index_Page_Directory& directory)
    {
        directory.EnsureSize(kCatalogPages, kDataPages);
        for (uint32_t logical = kCatalogPages + 1; logical <= kCatalogPages + kDataPages; ++logical)
        {
            directory.Remember(PrefixedFenceOf(logical, value), 1, 1);
            const Index_Page_Directory::FencePrefixes* filled = directory.FillPrefixes(logical);
            ASSERT_NE(nullptr, filled) << logical;
            EXPECT_EQ(filled, directory.FilledPrefixes(logical));
        }
    };
    const struct
    {
        const char* change;
        void (*apply)(Index_Page_Directory&);
        uint32_t emptied; // the page whose slot the change empties (0: all)
    } changes[] = {
        {"forget", [](Index_Page_Directory& d) { d.Forget(4); }, 4},
        {"remember", [](Index_Page_Directory& d) { d.Remember(FenceOf(4, 1, "w", "w"), 1, 1); }, 4},
        {"refresh", [](Index_Page_Directory& d) { ASSERT_NE(nullptr, d.Refresh(FenceOf(4, 3, "v", "v"), 1, 1)); }, 4},
        {"resume", [](Index_Page_Directory& d) { ASSERT_NE(nullptr, d.Resume(4, Index_Page_FenceChange())); }, 4},
        {"forget all", [](Index_Page_Directory& d) { d.ForgetAll(); }, 0},
    };
    for (const auto& change : changes)
    {
        Index_Page_Directory directory;
        tell(directory);
        change.apply(directory);
        for (uint32_t logical = kCatalogPages + 1; logical <= kCatalogPages + kDataPages; ++logical)
        {
            const bool emptied = change.emptied == 0 || change.emptied == logical;
            EXPECT_EQ(emptied, directory.FilledPrefixes(logical) == nullptr) << change.change << " " << logical;
        }
    }

    // Made or deleted pages move the slots with the entries; the new page has none.
    Index_Page_Directory directory;
    tell(directory);
    directory.OnPageInserted(4);
    EXPECT_EQ(nullptr, directory.FilledPrefixes(4));
    for (uint32_t logical : {5u, 6u, 7u, 8u})
    {
        const Index_Page_Directory::FencePrefixes* moved = directory.FilledPrefixes(logical);
        ASSERT_NE(nullptr, moved) << logical;
        EXPECT_EQ(logical - 1, moved->firstHigh) << "the slot of page " << logical - 1;
        EXPECT_EQ(2u, moved->lastLow);
        EXPECT_EQ(3, moved->stamp);
    }
    directory.OnPageDeleted(3);
    EXPECT_EQ(nullptr, directory.FilledPrefixes(3)) << "the new page's";
    ASSERT_NE(nullptr, directory.FilledPrefixes(7));
    EXPECT_EQ(7u, directory.FilledPrefixes(7)->firstHigh);

    // An entry without prefixes, without values or not known fills nothing.
    directory.Remember(FenceOf(5, 2, value, value), 1, 1);
    Index_Page_Fence empty = PrefixedFenceOf(6, value);
    empty.values = 0;
    directory.Remember(empty, 1, 1);
    directory.Forget(7);
    for (uint32_t logical : {3u, 5u, 6u, 7u})
        EXPECT_EQ(nullptr, directory.FillPrefixes(logical)) << logical;
}

} // namespace
} // namespace qmx
