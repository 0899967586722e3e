/*
 * Tests the inventory that maps logical pages to physical ones and flags runs of big pages, on an
 * index of seven logical pages. Draw sets flags from a string and Drawing reads them back, so a
 * test can state its runs before and after a change as two strings. The tests cover deletes,
 * entries that name no data page, the diagnosis of badly formed runs and the search for run
 * bounds.
 */
#include "engine/index/pages/Index_Page_Inventory.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/index/IndexTestKit.h"

namespace qmx
{
namespace
{

using test::IdsOf;
using test::UShort;

// An index with a catalogue page and six data pages holding 10, 20, ... 60; runs of
// big pages are drawn as one character per logical page: 'F' the first page of a
// run (bits 31 and 30), 'B' a further page (bit 31), '.' an ordinary page.
class IndexInventory : public test::IndexFixture
{
protected:
    IndexInventory() { BuildPages({{10}, {20}, {30}, {40}, {50}, {60}}); }

    Index_Page_Inventory& Inventory() { return *index->get_IndexInventory(); }

    // Flags are only set here, not cleared: a '.' leaves the entry as it is, so flags of an
    // earlier drawing must be removed first. Character i stands for logical page i + 1.
    void Draw(const std::string& flags)
    {
        // Reading any entry first runs the lazy header read.
        ASSERT_EQ(7u, index->get_CatalogPageCount() + index->get_DataPageCount());
        for (uint32_t i = 0; i < flags.size(); ++i)
        {
            if (flags[i] == 'F')
                Inventory().put_PageIsFirstBig(i + 1);
            else if (flags[i] == 'B')
                Inventory().put_PageIsBig(i + 1);
        }
    }

