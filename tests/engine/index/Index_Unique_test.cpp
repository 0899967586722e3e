#include "engine/index/Index_Unique.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/String_Stream.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "engine/index/pages/Index_Unique_Page.h"
#include "engine/index/pages/Index_Unique_Page_ByteSwapper.h"
#include "engine/index/xIndexError.h"
#include "tests/engine/index/IndexTestKit.h"
#include "tests/engine/index/UniqueIndexKit.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/TestString.h"

namespace qmx
{
namespace
{

using test::IdsOf;
using test::Long;
using test::RecOf;

using UniqueIndex = test::UniqueIndexFixture;

smart_ptr<const Range> MakeRange(const smart_ptr<const I_Value>& left, bool leftIncluded,
                                 const smart_ptr<const I_Value>& right, bool rightIncluded)
{
    return smart_ptr<const Range>(new Range(leftIncluded, left, right, rightIncluded));
}

TEST_F(UniqueIndex, AscendingAddsHalveFullPagesAndFindEveryValue)
{
    AddRun(1, 1000);

    // A full page keeps 255 entries and passes 256 to the new page, which also takes
    // the value being added.
    EXPECT_EQ((std::vector<uint32_t>{255, 255, 490}), PageCounts());
    EXPECT_EQ(1000u, index->get_RecordCount());
    EXPECT_EQ(1000u, index->get_DistinctValuesCount());
    EXPECT_TRUE(index->get_IsUnique());
    for (int32_t v = 1; v <= 1000; ++v)
    {
        ASSERT_EQ(std::vector<uint32_t>{RecOf(v)}, IdsOf(index->FindAsArraySet(Long(v), 10))) << v;
        uint32_t count = 0;
        ASSERT_TRUE(index->ValueExists(Long(v), &count));
        ASSERT_EQ(1u, count);
    }
    EXPECT_FALSE(index->FindAsBitSet(Long(1001), 4000));
    EXPECT_FALSE(index->FindAsBitSet(Long(0), 4000));
}

// The first look-up after an open knows no page: it reads each page it compares,
// moving the data page object there. Keys that spread evenly over the pages
// (ascending integers) are found by estimate after a page or two; keys bunched at
// one end still cost no more than about twice a binary search, and every key is
// found wherever it lies.
TEST_F(UniqueIndex, AFirstLookUpReadsFewPagesOfEvenKeysAndBoundedPagesOfBunchedOnes)
{
    struct Case
    {
        const char* what;
        std::function<int32_t(int32_t)> keyAt; // the i-th key of 40,000, ascending
        uint32_t mostMoves;
    };
    // 156 pages: a binary search compares 8 of them and moves the page object up to
    // 17 times (a probe reads its page's fence, then the answer's page is read).
    const Case cases[] = {
        {"consecutive", [](int32_t i) { return i; }, 7},
        {"every seventh", [](int32_t i) { return 7 * i - 20000; }, 7},
        {"a dense head and a sparse tail", [](int32_t i) { return i < 36000 ? i : 36000 + (i - 36000) * 500000; },
         2 * 17},
    };
    constexpr int32_t kKeys = 40000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        file = smart_ptr<test::RecordingFile>(new test::RecordingFile);
        index = CreateIndex_Unique(Long(0), smart_ptr<I_File>(file.get()), String("unique index"));
        index->Create();
        for (int32_t i = 0; i < kKeys; ++i)
            index->AddPair(Long(c.keyAt(i)), RecOf(i));
        ASSERT_EQ(156u, Unique().get_DataPageCount());
        for (int32_t i : {0, 1, 254, 255, 9999, 20007, 35999, 36000, 36001, 39000, kKeys - 2, kKeys - 1})
        {
            index->Close();
            index->Open();
            const uint32_t before = DataPage().get_MoveCount();
            ASSERT_EQ(std::vector<uint32_t>{RecOf(i)}, IdsOf(index->FindAsArraySet(Long(c.keyAt(i)), 10))) << i;
            EXPECT_LE(DataPage().get_MoveCount() - before, c.mostMoves) << i;
        }
    }
}

TEST_F(UniqueIndex, AddsInAnyOrderKeepTheValuesAscending)
{
    // 1237 and 3000 have no common factor: every value once, splitting pages in the
    // middle as well as at their ends.
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 3000; ++i)
    {
        const int32_t v = int32_t((i * 1237) % 3000) - 1500;
        index->AddPair(Long(v), RecOf(v + 1500));
    }
    for (int32_t v = -1500; v < 1500; ++v)
        expected.push_back(RecOf(v + 1500));

    EXPECT_EQ(expected, IdsOf(index->FindAsArraySet(MakeRange(nullptr, true, nullptr, true), 0xFFFFFFFF)));
    for (uint32_t count : PageCounts())
        EXPECT_LE(count, 511u);
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
}

