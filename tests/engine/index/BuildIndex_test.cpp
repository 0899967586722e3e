/*
 * Checks that an index built from a field's records holds the right RecIDs, counters and order,
 * whichever of the two build paths makes it. Fields with chosen numbers and NULLs are added to a
 * sort table, an index is created over a file in memory, and the build runs either through
 * BuildIndex, the dispatcher or one path directly. The number of AddPair calls the index has
 * counted shows which path ran, since the bulk path adds only NULL records that way. Most checks
 * run for both Long, which goes in bulk, and Double, which goes pair by pair.
 */
#include "engine/index/BuildIndex.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "engine/index/IndexFactory.h"
#include "engine/index/IndexStatistics.h"
#include "engine/index/Index_Imp.h"
#include "engine/index/xIndexError.h"
#include "tests/engine/index/IndexTestKit.h"
#include "tests/engine/index/SortTestKit.h"
#include "tests/engine/storage/VolumeTestKit.h"

namespace qmx
{
namespace test
{
namespace
{

constexpr uint32_t kByte = 3;
constexpr uint32_t kShort = 4;
constexpr uint32_t kLong = 8;
constexpr uint32_t kDouble = 13;

// A field of the sort doubles that also answers what a build asks: whether it is
// nullable or calculated, and which of its records are NULL.
class BuildField : public SortField
{
public:
    // The table is kept as a raw pointer and may be null, as in the test without a table.
    // FindNulls dereferences it, so it needs a live table.
    BuildField(SortTable* table, uint32_t type) : SortField(table, NewNumber(type)), mType(type), mTable(table) {}

    // Appends one record per number, so the first number of a fresh table gets RecID 1. An empty
    // optional still takes a RecID, which is remembered for FindNulls whether or not `nullable` is
    // set.
    void Add(const Numbers& numbers)
    {
        for (const std::optional<double>& number : numbers)
        {
            const uint32_t id = AddRecord(number ? Number(mType, *number) : nullptr);
            if (!number)
                mNulls.push_back(id);
        }
    }

    bool nullable = false;
    bool method = false;
    // Counts the calls to FindNulls, so that a test can require one search for the whole build. It
    // is mutable because FindNulls is const.
    mutable uint32_t nullSearches = 0;

    bool get_Nullable() const override { return nullable; }
    bool get_IsMethod() const override { return method; }
    // Every NULL record of the table, asked for without selection and by scanning.
    smart_ptr<BitSet> FindNulls(smart_ptr<const BitSet> selection, ESearch search) const override
    {
        ++nullSearches;
        // The expectations sit inside the double, so a build that passes a selection or another
        // search mode fails in whichever test it runs.
        EXPECT_FALSE(selection);
        EXPECT_EQ(1, static_cast<int32_t>(search));
        smart_ptr<BitSet> nulls(new BitSet(mTable->physicalCount));
        for (uint32_t id : mNulls)
            nulls->Append(id);
        return nulls;
    }

private:
    uint32_t mType;
    SortTable* mTable;
    std::vector<uint32_t> mNulls;
};

smart_ptr<const I_Value> Value(uint32_t type, double number)
{
    return smart_ptr<const I_Value>(Number(type, number).get());
}

// `maxValue` is the highest RecID the set has room for, not the number of ids: SetOf(5, {2, 4, 5})
// holds three.
smart_ptr<BitSet> SetOf(uint32_t maxValue, const std::vector<uint32_t>& ids)
{
    smart_ptr<BitSet> set(new BitSet(maxValue));
    for (uint32_t id : ids)
        set->Append(id);
    return set;
}

// What the searches of an index tell: every RecID in value order (RecID order within
// a value), the RecIDs of each value asked, the counters.
struct Contents
{
    std::vector<uint32_t> inValueOrder;
    std::vector<std::vector<uint32_t>> byValue;
    uint32_t recordCount;
    uint32_t distinctCount;

    // The counters are compared as well as the ids because NULL records appear only in
    // recordCount. Two indexes could list the same ids and still disagree on how many NULLs they
    // took in.
    bool operator==(const Contents& o) const
    {
        return inValueOrder == o.inValueOrder && byValue == o.byValue && recordCount == o.recordCount &&
               distinctCount == o.distinctCount;
    }
};

class BuildIndexTest : public ::testing::Test
{
protected:
    // Uses the fixture's current table unless `owner` is given, so a test that wants a fresh table
    // must replace `table` before it calls this. The fixture holds a reference to each field until
    // the test ends.
    smart_ptr<BuildField> MakeField(uint32_t type, const Numbers& numbers, SortTable* owner = nullptr)
    {
        smart_ptr<BuildField> field(new BuildField(owner ? owner : table.get(), type));
        field->Add(numbers);
        mFields.push_back(field);
        return field;
    }

