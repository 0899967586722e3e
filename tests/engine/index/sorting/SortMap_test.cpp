/*
 * Checks how records get 32-bit sort keys that order like their field values, in maps that read
 * the key from the field, hold ranks in memory or keep them in a volume file. A rank map is made,
 * created and then filled from the field's index by LoadIndexToSM. MakeNew_SM only picks and makes
 * the kind, Build_SM also fills it, and Get_SM reuses the current map or builds one when asked to.
 * The index hands out the map that hangs on it through get_Index2, which is how the tests tell a
 * reused map from a rebuilt one.
 */
#include "engine/index/sorting/SM_Factory.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/ArraySet.h"
#include "base/values/ValueFactory.h"
#include "engine/index/sorting/I_SM.h"
#include "engine/index/sorting/MapSet.h"
#include "engine/index/sorting/SM_OnArray.h"
#include "engine/index/sorting/SM_OnFieldFile.h"
#include "engine/index/sorting/SM_OnFile.h"
#include "tests/engine/index/IndexTestKit.h"
#include "tests/engine/index/SortTestKit.h"
#include "tests/engine/index/sorting/MapKeys.h"
#include "tests/engine/storage/VolumeTestKit.h"

namespace qmx
{
namespace
{

using test::ErrorCodeOf;
using test::IdsOf;
using test::Numbers;
using test::Sortable;
using test::SortField;

using test::KeysOf;

// Lets a table of cases name the class it expects behind I_SM.
enum class Kind
{
    FieldValue,
    Array,
    File
};

const char* NameOf(Kind kind)
{
    return kind == Kind::FieldValue ? "field-value" : kind == Kind::Array ? "in-memory" : "file";
}

// Finds the class by trying casts in turn. A null map or one of a further class fails the
// expectation below, yet File is still returned, so the calling test runs on and reports its own
// mismatch too.
Kind KindOf(const smart_ptr<I_SM>& map)
{
    if (dynamic_cast<SM_OnFieldFile*>(map.get()))
        return Kind::FieldValue;
    if (dynamic_cast<SM_OnArray*>(map.get()))
        return Kind::Array;
    EXPECT_NE(nullptr, dynamic_cast<SM_OnFile*>(map.get()));
    return Kind::File;
}

using SortMapRanks = test::SortFixture;

// Ranks count distinct values from 1, without gaps. The distinct values 10, 20, 30 get 1, 2, 3, so
// the records 20, 10, 20, 30, NULL read 2, 1, 2, 3, 0; the 0 can mean NULL because no value gets
// it.
TEST_F(SortMapRanks, ARankMapHoldsDenseRanksInIndexOrderAndZeroForNull)
{
    const smart_ptr<SortField> field = AddField(13, {20, 10, 20, 30, std::nullopt}, false);
    const smart_ptr<I_SM> map = Build_SM(Sortable(field));
    ASSERT_TRUE(map);
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 2, 3, 0}), KeysOf(map));
    // The field was given an index first, and the map hangs on it.
    ASSERT_TRUE(field->get_Index());
    EXPECT_EQ(map.get(), smart_ptr<I_SM>(field->get_Index()->get_Index2()).get());
    EXPECT_EQ(4u, map->get_ItemSize());
}

