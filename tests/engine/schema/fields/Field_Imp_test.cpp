// The field base class over the RAM table fixture: flag correction, connection to
// the table, storage and master creation, the conversion twin and ConvertStorage,
// and the clone-aware destruction.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/errors/xException.h"
#include "base/io/File_RAM.h"
#include "base/io/NamedProperties.h"
#include "base/io/Property.h"
#include "base/io/PropertyContainer.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_Record.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/storage/volumes/FilesTableEmb.h"
#include "base/values/ValueFactory.h"
#include "tests/support/FieldTestTable.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::FieldTestTable;

constexpr uint32_t kTypeLong = 8;


// A field over a Long value: the field base with a reference count, a class that
// may forbid more flags, and switches that make one step fail.
class TestField : public Field_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Flag bits set in alwaysOff are removed by CorrectFlags. With the default 0x0040, flags
    // 0x0041 become 0x0001.
    explicit TestField(const char* name, uint16_t alwaysOff = 0x0040) : Field_Imp(String(name)), mAlwaysOff(alwaysOff)
    {
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                               {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                               {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                               {0, 0}};
        return table;
    }

    uint16_t get_FlagsAlwaysOFF() const override { return mAlwaysOff; }
    // Supplies a maximum length of 4, so the tests can pass no properties to FinishCreate. Each
    // call builds a new container, so changing one does not affect the next.
    smart_ptr<I_PropertyContainer> get_Properties() const override
    {
        smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(4)));
        return properties;
    }
    void MakeNewStorageMaster() override
    {
        // Throws before the base class runs, so no master has been made when the creation has to
        // be rolled back.
        if (failMaster)
            throw xInternalError(0x99000, "master");
        Field_Imp::MakeNewStorageMaster();
    }
    // ConvertStorage reads through this override, which lets a test break the copy at a chosen
    // record. Overriding this form hides the one without a value, so the using-declaration below
    // brings that back.
    void ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const override
    {
        if (recId == failReadAt)
            throw xInternalError(0x99000, "read");
        Field_Imp::ReadValue(recId, value);
    }
    using Field_Imp::ReadValue;

    // Sets the ID before FinishCreate, as for a field read from the catalogue; ConnectToTable then
    // keeps it instead of giving a new one.
    void SetID(uint16_t id, uint16_t columnIndex) { AssignID(id, columnIndex); }
    // The pointer is only borrowed: it is null before creation and after OnDatabaseDestroy, and
    // the field's own reference keeps the storage alive.
    FldStorage* Storage() const { return get_FldStorage().get(); }

    bool failMaster = false;
    // Record numbers start at 1, so 0 lets all record reads through.
    uint32_t failReadAt = 0;

private:
    uint16_t mAlwaysOff;
};

class FieldImpTest : public ::testing::Test
{
protected:
    // Strings and value classes are there before the table and its fields.
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        table = smart_ptr<FieldTestTable>(new FieldTestTable());
    }

    // Also joins the field to the table's record, which keeps a reference. A caller may therefore
    // drop the result and the field lives on.
    smart_ptr<TestField> Create(const char* name, uint16_t flags = 0)
    {
        smart_ptr<TestField> field(new TestField(name));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), kTypeLong, flags, nullptr);
        field->Storage()->Create();
        return field;
    }

    // Writes value 10 x r into each record r of 1 .. count.
    void Fill(TestField& field, uint32_t count)
    {
        // The count is set before the writes so that each record exists when its value is stored.
        table->put_RecordCount(count);
        for (uint32_t r = 1; r <= count; ++r)
        {
            field.get_Value()->put_Long(static_cast<int32_t>(10 * r));
            field.WriteValue(r);
        }
    }

    void ExpectValues(TestField& field, uint32_t count)
    {
        for (uint32_t r = 1; r <= count; ++r)
        {
            // Reads every value back from the files, so after a conversion this shows what the new
            // column holds, not what the field had in memory.
            field.ReadValue(r);
            EXPECT_EQ(field.get_Value()->get_Long(), static_cast<int32_t>(10 * r)) << "record " << r;
        }
    }

    smart_ptr<FieldTestTable> table;
};

struct FlagCase
{
    const char* what;
    uint16_t alwaysOff;
    uint16_t flags;
    // Name of a property to pass along, or null to pass no container at all.
    const char* property;
    uint16_t expected;
};

