/*
 * Checks the iterators that walk pairs of a value and a RecID: over a unique index, over a file of
 * numbers, and over the records of a table. They share one contract: a RecID of 0 means no pair,
 * moves return the RecID they reach, and FindForward goes on from the current pair to the sought
 * value or the first greater one. The index tests also use the iterators for bulk appends, where a
 * value is appended first and its RecID second. In these indexes page 1 is the catalogue and data
 * begins on page 2.
 */
#include "engine/index/iterators/Index_Unique_Iterator.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/BitSet.h"
#include "base/values/ValueFactory.h"
#include "engine/index/iterators/BookMark.h"
#include "engine/index/iterators/IndexIterator_RecID.h"
#include "engine/index/iterators/IndexIterator_Ulong.h"
#include "engine/index/sorting/MapSet.h"
#include "engine/index/xIndexError.h"
#include "engine/storage/files/LogicalFile_Imp.h"
#include "tests/engine/index/IndexTestKit.h"
#include "tests/engine/index/UniqueIndexKit.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/FakeField.h"
#include "tests/support/FakeTable.h"

namespace qmx
{
namespace
{

using test::IdsOf;
using test::Long;
using test::RecOf;

// Adds iterator helpers to the shared fixture; file and index are replaced within some tests to
// give each case a fresh start.
class UniqueIterator : public test::UniqueIndexFixture
{
protected:
    smart_ptr<I_IndexIterator> NewIterator() const { return index->MakeNewIndexIterator(); }

    // The append calls are made through the implementation class, so this cast holds only for
    // iterators that derive from IndexIterator_Imp.
    static IndexIterator_Imp& Appender(const smart_ptr<I_IndexIterator>& iterator)
    {
        return *static_cast<IndexIterator_Imp*>(iterator.get());
    }