// Entry k - 1 of the reverse set holds the record with key k, and 0 where no record has that key.
// For 10, 10, 20 the ranks are 1, 1, 2: rank 1 keeps record 2, rank 2 gives record 3, and the
// third entry stays 0.
TEST_F(SortMapRanks, GetReverseGivesTheRecordOfEachRank)
{
    const struct
    {
        const char* what;
        uint32_t type;
        Numbers numbers;
        // The set has one entry per record. In the last case the keys are the values themselves:
        // key 1 puts record 2 in the first entry, while key 200 lies past the two entries and is
        // dropped.
        std::vector<uint32_t> expected;
    } cases[] = {
        {"ranks 2, 3, 1", 13, {20, 30, 10}, {3, 1, 2}},
        {"a shared rank keeps its highest record", 13, {10, 10, 20}, {2, 3, 0}},
        {"a value key above the count names no entry", 3, {200, 1}, {2, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh table for each case keeps the records and fields of the case before out of the
        // map.
        table = new test::SortTable;
        const smart_ptr<I_SM> map = Get_SM(Sortable(AddField(c.type, c.numbers)), true);
        const smart_ptr<ArraySet> reverse = map->GetReverse();
        EXPECT_EQ(c.expected, std::vector<uint32_t>(reverse->get_Begin(), reverse->get_End()));
    }
}

// Unsigned values are their own keys. Signed ones are shifted up by 0x80000000, so that negative
// numbers come below zero when keys are compared as unsigned: -5 becomes 0x7FFFFFFB, 0 becomes
// 0x80000000, and the lowest Long becomes 0.
TEST_F(SortMapRanks, IntegerFieldsKeyTheirValuesInValueOrder)
{
    const struct
    {
        uint32_t type;
        double number;
        uint32_t key;
    } cases[] = {
        {3, 200, 200},
        {5, 65535, 65535},
        {9, 4294967295.0, 0xFFFFFFFF},
        {2, 1, 0x80000001},
        {4, -1, 0x7FFFFFFF},
        {4, 0, 0x80000000},
        {4, 1, 0x80000001},
        {6, -5, 0x7FFFFFFB},
        {8, -2147483648.0, 0},
        {8, 2147483647, 0xFFFFFFFF},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.number));
        table = new test::SortTable;
        const smart_ptr<I_SM> map = MakeNew_SM(Sortable(AddField(c.type, {c.number}, false)));
        ASSERT_EQ(Kind::FieldValue, KindOf(map));
        // The key is worked out from the field at each read, so there is nothing to create or fill
        // before Get.
        EXPECT_FALSE(map->get_HaveOwnStorage());
        EXPECT_EQ(c.key, map->Get(1));
        // The index's bulk load turns the key back into the value.
        const smart_ptr<I_Value> decoded(test::NewNumber(c.type));
        PutKeyIntoValue(c.key, *decoded);
        EXPECT_EQ(c.number, decoded->get_Double());
    }
}

// Every kind of map over the same three records.
struct MapUnderTest
{
    Kind kind;
    smart_ptr<I_SM> map;
};

// Puts a disk table on a real volume, so that even the file map can be created, written and thrown
// out.
class SortMapBounds : public test::VolumeFixture
{
protected:
    void TearDown() override
    {
        // The fields and the table go first, because the table's storage holds the volume; then
        // the volume is closed and released, and the base fixture cleans up last.
        maker = test::FieldMaker();
        table = nullptr;
        if (volume)
            volume->Close();
        volume = nullptr;
        test::VolumeFixture::TearDown();
    }

    // Needs to run before a map is used, since it gives the table the volume that the file map is
    // stored in. Each map covers the same three records, which makes record 4 the first one out of
    // range.
    std::vector<MapUnderTest> Maps()
    {
        volume = NewVolume(PathOf("maps.dat"));
        table->Storage().storageType = kStorage_Disk;
        table->Storage().volume = volume;
        const smart_ptr<I_FieldSortable> field = Sortable(maker.Add(*table, 13, {5, 6, 7}, true));
        // Each kind is made by its own function: MakeNew_SM would choose a file map for this field
        // and leave the other two untested.
        return {{Kind::FieldValue, MakeNew_SM_OnFieldFile(field)},
                {Kind::Array, MakeNew_SM_OnArray(field)},
                {Kind::File, MakeNew_SM_OnFile(field)}};
    }

    // Declared first, so it is built before the table, the fields and the volume and destroyed
    // after them.
    test::ServicesFirst services;
    smart_ptr<test::SortTable> table{new test::SortTable};
    test::FieldMaker maker;
    smart_ptr<I_Volume> volume;
};