// A table checks each new value before adding it, and the add may then skip its
// search. Whatever came in between (a check of another value, a refused add, a range
// search), the file
// must end as it does when every add searches: the reference index makes the same
// calls, and its page object is put back on its own page before each add, which
// keeps the search's starting point but no place found before.
TEST_F(UniqueIndex, AnAddAfterACheckLeavesTheBytesOfAnAddThatSearches)
{
    const struct
    {
        const char* order;
        std::function<int32_t(int32_t)> valueAt;
    } rows[] = {
        {"ascending", [](int32_t i) { return i; }},
        {"descending", [](int32_t i) { return 3000 - i; }},
        {"shuffled", [](int32_t i) { return int32_t((uint32_t(i) * 1237) % 3000); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.order);
        smart_ptr<test::RecordingFile> files[2] = {new test::RecordingFile, new test::RecordingFile};
        smart_ptr<I_Index> indexes[2];
        for (int side = 0; side < 2; ++side)
        {
            indexes[side] = CreateIndex_Unique(Long(0), smart_ptr<I_File>(files[side].get()), String("unique"));
            indexes[side]->Create();
        }
        for (int32_t i = 0; i < 3000; ++i)
        {
            const int32_t v = row.valueAt(i);
            for (int side = 0; side < 2; ++side)
            {
                I_Index& subject = *indexes[side];
                if (i % 11 == 5)
                    subject.ValueExists(Long(row.valueAt(i + 1)), nullptr);
                else
                {
                    ASSERT_FALSE(subject.ValueExists(Long(v), nullptr));
                }
                if (i % 5 == 1)
                    subject.ValueExists(Long(v + 1), nullptr);
                if (i % 7 == 2)
                {
                    EXPECT_ANY_THROW(subject.AddPair(Long(row.valueAt(0)), 1));
                }
                if (i % 3 == 0)
                    subject.FindAsArraySet(MakeRange(Long(v - 1), true, Long(v - 1), true), 1);
                Index_Unique_Page& page = *static_cast<Index_Unique&>(subject).get_UniquePage();
                if (side == 1 && !page.get_IsUndefined())
                {
                    ASSERT_TRUE(page.GoToLogicalPage(page.get_LogicalIndex()));
                }
                subject.AddPair(Long(v), RecOf(v));
            }
        }
        std::string bytes[2];
        for (int side = 0; side < 2; ++side)
        {
            indexes[side]->Flush();
            bytes[side] = files[side]->Bytes(0, uint32_t(files[side]->get_Length()));
        }
        EXPECT_TRUE(bytes[0] == bytes[1]);
        EXPECT_TRUE(indexes[0]->Diagnose(nullptr, kVerbose_High));
    }
}

// Look-ups one after another read the page they stand on only when something moved
// or wrote since: a page rewritten through another page object between two of them,
// and the object moved by an add, are read again.
TEST_F(UniqueIndex, LookUpsAfterTheirPageIsRewrittenFindWhatItHoldsNow)
{
    AddRun(1, 1000);
    const uint32_t second = index->get_CatalogPageCount() + 2;
    ASSERT_EQ(std::vector<uint32_t>{RecOf(300)}, IdsOf(index->FindAsArraySet(Long(300), 10)));
    ASSERT_EQ(second, DataPage().get_LogicalIndex());
    ASSERT_EQ(std::vector<uint32_t>{RecOf(301)}, IdsOf(index->FindAsArraySet(Long(301), 10)));

    // The second page takes the first page's values, each under its RecID + 1: the
    // page the object stands on is tried first, so 100 is found there.
    ASSERT_TRUE(DataPage().GoToLogicalPage(second - 1));
    const std::vector<char> firstBytes(DataPage().get_Data(), DataPage().get_Data() + 4096);
    ASSERT_EQ(std::vector<uint32_t>{RecOf(300)}, IdsOf(index->FindAsArraySet(Long(300), 10)));
    const smart_ptr<Index_Unique_Page> writer(new Index_Unique_Page(&Unique()));
    ASSERT_TRUE(writer->GoToLogicalPage(second));
    writer->UpgradeLockToWrite();
    std::memcpy(writer->get_Data(), firstBytes.data(), firstBytes.size());
    for (uint32_t k = 0; k < writer->get_Count(); ++k)
        writer->PutRecIDAt(k, writer->RecIDAt(k) + 1);
    writer->UnlockAll();
    EXPECT_EQ(std::vector<uint32_t>{RecOf(100) + 1}, IdsOf(index->FindAsArraySet(Long(100), 10)));
    EXPECT_EQ(std::vector<uint32_t>{RecOf(101) + 1}, IdsOf(index->FindAsArraySet(Long(101), 10)));
    EXPECT_EQ(nullptr, index->FindAsArraySet(Long(300), 10).get()) << "no page holds it now";

    // An add onto the page the look-ups stand on.
    ASSERT_EQ(std::vector<uint32_t>{RecOf(600)}, IdsOf(index->FindAsArraySet(Long(600), 10)));
    index->DeletePair(Long(511), RecOf(511));
    index->AddPair(Long(505), 5);
    EXPECT_EQ(std::vector<uint32_t>{5}, IdsOf(index->FindAsArraySet(Long(505), 10)));
    EXPECT_EQ(nullptr, index->FindAsArraySet(Long(511), 10).get());
}

// A value search hands out a set that only the caller holds: the answers a caller
// keeps are never refilled by later searches, and one it changes or lets go does not
// show in the next answers, found or not.
TEST_F(UniqueIndex, AnAnswerTheCallerKeepsStaysWhileTheIndexSearchesAgain)
{
    AddRun(1, 1000);
    std::vector<smart_ptr<ArraySet>> kept;
    for (int32_t v = 10; v <= 400; v += 10)
    {
        smart_ptr<ArraySet> found = index->FindAsArraySet(Long(v), 10);
        ASSERT_TRUE(found);
        EXPECT_EQ(std::vector<uint32_t>{RecOf(v)}, IdsOf(found)) << v;
        // Every third is kept; the others go at once or after the next search, and
        // some of them first change in the caller's hands.
        if (v % 30 == 0)
            kept.push_back(found);
        else if (v % 20 == 0)
        {
            found->AppendItems(std::vector<uint32_t>(7, 99).data(), 7);
            found->put_IsSorted(true);
        }
        EXPECT_EQ(nullptr, index->FindAsArraySet(Long(2000 + v), 10).get());
    }
    int32_t v = 30;
    for (const smart_ptr<ArraySet>& answer : kept)
    {
        EXPECT_EQ(std::vector<uint32_t>{RecOf(v)}, IdsOf(answer)) << v;
        v += 30;
    }
    const smart_ptr<ArraySet> next = index->FindAsArraySet(Long(500), 10);
    ASSERT_TRUE(next);
    EXPECT_EQ(std::vector<uint32_t>{RecOf(500)}, IdsOf(next));
}

// Look-ups in between splits in the middle, appends past the last value and deletes
// that empty pages at the front: each round of look-ups must find what the pages
// hold after the changes, not what the page searches learnt of them before.
TEST_F(UniqueIndex, LookUpsBetweenSplitsAppendsAndDeletesFindWhatThePagesHoldNow)
{
    std::set<int32_t> stored;
    const auto add = [&](int32_t first, int32_t last, int32_t step) {
        for (int32_t v = first; v <= last; v += step)
        {
            index->AddPair(Long(v), RecOf(v));
            stored.insert(v);
        }
    };
    // In random order, so that each search walks the pages from far away.
    std::vector<int32_t> probes;
    for (int32_t v = -2; v <= 13002; ++v)
        probes.push_back(v);
    std::shuffle(probes.begin(), probes.end(), std::mt19937(5));
    const auto wrongLookUps = [&] {
        uint32_t wrong = 0;
        for (int32_t v : probes)
        {
            const std::vector<uint32_t> expected =
                stored.count(v) != 0 ? std::vector<uint32_t>{RecOf(v)} : std::vector<uint32_t>{};
            if (IdsOf(index->FindAsArraySet(Long(v), 10)) != expected)
                ++wrong;
        }
        return wrong;
    };
    add(0, 12000, 2);
    ASSERT_GT(Unique().get_DataPageCount(), 10u);
    ASSERT_EQ(0u, wrongLookUps());

    add(4001, 6999, 2);
    EXPECT_EQ(0u, wrongLookUps()) << "after splits in the middle";

    add(12001, 13001, 4);
    EXPECT_EQ(0u, wrongLookUps()) << "after appends past the last value";

    const uint32_t pages = Unique().get_DataPageCount();
    for (int32_t v = 0; v <= 3000; v += 2)
    {
        index->DeletePair(Long(v), RecOf(v));
        stored.erase(v);
    }
    ASSERT_LT(Unique().get_DataPageCount(), pages);
    EXPECT_EQ(0u, wrongLookUps()) << "after deletes that emptied pages";
}

TEST_F(UniqueIndex, AValueThatIsPresentIsRefusedAndChangesNothing)
{
    // 1..511 fill the first page exactly: a refused add must not split it either.
    AddRun(1, 511);
    for (int32_t v : {1, 300, 511})
    {
        SCOPED_TRACE(v);
        const test::ThrownError thrown = test::ErrorOf([&] { index->AddPair(Long(v), 9999); });
        EXPECT_EQ(uint32_t(kErrIndexUniqueViolation), thrown.code);
        EXPECT_EQ(511u, index->get_RecordCount());
        EXPECT_EQ(511u, index->get_DistinctValuesCount());
        EXPECT_EQ(std::vector<uint32_t>{511}, PageCounts());
        EXPECT_EQ(std::vector<uint32_t>{RecOf(v)}, IdsOf(index->FindAsArraySet(Long(v), 10)));
    }
}

// A delete that does not match a stored pair is corruption: the table then throws
// the index out for a rebuild. A stored value under another RecID is not removed,
// so another record's entry is never lost.
TEST_F(UniqueIndex, DeletingAPairTheIndexDoesNotHoldIsCorruption)
{
    AddRun(2, 1200, 2);
    const struct
    {
        const char* name;
        int32_t value;
        uint32_t recID;
    } cases[] = {
        {"absent value between two stored ones", 301, RecOf(301)},
        {"absent value above every value", 5000, RecOf(5000)},
        {"absent value below every value", -4, RecOf(-4)},
        {"stored value under another RecID", 300, RecOf(302)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const test::ThrownError thrown = test::ErrorOf([&] { index->DeletePair(Long(c.value), c.recID); });
        EXPECT_EQ(uint32_t(kErrIndexCorrupted), thrown.code);
        EXPECT_EQ("unique index", thrown.param);
        EXPECT_EQ(600u, index->get_RecordCount());
        EXPECT_EQ(600u, index->get_DistinctValuesCount());
    }
    EXPECT_EQ(std::vector<uint32_t>{RecOf(300)}, IdsOf(index->FindAsArraySet(Long(300), 10)));
    EXPECT_EQ(std::vector<uint32_t>{RecOf(302)}, IdsOf(index->FindAsArraySet(Long(302), 10)));
}

TEST_F(UniqueIndex, DeletingEveryPairLeavesNoDataPage)
{
    AddRun(1, 1000);
    // The even values first, scattered over all pages: the pages thin out and join.
    for (int32_t v = 2; v <= 1000; v += 2)
        index->DeletePair(Long(v), RecOf(v));
    EXPECT_EQ(500u, index->get_RecordCount());
    EXPECT_EQ(500u, index->get_DistinctValuesCount());
    for (int32_t v = 1; v <= 1000; ++v)
        ASSERT_EQ(v % 2 == 1, index->ValueExists(Long(v), nullptr)) << v;
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));

    for (int32_t v = 999; v >= 1; v -= 2)
        index->DeletePair(Long(v), RecOf(v));
    EXPECT_EQ(0u, index->get_DataPageCount());
    EXPECT_EQ(0u, index->get_RecordCount());
    EXPECT_EQ(0u, index->get_DistinctValuesCount());
    EXPECT_FALSE(index->FindAsBitSet(MakeRange(nullptr, true, nullptr, true), 4000));

    index->AddPair(Long(42), RecOf(42));
    EXPECT_EQ(1u, index->get_DataPageCount());
    EXPECT_EQ(std::vector<uint32_t>{1}, PageCounts());
    EXPECT_EQ(std::vector<uint32_t>{RecOf(42)}, IdsOf(index->FindAsArraySet(Long(42), 10)));
}

