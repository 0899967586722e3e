/*
 * Exercises the byte index from its public calls down to the words it stores. The groups page,
 * logical page 1, holds a start page and a RecID count for a byte value, and logical page 2 is the
 * catalogue page. The RecIDs follow from logical page 3 on: a group has pages of its own,
 * ascending within the group, and groups stand in byte order. So a new, split, joined or emptied
 * page shifts the start pages of later groups, which many tests assert as literal numbers. The
 * early tests use a file in memory; the later ones use volumes, the byte swapper and both byte
 * orders.
 */
#include "engine/index/Index_Byte.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/String_Stream.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "engine/index/pages/Index_Byte_Page_ByteSwapper.h"
#include "engine/index/sorting/MapSet.h"
#include "engine/index/xIndexError.h"
#include "engine/storage/pages/Cache.h"
#include "tests/engine/index/ByteIndexKit.h"
#include "tests/engine/index/IndexTestKit.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/TestString.h"

namespace qmx
{
namespace
{

using test::Byte;
using test::Group;
using test::IdsOf;
using test::Span;

using ByteIndex = test::ByteIndexFixture;

// Passed as the limit of FindAsArraySet it means no limit of the caller's own: the record count of
// the index then bounds the set.
constexpr uint32_t kAll = 0xFFFFFFFF;
constexpr uint32_t kByteRecListCorrupted = 0x83503;
// For the tests on ByteIndexInVolume, which does not derive from the byte index fixture and so
// lacks its kCapacity. The value is 1023: a page of 1024 words gives one to the count of its
// RecIDs.
constexpr uint32_t kCapacityOfPage = Index_Byte_Page::kCapacity;

// A null bound leaves that side of the range open. The arguments pair each value with its flag,
// while the constructor of Range takes the left flag before the left value, so the order changes
// on the way.
smart_ptr<const Range> MakeRange(const smart_ptr<const I_Value>& left, bool leftIncluded,
                                 const smart_ptr<const I_Value>& right, bool rightIncluded)
{
    return smart_ptr<const Range>(new Range(leftIncluded, left, right, rightIncluded));
}

// A map set of (key, RecID) pairs: each key with its RecIDs, in the order given.
smart_ptr<MapSet> MakeMap(const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& runs)
{
    // The set is sized once and then filled through a bare pointer, so the count has to be the
    // exact sum over all runs. Nothing is sorted here: callers list keys and RecIDs ascending, as
    // a bulk load appends them.
    uint32_t count = 0;
    for (const auto& run : runs)
        count += static_cast<uint32_t>(run.second.size());
    smart_ptr<MapSet> map(new MapSet(count));
    MapSet::Item* item = map->get_Items();
    for (const auto& run : runs)
        for (uint32_t id : run.second)
            *item++ = {run.first, id};
    return map;
}

// Runs a diagnosis against a fresh text and returns what it wrote, handing its verdict back
// through result, which must not be null.
std::string ReportOf(const std::function<bool(const smart_ptr<I_OStream>&)>& diagnose, bool* result)
{
    // Declared before the stream that writes into it, so that it is destroyed after the stream.
    String text;
    const smart_ptr<I_OStream> stream(new String_Stream(&text));
    *result = diagnose(stream);
    return test::TestString::Narrow(std::u16string(text.begin(), text.begin() + text.length()));
}

TEST_F(ByteIndex, ANewIndexIsTheHeaderTheInventoryTheGroupsAndTheCataloguePage)
{
    // Four pages of 4096 bytes make 16384: the header at 0, the inventory at 4096, the groups page
    // at 8192 and the catalogue page at 12288. The three behind the header are the minimum of
    // physical pages. The word at 8 is the catalogue page count, 2 because the groups page counts
    // as one.
    index->Flush();
    EXPECT_EQ(16384u, file->get_Length());
    EXPECT_EQ(test::U32Bytes(2), file->Bytes(8, 4));
    EXPECT_EQ(std::string(20, '\0'), file->Bytes(12, 20));
    EXPECT_EQ(std::string(kP, '\0'), file->Bytes(8192, kP)) << "the groups page: no byte value has a group";
    EXPECT_EQ(0u, index->get_DataPageCount());
    EXPECT_EQ(3u, index->get_MinPhysicalPageCount());

    Reopen();
    EXPECT_EQ(2u, index->get_CatalogPageCount());
    EXPECT_EQ(0u, index->get_DataPageCount());
    // Logical pages map to page objects by number: 1 is the groups page, 2 is a different object,
    // and 3, the first after the catalogue pages, is the data page.
    EXPECT_EQ(index->get_Groups(), index->get_Page(1));
    EXPECT_EQ(index->get_DataPage(), index->get_Page(3));
    EXPECT_NE(index->get_Page(1), index->get_Page(2));
}

TEST_F(ByteIndex, AFileWithAnotherCatalogueCountIsCorrupted)
{
    index->Close();
    // The call is qualified to run File's own Write on the stored header, past any override in the
    // recording file. It replaces the count of 2 by 1.
    file->File::Write(test::U32Bytes(1).data(), 8, 4);
    index = new Index_Byte(Byte(0), smart_ptr<I_File>(file.get()), String("byte index"));
    // Opening does not report the wrong count. The error comes with the first call that needs the
    // header, here AddPair.
    index->Open();
    EXPECT_EQ(0x83500u, test::ErrorOf([&] { index->AddPair(Byte(1), 1); }).code);
}

TEST_F(ByteIndex, TheFirstPairOfAValueMakesItsGroupInByteOrder)
{
    // Value 10 takes page 3 and value 250 page 4. Value 200 sorts between them, so its group must
    // start at page 4 and the entry of 250 must go to 5, although nothing in group 250 itself
    // changed.
    index->AddPair(Byte(10), 7);
    index->AddPair(Byte(250), 9);
    EXPECT_EQ((Group{4, 1}), GroupOf(250));

    index->AddPair(Byte(200), 8);
    EXPECT_EQ((Group{5, 1}), GroupOf(250)) << "the new group takes page 4 and moves group 250 up";

    struct Row
    {
        uint8_t b;
        uint32_t offset;
        uint32_t start;
    };
    // An entry is two words, StartPage and then RecCount, at 8 times the byte value: 10 gives
    // offset 80, 200 gives 1600 and 250 gives 2000.
    for (const Row& row : {Row{10, 80, 3}, Row{200, 1600, 4}, Row{250, 2000, 5}})
    {
        EXPECT_EQ(row.start, StoredWord(1, row.offset)) << "StartPage of " << int(row.b);
        EXPECT_EQ(1u, StoredWord(1, row.offset + 4)) << "RecCount of " << int(row.b);
    }
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{7}, {8}, {9}}), Pages());
    EXPECT_EQ(3u, index->get_DistinctValuesCount());
    EXPECT_EQ(3u, index->get_RecordCount());

    // After reopening, the searches depend on the stored groups page and no longer on what the
    // first index object held.
    Reopen();
    EXPECT_EQ(std::vector<uint32_t>{8}, IdsOf(index->FindAsArraySet(Byte(200), kAll)));
    EXPECT_EQ(std::vector<uint32_t>{9}, IdsOf(index->FindAsArraySet(Byte(250), kAll)));
}