// Runs one sequence on all three kinds. The stored maps must refuse reads and writes until Create,
// while the field-value map answers at once; past the last record each kind fails with the same
// error instead of returning a key.
TEST_F(SortMapBounds, RecordZeroKeysAsANullRecordAndRecordsBeyondTheMapThrow)
{
    for (MapUnderTest& m : Maps())
    {
        SCOPED_TRACE(NameOf(m.kind));
        const bool stored = m.kind != Kind::FieldValue;
        if (stored)
        {
            // Not created: reading fails with an error the sorter answers by reindexing.
            EXPECT_EQ(0x99501u, ErrorCodeOf([&] { m.map->Get(1); }));
            EXPECT_EQ(0x99501u, ErrorCodeOf([&] { m.map->Set(1, 1); }));
            m.map->Create();
        }
        // The field's values key RecID 0 as the nullable Double's NULL, the number 0.
        EXPECT_EQ(stored ? 0u : kSignedKeyBias, m.map->Get(0));
        // Writing to record 0 must raise no error on any kind; what becomes of the 9 is left open.
        m.map->Set(0, 9);
        EXPECT_EQ(0x99513u, ErrorCodeOf([&] { m.map->Get(4); }));
        if (stored)
        {
            EXPECT_EQ(0x99513u, ErrorCodeOf([&] { m.map->Set(4, 1); }));
            m.map->Set(3, 77);
            EXPECT_EQ(77u, m.map->Get(3));
            // After ThrowOut the map object is still held here, but its keys are gone: a read must
            // fail rather than return the old 77. Which error it gives is not fixed.
            m.map->ThrowOut();
            EXPECT_FALSE(m.map->get_Exists());
            EXPECT_NE(0u, ErrorCodeOf([&] { m.map->Get(3); }));
        }
    }
}

using SortMapWidths = test::SortFixture;