// Values 2, 4, ..., 2000: the first data page holds 2..510, the second 512..1020 and
// the third 1022..2000, so 511 and 1021 lie between two pages.
class UniqueRanges : public test::UniqueIndexFixture
{
protected:
    UniqueRanges() { AddRun(2, 2000, 2); }

    static std::vector<uint32_t> Expected(int32_t low, int32_t high)
    {
        std::vector<uint32_t> ids;
        for (int32_t v = 2; v <= 2000; v += 2)
        {
            if (v >= low && v <= high)
                ids.push_back(RecOf(v));
        }
        return ids;
    }
};

TEST_F(UniqueRanges, EachRangeGivesItsRecIDsInValueOrder)
{
    ASSERT_EQ((std::vector<uint32_t>{255, 255, 490}), PageCounts());
    const int32_t kNone = INT32_MIN;
    const struct
    {
        const char* name;
        int32_t left;
        bool leftIncluded;
        int32_t right;
        bool rightIncluded;
        bool empty;
        int32_t low;
        int32_t high;
    } cases[] = {
        {"[v, v]", 600, true, 600, true, false, 600, 600},
        {"(v, v)", 600, false, 600, false, true, 0, 0},
        {"[v, v) ", 600, true, 600, false, true, 0, 0},
        {"right between two pages", 400, true, 511, true, false, 400, 510},
        {"right between two pages, exclusive", 400, true, 511, false, false, 400, 510},
        {"open left, right between two pages", kNone, true, 1021, true, false, 2, 1020},
        {"left between two pages", 511, true, 530, false, false, 512, 528},
        {"left exclusive on a page's last value", 510, false, 516, true, false, 512, 516},
        {"right exclusive on a page's first value", 500, true, 512, false, false, 500, 510},
        {"across three pages", 100, false, 1500, true, false, 102, 1500},
        {"no bounds", kNone, true, kNone, true, false, 2, 2000},
        {"left above every value", 2001, true, kNone, true, true, 0, 0},
        {"left on the last value, exclusive", 2000, false, kNone, true, true, 0, 0},
        {"right below every value", kNone, true, 1, true, true, 0, 0},
        {"right on the first value, exclusive", kNone, true, 2, false, true, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const smart_ptr<const Range> range = MakeRange(c.left == kNone ? nullptr : Long(c.left), c.leftIncluded,
                                                       c.right == kNone ? nullptr : Long(c.right), c.rightIncluded);
        const std::vector<uint32_t> expected = c.empty ? std::vector<uint32_t>() : Expected(c.low, c.high);
        EXPECT_EQ(expected, IdsOf(index->FindAsArraySet(range, 0xFFFFFFFF)));
        EXPECT_EQ(expected, IdsOf(index->FindAsBitSet(range, RecOf(2000))));
    }
}

TEST_F(UniqueRanges, BoundsOutsideTheValuesGiveNull)
{
    EXPECT_FALSE(index->FindAsArraySet(MakeRange(Long(2001), true, nullptr, true), 0xFFFFFFFF));
    EXPECT_FALSE(index->FindAsBitSet(MakeRange(nullptr, true, Long(1), true), 7000));
    EXPECT_FALSE(index->FindAsBitSet(MakeRange(Long(3000), true, Long(4000), true), 7000));
}

TEST_F(UniqueRanges, ALimitStopsTheLoading)
{
    EXPECT_EQ(Expected(400, 420), IdsOf(index->FindAsArraySet(MakeRange(Long(400), true, nullptr, true), 11)));
    // Across the end of the first page.
    EXPECT_EQ(Expected(500, 530), IdsOf(index->FindAsArraySet(MakeRange(Long(500), true, nullptr, true), 16)));
}

TEST_F(UniqueIndex, FirstNGivesTheFirstRecIDsInValueOrder)
{
    for (int32_t v : {30, 10, 20})
        index->AddPair(Long(v), RecOf(v));
    EXPECT_EQ((std::vector<uint32_t>{RecOf(10), RecOf(20), RecOf(30)}),
              IdsOf(index->FindFirstN(5, I_Index::kOffsetFirst)));
    EXPECT_EQ((std::vector<uint32_t>{RecOf(10), RecOf(20)}), IdsOf(index->FindFirstN(2, I_Index::kOffsetFirst)));
    EXPECT_FALSE(index->FindFirstN(5, static_cast<I_Index::EOffset>(1)));
}

TEST_F(UniqueIndex, ANewFileHasOneEmptyCatalogPage)
{
    index->Flush();
    EXPECT_EQ(4096u * 3, file->get_Length());
    EXPECT_EQ(1u, index->get_CatalogPageCount());
    EXPECT_EQ(0u, index->get_DataPageCount());
    EXPECT_EQ(std::string(4096, '\0'), file->Bytes(4096 * 2, 4096));
}

TEST(UniqueIndexValues, AValueTooWideForOneEntryOnAPageIsRefused)
{
    test::InstallTestServices();
    // 4088 bytes and a RecID fill the 4092 bytes after the count exactly.
    for (uint32_t width : {4088u, 4089u})
    {
        SCOPED_TRACE(width);
        smart_ptr<I_Value> wide(CreateValueFixedBinary(false, &width));
        ASSERT_EQ(width, wide->get_Allocated());
        smart_ptr<test::RecordingFile> file(new test::RecordingFile);
        const test::ThrownError thrown = test::ErrorOf(
            [&]
            { CreateIndex_Unique(smart_ptr<const I_Value>(wide.get()), smart_ptr<I_File>(file.get()), String("x")); });
        EXPECT_EQ(width == 4088 ? 0u : uint32_t(kErrIndex), thrown.code);
    }
}

class UniquePageDiagnose : public test::UniqueIndexFixture
{
protected:
    UniquePageDiagnose() : text(new String) {}

    // The page's own words at level 3, and its verdict.
    std::pair<bool, std::string> Diagnose()
    {
        *text = String();
        const smart_ptr<I_OStream> stream(new String_Stream(text.get()));
        const bool ok = DataPage().DiagnoseSelf(stream, kVerbose_High);
        return {ok, test::TestString::Narrow(std::u16string(text->begin(), text->begin() + text->length()))};
    }

    std::unique_ptr<String> text;
};

TEST_F(UniquePageDiagnose, ReportsTheCountAndTheOrder)
{
    const struct
    {
        const char* name;
        uint32_t count;   // 0: as stored
        bool swapEntries; // entries 3 and 4 exchanged
        bool ok;
        const char* words;
    } cases[] = {
        {"good page", 0, false, true, "OK."},
        {"count above 511", 600, false, false, "Corrupted Header. "},
        {"two neighbours out of order", 0, true, false, "Values have wrong order! "},
        {"both", 512, true, false, "Corrupted Header. Values have wrong order! "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        file = new test::RecordingFile;
        index = CreateIndex_Unique(Long(0), smart_ptr<I_File>(file.get()), String("unique index"));
        index->Create();
        AddRun(1, 511);
        ASSERT_TRUE(DataPage().GoToLogicalPage(2));
        char* data = DataPage().get_Data();
        if (c.count != 0)
            Index_Unique_Page::PutCount(data, c.count);
        if (c.swapEntries)
        {
            char entry[8];
            std::memcpy(entry, DataPage().EntryAt(3), 8);
            std::memcpy(DataPage().EntryAt(3), DataPage().EntryAt(4), 8);
            std::memcpy(DataPage().EntryAt(4), entry, 8);
        }
        const std::pair<bool, std::string> result = Diagnose();
        EXPECT_EQ(c.ok, result.first);
        EXPECT_EQ(c.words, result.second);
        index->Close();
    }
}

// Damage that leaves every page sound on its own: a page that lost its bytes, pages
// whose places were exchanged, a page that went back to fewer values.
TEST_F(UniquePageDiagnose, SeesPagesThatDisagreeWithEachOtherOrWithTheHeader)
{
    const struct
    {
        const char* name;
        std::function<void(Index_Unique&)> damage;
        const char* line;
    } cases[] = {
        {"an emptied page",
         [](Index_Unique& u)
         {
             ASSERT_TRUE(u.get_UniquePage()->GoToLogicalPage(3));
             std::memset(u.get_UniquePage()->get_Data(), 0, Index_Unique_Page::kPageSize);
             u.get_UniquePage()->UpgradeLockToWrite();
         },
         "Empty data page 3.\n"},
        {"exchanged pages",
         [](Index_Unique& u)
         {
             InventoryPage& inventory = *u.get_InventoryPage();
             const uint32_t second = inventory.get_LogicalToPhysical(2);
             inventory.Update(2, inventory.get_LogicalToPhysical(3));
             inventory.Update(3, second);
         },
         "Values of pages have wrong order! Page 3.\n"},
        {"a page with fewer values",
         [](Index_Unique& u)
         {
             ASSERT_TRUE(u.get_UniquePage()->GoToLogicalPage(4));
             Index_Unique_Page::PutCount(u.get_UniquePage()->get_Data(), u.get_UniquePage()->get_Count() - 1);
             u.get_UniquePage()->UpgradeLockToWrite();
         },
         "Pages hold 999 values, the header counts 1000.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        file = new test::RecordingFile;
        index = CreateIndex_Unique(Long(0), smart_ptr<I_File>(file.get()), String("unique index"));
        index->Create();
        AddRun(1, 1000);
        ASSERT_TRUE(index->Diagnose(nullptr, kVerbose_High));
        c.damage(Unique());
        *text = String();
        EXPECT_FALSE(index->Diagnose(smart_ptr<I_OStream>(new String_Stream(text.get())), kVerbose_High));
        const std::string words = test::TestString::Narrow(std::u16string(text->begin(), text->begin() + text->length()));
        EXPECT_NE(std::string::npos, words.find(c.line)) << words;
        index->Close();
    }
}

TEST_F(UniqueIndex, ACorruptedCountNeverReadsPastThePage)
{
    AddRun(1, 300);
    ASSERT_TRUE(DataPage().GoToLogicalPage(2));
    Index_Unique_Page::PutCount(DataPage().get_Data(), 0xFFFFFFFF);
    DataPage().UpgradeLockToWrite();

    EXPECT_EQ(511u, DataPage().get_RecIDsCount());
    EXPECT_LT(DataPage().get_EmptySpace(), 8u) << "no room for another entry";
    EXPECT_FALSE(index->Diagnose(nullptr, kVerbose_High));
    EXPECT_EQ(std::vector<uint32_t>{RecOf(1)}, IdsOf(index->FindAsArraySet(Long(1), 10)));
}

using UniqueIndexInVolume = test::VolumeFixture;

TEST_F(UniqueIndexInVolume, CountsAndRecIDsKeepTheVolumeOrderOnDisk)
{
    const uint64_t name = test::EmbName(4, 7);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian volume" : "little-endian volume");
        const std::string path = PathOf(bigEndian ? "big" : "little");
        smart_ptr<I_Volume> volume = NewVolume(path, 0x8000, bigEndian);
        smart_ptr<I_File> file = volume->MakeEmbeddedFile(name);
        smart_ptr<I_Index> index = CreateIndex_Unique(Long(0), file, String("swapped"));
        index->Create();
        EXPECT_EQ(bigEndian, static_cast<Index_Unique*>(index.get())->get_NeedByteSwap());
        EXPECT_EQ(bigEndian, bool(static_cast<Index_Unique*>(index.get())->get_PageByteSwapper()));
        for (int32_t v = 600; v >= 1; --v)
            index->AddPair(Long(v), RecOf(v));
        index->Close();

        index = CreateIndex_Unique(Long(0), file, String("swapped"));
        index->Open();
        EXPECT_EQ(600u, index->get_RecordCount());
        std::vector<uint32_t> all;
        for (int32_t v = 1; v <= 600; ++v)
            all.push_back(RecOf(v));
        EXPECT_EQ(all, IdsOf(index->FindAsArraySet(MakeRange(nullptr, true, nullptr, true), 0xFFFFFFFF)));
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
        index->Close();
        index = nullptr;
        file = nullptr;
        volume->Close();

        volume = OpenVolume(path);
        const std::string stored = ReadStored(volume, name);
        // Inventory entry 2 names the physical page of the first data page.
        const uint32_t physical = Ordered(stored, 4096 + 4, 4, bigEndian);
        ASSERT_GT(physical, 1u);
        const uint64_t page = 4096 + uint64_t(physical - 1) * 4096;
        const uint32_t n = Ordered(stored, page, 4, bigEndian);
        ASSERT_GT(n, 1u);
        ASSERT_LE(n, 511u);
        for (uint32_t k = 0; k < n; k += n - 1)
        {
            const uint32_t v = k + 1;
            EXPECT_EQ(v, Ordered(stored, page + 4 + 8 * k, 4, bigEndian)) << "value " << k;
            EXPECT_EQ(RecOf(int32_t(v)), Ordered(stored, page + 8 + 8 * k, 4, bigEndian)) << "RecID " << k;
        }
        volume->Close();
    }
}

// A page search compares an integer value with the known pages' first and last
// values by order keys. Signed values across zero, unsigned ones across the top bit
// and keys stored in the opposite byte order must find every stored value, and
// nothing between two of them, whatever page the search starts from.
TEST_F(UniqueIndexInVolume, LookUpsOfIntegersFindEachValueOnManyPagesInEitherByteOrder)
{
    constexpr uint64_t kTop = uint64_t(1) << 63;
    struct Kind
    {
        const char* what;
        I_Value* (*make)(bool, const void*, const void*);
        bool isSigned;
        uint64_t first; // values first, first + 3, ... (mod 2^64), `count` of them
        uint32_t count;
    };
    const Kind kinds[] = {
        {"Long across zero", CreateValueLong, true, uint64_t(-6000), 4000},
        {"Short across zero", CreateValueShort, true, uint64_t(-6000), 4000},
        {"ULLong across the top bit", CreateValueULLong, false, kTop - 6000, 4000},
        {"LLong at both ends", CreateValueLLong, true, uint64_t(INT64_MAX) - 5998, 4000},
    };
    uint64_t name = test::EmbName(6, 1);
    for (const Kind& kind : kinds)
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::string(kind.what) + (bigEndian ? ", big-endian" : ", little-endian"));
            smart_ptr<I_Volume> volume = NewVolume(PathOf(bigEndian ? "big" : "little"), 0x8000, bigEndian);
            const smart_ptr<I_Value> value(kind.make(false, nullptr, nullptr));
            const auto put = [&](uint64_t number) {
                if (kind.isSigned)
                    value->put_LLong(int64_t(number));
                else
                    value->put_ULLong(number);
            };
            smart_ptr<I_Index> index = CreateIndex_Unique(value, volume->MakeEmbeddedFile(name++), String("ints"));
            index->Create();
            std::vector<uint32_t> order(kind.count);
            for (uint32_t i = 0; i < kind.count; ++i)
                order[i] = i;
            std::shuffle(order.begin(), order.end(), std::mt19937(11));
            for (uint32_t i : order)
            {
                put(kind.first + 3 * uint64_t(i));
                index->AddPair(smart_ptr<const I_Value>(value.get()), i + 1);
            }
            ASSERT_GT(static_cast<Index_Unique*>(index.get())->get_DataPageCount(), 4u);
            uint32_t wrong = 0;
            for (uint32_t i : order)
            {
                for (uint64_t offset : {0, 1, 2})
                {
                    put(kind.first + 3 * uint64_t(i) + offset);
                    const std::vector<uint32_t> expected = offset == 0 ? std::vector<uint32_t>{i + 1}
                                                                       : std::vector<uint32_t>{};
                    if (IdsOf(index->FindAsArraySet(smart_ptr<const I_Value>(value.get()), 10)) != expected)
                        ++wrong;
                }
            }
            EXPECT_EQ(0u, wrong);
            index->Close();
            volume->Close();
        }
    }
}