// The 1023 stored RecIDs split into 511 and 512, and the new one then joins the half it belongs
// to. With step 1 the halves are 1..511 and 512..1023, and 1024 makes the second 513. With step 2
// the second half starts at 512 · 2 = 1024, and the new RecID 1 makes the first 512.
TEST_F(ByteIndex, AFullPageOfAGroupSplitsInHalves)
{
    struct Row
    {
        const char* what;
        uint32_t step;    // the 1023 RecIDs stored are step, 2·step, ...
        uint32_t added;   // the 1024th
        uint32_t firstId; // the first RecID of the second page afterwards
        std::vector<uint32_t> counts;
    };
    const Row rows[] = {
        {"ascending: the new RecID joins the second page", 1, 1024, 512, {511, 513, 1}},
        {"below the first page's last: it stays on the first page", 2, 1, 1024, {512, 512, 1}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // A fresh file and index for each row, so that data pages start at logical page 3 again
        // and the page numbers below hold for both.
        file = new test::RecordingFile;
        index = new Index_Byte(Byte(0), smart_ptr<I_File>(file.get()), String("byte index"));
        index->Create();
        // Value 20 sorts after 7, so its group stands behind the one that splits and shows whether
        // later start pages are moved: from 3 to 4 when value 7 gets its first page, then to 5 at
        // the split.
        index->AddPair(Byte(20), 5000);
        for (uint32_t k = 1; k <= kCapacity; ++k)
            index->AddPair(Byte(7), k * row.step);
        EXPECT_EQ((std::vector<uint32_t>{kCapacity, 1}), PageCounts()) << "the page is full at 1023";
        EXPECT_EQ((Group{4, 1}), GroupOf(20));

        index->AddPair(Byte(7), row.added);
        EXPECT_EQ(row.counts, PageCounts());
        EXPECT_EQ(row.firstId, Pages()[1].front());
        EXPECT_EQ((Group{3, 1024}), GroupOf(7));
        // The end page is start page 3 plus one further page. Since a split leaves pages partly
        // filled, the span cannot be had from RecCount and the capacity alone.
        EXPECT_EQ(4u, Groups().get_EndPageOf(7)) << "the group spans two pages";
        EXPECT_EQ((Group{5, 1}), GroupOf(20)) << "the later group moves up a page";
        EXPECT_EQ(1024u, index->FindAsArraySet(Byte(7), kAll)->get_Count());
        EXPECT_EQ(std::vector<uint32_t>{5000}, IdsOf(index->FindAsBitSet(Byte(20), 5000)));
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
    }
}

// An emptied group gives up its page and its entry returns to {0, 0}, the state of a value never
// added. Groups behind it move down: 250 goes from page 5 to 4 when 200 is emptied, and to 3 when
// 10 is.
TEST_F(ByteIndex, RemovingTheLastRecIDOfAValueRemovesItsGroup)
{
    index->AddPair(Byte(10), 7);
    index->AddPair(Byte(200), 8);
    index->AddPair(Byte(250), 9);

    index->DeletePair(Byte(200), 8);
    EXPECT_EQ((Group{0, 0}), GroupOf(200));
    EXPECT_EQ((Group{4, 1}), GroupOf(250)) << "the later group moves down a page";
    EXPECT_EQ(2u, index->get_DistinctValuesCount());
    EXPECT_EQ(2u, index->get_RecordCount());
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{7}, {9}}), Pages());
    EXPECT_FALSE(index->FindAsBitSet(Byte(200), 100));

    index->DeletePair(Byte(10), 7);
    EXPECT_EQ((Group{0, 0}), GroupOf(10));
    EXPECT_EQ((Group{3, 1}), GroupOf(250));
    EXPECT_EQ(1u, index->get_DistinctValuesCount());
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
}