// A map takes the width of the field's values as long as the highest rank fits. One byte holds
// ranks up to 255; with 256 distinct values the width goes straight to 4 bytes, not 2. Eight-byte
// values also get 4, as a rank needs no more.
TEST_F(SortMapWidths, TheItemWidthFollowsTheValueAndNeverTruncatesARank)
{
    const struct
    {
        const char* what;
        uint32_t type;
        uint32_t distinct;
        uint32_t width;
    } cases[] = {
        {"1-byte values, 255 ranks", 3, 255, 1},
        {"1-byte values, 256 ranks", 3, 256, 4},
        {"2-byte values", 5, 300, 2},
        {"8-byte values", 13, 3, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        table = new test::SortTable;
        Numbers numbers;
        // Values fall from distinct - 1 to 0, so the first record gets the highest rank and the
        // last one rank 1. Reading both ends back shows that the highest rank was not cut to the
        // item width.
        for (uint32_t i = 0; i < c.distinct; ++i)
            numbers.push_back(c.distinct - 1 - i);
        const smart_ptr<SortField> field = AddField(c.type, numbers);
        const smart_ptr<I_SM> map = MakeNew_SM_OnArray(Sortable(field));
        EXPECT_EQ(c.width, map->get_ItemSize());
        map->Create();
        LoadIndexToSM(field->get_Index(), map);
        EXPECT_EQ(c.distinct, map->Get(1));
        EXPECT_EQ(1u, map->Get(c.distinct));
        if (c.width == 1)
        {
            // 256 does not fit one byte. It must be refused, since storing its low byte would give
            // 0, the key of a NULL record.
            EXPECT_EQ(0x99501u, ErrorCodeOf([&] { map->Set(1, 256); }));
        }
    }
}

using SortMapChoice = test::SortFixture;

// The value type decides first: integers of up to 4 bytes need no stored ranks, whatever the
// table. Otherwise RAM tables rank in memory and permanent disk tables in a file, and temporary
// disk tables change from memory to file at 100000 records.
TEST_F(SortMapChoice, TheTableAndTheValueChooseTheKindOfMap)
{
    const struct
    {
        const char* what;
        EStorageType storage;
        bool temporary;
        uint32_t records;
        uint32_t type;
        Kind kind;
    } cases[] = {
        {"temporary disk table of 100000 records", kStorage_Disk, true, 100000, 13, Kind::File},
        {"temporary disk table of 99999 records", kStorage_Disk, true, 99999, 13, Kind::Array},
        {"permanent disk table", kStorage_Disk, false, 10, 13, Kind::File},
        {"permanent RAM table", kStorage_RAM, false, 10, 13, Kind::Array},
        {"temporary RAM table", kStorage_RAM, true, 200000, 13, Kind::Array},
        {"Long field of a disk table", kStorage_Disk, false, 10, 8, Kind::FieldValue},
        {"Byte field of a disk table", kStorage_Disk, false, 10, 3, Kind::FieldValue},
        {"Long Long field of a disk table", kStorage_Disk, false, 10, 10, Kind::File},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        table = new test::SortTable;
        table->Storage().storageType = c.storage;
        table->temporary = c.temporary;
        const smart_ptr<SortField> field = AddField(c.type, {1}, false);
        // Only the reported count grows; the field keeps its single record. That is enough here,
        // because the maps are made but never filled.
        table->physicalCount = c.records;
        const smart_ptr<I_SM> map = MakeNew_SM(Sortable(field));
        // Compares names instead of enum values, so a failure prints readable words.
        EXPECT_EQ(NameOf(c.kind), std::string(NameOf(KindOf(map))));
        EXPECT_EQ(c.records, map->get_ItemCount());
        // Only a field-value map is there before it is created: it reads the field.
        EXPECT_EQ(c.kind == Kind::FieldValue, map->get_Exists());
        // A file map lives in the table's embedded file of kind 6 with the storage's
        // number.
        const std::vector<uint64_t> expected =
            c.kind == Kind::File ? std::vector<uint64_t>{test::EmbName(6, 1, 1)} : std::vector<uint64_t>{};
        EXPECT_EQ(expected, table->Storage().madeFiles);
    }
}

using SortMapUpkeep = test::SortFixture;

// A true answer means the map is still right after the record was added. The field-value map can
// agree because it reads the field, while the rank map, holding 1, 2, 1, turns down three calls:
// one with the flag set, one with key 0, and one for record 4, beyond its three slots.
TEST_F(SortMapUpkeep, OnRecordAddKeepsOnlyMapsThatStillHold)
{
    const smart_ptr<SortField> field = AddField(13, {10, 20, 10});
    const smart_ptr<I_SM> ranks = MakeNew_SM_OnArray(Sortable(field));
    ranks->Create();
    LoadIndexToSM(field->get_Index(), ranks);
    const smart_ptr<I_SM> values = MakeNew_SM_OnFieldFile(Sortable(field));

    EXPECT_TRUE(values->OnRecordAdd(3, true, 0));
    EXPECT_FALSE(ranks->OnRecordAdd(3, true, 1));
    EXPECT_FALSE(ranks->OnRecordAdd(3, false, 0));
    EXPECT_FALSE(ranks->OnRecordAdd(4, false, 1));
    // Empties the slot of record 3. The call that follows can then fill it with rank 2, which
    // needs no change to the other ranks.
    ranks->Set(3, 0);
    EXPECT_TRUE(ranks->OnRecordAdd(3, false, 2));
    EXPECT_EQ(2u, ranks->Get(3));
}

// With false, Get_SM only looks for a usable map; with true it builds one if there is none. A map
// is stale once its item count differs from the table's physical count, and even the call that
// only looks throws a stale map out.
TEST_F(SortMapUpkeep, GetSMReturnsTheCurrentMapAndRebuildsAStaleOne)
{
    const smart_ptr<SortField> field = AddField(13, {3, 1, 2});
    EXPECT_FALSE(Get_SM(Sortable(field), false));
    const smart_ptr<I_SM> first = Get_SM(Sortable(field), true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), Get_Index2(Sortable(field), false).get());
    EXPECT_EQ(1u, field->Memory()->get_IteratorsMade());

    // One more record slot, unknown to the map: it is stale.
    table->physicalCount = 4;
    EXPECT_FALSE(Get_SM(Sortable(field), false));
    EXPECT_FALSE(first->get_Exists());
    const smart_ptr<I_SM> second = Get_SM(Sortable(field), true);
    // The first map is still held here, so the new one cannot have the same address by chance.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(4u, second->get_ItemCount());
    // Record 4 has a slot but no pair in the index, so filling the map leaves its key at 0.
    EXPECT_EQ((std::vector<uint32_t>{3, 1, 2, 0}), KeysOf(second));
}