// Without a page cache the data pages and the inventory of a RAM volume's index go
// through uncached iterators. Past two inventory growths (2,048 data pages) every
// key must still be found: after an ascending build, and after shuffled inserts
// that split pages across the second growth.
TEST_F(UniqueIndexInVolume, ARamVolumeKeepsEveryKeyPastTwoInventoryGrowths)
{
    struct Row
    {
        const char* what;
        int32_t ascending;     // values 1..N, or every fourth value when there are shuffled ones
        int32_t shuffledBelow; // then the other values below this one, shuffled
    };
    for (const Row& row : {Row{"ascending", 524000, 0}, Row{"shuffled", 2040 * 255, 40 * 255 * 4}})
    {
        SCOPED_TRACE(row.what);
        smart_ptr<I_Volume> volume(Create_VolumeOnRAM(1));
        volume->Create();
        smart_ptr<I_Index> index = CreateIndex_Unique(Long(0), volume->MakeEmbeddedFile(test::EmbName(5, 1)),
                                                      String("in memory"));
        index->Create();
        const int32_t step = row.shuffledBelow != 0 ? 4 : 1;
        std::vector<int32_t> values;
        for (int32_t k = 1; k <= row.ascending; ++k)
            values.push_back(k * step);
        std::vector<int32_t> shuffled;
        for (int32_t v = 1; v < row.shuffledBelow; ++v)
        {
            if (v % step != 0)
                shuffled.push_back(v);
        }
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(36));
        values.insert(values.end(), shuffled.begin(), shuffled.end());
        for (int32_t v : values)
            index->AddPair(Long(v), RecOf(v));
        ASSERT_GT(static_cast<Index_Unique*>(index.get())->get_InventoryPageCount(), 2u);

        int32_t missing = 0;
        for (int32_t v : values)
        {
            if (IdsOf(index->FindAsArraySet(Long(v), 10)) != std::vector<uint32_t>{RecOf(v)})
                ++missing;
        }
        EXPECT_EQ(0, missing);
        EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
        index->Close();
    }
}