// Rules add bits as well as remove them. Unique 0x0004 brings in indexed 0x0002, giving 0x0006,
// while a class that forbids 0x0041 turns 0x0003 into 0x0002.
TEST_F(FieldImpTest, CorrectFlagsAppliesTheClassRulesAndMethodProperties)
{
    const FlagCase cases[] = {
        {"unique implies indexed", 0x0040, 0x0004, nullptr, 0x0006},
        {"METHOD_TEXT makes a method", 0x0040, 0x0000, "METHOD_TEXT", 0x0020},
        {"METHOD_TREE makes a method", 0x0040, 0x0000, "METHOD_TREE", 0x0020},
        {"the base forbids identity", 0x0040, 0x0041, nullptr, 0x0001},
        {"a class forbidding nullable", 0x0041, 0x0003, nullptr, 0x0002},
    };
    for (const FlagCase& c : cases)
    {
        // The field is neither connected to a table nor given a storage: CorrectFlags depends only
        // on the class, the flags and the properties.
        smart_ptr<TestField> field(new TestField("f", c.alwaysOff));
        smart_ptr<PropertyContainer> properties;
        if (c.property)
        {
            properties = smart_ptr<PropertyContainer>(new PropertyContainer());
            // The property's value is 0, so it is the presence of the name that makes the field a
            // method, not its content.
            properties->Add(smart_ptr<I_Property>(new PropertyLong(String(c.property), 0)));
        }
        EXPECT_EQ(field->CorrectFlags(c.flags, properties), c.expected) << c.what;
    }
}

TEST_F(FieldImpTest, FlagsOfACreatedFieldComeFromItsStorage)
{
    // Only unique and nullable are asked for; that the field is indexed as well, with an index
    // file, follows from unique.
    const smart_ptr<TestField> unique = Create("u", 0x0004 | 0x0001);
    EXPECT_TRUE(unique->get_Unique());
    EXPECT_TRUE(unique->get_Indexed());
    EXPECT_TRUE(unique->get_Nullable());
    EXPECT_FALSE(unique->get_IsMethod());
    EXPECT_EQ(unique->DefineIndexType(), 2u);
    EXPECT_TRUE(unique->Storage()->get_IndexFile(false));

    const smart_ptr<TestField> plain = Create("p");
    EXPECT_FALSE(plain->get_Indexed());
    EXPECT_EQ(plain->DefineIndexType(), 3u);
    EXPECT_FALSE(plain->Storage()->get_IndexFile(false));
    // NULL bits are kept only for a nullable field, so code must check for this file before using
    // it.
    EXPECT_FALSE(plain->Storage()->get_NullFile());
    EXPECT_EQ(plain->get_Type(), kTypeLong);
    EXPECT_EQ(plain->get_MaxLength(), 4u);
}

TEST_F(FieldImpTest, ConnectToTableGivesANewFieldTheNextIDAndItsPosition)
{
    // The results are dropped, yet both fields stay in the record and take IDs 1 and 2, which
    // leaves 3 for the next.
    Create("a");
    Create("b");
    const smart_ptr<TestField> third = Create("c");
    EXPECT_EQ(third->get_ID(), 3);
    EXPECT_EQ(third->get_ColumnIndex(), 3);
    EXPECT_EQ(table->get_Record()->get_FieldCount(), 3);
    // The field was named "c" and is found as "C": names are looked up without regard to case.
    EXPECT_EQ(table->get_Record()->get_Field(String("C")).get(), static_cast<I_FieldEx*>(third.get()));
    EXPECT_EQ(third->get_Table().get(), static_cast<I_Table*>(table.get()));
    EXPECT_EQ(third->get_Schema().get(), static_cast<I_Schema*>(&table->get_TestSchema()));

    smart_ptr<TestField> read(new TestField("r"));
    // A field that brings an ID and a position keeps both. It does not become 4, although it is
    // the fourth field in the record.
    read->SetID(7, 2);
    read->FinishCreate(smart_ptr<I_Table>(table.get()), kTypeLong, 0, nullptr);
    EXPECT_EQ(read->get_ID(), 7);
    EXPECT_EQ(read->get_ColumnIndex(), 2);
    EXPECT_EQ(table->get_Record()->get_FieldCount(), 4);
    // The column file carries the field's own ID.
    EXPECT_TRUE(table->get_TestStorage().get_FileOf(kEmbFile_Table, 7));
}