// Tells two failures apart. If reading the index fails, the caller gets a map that does not exist
// and whose reads raise the error for reindexing; if the field can have no index, there is no map
// at all and the pointer is null.
TEST_F(SortMapUpkeep, BuildSMFailuresLeaveAMapWhoseReadsFail)
{
    const smart_ptr<SortField> field = AddField(13, {3, 1, 2});
    field->failingIterations = 1;
    const smart_ptr<I_SM> map = Build_SM(Sortable(field));
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->get_Exists());
    EXPECT_EQ(0x99501u, ErrorCodeOf([&] { map->Get(1); }));

    const smart_ptr<SortField> unindexable = AddField(13, {1}, false);
    unindexable->indexable = false;
    EXPECT_FALSE(Build_SM(Sortable(unindexable)));
    EXPECT_FALSE(Get_SM(Sortable(unindexable), true));
}

// A rank map over an index of the index frame: filled from its pages, thrown out by
// the frame when a pair is added.
using SortMapOnIndexFrame = test::IndexFixture;

// Uses an index with real pages in place of the in-memory one of the other tests. The values are 2
// bytes wide, and so are the ranks: 30, 10, 20 give 3, 1, 2.
TEST_F(SortMapOnIndexFrame, RanksComeFromThePagesAndAnAddedPairThrowsTheMapOut)
{
    smart_ptr<test::SortTable> owner(new test::SortTable);
    smart_ptr<SortField> field(new SortField(owner.get(), CreateValueUShort(true)));
    owner->fields.push_back(field.get());
    field->put_Index(smart_ptr<I_Index>(static_cast<I_Index*>(index.get())));
    for (double number : {30, 10, 20})
        field->AddRecord(test::Number(5, number));

    const smart_ptr<I_SM> map = MakeNew_SM_OnArray(Sortable(field));
    EXPECT_EQ(2u, map->get_ItemSize());
    map->Create();
    LoadIndexToSM(field->get_Index(), map);
    EXPECT_EQ((std::vector<uint32_t>{3, 1, 2}), KeysOf(map));
    // The map must hang on the index by now, as that link is how the index reaches it when a pair
    // is added.
    EXPECT_EQ(map.get(), smart_ptr<I_SM>(index->get_Index2()).get());

    // A new value can shift the ranks of others, so the index drops its map. The local pointer
    // keeps the object alive, which lets the test see that its keys were thrown out as well.
    field->AddRecord(test::Number(5, 40));
    EXPECT_FALSE(index->get_Index2());
    EXPECT_FALSE(map->get_Exists());
}

// Looks at the bytes a file map leaves in the volume, and at how a later map over the same field
// finds them.
class SortMapFiles : public test::VolumeFixture
{
protected:
    void SetUp() override
    {
        test::VolumeFixture::SetUp();
        table->Storage().storageType = kStorage_Disk;
    }
    void TearDown() override
    {
        maker = test::FieldMaker();
        table = nullptr;
        if (volume)
            volume->Close();
        volume = nullptr;
        test::VolumeFixture::TearDown();
    }

    // A permanent disk table in a new volume of that byte order.
    void UseVolume(bool bigEndian)
    {
        // Call this before making a map: the file map is stored in the volume the table points to
        // at that time.
        volume = NewVolume(PathOf("maps.dat"), 0x8000, bigEndian);
        table->Storage().volume = volume;
    }

    smart_ptr<SortField> AddField(uint32_t type, const Numbers& numbers)
    {
        return maker.Add(*table, type, numbers, true);
    }

    // The sort-map file of the table's first field.
    std::string MapBytes() { return ReadStored(volume, test::EmbName(6, 1, 1)); }

    test::ServicesFirst services;
    smart_ptr<test::SortTable> table{new test::SortTable};
    test::FieldMaker maker;
    smart_ptr<I_Volume> volume;
};

