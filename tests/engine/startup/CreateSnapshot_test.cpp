// Copies of a table: the new table of the source's database with plain stored
// copies of the fields (RecID, OID and ObjectPtr mapped, methods dropped) and of
// the records in the source's order.
#include "engine/startup/CreateSnapshot.h"

#include <vector>

#include <gtest/gtest.h>

#include "base/io/I_Location.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/text/DbFileNames.h"
#include "base/values/ValueFactory.h"
#include "engine/database/Database_imp.h"
#include "engine/interfaces/I_FldStorage.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/FldStorageStubs.h"
#include "tests/support/MemorySchema.h"

namespace qmx
{
namespace
{

// Storage double that answers for its flags alone; the rest of I_FldStorage comes from the stubs
// it inherits.
class FlagStorage : public test::FldStorageStubs
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit FlagStorage(uint16_t flags) : mFlags(flags) {}
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The table is static because the offset of the interface within the object is the same
        // for each instance. The {0, 0} entry ends the list.
        static const INTERFACE_ITEM table[] = {{IID_I_FldStorage, OffsetOf<I_FldStorage>(this)}, {0, 0}};
        return table;
    }
    const uint16_t& get_Flags() const override { return mFlags; }

private:
    uint16_t mFlags;
};

// A source field of `type` whose storage keeps `flags`; a method text makes its
// description carry "METHOD_TEXT".
class SourceField : public test::FakeFieldEx
{
public:
    // The field's type and the type of its value are given apart, since they can differ: Id is a
    // field of type 28 holding a value of type 9.
    SourceField(const char16_t* name, uint32_t type, uint32_t valueType, uint16_t flags, const char16_t* method)
        : FakeFieldEx(String(name), type, smart_ptr<I_Value>(internal::CreateValue(valueType, 1, nullptr))),
          mStorage(new FlagStorage(flags)), mMethod(method)
    {
    }
    smart_ptr<I_FldStorage> get_Storage() const override { return smart_ptr<I_FldStorage>(mStorage); }
    smart_ptr<I_PropertyContainer> get_Properties() const override
    {
        // Each call builds a new container. A field without a method text returns an empty
        // container, not null.
        smart_ptr<PropertyContainer> properties(new PropertyContainer());
        if (mMethod)
            properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(String(mMethod))));
        return smart_ptr<I_PropertyContainer>(properties.get());
    }

private:
    smart_ptr<FlagStorage> mStorage;
    // Borrowed, so the text must outlive the field; the test passes string literals. Null means
    // the field is no method.
    const char16_t* mMethod;
};

// A source table of the database whose records are rows of numbers, one per field;
// the walk puts each row into the fields' values.
class SourceTable : public test::FakeTableEx
{
public:
    SourceTable(I_Database* database, std::vector<smart_ptr<SourceField>> fields,
                std::vector<std::vector<int64_t>> rows)
        : FakeTableEx(u"Source"), mDatabase(database), mFields(std::move(fields)), mRows(std::move(rows))
    {
    }
    smart_ptr<I_Database> get_Database() const override { return smart_ptr<I_Database>(mDatabase); }
    uint16_t get_FieldCount() const override { return static_cast<uint16_t>(mFields.size()); }
    smart_ptr<I_Field> get_Field(uint16_t position) const override
    {
        // Positions count from 1. Position 0 wraps to a huge index, which at() answers with
        // std::out_of_range instead of reading outside the vector.
        return smart_ptr<I_Field>(mFields.at(position - 1u).get());
    }
    // Resetting the row lets a walk start over at any time.
    bool FirstRecord() override { return Show(mRow = 0); }
    bool NextRecord() override { return Show(++mRow); }

private:
    bool Show(size_t row)
    {
        // Past the last row the fields keep the values of the row shown before. An empty table
        // fails here on the first call.
        if (row >= mRows.size())
            return false;
        // Each number goes in as a 64-bit value, whatever the value's own type. A row needs at
        // least as many numbers as there are fields, because its index is not checked.
        for (size_t i = 0; i < mFields.size(); ++i)
            mFields[i]->get_Value()->put_LLong(mRows[row][i]);
        return true;
    }

    // Not held: the database has to outlive the source table.
    I_Database* mDatabase;
    std::vector<smart_ptr<SourceField>> mFields;
    std::vector<std::vector<int64_t>> mRows;
    size_t mRow = 0;
};

