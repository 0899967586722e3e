// The built-in RecID and OID fields of real RAM tables: computed values, the flags
// they refuse, and their searches, which always scan.
#include "engine/schema/fields/ZRecID.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/values/ValueFactory.h"
#include "engine/schema/fields/FieldAggregates.h"
#include "tests/engine/schema/fields/FieldSearchKit.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace
{

using test::Ids;

// Passed to the searches on RecID and OID so that they scan although the index is asked for.
constexpr ESearch kByIndex = kSearch_Indexed;
constexpr uint32_t kLong = 8;
constexpr uint32_t kString = 19;

class BuiltInFieldTest : public test::TableFixture
{
protected:
    // Makes a RAM table whose record r holds r in its one added field, so record numbers run from
    // 1 to `records`. The storage is created before the field, and each value is set before
    // AddRecord stores it.
    smart_ptr<Table> TableWith(int32_t id, uint32_t records)
    {
        smart_ptr<Table> table(new Table(mDatabase.get(), String(u"T"), id, kTblPermanent, kStorage_RAM, 1));
        table->get_Storage()->Create();
        const smart_ptr<I_Field> n = table->CreateField(String(u"n"), kLong, 0, nullptr);
        for (uint32_t r = 1; r <= records; ++r)
        {
            Set(*n, static_cast<int32_t>(r));
            table->AddRecord();
        }
        return table;
    }

    static smart_ptr<I_FieldEx> Field(const Table& table, const char16_t* name)
    {
        return FieldEx(table.get_Field(String(name)));
    }

    // The number is put in as 64 bits whatever the value's type, so the same helper serves Long
    // bounds and OIDs.
    static smart_ptr<I_Value> Number(uint32_t type, int64_t number)
    {
        smart_ptr<I_Value> value(internal::CreateValue(type, 0));
        value->put_LLong(number);
        return value;
    }
};

TEST_F(BuiltInFieldTest, ValuesAreComputedFromTheRecordAndTheTable)
{
    // An OID is the table's id times 2^32 plus the record number: 3 * 4294967296 + 7 =
    // 12884901895, and -2 * 4294967296 + 1 = -8589934591.
    const struct
    {
        int32_t tableId;
        uint32_t recId;
        int64_t oid;
    } cases[] = {{3, 7, 12884901895LL}, {-2, 1, -8589934591LL}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tableId);
        const smart_ptr<Table> table = TableWith(c.tableId, 7);
        const smart_ptr<I_FieldEx> recId = Field(*table, u"RecID");
        const smart_ptr<I_FieldEx> oid = Field(*table, u"OID");
        // Taken before the reads, so that an unchanged count afterwards shows that ReadValue did
        // not count as a read from storage.
        const int64_t reads = recId->get_Statistics()->Get(Field_Statistics::kReadValue);
        recId->ReadValue(c.recId);
        oid->ReadValue(c.recId);
        EXPECT_EQ(9u, recId->get_Value()->get_Type());
        EXPECT_EQ(c.recId, recId->get_Value()->get_ULong());
        EXPECT_EQ(10u, oid->get_Value()->get_Type());
        EXPECT_EQ(c.oid, oid->get_Value()->get_LLong());
        // Shifting as unsigned brings in zeros; for -2 the upper half is 0xFFFFFFFE, which the
        // cast to 32 bits turns back into -2.
        EXPECT_EQ(c.tableId, static_cast<int32_t>(static_cast<uint64_t>(c.oid) >> 32));
        EXPECT_EQ(reads, recId->get_Statistics()->Get(Field_Statistics::kReadValue)) << "computed, not read";
    }
}

TEST_F(BuiltInFieldTest, FlagRequestsAreIgnoredAndSearchesScan)
{
    const smart_ptr<Table> table = TableWith(3, 14);
    const smart_ptr<I_FieldEx> recId = Field(*table, u"RecID");
    const smart_ptr<I_FieldEx> oid = Field(*table, u"OID");
    EXPECT_EQ(0x20u, recId->get_FlagsAlwaysON());
    EXPECT_EQ(0x143u, oid->get_FlagsAlwaysOFF());
    // The setters accept the request without an error, but the flags stay off and no index file
    // appears.
    recId->put_Indexed(true);
    recId->put_Nullable(true);
    EXPECT_FALSE(recId->get_Indexed());
    EXPECT_FALSE(recId->get_Nullable());
    EXPECT_FALSE(recId->get_Storage()->get_IndexFile(true));

    // A string is searched for in a numeric field: the text "12" must find record 12.
    int32_t maxChars = 10;
    const smart_ptr<I_Value> twelve(internal::CreateValue(kString, 0, &maxChars, nullptr));
    twelve->put_String(String(u"12"));
    const int64_t scans = recId->get_Statistics()->Get(Field_Statistics::kFindNotIndexed);
    EXPECT_EQ("{12}", Ids(recId->FindValue(twelve, nullptr, kByIndex)));
    EXPECT_EQ(scans + 1, recId->get_Statistics()->Get(Field_Statistics::kFindNotIndexed));
    // Both ends belong to the range, so 2 and 4 are found along with 3.
    EXPECT_EQ("{2,3,4}",
              Ids(recId->FindRange(smart_ptr<const Range>(new Range(true, Number(kLong, 2), Number(kLong, 4), true)),
                                   nullptr, kByIndex)));
    EXPECT_EQ("{7}", Ids(oid->FindValue(Number(10, 12884901895LL), nullptr, kByIndex)));
    // Record 7 exists here, but the upper half names table 4 instead of 3, so nothing matches. The
    // 4 is widened first because a 32-bit int cannot be shifted by 32.
    EXPECT_EQ("null", Ids(oid->FindValue(Number(10, (int64_t(4) << 32) + 7), nullptr, kByIndex)))
        << "another table's object";

    EXPECT_EQ("null", Ids(oid->FindNulls(nullptr, kByIndex)));
    // The search is limited to the set passed in: 14 records have an OID, yet just these five come
    // back.
    smart_ptr<BitSet> five = table->SelectNoneRecords();
    for (const uint32_t id : {1u, 3u, 5u, 7u, 9u})
        five->Append(id);
    EXPECT_EQ("{1,3,5,7,9}", Ids(oid->FindNotNulls(five, kByIndex)));
    EXPECT_EQ(14u, FindValue_Max(recId, nullptr)->get_ULong());
}

} // namespace
} // namespace qmx