// The values i % 10 give ranks 1 to 10. The file is nothing but the keys, 1000 times 2 bytes, with
// no header and no slot for record 0.
TEST_F(SortMapFiles, ATwoByteMapOfAThousandRecordsIsATwoThousandByteFileUsedAgain)
{
    UseVolume(false);
    Numbers numbers;
    for (uint32_t i = 0; i < 1000; ++i)
        numbers.push_back(i % 10);
    const smart_ptr<SortField> field = AddField(5, numbers);
    {
        const smart_ptr<I_SM> map = MakeNew_SM_OnFile(Sortable(field));
        EXPECT_EQ(2u, map->get_ItemSize());
        map->Create();
        LoadIndexToSM(field->get_Index(), map);
        map->Flush();
        map->Close();
    }
    const std::string bytes = MapBytes();
    EXPECT_EQ(2000u, bytes.size());
    // Ranks 1 and 2 of the first two records, low byte first. The length is passed because the
    // literal holds zero bytes, which would otherwise end the string early.
    EXPECT_EQ(std::string("\x01\x00\x02\x00", 4), bytes.substr(0, 4));

    // No Create and no load from the index: the map finds the stored file by itself and only needs
    // opening.
    const smart_ptr<I_SM> reopened = MakeNew_SM_OnFile(Sortable(field));
    ASSERT_TRUE(reopened->get_Exists());
    reopened->Open();
    EXPECT_EQ(1000u, reopened->get_ItemCount());
    // Record 10 holds 9, the highest value, so its rank is 10; record 991 holds 990 % 10 = 0 and
    // has rank 1.
    EXPECT_EQ(10u, reopened->Get(10));
    EXPECT_EQ(1u, reopened->Get(1000 - 9));
}

// The keys read through the map are the same in either byte order; only the file differs. Ranks 2
// and 1 are stored high byte first here, as 00 02 00 01.
TEST_F(SortMapFiles, KeysFollowTheByteOrderOfTheVolume)
{
    UseVolume(true);
    const smart_ptr<SortField> field = AddField(5, {20, 10});
    const smart_ptr<I_SM> map = MakeNew_SM_OnFile(Sortable(field));
    map->Create();
    LoadIndexToSM(field->get_Index(), map);
    map->Flush();
    EXPECT_EQ((std::vector<uint32_t>{2, 1}), KeysOf(map));
    map->Close();
    EXPECT_EQ(std::string("\x00\x02\x00\x01", 4), MapBytes());
}

// The file length is the test for reuse: three records of 4 bytes make 12. With four record slots
// the stored 12 bytes no longer match, so the map is ranked again from the index and the file
// grows to 16.
TEST_F(SortMapFiles, AStoredMapIsUsedAgainWhileItsLengthMatchesTheTable)
{
    UseVolume(false);
    const smart_ptr<SortField> field = AddField(13, {20, 10, 30});
    ASSERT_EQ(Kind::File, KindOf(Get_SM(Sortable(field), true)));
    EXPECT_EQ(12u, MapBytes().size());

    // The next session: a new index without a map finds the stored one.
    field->ReopenIndex();
    {
        const smart_ptr<I_SM> found = Get_SM(Sortable(field), true);
        ASSERT_TRUE(found);
        // No iterator was made on the reopened index, which shows that the keys came from the file
        // and not from a new ranking.
        EXPECT_EQ(0u, field->Memory()->get_IteratorsMade());
        EXPECT_EQ((std::vector<uint32_t>{2, 1, 3}), KeysOf(found));
        EXPECT_EQ(found.get(), smart_ptr<I_SM>(field->get_Index()->get_Index2()).get());
    }

    // A session that ended with one more record slot than the stored map knows.
    table->physicalCount = 4;
    field->ReopenIndex();
    const smart_ptr<I_SM> rebuilt = Get_SM(Sortable(field), true);
    EXPECT_EQ(1u, field->Memory()->get_IteratorsMade());
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 3, 0}), KeysOf(rebuilt));
    rebuilt->Close();
    EXPECT_EQ(16u, MapBytes().size());
}

} // namespace
} // namespace qmx