    // A created index of `kind` for the field's values over a new file in memory,
    // which becomes the field's index (so that its sort map attaches to it).
    smart_ptr<I_Index> MakeIndex(uint32_t kind, const smart_ptr<BuildField>& field)
    {
        // Each index gets a file of its own, so one test can build two indexes side by side.
        // files[0] belongs to the first one made.
        files.push_back(new RecordingFile);
        smart_ptr<I_Index> index =
            CreateIndex(kind, smart_ptr<const I_Value>(field->get_Value().get()), smart_ptr<I_File>(files.back().get()),
                        String("index_1"), nullptr, nullptr);
        index->Create();
        field->put_Index(index);
        return index;
    }

    // Tells the two paths apart. The general path calls AddPair for its records, while the bulk
    // path leaves this at 0 unless there are NULL records to add.
    static int64_t AddsCounted(const smart_ptr<I_Index>& index)
    {
        return index->get_Statistics()->Get(Index_Statistics::kAddPair);
    }

    static Contents Read(const smart_ptr<I_Index>& index, uint32_t type, const std::vector<double>& values)
    {
        // Both limits lie well above what the cases hold, so nothing is cut off: at most 4000
        // records against 100000, and about 200 records per value against 1000.
        Contents contents{IdsOf(index->FindFirstN(100000, I_Index::kOffsetFirst)),
                          {},
                          index->get_RecordCount(),
                          index->get_DistinctValuesCount()};
        for (double v : values)
            contents.byValue.push_back(IdsOf(index->FindAsArraySet(Value(type, v), 1000)));
        return contents;
    }