    std::string Drawing()
    {
        std::string flags;
        // 'F' has to be tested before 'B', because a first page carries bit 31 as well.
        for (uint32_t logical = 1; logical <= index->get_LogicalPageCount(); ++logical)
            flags += Inventory().get_IsPageFirstBig(logical) ? 'F' : Inventory().get_IsPageBig(logical) ? 'B' : '.';
        return flags;
    }
};

TEST_F(IndexInventory, MovingAPageKeepsItsFlags)
{
    Draw(".....FB");
    // Logical page 2 goes; the last physical page (logical page 7) moves into its
    // place and every later page moves down.
    index->DeleteLogicalPage(2);
    // Logical page i starts out at physical page i + 1, so the deleted page was physical 3 and the
    // last one physical 8. Old logical page 7 is now logical 6 in physical 3, still with bit 31
    // alone.
    EXPECT_EQ("....FB", Drawing());
    EXPECT_EQ(3u, Inventory().get_LogicalToPhysical(6));
    EXPECT_EQ(3u | Index_Page_Inventory::kBigPage, Inventory().RawEntry(6));
    EXPECT_EQ(6u, Inventory().get_PhysicalToLogical(3));
    ASSERT_TRUE(index->DataPage().GoToLogicalPage(6));
    EXPECT_EQ(1u, index->DataPage().N());
    EXPECT_EQ(std::vector<uint32_t>({60}), IdsOf(index->FindAsBitSet(UShort(60), 100)));

    // The number is passed without flags, yet the entry keeps both bits of a first page: Update
    // replaces the page number alone.
    Inventory().Update(5, 7);
    EXPECT_EQ(7u | Index_Page_Inventory::kFlags, Inventory().RawEntry(5));
    EXPECT_EQ(7u, Inventory().get_LogicalToPhysical(5));
}

TEST_F(IndexInventory, AnEntryThatNamesNoDataPageIsCorruption)
{
    struct Row
    {
        const char* what;
        uint32_t entry;
    };
    // Physical page 1 is the inventory, 2 the catalogue and 3 to 8 the six data pages, so 9 is the
    // first number past the end.
    const Row rows[] = {
        {"zero", 0},
        {"zero with flags", Index_Page_Inventory::kFlags},
        {"the inventory page", 1},
        {"past the last page", 9},
    };
    ASSERT_EQ(6u, index->get_DataPageCount());
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Inventory().Update(4, row.entry);
        try
        {
            index->DataPage().GoToLogicalPage(4);
            ADD_FAILURE() << "no exception";
        }
        catch (const xIndexError& e)
        {
            EXPECT_EQ(0x83501u, e.get_ErrorCode());
            EXPECT_EQ(0u, e.get_Param(1).length());
        }
        EXPECT_THROW(index->FindAsBitSet(UShort(30), 100), xIndexError);
        EXPECT_FALSE(index->Diagnose(Report(), kVerbose_High));
    }
}

TEST_F(IndexInventory, DeletingPagesKeepsRunsWellFormed)
{
    struct Row
    {
        const char* what;
        const char* before;
        uint32_t deleted;
        const char* after;
    };
    // A run needs at least two pages. A run of three that loses its first page makes the next one
    // first; a run of two that loses either page leaves an ordinary page.
    const Row rows[] = {
        {"the first page of three", "..FBB..", 3, "..FB.."},
        {"the middle page of three", "..FBB..", 4, "..FB.."},
        {"the last page of three", "..FBB..", 5, "..FB.."},
        {"the first page of two", "..FB...", 3, "......"},
        {"the second page of two", "..FB...", 4, "......"},
        {"an ordinary page before a run", "..FB...", 2, ".FB..."},
        {"an ordinary page after a run", "..FB...", 6, "..FB.."},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        file = new test::RecordingFile;
        index = new test::TestKindIndex(smart_ptr<I_File>(file.get()));
        index->Create();
        BuildPages({{10}, {20}, {30}, {40}, {50}, {60}});
        Draw(row.before);
        ASSERT_EQ(row.before, Drawing());
        index->DeleteLogicalPage(row.deleted);
        EXPECT_EQ(row.after, Drawing());
        EXPECT_TRUE(Inventory().DiagnoseSelf(nullptr, kVerbose_High));
    }
}

TEST_F(IndexInventory, DiagnoseChecksTheRuns)
{
    struct Row
    {
        const char* flags;
        bool ok;
    };
    // Each 'F' needs a 'B' right after it, and each 'B' an 'F' or 'B' right before it. In
    // "..FB.B." logical page 6 breaks the second rule.
    const Row rows[] = {
        {".......", true},  {"..FBB..", true},  {"..FB.FB", true},  {"..B....", false},
        {"......F", false}, {"..F....", false}, {"..FF...", false}, {"..FB.B.", false},
    };
    const char* const good = "Index Inventory pages OK.\n";
    const char* const bad = "Index Inventory pages CORRUPTED. Some big page is not marked as first. \n";
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.flags);
        // The qualified call reaches the base class, which stores the entry as given; the
        // inventory's own Update would keep the old flags.
        for (uint32_t logical = 1; logical <= 7; ++logical)
            Inventory().InventoryPage::Update(logical, Inventory().RawEntry(logical) & ~Index_Page_Inventory::kFlags);
        Draw(row.flags);
        EXPECT_EQ(row.ok, Inventory().DiagnoseSelf(Report(), kVerbose_High));
        EXPECT_EQ(std::string("Inventory pages OK.\n") + (row.ok ? good : bad), ReportText());
        EXPECT_EQ(row.ok, Inventory().DiagnoseSelf(Report(), kVerbose_Normal));
        EXPECT_EQ("", ReportText()) << "nothing below level 3";
        EXPECT_EQ(row.ok, index->Diagnose(nullptr, kVerbose_High));
    }
}

TEST_F(IndexInventory, RunBoundsAreFoundFromAnyPageOfTheRun)
{
    Draw("..FBB.F");
    struct Row
    {
        uint32_t logical;
        uint32_t first;
        uint32_t last;
    };
    // Page 2 has no first page at or before it and gets 0. Page 6 is ordinary but still gets 3,
    // the nearest first page before it; its last page is itself, because page 7 starts another
    // run.
    const Row rows[] = {{2, 0, 2}, {3, 3, 5}, {4, 3, 5}, {5, 3, 5}, {6, 3, 6}, {7, 7, 7}};
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.first, Inventory().FindFirstBigPage(row.logical)) << row.logical;
        EXPECT_EQ(row.last, Inventory().FindLastBigPage(row.logical)) << row.logical;
    }
}

} // namespace
} // namespace qmx