// Gives each test a new disk database in the volume fixture's folder, with an in-memory schema
// attached before construction is finished.
class CreateSnapshotTest : public test::VolumeFixture
{
protected:
    void SetUp() override
    {
        VolumeFixture::SetUp();
        internal::RegisterStandardValues();
        SetDefaultExtentions();
        test::MemorySchema::ForgetAll();
        mDatabase = new Database(kStorage_Disk);
        mSchema = new test::MemorySchema(mDatabase.get());
        mDatabase->FinishConstruction();
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("snap").c_str())));
        mDatabase->Create();
    }
    // Undoes SetUp in reverse: the database is closed and released before the base fixture cleans
    // up what lies beneath it.
    void TearDown() override
    {
        mDatabase->Close();
        mDatabase = nullptr;
        test::MemorySchema::ForgetAll();
        VolumeFixture::TearDown();
    }

    smart_ptr<Database> mDatabase;
    smart_ptr<test::MemorySchema> mSchema;
};

TEST_F(CreateSnapshotTest, FieldsBecomePlainStoredCopiesAndRecordsFollowInOrder)
{
    // The arguments are name, field type, value type, storage flags and method text.
    const std::vector<smart_ptr<SourceField>> fields = {
        new SourceField(u"Id", 28, 9, 0, nullptr),
        new SourceField(u"Serial", 29, 10, 0, nullptr),
        new SourceField(u"Owner", 30, 9, 0x0001, nullptr),
        new SourceField(u"Total", 8, 8, 0x0020, u"Id + 1"),
    };
    // The Id values 1 and 4 differ from the positions 1 and 2 on purpose: a copy that filled Id
    // from its own record numbers would show 2 in the second record, not 4.
    SourceTable source(mDatabase.get(), fields, {{1, 0x300000001LL, 7, 2}, {4, 0x300000004LL, 0, 5}});
    const smart_ptr<I_Table> copy = CreateSnapshot(source, u"Copy", ETableKind(0), kStorage_Default, 1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy.get(), mDatabase->get_Table(String("Copy")).get()) << "a table of the source's database";

    // Type 28 becomes 9 and gains 0x0080, 29 becomes 10, and 30 becomes 9 but keeps its 0x0001.
    // Total keeps type 8 and loses both its method and 0x0020.
    const struct
    {
        const char16_t* name;
        uint32_t type;
        uint16_t flags;
    } expected[] = {{u"Id", 9, 0x0080}, {u"Serial", 10, 0}, {u"Owner", 9, 0x0001}, {u"Total", 8, 0}};
    ASSERT_EQ(copy->get_FieldCount(), 4u);
    for (uint16_t i = 1; i <= 4; ++i)
    {
        const auto& e = expected[i - 1];
        const smart_ptr<I_Field> field = copy->get_Field(i);
        EXPECT_TRUE(field->get_Name() == String(e.name)) << i;
        EXPECT_EQ(field->get_Type(), e.type) << i;
        EXPECT_FALSE(field->get_IsMethod()) << i;
        const I_FieldEx* ex = static_cast<const I_FieldEx*>(field->QueryInterface(IID_I_FieldEx));
        // The mask 0x00A1 covers 0x80, 0x20 and 0x01, so a leftover 0x0020 on Total would show up,
        // while other flags the new table may set are ignored.
        EXPECT_EQ(ex->get_Storage()->get_Flags() & 0x00A1, e.flags) << i;
    }

    ASSERT_EQ(copy->get_RecordCount(), 2u);
    // put_RecID moves the copy to that record, and the field values read afterwards belong to it,
    // so it has to come before the reads.
    ASSERT_TRUE(copy->put_RecID(2));
    EXPECT_EQ(copy->get_Field(1)->get_Value()->get_ULong(), 4u);
    EXPECT_EQ(copy->get_Field(2)->get_Value()->get_LLong(), 0x300000004LL);
    EXPECT_EQ(copy->get_Field(4)->get_Value()->get_Long(), 5) << "the value computed at copy time, stored";
    ASSERT_TRUE(copy->put_RecID(1));
    EXPECT_EQ(copy->get_Field(3)->get_Value()->get_ULong(), 7u);
}

} // namespace
} // namespace qmx