    // The key of a Long value in a map set.
    static uint32_t KeyOf(int32_t v) { return uint32_t(v) + kSignedKeyBias; }
};

TEST_F(UniqueIterator, AnEmptyIndexHasNoPair)
{
    const smart_ptr<I_IndexIterator> it = NewIterator();
    // The moves are tried before FirstPair on purpose: without a current page they must give 0 and
    // not start a walk.
    bool newValue = false;
    EXPECT_EQ(0u, it->NextPair(&newValue)) << "no current page";
    EXPECT_EQ(0u, it->PrevPair(nullptr));
    EXPECT_EQ(0u, it->FirstPair());
    EXPECT_EQ(0u, it->get_RecID());
    EXPECT_FALSE(it->AttachToPage(1, false)) << "the catalogue page is no data page";
    EXPECT_FALSE(it->AttachToPage(2, false));
    EXPECT_TRUE(it->get_IsUnique());
    EXPECT_EQ(1u, it->get_ValueCount());
}

TEST_F(UniqueIterator, WalksEveryPairInValueOrderAcrossPages)
{
    AddRun(1, 600);
    // A full page of 511 splits when 512 arrives: 255 values stay on page 2, and 256 to 600, 345
    // values, end up on page 3. The walk therefore has to cross a page border.
    ASSERT_EQ((std::vector<uint32_t>{255, 345}), PageCounts());
    const smart_ptr<I_IndexIterator> it = NewIterator();
    EXPECT_EQ(600u, it->get_DistinctValuesCount());
    EXPECT_EQ(index.get(), it->get_Index().get());

    std::vector<uint32_t> forward;
    bool newValue = false;
    for (uint32_t id = it->FirstPair(); id != 0; id = it->NextPair(&newValue))
    {
        forward.push_back(id);
        // The first pair comes from FirstPair, which reports no flag, so the check begins with the
        // second.
        if (forward.size() > 1)
        {
            ASSERT_TRUE(newValue);
        }
        // Reset before the next step, so that a flag left over from the step before cannot pass
        // the check.
        newValue = false;
    }
    std::vector<uint32_t> expected;
    for (int32_t v = 1; v <= 600; ++v)
        expected.push_back(RecOf(v));
    EXPECT_EQ(expected, forward);
    EXPECT_EQ(RecOf(600), it->get_RecID()) << "running past the end stays on the last pair";

    // The iterator still stands on the last pair, and PrevPair moves before it answers, so that
    // pair has to be put in by hand.
    std::vector<uint32_t> backward{it->get_RecID()};
    for (uint32_t id = it->PrevPair(nullptr); id != 0; id = it->PrevPair(nullptr))
        backward.push_back(id);
    EXPECT_EQ(std::vector<uint32_t>(expected.rbegin(), expected.rend()), backward);
}

TEST_F(UniqueIterator, PrevPairFromTheFirstEntryOfAPageGivesTheLastOfThePageBefore)
{
    AddRun(1, 600);
    const smart_ptr<I_IndexIterator> it = NewIterator();
    // Page 3 is the second data page and begins with 256, so one step back has to change the page
    // and land on its last entry.
    ASSERT_TRUE(it->AttachToPage(3, false));
    EXPECT_EQ(RecOf(256), it->get_RecID());
    bool newValue = false;
    EXPECT_EQ(RecOf(255), it->PrevPair(&newValue));
    EXPECT_TRUE(newValue);
    const smart_ptr<I_Value> value = it->get_BaseValue();
    it->get_Value(*value);
    EXPECT_EQ(255, value->get_Long());
    EXPECT_EQ(RecOf(256), it->NextPair(nullptr));
    // A failed attach also takes the old position away, as the two zeros after it show.
    EXPECT_FALSE(it->AttachToPage(4, false)) << "beyond the logical page count";
    EXPECT_EQ(0u, it->get_RecID());
    EXPECT_EQ(0u, it->NextPair(nullptr));
}

TEST_F(UniqueIterator, FindForwardStopsOnTheValueOrTheFirstGreaterOne)
{
    // The three values share one page, so the cases differ only in where the sought value falls:
    // below, on, between or above the stored ones.
    for (int32_t v : {10, 20, 30})
        index->AddPair(Long(v), RecOf(v));
    const struct
    {
        int32_t value;
        uint32_t found;
        bool end;
        uint32_t stays; // the pair the iterator is on afterwards
    } cases[] = {
        {5, 0, false, RecOf(10)},          {10, RecOf(10), false, RecOf(10)}, {15, 0, false, RecOf(20)},
        {30, RecOf(30), false, RecOf(30)}, {40, 0, true, RecOf(30)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        const smart_ptr<I_IndexIterator> it = NewIterator();
        ASSERT_EQ(RecOf(10), it->FirstPair());
        // Starts as the opposite of what is expected, so a call that never sets the flag fails the
        // check below.
        bool end = !c.end;
        EXPECT_EQ(c.found, it->FindForward(*Long(c.value), &end));
        // The flag tells two misses apart, a greater value found or the end reached; after a hit
        // it is not checked.
        if (c.found == 0)
        {
            EXPECT_EQ(c.end, end);
        }
        // On a miss the iterator has still moved: 15 leaves it on 20, and 40 leaves it on the last
        // pair, 30.
        EXPECT_EQ(c.stays, it->get_RecID());
    }
}

// A join of two fields of different types seeks the keys of one in the index of the
// other: the sought value is compared by what it holds, never by its bytes read as
// the index's type (2^32 + 20 is no 20, and a Short 20 is 20).
TEST_F(UniqueIterator, FindForwardComparesAValueOfAnotherTypeByWhatItHolds)
{
    // The conversions between types make their values through the factories.
    internal::RegisterStandardValues();
    // With 30 as the highest value, 2^32 + 20 must run to the end. Cut to its low 32 bits it would
    // be 20 and give a false hit.
    for (int32_t v : {10, 20, 30})
        index->AddPair(Long(v), RecOf(v));
    const auto wide = [](int64_t v)
    {
        smart_ptr<I_Value> value(CreateValueLLong());
        value->put_LLong(v);
        return value;
    };
    // The 16-bit case tests the other direction, a sought value narrower than the index's Long.
    const auto narrow = [](int16_t v)
    {
        smart_ptr<I_Value> value(CreateValueShort());
        value->put_Short(v);
        return value;
    };
    const struct
    {
        const char* what;
        smart_ptr<I_Value> value;
        uint32_t found;
        bool end;
    } cases[] = {
        {"a 64-bit 20", wide(20), RecOf(20), false},
        {"a 64-bit 15", wide(15), 0, false},
        {"a 64-bit 2^32 + 20", wide((int64_t(1) << 32) + 20), 0, true},
        {"a 64-bit -1", wide(-1), 0, false},
        {"a 16-bit 30", narrow(30), RecOf(30), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const smart_ptr<I_IndexIterator> it = NewIterator();
        ASSERT_EQ(RecOf(10), it->FirstPair());
        bool end = !c.end;
        EXPECT_EQ(c.found, it->FindForward(*c.value, &end));
        if (c.found == 0)
        {
            EXPECT_EQ(c.end, end);
        }
    }
}

TEST_F(UniqueIterator, CloneAndAssignTakeThePosition)
{
    AddRun(1, 600);
    const smart_ptr<I_IndexIterator> it = NewIterator();
    // FirstPair and 254 steps reach 255, the last entry of page 2. The copy's next step then
    // crosses to page 3, and the original has to find its way back to page 2.
    it->FirstPair();
    for (int i = 0; i < 254; ++i)
        it->NextPair(nullptr);
    ASSERT_EQ(RecOf(255), it->get_RecID());

    const smart_ptr<I_IndexIterator> copy = it->Clone();
    EXPECT_EQ(RecOf(255), copy->get_RecID());
    EXPECT_EQ(RecOf(256), copy->NextPair(nullptr));
    EXPECT_EQ(RecOf(255), it->get_RecID()) << "the original keeps its pair";

    const smart_ptr<I_IndexIterator> other = NewIterator();
    EXPECT_TRUE(other->Assign(*copy));
    // The copy stood on 256 when it was assigned, so the next pair is 257; 256 here would mean
    // that the position was taken one pair early.
    EXPECT_EQ(RecOf(257), other->NextPair(nullptr));

    smart_ptr<test::RecordingFile> otherFile(new test::RecordingFile);
    const smart_ptr<I_Index> otherIndex = CreateIndex_Unique(Long(0), smart_ptr<I_File>(otherFile.get()), String("o"));
    otherIndex->Create();
    // Both indexes have the same type and settings, so it is the index itself that decides, not
    // its kind.
    EXPECT_FALSE(otherIndex->MakeNewIndexIterator()->Assign(*it)) << "another index";
}

// Any other operation of the index moves its one data page object: the iterator
// goes on when its pair is still where it was, and otherwise has no pair.
TEST_F(UniqueIterator, AnIteratorWhosePageObjectMovedGoesBackOrLosesItsPosition)
{
    AddRun(2, 1200, 2);
    const struct
    {
        const char* name;
        std::function<void(I_Index&)> action;
        uint32_t next; // NextPair from the pair of value 100
    } cases[] = {
        {"a search on another page", [](I_Index& i) { i.ValueExists(Long(1100), nullptr); }, RecOf(102)},
        {"an add on another page", [](I_Index& i) { i.AddPair(Long(1101), RecOf(1101)); }, RecOf(102)},
        {"an add before the pair on its page", [](I_Index& i) { i.AddPair(Long(51), RecOf(51)); }, 0},
        {"a delete before the pair on its page", [](I_Index& i) { i.DeletePair(Long(50), RecOf(50)); }, 0},
        {"closing and opening the index",
         [](I_Index& i)
         {
             i.Close();
             i.Open();
         },
         RecOf(102)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The actions change the index, so each case gets its own. The 600 even values lie as 2 to
        // 510 on page 2 and 512 to 1200 on page 3, which puts 100 at entry 49 of page 2 and 1100
        // on the other page.
        file = new test::RecordingFile;
        index = CreateIndex_Unique(Long(0), smart_ptr<I_File>(file.get()), String("unique index"));
        index->Create();
        AddRun(2, 1200, 2);
        const smart_ptr<I_IndexIterator> it = NewIterator();
        bool end = false;
        it->FirstPair();
        // A seek from the first pair, so the iterator holds a real position before the action
        // disturbs the page object.
        ASSERT_EQ(RecOf(100), it->FindForward(*Long(100), &end));
        c.action(*index);
        // Adding 51 shifts 100 to entry 50 and deleting 50 shifts it to 48. Entry 49 then holds
        // another value, so the iterator must give 0 and not go on from the wrong pair.
        EXPECT_EQ(c.next, it->NextPair(nullptr));
        if (c.next == 0)
        {
            // The position is gone for good, not merely for the one call that noticed the change.
            EXPECT_EQ(0u, it->get_RecID());
        }
    }
}

TEST_F(UniqueIterator, BulkAppendsFillEachPageBeforeMakingTheNext)
{
    smart_ptr<MapSet> map(new MapSet(1000));
    // The keys ascend from -300 to 699, so the load covers negative values. RecIDs are made from i
    // and not from the value, which keeps them small and distinct.
    for (uint32_t i = 0; i < 1000; ++i)
        map->get_Items()[i] = {KeyOf(int32_t(i) - 300), RecOf(int32_t(i))};
    Unique().LoadMapSet(*map);

    // Bulk loading fills page 2 to its 511 entries and leaves 489 for page 3, where single adds
    // would have split the full page in halves.
    EXPECT_EQ((std::vector<uint32_t>{511, 489}), PageCounts());
    EXPECT_EQ(1000u, index->get_RecordCount());
    EXPECT_EQ(1000u, index->get_DistinctValuesCount());
    // Looks up each value by itself, which shows that the pages made by the load can be searched
    // and not merely walked.
    for (int32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(std::vector<uint32_t>{RecOf(i)}, IdsOf(index->FindAsArraySet(Long(i - 300), 5))) << i;
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));

    // Adds after a bulk load go on from the pages it made.
    index->AddPair(Long(5000), RecOf(5000));
    EXPECT_EQ(std::vector<uint32_t>{RecOf(5000)}, IdsOf(index->FindAsArraySet(Long(5000), 5)));
}

TEST_F(UniqueIterator, BulkAppendsThatWouldStoreDuplicatesAreRefused)
{
    // Two error codes are told apart: a value or RecID that would break uniqueness or order, and a
    // broken sequence of calls, such as a value without its RecID.
    const struct
    {
        const char* name;
        std::function<void(IndexIterator_Imp&)> misuse;
        uint32_t code;
    } cases[] = {
        {"a run of two RecIDs", [](IndexIterator_Imp& a) { a.AppendDistinctValue(*Long(9), 2); },
         kErrIndexUniqueViolation},
        {"the same value again", [](IndexIterator_Imp& a) { a.AppendDistinctValue(*Long(5), 1); },
         kErrIndexUniqueViolation},
        {"a lower value", [](IndexIterator_Imp& a) { a.AppendDistinctValue(*Long(-7), 1); }, kErrIndexUniqueViolation},
        {"a second RecID", [](IndexIterator_Imp& a) { a.AppendRecID(77); }, kErrIndexUniqueViolation},
        {"a value while the one before awaits its RecID",
         [](IndexIterator_Imp& a)
         {
             a.AppendDistinctValue(*Long(9), 1);
             a.AppendDistinctValue(*Long(10), 1);
         },
         kErrIndex},
        {"RecID 0",
         [](IndexIterator_Imp& a)
         {
             a.AppendDistinctValue(*Long(9), 1);
             a.AppendRecID(0);
         },
         kErrIndex},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        file = new test::RecordingFile;
        index = CreateIndex_Unique(Long(0), smart_ptr<I_File>(file.get()), String("unique index"));
        index->Create();
        const smart_ptr<I_IndexIterator> it = NewIterator();
        // A complete pair comes first, so each misuse meets an index with a last value of 5 to be
        // compared with.
        Appender(it).AppendDistinctValue(*Long(5), 1);
        Appender(it).AppendRecID(RecOf(5));

        EXPECT_EQ(c.code, test::ErrorOf([&] { c.misuse(Appender(it)); }).code);
        // In the cases that append 9 before failing, the unfinished entry must not be counted
        // either.
        EXPECT_EQ(std::vector<uint32_t>{1}, PageCounts()) << "only the appended pair is stored";
        // A new iterator reads what is stored, without the state the refused appender still holds.
        const smart_ptr<I_IndexIterator> check = NewIterator();
        EXPECT_EQ(RecOf(5), check->FirstPair());
        EXPECT_EQ(0u, check->NextPair(nullptr));
    }
}

TEST_F(UniqueIterator, ALoadOfRepeatedCodesIsRefused)
{
    smart_ptr<MapSet> map(new MapSet(3));
    map->get_Items()[0] = {KeyOf(1), 11};
    map->get_Items()[1] = {KeyOf(2), 12};
    // The second and third items share a key, so the load meets value 2 with two RecIDs.
    map->get_Items()[2] = {KeyOf(2), 13};
    EXPECT_EQ(uint32_t(kErrIndexUniqueViolation), test::ErrorOf([&] { Unique().LoadMapSet(*map); }).code);
    // The one entry is value 1: neither RecID of the repeated value is stored, and the index still
    // passes its diagnosis.
    EXPECT_EQ(std::vector<uint32_t>{1}, PageCounts());
    EXPECT_TRUE(index->Diagnose(nullptr, kVerbose_High));
}

TEST_F(UniqueIterator, BulkAppendsAfterStoredValuesMustComeAboveThem)
{
    // Exactly 511 values fill page 2 without a split.
    AddRun(1, 511);
    const smart_ptr<I_IndexIterator> it = NewIterator();
    // The iterator has appended nothing yet, so the refusal of 511 shows that the stored values
    // are checked, not just its own last append.
    EXPECT_EQ(uint32_t(kErrIndexUniqueViolation),
              test::ErrorOf([&] { Appender(it).AppendDistinctValue(*Long(511), 1); }).code);
    Appender(it).AppendDistinctValue(*Long(512), 1);
    Appender(it).AppendRecID(RecOf(512));
    EXPECT_EQ((std::vector<uint32_t>{511, 1}), PageCounts()) << "a full last page gets a new page after it";
}

// A file of u32 numbers, one per record; 0 stands for no value.
class NumberFileIterator : public testing::Test
{
protected:
    NumberFileIterator() { test::InstallTestServices(); }

    // Writes the numbers in sequence, then any extra bytes, which make a partial number at the
    // end. File and logical file stay in the fixture, so a test can open a second iterator over
    // them.
    smart_ptr<I_IndexIterator> Over(const std::vector<uint32_t>& numbers, uint32_t extraBytes = 0)
    {
        file = new test::RecordingFile;
        logical = new LogicalFile_Imp(smart_ptr<I_File>(file.get()), 1);
        logical->Create();
        for (uint32_t number : numbers)
            logical->Write_ulong(number);
        for (uint32_t i = 0; i < extraBytes; ++i)
            logical->Write_uchar(0xAB);
        return MakeNewIndexIterator_Ulong(smart_ptr<I_LogicalFile>(logical.get()));
    }

    smart_ptr<test::RecordingFile> file;
    smart_ptr<LogicalFile_Imp> logical;
};

TEST_F(NumberFileIterator, SkipsRecordsWithoutAValue)
{
    // Records are numbered from 1, so 7 is record 2 and 9 is record 4; the zeros are passed over
    // in both directions.
    const smart_ptr<I_IndexIterator> it = Over({0, 7, 0, 9});
    const smart_ptr<I_Value> value = it->get_BaseValue();
    ASSERT_EQ(9u, value->get_Type());

    EXPECT_EQ(2u, it->FirstPair());
    it->get_Value(*value);
    EXPECT_EQ(7u, value->get_ULong());
    bool newValue = false;
    EXPECT_EQ(4u, it->NextPair(&newValue));
    EXPECT_TRUE(newValue);
    it->get_Value(*value);
    EXPECT_EQ(9u, value->get_ULong());
    // Taken before the walk runs out, because the original then has no position and could not step
    // back from record 4.
    const smart_ptr<I_IndexIterator> atFour = it->Clone();
    EXPECT_EQ(0u, it->NextPair(nullptr));
    // Unlike the unique index iterator, which stays on its last pair, this one has no record once
    // it has run past the end.
    EXPECT_EQ(0u, it->get_RecID());
    EXPECT_EQ(0u, it->NextPair(nullptr)) << "past the end every move gives 0";

    EXPECT_EQ(4u, atFour->get_RecID());
    EXPECT_EQ(2u, atFour->PrevPair(nullptr));
    EXPECT_EQ(0u, atFour->PrevPair(nullptr));

    bool end = true;
    EXPECT_EQ(2u, it->FirstPair());
    const smart_ptr<I_Value> eight(CreateValueULong());
    eight->put_ULong(8);
    // From 7 the seek for 8 passes the empty record 3 and stops on 9. That is a miss, so it gives
    // 0, but not the end.
    EXPECT_EQ(0u, it->FindForward(*eight, &end));
    EXPECT_FALSE(end);
    EXPECT_EQ(4u, it->get_RecID());
}

TEST_F(NumberFileIterator, KeyedByPositionTheNumbersAreTheRecIDs)
{
    // Called for the file it leaves in the fixture; the iterator it returns is dropped.
    Over({0, 7, 0, 3});
    // The roles are exchanged here: the record number is the value and the number stored there is
    // the RecID. Values 2 and 4 therefore give 7 and 3, and the RecIDs need not ascend.
    const smart_ptr<I_IndexIterator> it = MakeNewIndexIterator_UlongByPosition(smart_ptr<I_LogicalFile>(logical.get()));
    const smart_ptr<I_Value> value = it->get_BaseValue();
    EXPECT_EQ(0u, it->get_RecID());
    EXPECT_EQ(7u, it->FirstPair());
    it->get_Value(*value);
    EXPECT_EQ(2u, value->get_ULong());
    EXPECT_EQ(7u, it->get_RecID());
    // The step is taken by a temporary copy, so the iterator itself is still on value 2 for the
    // seek below.
    EXPECT_EQ(3u, it->Clone()->NextPair(nullptr));

    const smart_ptr<I_Value> four(CreateValueULong());
    four->put_ULong(4);
    bool end = false;
    EXPECT_EQ(3u, it->FindForward(*four, &end));
    EXPECT_EQ(0u, it->NextPair(nullptr));
    EXPECT_EQ(0u, it->get_RecID());
    EXPECT_FALSE(MakeNewIndexIterator_UlongByPosition(nullptr));
}

TEST_F(NumberFileIterator, AShortOrEmptyFileHasNoRecord)
{
    // Three bytes do not make a four-byte number, so there is no record at all.
    EXPECT_EQ(0u, Over({}, 3)->FirstPair());
    EXPECT_EQ(0u, Over({0, 0})->FirstPair());
    // A trailing partial number is no record.
    const smart_ptr<I_IndexIterator> it = Over({5}, 3);
    EXPECT_EQ(1u, it->FirstPair());
    // After the one whole number come 3 bytes, which must not be read as a second.
    EXPECT_EQ(0u, it->NextPair(nullptr));
    EXPECT_FALSE(MakeNewIndexIterator_Ulong(nullptr));
}

TEST_F(NumberFileIterator, NumbersAreReadInTheVolumeOrder)
{
    file = new test::FakeEmbeddedFile(smart_ptr<I_Volume>(new test::FakeVolume(true)));
    logical = new LogicalFile_Imp(smart_ptr<I_File>(file.get()), 1);
    logical->Create();
    // Two numbers with their high byte first: 0, which is skipped, and 0x0102. Read in the
    // opposite order the second would be 0x02010000.
    file->File::Write("\0\0\0\0\0\0\x01\x02", 0, 8);
    const smart_ptr<I_IndexIterator> it = MakeNewIndexIterator_Ulong(smart_ptr<I_LogicalFile>(logical.get()));
    EXPECT_EQ(2u, it->FirstPair());
    const smart_ptr<I_Value> value = it->get_BaseValue();
    it->get_Value(*value);
    EXPECT_EQ(0x0102u, value->get_ULong());
}

// A table that knows nothing but its record numbers, which is what the iterator over a field's
// table needs here.
class TableOfRecords : public test::FakeTable
{
public:
    explicit TableOfRecords(std::vector<uint32_t> ids) : FakeTable(u"T"), mIds(std::move(ids)) {}

    // Builds a new set on each call, so iterators made by separate calls do not share one.
    smart_ptr<BitSet> SelectAllRecords() const override
    {
        smart_ptr<BitSet> set(new BitSet(20));
        for (uint32_t id : mIds)
            set->Append(id);
        return set;
    }

private:
    std::vector<uint32_t> mIds;
};

TEST(RecIDIterator, WalksTheRecordsOfTheTable)
{
    test::InstallTestServices();
    smart_ptr<I_Table> table(new TableOfRecords({3, 5, 8}));
    smart_ptr<I_Field> field(new test::FakeField(String("f"), 9, table.get()));
    const smart_ptr<I_IndexIterator> it = MakeNewIndexIterator_RecID(field.get());
    ASSERT_TRUE(it);
    EXPECT_EQ(3u, it->get_DistinctValuesCount());
    EXPECT_TRUE(it->get_IsUnique());
    // Before FirstPair there is no position, and NextPair does not begin the walk by itself.
    EXPECT_EQ(0u, it->get_RecID());
    EXPECT_EQ(0u, it->NextPair(nullptr)) << "no record before FirstPair";

    EXPECT_EQ(3u, it->FirstPair());
    bool newValue = false;
    EXPECT_EQ(5u, it->NextPair(&newValue));
    EXPECT_TRUE(newValue);
    EXPECT_EQ(3u, it->PrevPair(nullptr));
    const smart_ptr<I_Value> value = it->get_BaseValue();
    ASSERT_EQ(9u, value->get_Type());
    // The value of a pair is the record number itself, so value and RecID agree.
    it->get_Value(*value);
    EXPECT_EQ(3u, value->get_ULong());

    EXPECT_EQ(5u, it->NextPair(nullptr));
    const smart_ptr<I_IndexIterator> copy = it->Clone();
    EXPECT_EQ(5u, copy->get_RecID());
    EXPECT_EQ(8u, copy->NextPair(nullptr));
    EXPECT_EQ(0u, copy->NextPair(nullptr));
    EXPECT_EQ(5u, it->get_RecID()) << "the original keeps its record";

    const smart_ptr<I_Value> six(CreateValueULong());
    // No record 6 exists; from 5 the seek stops on 8, the first greater one, and reports a miss
    // without the end.
    six->put_ULong(6);
    bool end = true;
    EXPECT_EQ(0u, it->FindForward(*six, &end));
    EXPECT_FALSE(end);
    EXPECT_EQ(8u, it->get_RecID());
}

TEST(RecIDIterator, AssignsOnlyFromAnIteratorOverTheSameRecords)
{
    test::InstallTestServices();
    smart_ptr<BitSet> records(new BitSet(20));
    for (uint32_t id : {2u, 4u, 6u})
        records->Append(id);
    // Both iterators are given the same set object, which is what allows one to take the other's
    // position.
    const smart_ptr<IndexIterator_RecID> first(new IndexIterator_RecID(records));
    const smart_ptr<IndexIterator_RecID> second(new IndexIterator_RecID(records));
    first->FirstPair();
    first->NextPair(nullptr);
    EXPECT_TRUE(second->Assign(*first));
    EXPECT_EQ(4u, second->get_RecID());
    EXPECT_EQ(6u, second->NextPair(nullptr));
    EXPECT_EQ(4u, first->get_RecID());

    // A copy with equal contents is refused all the same: it is the set object that counts, not
    // the records in it.
    const smart_ptr<BitSet> others(new BitSet(*records));
    const smart_ptr<IndexIterator_RecID> third(new IndexIterator_RecID(others));
    EXPECT_FALSE(third->Assign(*first)) << "equal records in another set";

    smart_ptr<I_Field> loose(new test::FakeField(String("f"), 9));
    // Without a field, or without a table to ask for records, no iterator is made.
    EXPECT_FALSE(MakeNewIndexIterator_RecID(loose.get())) << "a field without a table";
    EXPECT_FALSE(MakeNewIndexIterator_RecID(nullptr));
}

TEST(BookMarks, EachKindHasItsPageAndPosition)
{
    // The two open ends carry the lowest and the highest page and position, so a real mark such as
    // (7, 12) lies between them.
    const struct
    {
        smart_ptr<BookMark> mark;
        BookMark::EType type;
        uint32_t page;
        uint16_t position;
    } cases[] = {
        {smart_ptr<BookMark>(new BookMark(BookMark::kBeforeFirst)), BookMark::kBeforeFirst, 0, 0},
        {smart_ptr<BookMark>(new BookMark(BookMark::kAfterLast)), BookMark::kAfterLast, 0xFFFFFFFF, 0xFFFF},
        {smart_ptr<BookMark>(new BookMark(7, 12)), BookMark::kAtPosition, 7, 12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.type, c.mark->get_Type());
        EXPECT_EQ(c.page, c.mark->get_Page());
        EXPECT_EQ(c.position, c.mark->get_Position());
    }
    // Pins the number behind the last kind, so that reordering the enumeration does not go
    // unnoticed.
    EXPECT_EQ(2u, uint32_t(BookMark::kAfterLast));
}

} // namespace
} // namespace qmx