    // Declared before the table and the files, so it is constructed ahead of them and destroyed
    // after them.
    ServicesFirst services;
    smart_ptr<SortTable> table{new SortTable};
    std::vector<smart_ptr<RecordingFile>> files;

private:
    std::vector<smart_ptr<BuildField>> mFields;
};

TEST(BuildPathChoice, BulkOnlyForSmallNumbersWithinTheByteLimit)
{
    // The rows on either side of the limit differ by one record: 2 x 26,214,399 = 52,428,798 bytes
    // still goes in bulk, 2 x 26,214,400 = 52,428,800 does not. The wrapping rows need a product
    // wider than 32 bits, as 4 x 0x40000000 is 2^32, which would pass as 0, and 4 x 0x40000001
    // would pass as 4. The last rows are tiny, so there the type alone rules bulk out: Boolean is
    // refused at width 1, where Byte is taken.
    const struct
    {
        const char* name;
        uint32_t type;
        uint32_t width;
        uint32_t records;
        bool bulk;
    } cases[] = {
        {"Long, 4 x 13,107,199 = 52,428,796", kLong, 4, 13107199, true},
        {"Long, 4 x 13,107,200 = 52,428,800", kLong, 4, 13107200, false},
        {"Short at the limit", kShort, 2, 26214399, true},
        {"Short one record past it", kShort, 2, 26214400, false},
        {"Byte at the limit", kByte, 1, kBulkBuildMaxBytes, true},
        {"Byte one record past it", kByte, 1, kBulkBuildMaxBytes + 1, false},
        {"Long whose product wraps to 0 in 32 bits", kLong, 4, 0x40000000, false},
        {"Long whose product wraps to a small number", kLong, 4, 0x40000001, false},
        {"Date", 16, 4, 10, true},
        {"Time", 17, 4, 10, true},
        {"Unsigned Long", 9, 4, 10, true},
        {"Medium", 6, 3, 10, true},
        {"Double, one record", kDouble, 8, 1, false},
        {"Long Long", 10, 8, 1, false},
        {"Boolean", 2, 1, 1, false},
        {"String", 19, 20, 1, false},
        {"DateTime", 18, 8, 1, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.bulk, UseBulkBuild(c.type, c.width, c.records)) << c.name;
    }
}

// The dispatcher decides on the table's record count, not on the records it is
// given: a table of 13,107,200 records is told by its count alone.
TEST_F(BuildIndexTest, DispatcherTakesTheBulkPathOnlyWhenTheChoiceSaysSo)
{
    const struct
    {
        const char* name;
        uint32_t type;
        uint32_t tableRecords;
        bool bulk;
    } cases[] = {
        {"Long, 13,107,199 records", kLong, 13107199, true},
        {"Long, 13,107,200 records", kLong, 13107200, false},
        {"Double, 3 records", kDouble, 3, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new table for each row, because the row overwrites the record count below.
        table = new SortTable;
        const smart_ptr<BuildField> field = MakeField(c.type, {30, 10, 20});
        const smart_ptr<I_Index> index = MakeIndex(kIndexKind_Unique, field);
        // Set only after the three records are in, so the table claims millions of records while
        // the build is handed just RecIDs 1 to 3.
        table->physicalCount = c.tableRecords;

        BuildIndex_Dispatcher(smart_ptr<I_Field>(field.get()), index, SetOf(3, {1, 2, 3}));

        EXPECT_EQ(c.bulk, AddsCounted(index) == 0) << "the general path adds pair by pair";
        // The numbers 30, 10, 20 belong to RecIDs 1, 2, 3, so value order is 2, 3, 1 on either
        // path.
        EXPECT_EQ((std::vector<uint32_t>{2, 3, 1}), IdsOf(index->FindFirstN(10, I_Index::kOffsetFirst)));
        EXPECT_EQ(3u, index->get_RecordCount());
    }
}

TEST_F(BuildIndexTest, ATableWithoutRecordsLeavesAFreshEmptyIndex)
{
    const smart_ptr<BuildField> field = MakeField(kLong, {});
    const smart_ptr<I_Index> index = MakeIndex(kIndexKind_Unique, field);
    // The bytes of the index right after Create, taken before any pair goes in, to compare with
    // the file after the build.
    const std::string fresh = files[0]->Bytes(0, static_cast<uint32_t>(files[0]->get_Size()));
    for (int32_t v = 1; v <= 600; ++v)
        index->AddPair(Number(kLong, v), uint32_t(v));
    // Guards the test itself: unless the 600 pairs have spread over more than one data page, the
    // checks below would not show that several pages are given up.
    ASSERT_GT(index->get_DataPageCount(), 1u);

    BuildIndex(smart_ptr<I_Field>(field.get()), index, nullptr);

    EXPECT_EQ(0u, index->get_RecordCount());
    EXPECT_EQ(0u, index->get_DistinctValuesCount());
    EXPECT_EQ(0u, index->get_DataPageCount());
    EXPECT_FALSE(index->FindFirstN(10, I_Index::kOffsetFirst));
    // Byte for byte the file of a new index, so neither old pairs nor a longer file remain.
    EXPECT_EQ(fresh, files[0]->Bytes(0, static_cast<uint32_t>(files[0]->get_Size())));
    EXPECT_EQ(0u, field->readCount);
}

TEST_F(BuildIndexTest, NothingHappensWithoutFieldIndexOrTable)
{
    const smart_ptr<BuildField> field = MakeField(kLong, {5, 6});
    const smart_ptr<I_Index> index = MakeIndex(kIndexKind_Unique, field);
    // A marker that no build could produce: the field holds only 5 and 6, in records 1 and 2. If
    // one of the calls below cleared or rebuilt the index, the pair 77 / 9 would be gone.
    index->AddPair(Number(kLong, 77), 9);
    const smart_ptr<BuildField> tableless(new BuildField(nullptr, kLong));

    BuildIndex(nullptr, index, nullptr);
    BuildIndex(smart_ptr<I_Field>(field.get()), nullptr, nullptr);
    BuildIndex(smart_ptr<I_Field>(tableless.get()), index, nullptr);

    EXPECT_EQ(std::vector<uint32_t>{9}, IdsOf(index->FindFirstN(10, I_Index::kOffsetFirst)));
    EXPECT_EQ(1u, index->get_RecordCount());
}

TEST_F(BuildIndexTest, RebuildHoldsExactlyTheGivenRecords)
{
    // One type for each path, Long in bulk and Double pair by pair, so both must replace old
    // contents alike.
    for (uint32_t type : {kLong, kDouble})
    {
        SCOPED_TRACE(type);
        table = new SortTable;
        const smart_ptr<BuildField> field = MakeField(type, {50, 40, 30, 20, 10});
        const smart_ptr<I_Index> index = MakeIndex(kIndexKind_Unique, field);
        // A stale pair for a record that the first build leaves out. It survives only if the build
        // adds to the index instead of replacing it.
        index->AddPair(Number(type, 99), 1);

        // Records 2, 4 and 5 hold 40, 20 and 10, so value order is 5, 4, 2.
        BuildIndex(smart_ptr<I_Field>(field.get()), index, SetOf(5, {2, 4, 5}));

        EXPECT_EQ((std::vector<uint32_t>{5, 4, 2}), IdsOf(index->FindFirstN(10, I_Index::kOffsetFirst)));
        EXPECT_EQ(3u, index->get_RecordCount());
        EXPECT_FALSE(index->FindAsArraySet(Value(type, 99), 10)) << "the old pair is gone";

        // A null set stands for all records of the table. The index already holds three of them,
        // and since it is unique, building without clearing first would meet the same values
        // again.
        BuildIndex(smart_ptr<I_Field>(field.get()), index, nullptr);
        EXPECT_EQ((std::vector<uint32_t>{5, 4, 3, 2, 1}), IdsOf(index->FindFirstN(10, I_Index::kOffsetFirst)));
        EXPECT_EQ(5u, index->get_RecordCount());
    }
}

// Both paths, reached through BuildIndex: Long goes in bulk, Double pair by pair.
TEST_F(BuildIndexTest, ANullableCalculatedFieldCountsItsNullsWithoutStoringThem)
{
    // Records 2, 5 and 8 are NULL. The other seven hold distinct numbers: 1 is in record 7, 2 in
    // record 3, 3 in record 9, which gives the order expected below.
    const Numbers numbers = {4, std::nullopt, 2, 9, std::nullopt, 7, 1, std::nullopt, 3, 8};
    for (uint32_t type : {kLong, kDouble})
    {
        SCOPED_TRACE(type);
        table = new SortTable;
        const smart_ptr<BuildField> field = MakeField(type, numbers);
        field->nullable = true;
        field->method = true;
        const smart_ptr<I_Index> index = MakeIndex(kIndexKind_Unique, field);

        BuildIndex(smart_ptr<I_Field>(field.get()), index, nullptr);

        // The record count includes the three NULLs, while the distinct count and the ids in value
        // order cover only the seven stored values.
        EXPECT_EQ(10u, index->get_RecordCount());
        EXPECT_EQ(7u, index->get_DistinctValuesCount());
        EXPECT_EQ((std::vector<uint32_t>{7, 3, 9, 1, 6, 10, 4}), IdsOf(index->FindFirstN(20, I_Index::kOffsetFirst)));
        // The NULLs are fetched once as a set, not asked for record by record.
        EXPECT_EQ(1u, field->nullSearches);
        EXPECT_EQ(7u, field->readCount) << "the NULL records are not read";
    }
}

// A stored nullable field reads a NULL record as the number it happens to hold; the
// bulk path must not store that record under it.
TEST_F(BuildIndexTest, TheBulkPathStoresNoPairForNullRecordsOfAStoredField)
{
    const smart_ptr<BuildField> field = MakeField(kByte, {7, std::nullopt, 7, std::nullopt, 9, 0});
    field->nullable = true;
    const smart_ptr<I_Index> index = MakeIndex(kIndexKind_Byte, field);

    BuildIndex(smart_ptr<I_Field>(field.get()), index, nullptr);

    EXPECT_EQ(2, AddsCounted(index)) << "bulk: only the two NULL records are added, as NULL";
    // Value 0 is in record 6, 7 in records 1 and 3, 9 in record 5. NULL records 2 and 4 must not
    // turn up under any of them.
    EXPECT_EQ((std::vector<uint32_t>{6, 1, 3, 5}), IdsOf(index->FindFirstN(20, I_Index::kOffsetFirst)));
    EXPECT_EQ(6u, index->get_RecordCount());
    EXPECT_EQ(3u, index->get_DistinctValuesCount());
    // The likeliest place for a mix-up: a NULL record that reads as 0 would be listed here beside
    // record 6.
    EXPECT_EQ(std::vector<uint32_t>{6}, IdsOf(index->FindAsArraySet(Value(kByte, 0), 10)));

    // Once record 2 leaves NULL the index follows it, with no stale pair left behind.
    index->AddPair(Number(kByte, 9), 2);
    EXPECT_EQ((std::vector<uint32_t>{2, 5}), IdsOf(index->FindAsArraySet(Value(kByte, 9), 10)));
    EXPECT_EQ((std::vector<uint32_t>{1, 3}), IdsOf(index->FindAsArraySet(Value(kByte, 7), 10)));
}

TEST_F(BuildIndexTest, BulkAndGeneralPathsGiveTheSameIndex)
{
    const struct
    {
        const char* name;
        uint32_t type;
        uint32_t kind;
        Numbers numbers;
        std::vector<double> probes;
    } cases[] = {
        {"Byte values repeated over several pages, with NULLs",
         kByte,
         kIndexKind_Byte,
         []
         {
             Numbers n;
             // Gives 14 distinct values, 0 to 6 for even i and 240 to 246 for odd i; i = 1 gives 2
             // + 240 = 242. All fit in a byte. The probe 100 lies in the gap and must find
             // nothing.
             for (uint32_t i = 0; i < 3000; ++i)
                 n.push_back(i % 11 == 5 ? std::nullopt : std::optional<double>((i * 37) % 7 + 240 * (i % 2)));
             return n;
         }(),
         {0, 3, 6, 240, 243, 246, 100}},
        {"Long values of both signs over several pages",
         kLong,
         kIndexKind_Unique,
         []
         {
             Numbers n;
             // 7919 is prime and shares no factor with 1500, so each value from -750 to 749 comes
             // exactly once, as the unique index requires, but out of order: i = 0 gives -750, i =
             // 1 gives 419 - 750 = -331. The probes 750 and -2147483648 are absent.
             for (int32_t i = 0; i < 1500; ++i)
                 n.push_back(double((i * 7919) % 1500 - 750));
             return n;
         }(),
         {-750, -1, 0, 1, 749, 750, -2147483648.0}},
        {"Long values repeated out of RecID order, with NULLs",
         kLong,
         kIndexKind_NotUnique,
         []
         {
             Numbers n;
             // Values run from -48 to 48 and come round again every 97 records, so records 1 and
             // 98 both hold -48. The RecIDs of one value are thus scattered through the table. The
             // probe 49 is absent.
             for (int32_t i = 0; i < 4000; ++i)
                 n.push_back(i % 13 == 4 ? std::nullopt : std::optional<double>((i * 7919) % 97 - 48));
             return n;
         }(),
         {-48, -1, 0, 1, 48, 49}},
        {"Short extremes", kShort, kIndexKind_Unique, {32767, -32768, 0, -1, 1}, {-32768, 32767, 5}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        table = new SortTable;
        const smart_ptr<BuildField> field = MakeField(c.type, c.numbers);
        field->nullable = true;
        const smart_ptr<BitSet> all = table->SelectAllRecords();

        // Each path is called directly, past the choice between them. The order matters: MakeIndex
        // makes the new index the field's own, so the bulk build has to finish before the general
        // index is made.
        const smart_ptr<I_Index> bulk = MakeIndex(c.kind, field);
        BuildIndexAlgorithm(smart_ptr<I_Field>(field.get()), bulk, all);
        const smart_ptr<I_Index> general = MakeIndex(c.kind, field);
        BuildIndex_General(smart_ptr<I_Field>(field.get()), general, all);

        // The pair-by-pair result serves as the reference for the bulk one. The checks after it
        // tie both to the input, so that two equally wrong indexes would not pass.
        const Contents expected = Read(general, c.type, c.probes);
        EXPECT_TRUE(Read(bulk, c.type, c.probes) == expected);
        EXPECT_EQ(c.numbers.size(), expected.recordCount);
        EXPECT_TRUE(bulk->Diagnose(nullptr, kVerbose_High));
        // Records given less ids stored is the number of NULLs, and bulk must have called AddPair
        // just that often. For the Byte case that is 3000 - 2727 = 273, and 0 for a case without
        // NULLs.
        EXPECT_EQ(c.numbers.size() - expected.inValueOrder.size(), uint64_t(AddsCounted(bulk)))
            << "bulk adds only the NULL pairs";
    }
}

TEST_F(BuildIndexTest, ARepeatedValueOfAUniqueIndexIsRefusedOnBothPaths)
{
    for (uint32_t type : {kLong, kDouble})
    {
        SCOPED_TRACE(type);
        table = new SortTable;
        // The value 3 stands in records 2 and 4, with 8 between them, so the repeat is not visible
        // from neighbouring records.
        const smart_ptr<BuildField> field = MakeField(type, {5, 3, 8, 3, 1});
        const smart_ptr<I_Index> index = MakeIndex(kIndexKind_Unique, field);

        EXPECT_EQ(uint32_t(kErrIndexUniqueViolation),
                  ErrorOf([&] { BuildIndex(smart_ptr<I_Field>(field.get()), index, nullptr); }).code);
        // Only the bulk path is held to leaving the index empty. For Double just the error is
        // checked, because pairs go in one at a time before the repeat is met.
        if (type == kLong)
        {
            EXPECT_EQ(0u, index->get_RecordCount()) << "the bulk path stores nothing";
            EXPECT_EQ(0u, index->get_DataPageCount());
        }
    }
}

} // namespace
} // namespace test
} // namespace qmx