TEST_F(FieldImpTest, ANewFieldIsRefusedOnceTheTablesFieldIDsAreUsedUp)
{
    Create("a");
    // IDs have 16 bits, so one step past 0xFFFF would wrap to 0, the value of a field without an
    // ID. The table therefore refuses a new field at this point.
    table->put_NextFieldID(0xFFFF);
    const uint32_t files = table->get_TestStorage().get_FileCount();
    smart_ptr<TestField> late(new TestField("late"));
    try
    {
        late->FinishCreate(smart_ptr<I_Table>(table.get()), kTypeLong, 0, nullptr);
        FAIL() << "a field must never get ID 0";
    }
    catch (const xFieldError& error)
    {
        EXPECT_EQ(0x80508u, error.get_ErrorCode());
        EXPECT_EQ(String("late"), error.get_Param(1));
    }
    // The refusal must leave nothing half done: no ID, no table, no place in the record and no
    // file.
    EXPECT_EQ(late->get_ID(), 0);
    EXPECT_FALSE(late->get_Table());
    EXPECT_EQ(table->get_Record()->get_FieldCount(), 1);
    EXPECT_EQ(table->get_Record()->FindField(smart_ptr<I_FieldEx>(late.get())), 0);
    EXPECT_EQ(table->get_TestStorage().get_FileCount(), files);

    // A field read with its own ID still joins.
    smart_ptr<TestField> read(new TestField("r"));
    // Its own ID means the exhausted counter is not needed, so old tables can still be opened.
    read->SetID(7, 2);
    read->FinishCreate(smart_ptr<I_Table>(table.get()), kTypeLong, 0, nullptr);
    EXPECT_EQ(read->get_ID(), 7);
    EXPECT_EQ(table->get_Record()->get_FieldCount(), 2);
}

// A second call is ignored as a whole: neither the storage object nor its flags change, so the
// nullable bit passed here has no effect.
TEST_F(FieldImpTest, MakeNewStorageKeepsTheFirstStorage)
{
    const smart_ptr<TestField> field = Create("f");
    FldStorage* first = field->Storage();
    field->MakeNewStorage(0x0001);
    EXPECT_EQ(field->Storage(), first);
    EXPECT_FALSE(field->get_Nullable());
}

TEST_F(FieldImpTest, AFailingCreationStepTakesTheFieldOutOfTheRecord)
{
    Create("a");
    smart_ptr<TestField> field(new TestField("broken"));
    // The field is already in the record when the master is made, so the failure has to take it
    // out again. Otherwise the record would list a field that cannot be used.
    field->failMaster = true;
    EXPECT_THROW(field->FinishCreate(smart_ptr<I_Table>(table.get()), kTypeLong, 0, nullptr), xInternalError);
    EXPECT_EQ(table->get_Record()->get_FieldCount(), 1);
    EXPECT_FALSE(table->get_Record()->get_Field(String("broken")));
    EXPECT_EQ(table->get_Record()->FindField(smart_ptr<I_FieldEx>(field.get())), 0);
}

TEST_F(FieldImpTest, FinishConvertMakesATwinOutsideTheRecordWithoutIndex)
{
    Create("f", 0x0001 | 0x0002);
    smart_ptr<TestField> twin(new TestField("f"));
    // Unlike FinishCreate in the fixture's Create, this needs no separate Create on the storage:
    // the column and NULL files are there on return. The index is left out although the flags ask
    // for one.
    twin->FinishConvert(smart_ptr<I_Table>(table.get()), kTypeLong, 0x0001 | 0x0002, nullptr);
    EXPECT_EQ(twin->get_ID(), Field_Imp::kTwinID);
    EXPECT_EQ(table->get_Record()->FindField(smart_ptr<I_FieldEx>(twin.get())), 0);
    EXPECT_EQ(table->get_Record()->get_FieldCount(), 1);
    EXPECT_TRUE(twin->Storage()->get_File());
    EXPECT_TRUE(twin->Storage()->get_NullFile());
    EXPECT_FALSE(twin->Storage()->get_IndexFile(false));
    // The twin's files are registered under its reserved ID, so they stand beside the original's
    // without a clash.
    EXPECT_TRUE(table->get_TestStorage().get_FileOf(kEmbFile_Table, Field_Imp::kTwinID));
    EXPECT_FALSE(table->get_TestStorage().get_FileOf(kEmbFile_Index, Field_Imp::kTwinID));
}

TEST_F(FieldImpTest, ConvertStorageMovesTheValuesIntoTheTwinsFiles)
{
    const smart_ptr<TestField> field = Create("f", 0x0001);
    Fill(*field, 3);
    // This reference keeps the old file object alive, so it can still be asked afterwards whether
    // its storage exists.
    const smart_ptr<I_LogicalFile> oldColumn = field->Storage()->get_File();

    field->ConvertStorage(4);

    EXPECT_NE(field->Storage()->get_File().get(), oldColumn.get());
    // The values are not copied back: the field takes over the file that was made under the twin's
    // ID, and the old one is deleted.
    EXPECT_EQ(field->Storage()->get_File()->get_FileStorage().get(),
              table->get_TestStorage().get_FileOf(kEmbFile_Table, Field_Imp::kTwinID).get());
    EXPECT_FALSE(oldColumn->get_FileStorage()->get_Exists());
    // Three records of 4 bytes each.
    EXPECT_EQ(field->Storage()->get_File()->get_Length(), 12u);
    // The storage must point to the field again and not to the twin, which does not outlive the
    // conversion.
    EXPECT_EQ(field->Storage()->get_Field().get(), static_cast<I_FieldEx*>(field.get()));
    ExpectValues(*field, 3);
}

