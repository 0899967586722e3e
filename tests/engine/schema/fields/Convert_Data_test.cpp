// Filling a field that replaces another one, record by record: converted values,
// object pointers to missing records, zeros, and RecIDs past deleted records.
#include "engine/schema/fields/Convert_Data.h"

#include <map>

#include <gtest/gtest.h>

#include "base/object/I_TypedFields.h"
#include "base/values/ValueFactory.h"
#include "engine/schema/tables/Table.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FieldExStubs.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{
namespace
{

// A field that records what is written into each RecID; as an object pointer it
// answers I_FldObjectPtr with its target table. `table` is not held.
class WrittenField : public FieldExStubs<I_FieldEx>, public I_FldObjectPtr
{
    QMX_IMPLEMENT_UNKNOWN

public:
    struct Written
    {
        bool isNull;
        uint32_t number;
    };

    WrittenField(uint32_t type, smart_ptr<I_Table> target, I_Table* table = nullptr)
        : mValue(internal::CreateValue(type, 1, nullptr)), mTarget(std::move(target)), mTable(table)
    {
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM plain[] = {
            {IID_I_Field, OffsetOf<I_Field>(this)}, {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)}, {0, 0}};
        static const INTERFACE_ITEM pointer[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                                 {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                                 {IID_I_FldObjectPtr, OffsetOf<I_FldObjectPtr>(this)},
                                                 {0, 0}};
        return mTarget ? pointer : plain;
    }

    smart_ptr<I_Value> get_Value() const override { return mValue; }
    smart_ptr<I_Table> get_Table() const override { return smart_ptr<I_Table>(mTable); }
    void SetBlank(EValueAccess) override { ++mBlanks; }
    void WriteValue(uint32_t recId, const smart_ptr<I_Value>& value) override
    {
        mWritten[recId] = Written{value->get_IsNull(), value->get_IsNull() ? 0 : value->get_ULong()};
        mDirty = true;
    }
    void put_IsDirty(bool dirty) override { mDirty = dirty; }

    void RegisterAsLink() override { UnexpectedCall("WrittenField::RegisterAsLink"); }
    smart_ptr<I_Table> get_Target() const override { return mTarget; }
    void put_Target(smart_ptr<I_Table>) override { UnexpectedCall("WrittenField::put_Target"); }
    EOnDeletion get_OnDelete() const override { UnexpectedCall("WrittenField::get_OnDelete"); }
    void put_OnDelete(EOnDeletion) override { UnexpectedCall("WrittenField::put_OnDelete"); }
    uint32_t get_TargetValue() const override { UnexpectedCall("WrittenField::get_TargetValue"); }
    void put_TargetValue(uint32_t) override { UnexpectedCall("WrittenField::put_TargetValue"); }
    void ConvertFromRDB(smart_ptr<I_Field>, smart_ptr<I_Field>) override
    {
        UnexpectedCall("WrittenField::ConvertFromRDB");
    }

    std::map<uint32_t, Written> mWritten;
    uint32_t mBlanks = 0;
    bool mDirty = false;

private:
    smart_ptr<I_Value> mValue;
    smart_ptr<I_Table> mTarget;
    I_Table* mTable;
};

class ConvertDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallTestServices();
        internal::RegisterStandardValues();
        mDatabase = new FakeDatabaseEx();
    }

    // A table in RAM with records 1 to `count`, less those of `deleted`.
    smart_ptr<Table> MakeTable(const char16_t* name, uint32_t count, std::initializer_list<uint32_t> deleted)
    {
        smart_ptr<Table> table(new Table(mDatabase.get(), String(name), -1, kTblPermanent, kStorage_RAM, 1));
        table->get_Storage()->Create();
        for (uint32_t i = 0; i < count; ++i)
            table->get_Storage()->OnAddRecord(table->get_Storage()->AllocateFreeRecord());
        for (uint32_t recId : deleted)
            table->get_Storage()->OnDeleteRecord(recId);
        return table;
    }

    // A source field of Unsigned Long values over `table`, record i holding values[i - 1].
    static smart_ptr<FakeFieldEx> Source(Table& table, std::initializer_list<uint32_t> values)
    {
        smart_ptr<FakeFieldEx> source(
            new FakeFieldEx(String(u"src"), 9, smart_ptr<I_Value>(internal::CreateValue(9, 1, nullptr)), &table));
        uint32_t recId = 0;
        for (uint32_t number : values)
        {
            const smart_ptr<I_Value> value(internal::CreateValue(9, 1, nullptr));
            value->put_ULong(number);
            source->put_Stored(++recId, *value);
        }
        return source;
    }

    smart_ptr<FakeDatabaseEx> mDatabase;
};

TEST_F(ConvertDataTest, PointersToMissingRecordsBecomeNullAndZeroStays)
{
    const smart_ptr<Table> target = MakeTable(u"Target", 3, {});
    const smart_ptr<Table> table = MakeTable(u"T", 4, {});
    const smart_ptr<FakeFieldEx> source = Source(*table, {7, 0, 2, 3});
    WrittenField pointer(9, smart_ptr<I_Table>(target));
    Convert_Data(&pointer, source.get());
    ASSERT_EQ(pointer.mWritten.size(), 4u);
    EXPECT_TRUE(pointer.mWritten[1].isNull) << "the target table has no record 7";
    EXPECT_FALSE(pointer.mWritten[2].isNull);
    EXPECT_EQ(pointer.mWritten[2].number, 0u);
    EXPECT_EQ(pointer.mWritten[3].number, 2u);
    EXPECT_EQ(pointer.mWritten[4].number, 3u);
    EXPECT_EQ(pointer.mBlanks, 4u);
    EXPECT_FALSE(pointer.mDirty);

    WrittenField plain(9, nullptr);
    Convert_Data(&plain, source.get());
    EXPECT_FALSE(plain.mWritten[1].isNull) << "a plain field keeps every value";
    EXPECT_EQ(plain.mWritten[1].number, 7u);
}

TEST_F(ConvertDataTest, BothFillsReachTheHighestRecIdPastDeletedRecords)
{
    const smart_ptr<Table> table = MakeTable(u"T", 4, {3});
    ASSERT_EQ(table->get_RecordCount(), 3u);
    const smart_ptr<FakeFieldEx> source = Source(*table, {5, 6, 0, 8});

    WrittenField converted(9, nullptr);
    Convert_Data(&converted, source.get());
    ASSERT_EQ(converted.mWritten.count(4), 1u);
    EXPECT_EQ(converted.mWritten[4].number, 8u);

    WrittenField zeroed(9, nullptr, table.get());
    zeroed.put_IsDirty(true);
    FillByZero(&zeroed, source.get());
    ASSERT_EQ(zeroed.mWritten.size(), 4u) << "RecIDs 1 to the physical count, not the record count";
    for (const auto& written : zeroed.mWritten)
    {
        EXPECT_FALSE(written.second.isNull) << written.first;
        EXPECT_EQ(written.second.number, 0u) << written.first;
    }
    EXPECT_EQ(zeroed.mBlanks, 4u);
    EXPECT_FALSE(zeroed.mDirty);
}

} // namespace
} // namespace test
} // namespace qmx