// The full page is the telling case: the search for the RecID has to come before the split, or a
// repeated add would divide the page although nothing is to be inserted. RecID 2 is stored in both
// cases.
TEST_F(ByteIndex, AddingARecIDAlreadyStoredChangesNoPage)
{
    for (uint32_t stored : {3u, kCapacity})
    {
        SCOPED_TRACE(stored == kCapacity ? "on a full page" : "on a page with room");
        file = new test::RecordingFile;
        index = new Index_Byte(Byte(0), smart_ptr<I_File>(file.get()), String("byte index"));
        index->Create();
        AddRun(7, 1, stored);
        const std::vector<std::vector<uint32_t>> pages = Pages();

        index->AddPair(Byte(7), 2);
        EXPECT_EQ(pages, Pages()) << "no page changed and none was split";
        EXPECT_EQ((Group{3, stored}), GroupOf(7));
        EXPECT_EQ(1u, index->get_DistinctValuesCount());
    }
}

TEST_F(ByteIndex, PagesOfAGroupJoinButNeverIntoAnotherGroup)
{
    // Group 5 fills page 3 with 100 RecIDs. The 1024 RecIDs of group 7 split one page into
    // 1001..1511 on page 4 and 1512..2024 on page 5, that is 511 and 513.
    AddRun(5, 1, 100);
    AddRun(7, 1001, 2024);
    EXPECT_EQ((std::vector<uint32_t>{100, 511, 513}), PageCounts());

    // The first page of group 7 gets more than 80 % empty, and page 3 before it has
    // room, but page 3 belongs to group 5.
    for (uint32_t r = 1001; r <= 1411; ++r)
        index->DeletePair(Byte(7), r);
    // 511 - 411 leaves 100 on page 4. Together with the 100 on page 3 they would fit one page
    // easily, so only the group boundary keeps the two apart. A join across it would mix the
    // RecIDs of two values.
    EXPECT_EQ((std::vector<uint32_t>{100, 100, 513}), PageCounts());

    // The second page of group 7 joins the first one once it holds 203 RecIDs.
    for (uint32_t r = 1512; r <= 1821; ++r)
        index->DeletePair(Byte(7), r);
    // 513 - 310 leaves 203, and 100 + 203 = 303 fit the first page of the group. The group then
    // starts at page 4 as before, with one page less.
    EXPECT_EQ((std::vector<uint32_t>{100, 303}), PageCounts());
    EXPECT_EQ((Group{4, 303}), GroupOf(7));
    std::vector<uint32_t> expected = Span(1412, 1511);
    for (uint32_t r = 1822; r <= 2024; ++r)
        expected.push_back(r);
    EXPECT_EQ(expected, IdsOf(index->FindAsArraySet(Byte(7), kAll)));
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
}

TEST_F(ByteIndex, RemovingARecIDThatIsNotStoredChangesNothing)
{
    struct Row
    {
        const char* what;
        uint8_t b;
        uint32_t recID;
    };
    // The rows fail at different points: no group at all, a gap between the stored 7 and 9, and a
    // place past the end of the group's page. RecID 8 is stored, but under value 250, so a search
    // that strayed into the next group would find it.
    const Row rows[] = {
        {"a value without a group", 9, 7},
        {"a RecID its group does not hold", 10, 8},
        {"a RecID above the whole group", 10, 100},
    };
    index->AddPair(Byte(10), 7);
    index->AddPair(Byte(10), 9);
    index->AddPair(Byte(250), 8);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Flushing before both snapshots brings cached changes into the file. Comparing the whole
        // file then covers the header, the inventory and the groups page as well as the data.
        index->Flush();
        const std::string before = file->Bytes(0, static_cast<uint32_t>(file->get_Length()));
        const test::ThrownError thrown = test::ErrorOf([&] { index->DeletePair(Byte(row.b), row.recID); });
        EXPECT_EQ(kByteRecListCorrupted, thrown.code);
        EXPECT_EQ("", thrown.param) << "no parameters";
        index->Flush();
        EXPECT_EQ(before, file->Bytes(0, static_cast<uint32_t>(file->get_Length())))
            << "no page and no group were made";
        EXPECT_EQ(3u, index->get_RecordCount());
        EXPECT_EQ((Group{0, 0}), GroupOf(9));
    }
}

// RecIDs are added out of order and expected ascending. Value 6 lies between two groups, 0 below
// the first, and 255 is the highest byte value, so a missing group is met on several sides.
TEST_F(ByteIndex, ValueSearchesLoadTheValuesGroup)
{
    for (uint32_t r : {9u, 3u, 12u})
        index->AddPair(Byte(5), r);
    index->AddPair(Byte(7), 8);
    index->AddPair(Byte(7), 1);
    index->AddPair(Byte(255), 4);

    struct Row
    {
        uint8_t b;
        std::vector<uint32_t> ids;
    };
    for (const Row& row : {Row{5, {3, 9, 12}}, Row{7, {1, 8}}, Row{255, {4}}, Row{6, {}}, Row{0, {}}})
    {
        SCOPED_TRACE(int(row.b));
        // Starts at a number that no row expects, so a miss that left the count untouched would
        // show: without a group it must become 0.
        uint32_t count = 99;
        EXPECT_EQ(!row.ids.empty(), index->ValueExists(Byte(row.b), &count));
        EXPECT_EQ(row.ids.size(), count);
        const smart_ptr<ArraySet> array = index->FindAsArraySet(Byte(row.b), kAll);
        const smart_ptr<BitSet> bits = index->FindAsBitSet(Byte(row.b), 20);
        EXPECT_EQ(row.ids.empty(), !array) << "a value without a group gives no set";
        EXPECT_EQ(row.ids.empty(), !bits);
        EXPECT_EQ(row.ids, IdsOf(array));
        EXPECT_EQ(row.ids, IdsOf(bits));
    }
    EXPECT_FALSE(index->FindAsBitSet(test::NullByte(), 20));
}