TEST(UniquePageByteSwapper, ConvertsOnlyTheEntriesThatFitThePage)
{
    test::InstallTestServices();
    smart_ptr<test::RecordingFile> file(new test::RecordingFile);
    smart_ptr<I_Index> index = CreateIndex_Unique(Long(0), smart_ptr<I_File>(file.get()), String("x"));
    index->Create();
    smart_ptr<Index_Unique_Page_ByteSwapper> swapper(new Index_Unique_Page_ByteSwapper);
    swapper->put_Page(static_cast<Index_Unique*>(index.get())->get_UniquePage());

    const struct
    {
        const char* name;
        uint32_t count; // as the cache holds it
        bool toNative;
        uint32_t converted;
    } cases[] = {
        {"to native, two entries", __builtin_bswap32(2), true, 2},
        {"from native, two entries", 2, false, 2},
        {"zero count", 0, true, 0},
        {"count above the capacity", __builtin_bswap32(100000), true, 511},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<char> page(4096 + 8, '\0');
        std::memcpy(page.data(), &c.count, 4);
        for (uint32_t k = 0; k < 512; ++k)
        {
            const uint32_t value = k + 1;
            const uint32_t recID = 0x01020300 + k;
            std::memcpy(page.data() + 4 + 8 * k, &value, 4);
            if (k < 511)
                std::memcpy(page.data() + 8 + 8 * k, &recID, 4);
        }
        const CachePtr<char> pointer(page.data(), 4096, nullptr);
        if (c.toNative)
            swapper->SwapToNative(pointer);
        else
            swapper->SwapFromNative(pointer);

        uint32_t count;
        std::memcpy(&count, page.data(), 4);
        EXPECT_EQ(__builtin_bswap32(c.count), count);
        for (uint32_t k = 0; k < 511; ++k)
        {
            uint32_t value;
            uint32_t recID;
            std::memcpy(&value, page.data() + 4 + 8 * k, 4);
            std::memcpy(&recID, page.data() + 8 + 8 * k, 4);
            ASSERT_EQ(k + 1, value) << "value forms are never converted";
            const uint32_t stored = 0x01020300 + k;
            ASSERT_EQ(k < c.converted ? __builtin_bswap32(stored) : stored, recID) << k;
        }
        EXPECT_EQ(std::string(8, '\0'), std::string(page.data() + 4096, 8)) << "nothing past the page";
    }
}

} // namespace
} // namespace qmx