TEST_F(FieldImpTest, ConvertStorageKeepsTheOldFilesWhenTheCopyFails)
{
    const smart_ptr<TestField> field = Create("f");
    Fill(*field, 3);
    const smart_ptr<I_LogicalFile> oldColumn = field->Storage()->get_File();
    // Record 1 is copied and record 2 throws, so the failure comes when the twin's column is
    // already partly filled.
    field->failReadAt = 2;

    EXPECT_THROW(field->ConvertStorage(4), xInternalError);

    // Must be reset before the values are checked, since ExpectValues reads record 2 through the
    // same override.
    field->failReadAt = 0;
    EXPECT_EQ(field->Storage()->get_File().get(), oldColumn.get());
    ExpectValues(*field, 3);
    // The table storage still knows the entry under the twin's ID, but the file behind it has been
    // removed.
    EXPECT_FALSE(table->get_TestStorage().get_FileOf(kEmbFile_Table, Field_Imp::kTwinID)->get_Exists());
}

// A method has no column to convert, and on a closed database the conversion does not start. In
// both cases no twin file may appear, and the stored field keeps its very same column.
TEST_F(FieldImpTest, ConvertStorageChangesNothingOnAMethodOrAClosedDatabase)
{
    const smart_ptr<TestField> method = Create("m", 0x0020);
    EXPECT_FALSE(method->Storage()->get_File());
    table->put_RecordCount(3);
    const uint32_t files = table->get_TestStorage().get_FileCount();
    method->ConvertStorage(4);
    EXPECT_EQ(table->get_TestStorage().get_FileCount(), files);

    const smart_ptr<TestField> stored = Create("s");
    Fill(*stored, 3);
    const smart_ptr<I_LogicalFile> column = stored->Storage()->get_File();
    table->get_TestDatabase().Close();
    stored->ConvertStorage(4);
    EXPECT_EQ(stored->Storage()->get_File().get(), column.get());
    EXPECT_FALSE(table->get_TestStorage().get_FileOf(kEmbFile_Table, Field_Imp::kTwinID));
    ExpectValues(*stored, 3);
}

// A clone shares the storage of its original, so its destruction must not cut the storage off from
// the field that owns it. Only when the original goes is the link from the storage to its field
// cleared.
TEST_F(FieldImpTest, DestroyingAFieldLeavesItsStorageOnlyWhenItIsAClone)
{
    smart_ptr<TestField> original = Create("f");
    smart_ptr<I_FldStorage> shared = original->get_Storage();
    {
        smart_ptr<TestField> clone(new TestField("f"));
        clone->InitCloned(smart_ptr<const I_Field>(original.get()), smart_ptr<I_Table>());
        EXPECT_EQ(clone->get_Brother().get(), static_cast<I_FieldEx*>(original.get()));
    }
    EXPECT_EQ(shared->get_Field().get(), static_cast<I_FieldEx*>(original.get()));

    // The record holds a reference too, so the field is destroyed by the next line only if it is
    // taken out here first.
    table->get_Record()->RemoveField(smart_ptr<I_FieldEx>(original.get()));
    original = nullptr;
    EXPECT_FALSE(shared->get_Field());

    const smart_ptr<TestField> bare(new TestField("b"));
    EXPECT_FALSE(bare->get_Brother());
}

TEST_F(FieldImpTest, OnDatabaseDestroyLeavesTheFieldWithoutStorage)
{
    smart_ptr<TestField> field = Create("f", 0x0001);
    field->OnDatabaseDestroy();
    EXPECT_FALSE(field->get_Storage());
    EXPECT_FALSE(field->get_Brother());
    // With the record's reference gone, the assignment below destroys the field, which has to work
    // without a storage.
    table->get_Record()->RemoveField(smart_ptr<I_FieldEx>(field.get()));
    field = nullptr;
}

// These calls have nothing to do for a field: no child element is created, and the storage still
// belongs to the field afterwards.
TEST_F(FieldImpTest, AFieldHasNoCatalogueChildrenAndRepairsNothing)
{
    const smart_ptr<TestField> field = Create("f");
    EXPECT_FALSE(field->CreateElementInstance(kSysItem_Field, 1));
    field->Repair();
    field->UndoDelete(1);
    EXPECT_EQ(field->get_Storage()->get_Field().get(), static_cast<I_FieldEx*>(field.get()));
}

} // namespace
} // namespace qmx