TEST_F(ByteIndex, AnIndexWithoutDataPagesGivesNoSet)
{
    EXPECT_FALSE(index->ValueExists(Byte(5), nullptr));
    EXPECT_FALSE(index->FindAsBitSet(Byte(5), 20));
    EXPECT_FALSE(index->FindAsArraySet(Byte(5), kAll));
    EXPECT_FALSE(index->FindAsArraySet(MakeRange(nullptr, true, nullptr, true), kAll));
}

TEST_F(ByteIndex, ValueExistsReadsOnlyTheGroupsPage)
{
    index->AddPair(Byte(5), 3);
    index->AddPair(Byte(5), 4);
    index->AddPair(Byte(9), 1);

    // From here on a read of the file fails. The adds have left the groups page loaded, and its
    // RecCount alone answers both the hit and the miss without a data page.
    file->failReads = true;
    uint32_t count = 0;
    EXPECT_TRUE(index->ValueExists(Byte(5), &count));
    EXPECT_EQ(2u, count);
    EXPECT_FALSE(index->ValueExists(Byte(6), &count));
    EXPECT_EQ(0u, count);
    // Opening itself gets by without a read. The first ValueExists afterwards must load the
    // header, and that is where the failure surfaces.
    Reopen();
    EXPECT_ANY_THROW(index->ValueExists(Byte(5), &count)) << "reading the reopened index's header does read the file";
    file->failReads = false;
}

// With kAll the set is cut at the record count, here 5 - 2 = 3, and not at the group's own 5
// RecIDs. A limit given by the caller is taken as it is: 10 lies above the record count and still
// yields all 5.
TEST_F(ByteIndex, AnArraySetWithoutALimitTakesTheRecordCount)
{
    AddRun(5, 1, 5);
    // NULL pairs count in the record count without being stored: two deletions of
    // one leave 3 records counted while value 5 still has 5 RecIDs.
    index->DeletePair(test::NullByte(), 1);
    index->DeletePair(test::NullByte(), 2);
    ASSERT_EQ(3u, index->get_RecordCount());

    struct Row
    {
        uint32_t limit;
        std::vector<uint32_t> ids;
    };
    for (const Row& row : {Row{kAll, {1, 2, 3}}, Row{2, {1, 2}}, Row{10, {1, 2, 3, 4, 5}}})
        EXPECT_EQ(row.ids, IdsOf(index->FindAsArraySet(Byte(5), row.limit))) << "limit " << row.limit;
}

