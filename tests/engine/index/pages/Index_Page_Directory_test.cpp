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

} // namespace
} // namespace qmx