// The order is by value first and by RecID second, so the whole result is not ascending: [5, 7]
// gives 3, 9 from group 5 and then 1, 8 from group 7. An excluded bound leaves out its entire
// group, and a bound without a group, such as 6 or 8, works from the neighbouring groups.
TEST_F(ByteIndex, RangesGiveTheirRecIDsGroupByGroupEachAscending)
{
    const std::vector<std::pair<uint8_t, uint32_t>> pairs = {{5, 9}, {7, 8}, {5, 3}, {9, 2}, {7, 1}, {200, 6}};
    for (const auto& pair : pairs)
        index->AddPair(Byte(pair.first), pair.second);

    struct Row
    {
        const char* what;
        smart_ptr<const Range> range;
        std::vector<uint32_t> ids;
    };
    const Row rows[] = {
        {"[5, 7]", MakeRange(Byte(5), true, Byte(7), true), {3, 9, 1, 8}},
        {"(5, 9]", MakeRange(Byte(5), false, Byte(9), true), {1, 8, 2}},
        {"[6, 8]", MakeRange(Byte(6), true, Byte(8), true), {1, 8}},
        {"[5, 9)", MakeRange(Byte(5), true, Byte(9), false), {3, 9, 1, 8}},
        {"up to 7, exclusive", MakeRange(nullptr, true, Byte(7), false), {3, 9}},
        {"from 9", MakeRange(Byte(9), true, nullptr, true), {2, 6}},
        {"everything", MakeRange(nullptr, true, nullptr, true), {3, 9, 1, 8, 2, 6}},
        {"[0, 4]: below every group", MakeRange(Byte(0), true, Byte(4), true), {}},
        {"(200, 255]: above every group", MakeRange(Byte(200), false, Byte(255), true), {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.ids, IdsOf(index->FindAsArraySet(row.range, kAll)));
        const smart_ptr<BitSet> bits = index->FindAsBitSet(row.range, 20);
        // A range without a match may give either no bit set or an empty one; both count as
        // nothing found.
        EXPECT_EQ(row.ids.empty(), !bits || bits->get_IsEmpty());
    }
    // A limit may end within a group: 3 and 9 come from group 5, then 1 from group 7, and its 8 is
    // cut off.
    EXPECT_EQ((std::vector<uint32_t>{3, 9, 1}), IdsOf(index->FindAsArraySet(rows[0].range, 3)));
}

// Group 10 is page 3 and group 250 page 4. An exclusive bound at 255 on the left or at 0 on the
// right has no neighbouring byte to go on to: as a uint8_t, 255 + 1 wraps to 0 and 0 - 1 to 255,
// so these need an answer of their own, after the last or before the first entry.
TEST_F(ByteIndex, BookmarksAtTheEndsOfTheByteRange)
{
    index->AddPair(Byte(10), 1);
    index->AddPair(Byte(250), 2);

    struct Row
    {
        const char* what;
        bool left;
        uint8_t b;
        bool inclusive;
        BookMark::EType type;
        uint32_t page;
    };
    const Row rows[] = {
        {"left, 255 exclusive: after the last entry", true, 255, false, BookMark::kAfterLast, BookMark::kLastPage},
        {"left, 255 inclusive", true, 255, true, BookMark::kAfterLast, BookMark::kLastPage},
        {"left, 250 inclusive", true, 250, true, BookMark::kAtPosition, 4},
        {"left, 10 exclusive: the next group", true, 10, false, BookMark::kAtPosition, 4},
        {"right, 0 exclusive: before the first entry", false, 0, false, BookMark::kBeforeFirst, 0},
        {"right, 249 inclusive: the end of group 10", false, 249, true, BookMark::kAtPosition, 3},
        {"right, 255 inclusive: the last page", false, 255, true, BookMark::kAtPosition, 4},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        TIndexSearchContext context;
        const smart_ptr<BookMark> mark = row.left ? DataPage().SetLeftBookMark(Byte(row.b), row.inclusive, context)
                                                  : DataPage().SetRightBookMark(Byte(row.b), row.inclusive, context);
        ASSERT_TRUE(mark);
        EXPECT_EQ(row.type, mark->get_Type());
        EXPECT_EQ(row.page, mark->get_Page());
    }
}

// A bulk load fills pages to capacity instead of leaving halves: 1500 RecIDs take 1023 and 477 on
// pages 4 and 5, behind the 2 of value 3 on page 3.
TEST_F(ByteIndex, BulkLoadsSetTheGroupEntries)
{
    index->LoadMapSet(*MakeMap({{3, {4, 9}}, {200, Span(1, 1500)}}));
    EXPECT_EQ((Group{3, 2}), GroupOf(3));
    EXPECT_EQ((Group{4, 1500}), GroupOf(200));
    EXPECT_EQ((std::vector<uint32_t>{2, kCapacity, 1500 - kCapacity}), PageCounts());
    EXPECT_EQ(2u, index->get_DistinctValuesCount());
    EXPECT_EQ(1502u, index->get_RecordCount());

    Reopen();
    EXPECT_EQ(4u, StoredWord(1, 8 * 200));
    EXPECT_EQ(1500u, StoredWord(1, 8 * 200 + 4));
    EXPECT_EQ(Span(1, 1500), IdsOf(index->FindAsArraySet(Byte(200), kAll)));
    EXPECT_EQ((std::vector<uint32_t>{4, 9}), IdsOf(index->FindAsArraySet(Byte(3), kAll)));
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
}

// The rows share one index, so their order matters. A refused append may leave the page of the
// value it began with, and for that reason the last row uses 70, above the 60 of the row before:
// its value is still accepted and the error comes from the repeated RecID.
TEST_F(ByteIndex, BulkAppendsOutOfOrderAreRefused)
{
    index->AddPair(Byte(50), 1);
    struct Row
    {
        const char* what;
        std::function<void(IndexIterator_Imp&)> appends;
    };
    const Row rows[] = {
        {"a RecID before any value", [](IndexIterator_Imp& it) { it.AppendRecID(5); }},
        {"a value that has a group", [](IndexIterator_Imp& it) { it.AppendDistinctValue(*Byte(50), 1); }},
        {"a value below one that has a group", [](IndexIterator_Imp& it) { it.AppendDistinctValue(*Byte(49), 1); }},
        {"RecID 0",
         [](IndexIterator_Imp& it)
         {
             it.AppendDistinctValue(*Byte(60), 1);
             it.AppendRecID(0);
         }},
        {"RecIDs not ascending",
         [](IndexIterator_Imp& it)
         {
             it.AppendDistinctValue(*Byte(70), 2);
             it.AppendRecID(5);
             it.AppendRecID(5);
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const uint32_t pages = index->get_LogicalPageCount();
        const smart_ptr<I_IndexIterator> iterator = index->MakeNewIndexIterator();
        // A cast to a reference throws when the iterator is of another type, so the appends never
        // run on a wrong object.
        IndexIterator_Imp& appender = dynamic_cast<IndexIterator_Imp&>(*iterator);
        EXPECT_EQ(0x83000u, test::ErrorOf([&] { row.appends(appender); }).code);
        EXPECT_LE(index->get_LogicalPageCount(), pages + 1) << "at most the page of the value appended first";
        EXPECT_EQ((Group{3, 1}), GroupOf(50));
    }
}

TEST_F(ByteIndex, DiagnoseNamesWhatIsBroken)
{
    struct Row
    {
        const char* what;
        std::vector<uint32_t> page; // written over the start of data page 3
        uint8_t b;                  // not 0: its groups-page entry becomes `group`
        Group group;
        std::string report; // the groups page's when b is not 0, else data page 3's
    };
    const Row rows[] = {
        {"healthy", {}, 0, {}, "OK."},
        {"unordered list", {3, 1, 3, 2}, 0, {}, "Corrupted Record List. "},
        {"repeated RecID", {3, 1, 2, 2}, 0, {}, "Corrupted Record List. "},
        {"count above the capacity", {2000}, 0, {}, "Corrupted Header. "},
        {"StartPage not ascending", {}, 20, {3, 1}, "GROUPS PAGE is broken in the 20 group.\n"},
        {"StartPage on a catalogue page", {}, 10, {2, 3}, "GROUPS PAGE is broken in the 10 group.\n"},
        {"RecCounts above the record count",
         {},
         10,
         {3, 50},
         "Count of recs on Groups Page must be <= of ByteIndexHeader.RecordCount.\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Each row damages a fresh index: group 10 on page 3 with RecIDs 1 to 3, and group 20 on
        // page 4 with RecID 4, 4 records in all. So {3, 1} for 20 repeats the start page of 10,
        // {2, 3} points at the catalogue page, and a count of 50 exceeds the 4 records.
        file = new test::RecordingFile;
        index = new Index_Byte(Byte(0), smart_ptr<I_File>(file.get()), String("byte index"));
        index->Create();
        AddRun(10, 1, 3);
        index->AddPair(Byte(20), 4);
        ASSERT_TRUE(DataPage().GoToLogicalPage(3));
        if (!row.page.empty())
        {
            std::memcpy(DataPage().get_Data(), row.page.data(), 4 * row.page.size());
            DataPage().UpgradeLockToWrite();
        }
        // Value 0 can mean "leave the groups page alone" since no row has to damage its entry.
        // put_Group changes the entry without touching the record count or the data pages, which
        // is what makes them disagree.
        if (row.b != 0)
            Groups().put_Group(row.b, row.group.start, row.group.count);

        bool ok = false;
        const std::string report = ReportOf(
            [&](const smart_ptr<I_OStream>& s) {
                return row.b != 0 ? Groups().DiagnoseSelf(s, kVerbose_High) : DataPage().DiagnoseSelf(s, kVerbose_High);
            },
            &ok);
        const bool healthy = row.report == "OK.";
        EXPECT_EQ(row.report, report);
        EXPECT_EQ(healthy, ok);
        // The diagnosis of the whole index must reach the same verdict as the page's own, also
        // when it has no stream to write to.
        EXPECT_EQ(healthy, index->Diagnose(nullptr, kVerbose_High));
        const auto quiet = [&](const smart_ptr<I_OStream>& s) { return Groups().DiagnoseSelf(s, kVerbose_Normal); };
        EXPECT_EQ("", ReportOf(quiet, &ok)) << "no text below level 3";
    }
}

// Logical page 1 starts as physical page 2, right after the only inventory page.
// Past 1024 logical pages the inventory takes a second page and physical page 2
// moves to the end; when the pages fall back to 1024 the last page moves into the
// inventory's place. The groups page must follow both moves.
TEST_F(ByteIndex, TheGroupsPageFollowsItsPageThroughInventoryChanges)
{
    // An inventory page holds 4096 / 4 = 1024 entries. The 1023 data pages and the 2 catalogue
    // pages make 1025 logical pages, one more than it can hold, so this is the smallest load of
    // full pages that forces the second inventory page.
    const uint32_t count = 1022 * kCapacity + 1; // 1023 data pages, the last with one RecID
    index->LoadMapSet(*MakeMap({{1, Span(1, count)}}));
    ASSERT_EQ(1025u, index->get_LogicalPageCount());
    EXPECT_EQ(2u, index->get_InventoryPageCount());
    EXPECT_EQ((Group{3, count}), GroupOf(1));
    index->AddPair(Byte(2), count + 1);
    EXPECT_EQ((Group{1026, 1}), GroupOf(2));
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));

    // The first deletion frees page 1026, the second the last data page of group 1, which held a
    // single RecID. That brings the count down to 1024 and lets the inventory shrink.
    index->DeletePair(Byte(2), count + 1);
    index->DeletePair(Byte(1), count);
    EXPECT_EQ(1u, index->get_InventoryPageCount());
    EXPECT_EQ((Group{3, count - 1}), GroupOf(1));
    EXPECT_EQ((Group{0, 0}), GroupOf(2));
    // Takes logical page 1025 and so makes the inventory grow once more, this time with a groups
    // page that has already been moved twice.
    index->AddPair(Byte(9), 1);
    EXPECT_EQ((Group{1025, 1}), GroupOf(9));

    Reopen();
    EXPECT_EQ((Group{3, count - 1}), GroupOf(1));
    EXPECT_EQ((Group{1025, 1}), GroupOf(9));
    EXPECT_EQ(Span(1, 5), IdsOf(index->FindAsArraySet(Byte(1), 5)));
    EXPECT_EQ(std::vector<uint32_t>{1}, IdsOf(index->FindAsArraySet(Byte(9), kAll)));
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
}

// Embedded files of a RAM volume are read and written through uncached iterators,
// whose locked page is a private copy.
TEST_F(ByteIndex, AFlushWritesTheGroupsPageOfAnUncachedFile)
{
    smart_ptr<I_Volume> volume(Create_VolumeOnRAM(1));
    volume->Create();
    const smart_ptr<I_File> storage = volume->MakeEmbeddedFile(test::EmbName(4, 2));
    // From here the fixture's index works on the embedded file of the volume instead of the
    // fixture's own file.
    index = new Index_Byte(Byte(0), storage, String("byte index"));
    index->Create();
    index->AddPair(Byte(5), 1);
    index->Flush();

    uint32_t words[2] = {0, 0};
    // Read from the storage directly, so the flushed bytes are checked and not the page the index
    // holds: the entry of value 5 is at 8192 + 40.
    storage->Read(reinterpret_cast<char*>(words), 8192 + 8 * 5, 8);
    EXPECT_EQ(3u, words[0]);
    EXPECT_EQ(1u, words[1]);
    EXPECT_EQ((Group{3, 1}), GroupOf(5)) << "the page is taken again on use";
    index->Close();
    // The index is a member of the fixture and would outlive the local volume that its file
    // belongs to, so it is let go before the volume closes.
    index = nullptr;
    volume->Close();
}

// The swapper tells the pages apart by the offset in the page header alone. The groups page has
// 256 entries of two words, so exactly 512 words are swapped; any other page swaps its count and
// as many RecIDs as the count says.
TEST(ByteIndexSwapper, TheGroupsPageIsSwappedAsWordsAndOtherPagesAsTheirRecIDs)
{
    const uint64_t groupsOffset = 8192;
    const smart_ptr<Index_Byte_Page_ByteSwapper> swapper(new Index_Byte_Page_ByteSwapper);
    swapper->put_GroupPageOffset(groupsOffset);
    EXPECT_EQ(groupsOffset, swapper->GetOffsetOfGroupPage());

    std::vector<uint32_t> words(1024);
    const auto pointer = [&](PageHeader& header)
    { return CachePtr<char>(reinterpret_cast<char*>(words.data()), 4096, &header); };

    PageHeader groups{};
    groups.offset = groupsOffset;
    for (uint32_t k = 0; k < 1024; ++k)
        words[k] = k + 1;
    swapper->SwapFromNative(pointer(groups));
    EXPECT_EQ(__builtin_bswap32(1u), words[0]);
    EXPECT_EQ(__builtin_bswap32(512u), words[511]);
    EXPECT_EQ(513u, words[512]) << "the unused half is left alone";
    swapper->SwapToNative(pointer(groups));
    EXPECT_EQ(1u, words[0]);
    EXPECT_EQ(512u, words[511]);

    PageHeader data{};
    data.offset = groupsOffset + 4096;
    // With a count of 3 the words 0 to 3 are swapped and word 4 stays. The count is needed in
    // native order in both directions: it must be read before its own swap on the way out and
    // after it on the way in.
    words[0] = 3;
    swapper->SwapFromNative(pointer(data));
    EXPECT_EQ(__builtin_bswap32(3u), words[0]);
    EXPECT_EQ(__builtin_bswap32(2u), words[1]);
    EXPECT_EQ(__builtin_bswap32(4u), words[3]);
    EXPECT_EQ(5u, words[4]) << "beyond the count";
    swapper->SwapToNative(pointer(data));
    EXPECT_EQ((std::vector<uint32_t>{3, 2, 3, 4, 5}), std::vector<uint32_t>(words.begin(), words.begin() + 5));

    // The count is stored in swapped order and reads as 5000. Followed blindly it would run far
    // past the 1024 words of the buffer; the swap has to end with word 1023, which is included.
    words[0] = __builtin_bswap32(5000u);
    words[1023] = 77;
    swapper->SwapToNative(pointer(data));
    EXPECT_EQ(5000u, words[0]);
    EXPECT_EQ(__builtin_bswap32(77u), words[1023]) << "a count above the capacity stops at the page's end";
}

// Byte indexes in volumes on disk, read back as raw bytes. The numbers are decoded in the volume's
// byte order, independently of the index code under test.
class ByteIndexInVolume : public test::VolumeFixture
{
protected:
    // Finds a logical page through the inventory, whose entries start at 4096 and hold physical
    // page numbers counted from 1. Logical page 1 of a new index has the entry 2, which gives 4096
    // + 1 · 4096 = 8192.
    static uint64_t PageOffset(const std::string& bytes, uint32_t logical, bool bigEndian)
    {
        const uint32_t physical = Ordered(bytes, 4096 + uint64_t(logical - 1) * 4, 4, bigEndian);
        return 4096 + uint64_t(physical - 1) * 4096;
    }
};

// The groups page is written by the bulk load alone (each group fits one page, so
// no group moves), so it reaches the file only when the bulk load marks it changed.
TEST_F(ByteIndexInVolume, BulkLoadedGroupsReachTheFileInTheVolumeOrder)
{
    const uint64_t name = test::EmbName(4, 7);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian volume" : "little-endian volume");
        const std::string path = PathOf(bigEndian ? "big" : "little");
        smart_ptr<I_Volume> volume = NewVolume(path, 0x8000, bigEndian);
        smart_ptr<I_File> file = volume->MakeEmbeddedFile(name);
        smart_ptr<Index_Byte> index(new Index_Byte(Byte(0), file, String("byte index")));
        // A swapper is present just for the big-endian volume; pages of the little-endian one need
        // no conversion.
        EXPECT_EQ(bigEndian, bool(index->get_PageByteSwapper()));
        index->Create();
        // Writes out the empty groups page first, so that its creation can no longer be what
        // carries the loaded entries to the file.
        index->Flush();
        index->LoadMapSet(*MakeMap({{3, {4, 9}}, {200, Span(1, 1000)}}));
        index->Flush();
        index->Close();
        // The index lets go of the file and the file of the volume before the volume is closed and
        // opened again by its path.
        index = nullptr;
        file = nullptr;
        volume->Close();

        volume = OpenVolume(path);
        const std::string stored = ReadStored(volume, name);
        const uint64_t groups = PageOffset(stored, 1, bigEndian);
        EXPECT_EQ(3u, Ordered(stored, groups + 8 * 3, 4, bigEndian));
        EXPECT_EQ(2u, Ordered(stored, groups + 8 * 3 + 4, 4, bigEndian));
        EXPECT_EQ(4u, Ordered(stored, groups + 8 * 200, 4, bigEndian));
        EXPECT_EQ(1000u, Ordered(stored, groups + 8 * 200 + 4, 4, bigEndian));
        const uint64_t first = PageOffset(stored, 3, bigEndian);
        EXPECT_EQ(2u, Ordered(stored, first, 4, bigEndian));
        EXPECT_EQ(4u, Ordered(stored, first + 4, 4, bigEndian));
        EXPECT_EQ(9u, Ordered(stored, first + 8, 4, bigEndian));
        const uint64_t second = PageOffset(stored, 4, bigEndian);
        EXPECT_EQ(1000u, Ordered(stored, second, 4, bigEndian));
        EXPECT_EQ(1u, Ordered(stored, second + 4, 4, bigEndian));
        // Word 0 is the count, so RecID number k is word k and the last of the 1000 is at byte 4 ·
        // 1000. It shows that the swap covers the whole list.
        EXPECT_EQ(1000u, Ordered(stored, second + 4 * 1000, 4, bigEndian));

        file = volume->MakeEmbeddedFile(name);
        index = new Index_Byte(Byte(0), file, String("byte index"));
        index->Open();
        EXPECT_EQ(Span(1, 1000), IdsOf(index->FindAsArraySet(Byte(200), kAll)));
        // Value 100 sorts between 3 and 200, takes page 4 and moves group 200 up to page 5, the
        // start page checked after the last reopening. Removing RecID 4 leaves 9 in group 3, which
        // therefore keeps page 3.
        index->AddPair(Byte(100), 2000);
        index->DeletePair(Byte(3), 4);
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
        index->Close();
        index = new Index_Byte(Byte(0), file, String("byte index"));
        index->Open();
        EXPECT_EQ(std::vector<uint32_t>{9}, IdsOf(index->FindAsArraySet(Byte(3), kAll)));
        EXPECT_EQ(std::vector<uint32_t>{2000}, IdsOf(index->FindAsArraySet(Byte(100), kAll)));
        EXPECT_EQ(5u, index->get_Groups()->get_StartPageOf(200));
        index->Close();
        index = nullptr;
        file = nullptr;
        volume->Close();
    }
}

// The cache holds few pages here: the groups page is written, dropped and read back
// many times while the inventory grows and shrinks, each time converted by where it
// lies in the file.
TEST_F(ByteIndexInVolume, TheGroupsPageKeepsItsLayoutWhileItMovesInASwappedVolume)
{
    const uint64_t name = test::EmbName(4, 8);
    const uint32_t count = 1022 * kCapacityOfPage + 1;
    const std::string path = PathOf("moves");
    smart_ptr<I_Volume> volume = NewVolume(path, 0x8000, true);
    smart_ptr<I_File> file = volume->MakeEmbeddedFile(name);
    smart_ptr<Index_Byte> index(new Index_Byte(Byte(0), file, String("byte index")));
    index->Create();
    // 1025 logical pages: the inventory takes a second page and the groups page
    // moves to the end of the file.
    index->LoadMapSet(*MakeMap({{1, Span(1, count)}}));
    // Value 0 sorts before value 1: its group takes page 3 and the whole of group 1 moves up one
    // page, which changes the groups page while it lies at its new place.
    index->AddPair(Byte(0), 1);
    ASSERT_EQ(2u, index->get_InventoryPageCount());
    // Back to 1024: the last physical page moves into the inventory's place.
    index->DeletePair(Byte(1), count);
    index->DeletePair(Byte(0), 1);
    ASSERT_EQ(1u, index->get_InventoryPageCount());
    // Page 1025 is needed again, so the inventory grows a second time and the file is closed in
    // that state. The new group of value 0 then shifts the start pages of groups 1 and 2.
    index->AddPair(Byte(2), 5);
    index->AddPair(Byte(0), 7);
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
    index->Close();
    index = nullptr;
    file = nullptr;
    volume->Close();

    volume = OpenVolume(path);
    file = volume->MakeEmbeddedFile(name);
    index = new Index_Byte(Byte(0), file, String("byte index"));
    index->Open();
    EXPECT_EQ(std::vector<uint32_t>{7}, IdsOf(index->FindAsArraySet(Byte(0), kAll)));
    // One RecID of value 1 was deleted. A groups page converted as a list of RecIDs, or not at
    // all, would not give this count back after the volume is reopened.
    EXPECT_EQ(count - 1, index->get_Groups()->get_RecCountOf(1));
    EXPECT_EQ(Span(1, 5), IdsOf(index->FindAsArraySet(Byte(1), 5)));
    EXPECT_EQ(std::vector<uint32_t>{5}, IdsOf(index->FindAsArraySet(Byte(2), kAll)));
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
    index->Close();
    volume->Close();
}

} // namespace
} // namespace qmx
