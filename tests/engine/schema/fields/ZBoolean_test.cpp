// The Boolean field over the table fixture: the bytes of its bit column, searches as
// set operations without deleted and NULL records, existence over the whole column,
// reads outside the column, a calculated field, and the upgrade of a byte column to
// bits on disk volumes.
#include "engine/schema/fields/ZBoolean.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/PropertyContainer.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/FldStorage_Bool.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"
#include "tests/support/FakeMethod.h"

namespace qmx
{
namespace
{

// The type number under which the field factory makes a Boolean; FinishCreate is given the same
// number.
constexpr uint32_t kBoolean = 2;
constexpr ESearch kSearch = kSearch_Indexed;

// The fixture's table with records deleted anywhere, not only at the end.
class TableWithHoles : public test::FieldTestTable
{
public:
    // Only the selection loses the deleted ids. The record count and the bits in the column stay
    // as they were, so a deleted record still has a bit that a search has to mask out.
    smart_ptr<BitSet> SelectAllRecords() const override
    {
        const smart_ptr<BitSet> records = FieldTestTable::SelectAllRecords();
        for (const uint32_t id : deleted)
            records->Remove(id);
        return records;
    }

    // Record ids, counted from 1, that tests set directly; they take effect at the next
    // SelectAllRecords.
    std::set<uint32_t> deleted;
};

// A null set and an empty set both come back as an empty vector. A test that cares about the
// difference has to check the pointer itself. The walk can stop at id 0 because record ids begin
// at 1.
std::vector<uint32_t> Ids(const smart_ptr<BitSet>& set)
{
    std::vector<uint32_t> ids;
    if (!set)
        return ids;
    const smart_ptr<SetIterator> it = set->get_Iterator();
    for (uint32_t id = it->FirstItem(); id != 0; id = it->NextItem())
        ids.push_back(id);
    return ids;
}

class ZBooleanTest : public test::FieldStorageFixture
{
protected:
    // The base fixture is set up first, then its table is replaced. Both table and holes point at
    // the one new object: fields are bound through table, and tests reach the deleted ids through
    // holes.
    void SetUp() override
    {
        FieldStorageFixture::SetUp();
        holes = new TableWithHoles();
        table = holes;
    }

    // Drops the references this class holds beyond those of the base fixture. A new member that
    // keeps a field or the table alive has to be released here as well.
    void ReleaseFields() override
    {
        fields.clear();
        holes = nullptr;
    }

    // Makes the field through the factory, binds it to the table and only then creates its
    // storage, since the storage is reached through the finished field. The returned reference
    // stays good until ReleaseFields, because the fields vector owns the object.
    ZBoolean& NewField(uint16_t flags = 0, const char* name = "b")
    {
        smart_ptr<ZBoolean> field(dynamic_cast<ZBoolean*>(MakeNewField(String(name), kBoolean)));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), kBoolean, flags, smart_ptr<const I_PropertyContainer>());
        Storage(*field).Create();
        fields.push_back(field);
        return *field;
    }

    // A cast to a reference, so a field with another storage class ends the test with
    // std::bad_cast instead of passing a null on.
    static FldStorage_Bool& Storage(const ZBoolean& field)
    {
        return dynamic_cast<FldStorage_Bool&>(*field.get_Storage());
    }

    // The truth argument has three states: negative writes NULL, 0 writes false and anything else
    // writes true. The field's own value serves as the buffer and keeps what was written last.
    static void Write(ZBoolean& field, uint32_t recId, int truth)
    {
        if (truth < 0)
            field.get_Value()->put_IsNull(true);
        else
            field.get_Value()->put_Boolean(truth != 0);
        field.WriteValue(recId);
    }

    // "true", "false" or "NULL" as the field reads the record.
    static std::string Read(ZBoolean& field, uint32_t recId)
    {
        // The read goes through the field's own value and overwrites what an earlier Write left
        // there. NULL is asked for first, because the Boolean of a NULL value means nothing here.
        field.ReadValue(recId);
        const smart_ptr<I_Value> value = field.get_Value();
        return value->get_IsNull() ? "NULL" : value->get_Boolean() ? "true" : "false";
    }

    // Builds a search value from the newest field, so NewField must have run before. It works on a
    // clone to leave the field's buffer alone, and clears NULL because the last Write may have
    // left the original NULL.
    smart_ptr<const I_Value> Truth(bool truth) const
    {
        const smart_ptr<I_Value> value = fields.back()->get_Value()->Clone(false);
        value->put_IsNull(false);
        value->put_Boolean(truth);
        return smart_ptr<const I_Value>(value.get());
    }

    // Reads the whole file as it is stored, without going through the field, so the tests can
    // check the bit layout itself.
    std::vector<uint8_t> ColumnBytes(const ZBoolean& field) const
    {
        const smart_ptr<I_File> file = Storage(field).get_File()->get_FileStorage();
        std::vector<uint8_t> bytes(static_cast<size_t>(file->get_Length()));
        file->Read(reinterpret_cast<char*>(bytes.data()), uint64_t(0), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }

    // The same object as table, kept under its own type for access to the deleted ids.
    smart_ptr<TableWithHoles> holes;
    std::vector<smart_ptr<ZBoolean>> fields;
};

TEST_F(ZBooleanTest, TheColumnHoldsOneBitPerRecordAndSearchesLoadItAsASet)
{
    ZBoolean& field = NewField();
    EXPECT_TRUE(field.get_Indexed());
    table->put_RecordCount(10);
    for (uint32_t id = 1; id <= 10; ++id)
        Write(field, id, id == 1 || id == 3 || id == 10);
    // Record n sits at bit (n - 1) % 8 of byte (n - 1) / 8. Records 1 and 3 give 0x01 + 0x04 =
    // 0x05 in byte 0, and record 10 is bit 1 of byte 1, 0x02. The file is ten bytes long for the
    // ten records, though only the first two carry bits.
    EXPECT_EQ((std::vector<uint8_t>{0x05, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}), ColumnBytes(field));
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 10}), Ids(field.FindValue(Truth(true), nullptr, kSearch)));

    // Record 2 was written false, so its clear bit would make it a result if deleted records were
    // not taken out.
    holes->deleted = {2};
    const std::vector<uint32_t> falses{4, 5, 6, 7, 8, 9};
    EXPECT_EQ(falses, Ids(field.FindValue(Truth(false), nullptr, kSearch)));
    EXPECT_EQ(falses, Ids(field.FindNotValue(Truth(true), nullptr, kSearch)));

    // Limited to a selection, as an array set, and counted.
    const smart_ptr<BitSet> selection(new BitSet(10));
    for (const uint32_t id : {2u, 3u, 4u, 10u})
        selection->Append(id);
    // The selection {2, 3, 4, 10} cut with the true records {1, 3, 10} leaves 3 and 10.
    EXPECT_EQ((std::vector<uint32_t>{3, 10}),
              Ids(field.FindValue(Truth(true), smart_ptr<const BitSet>(selection.get()), kSearch)));
    const smart_ptr<ArraySet> first = field.FindValueAsArraySet(Truth(false), nullptr, 2, kSearch);
    ASSERT_TRUE(first);
    // An array set from a bit set takes one id past the limit: the sign of more.
    EXPECT_EQ(3u, first->get_Count());
    EXPECT_EQ(4u, first->get_Begin()[0]);
    uint32_t count = 0;
    // Of the selected records 3 and 10 are true and 2 is deleted, so only record 4 counts.
    EXPECT_TRUE(field.ValueExists(Truth(false), selection, &count, kSearch));
    EXPECT_EQ(1u, count);
}

TEST_F(ZBooleanTest, AnEmptyTableFindsNothingAndReadsOutsideTheColumnAreFalse)
{
    ZBoolean& field = NewField();
    // These check the pointer: with no records the search returns null, not an empty set.
    EXPECT_FALSE(field.FindValue(Truth(true), nullptr, kSearch));
    EXPECT_FALSE(field.FindValue(Truth(false), nullptr, kSearch));
    EXPECT_FALSE(field.FindValueAsArraySet(Truth(false), nullptr, 10, kSearch));
    EXPECT_FALSE(field.ValueExists(Truth(false), nullptr, nullptr, kSearch));

    table->put_RecordCount(3);
    Write(field, 2, 1);
    // Puts true into the buffer first, so that the "false" read for record 0 must come from the
    // read and cannot be a leftover. The write of record 3 below does the same for record 40.
    field.get_Value()->put_Boolean(true);
    EXPECT_EQ("false", Read(field, 0));
    Write(field, 3, 1);
    // Record 40 lies past the column's bytes.
    EXPECT_EQ("false", Read(field, 40));
    EXPECT_EQ("true", Read(field, 3));
}

TEST_F(ZBooleanTest, NullRecordsAreFoundForNeitherTruthValue)
{
    ZBoolean& field = NewField(kFldNullable);
    table->put_RecordCount(4);
    Write(field, 1, 1);
    Write(field, 2, -1);
    Write(field, 3, 0);
    Write(field, 4, 1);
    EXPECT_EQ("NULL", Read(field, 2));
    EXPECT_EQ("false", Read(field, 3));
    EXPECT_EQ((std::vector<uint32_t>{3}), Ids(field.FindValue(Truth(false), nullptr, kSearch)));
    EXPECT_EQ((std::vector<uint32_t>{1, 4}), Ids(field.FindValue(Truth(true), nullptr, kSearch)));
    // With NULL in play, "not false" is not the complement of "false": record 2 appears in neither
    // result.
    EXPECT_EQ((std::vector<uint32_t>{1, 4}), Ids(field.FindNotValue(Truth(false), nullptr, kSearch)));
}

TEST_F(ZBooleanTest, ExistenceOverTheWholeColumnCountsOnlyExistingRecordsThatAreNotNull)
{
    // The record counts matter. Five records leave three unused bits in the byte, which must not
    // pass for false records; sixteen fill two bytes exactly; and with nine the only false one
    // stands alone in the second byte.
    const struct
    {
        const char* what;
        uint32_t records;
        std::vector<int> values; // 1 true, 0 false, -1 NULL
        std::set<uint32_t> deleted;
        bool trueExists;
        bool falseExists;
    } cases[] = {
        {"all true, 5 records", 5, {1, 1, 1, 1, 1}, {}, true, false},
        {"all true, 16 records", 16, std::vector<int>(16, 1), {}, true, false},
        {"a deleted false", 5, {1, 0, 1, 1, 1}, {2}, true, false},
        {"a NULL", 5, {1, 1, -1, 1, 1}, {}, true, false},
        {"one false", 9, {1, 1, 1, 1, 1, 1, 1, 1, 0}, {}, true, true},
        {"all false", 3, {0, 0, 0}, {}, false, true},
        {"only deleted true", 2, {1, 0}, {1}, false, true},
    };
    for (const auto& c : cases)
    {
        Restart();
        ZBoolean& field = NewField(kFldNullable);
        table->put_RecordCount(c.records);
        for (uint32_t id = 1; id <= c.values.size(); ++id)
            Write(field, id, c.values[id - 1]);
        // Deletion comes after the writes, so the deleted record keeps its bit. In "only deleted
        // true" the column still holds a 1 for record 1, yet no true record may be found.
        holes->deleted = c.deleted;
        EXPECT_EQ(c.trueExists, field.ValueExists(Truth(true), nullptr, nullptr, kSearch)) << c.what;
        EXPECT_EQ(c.falseExists, field.ValueExists(Truth(false), nullptr, nullptr, kSearch)) << c.what;
        // The same answers as counting the search results.
        uint32_t count = 0;
        // Asking for a count must not change the answer, and the count must be nonzero exactly
        // when the answer is yes.
        EXPECT_EQ(c.falseExists, field.ValueExists(Truth(false), nullptr, &count, kSearch)) << c.what;
        EXPECT_EQ(c.falseExists, count != 0) << c.what;
    }
}

TEST_F(ZBooleanTest, ACalculatedFieldNeverTouchesABitFile)
{
    ZBoolean& field = NewField(kFldMethod);
    const smart_ptr<test::FakeMethod> method(new test::FakeMethod(String("x > 1")));
    // The method answers 1 for whichever record it is asked about, so each of the three records
    // reads true.
    method->result = 1;
    Storage(field).put_Method(smart_ptr<I_Method>(method.get()));
    table->put_RecordCount(3);
    EXPECT_FALSE(field.get_BitFile());
    EXPECT_FALSE(table->get_TestStorage().get_FileOf(3, field.get_ID()));
    EXPECT_EQ("true", Read(field, 2));
    // Shows that the value came from running the method for the record being read.
    EXPECT_EQ(2u, method->lastRecId);
    // Writing false has no effect on a calculated field: the next read still gives the method's
    // result.
    Write(field, 2, 0);
    EXPECT_EQ("true", Read(field, 2));
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), Ids(field.FindValue(Truth(true), nullptr, kSearch)));
    EXPECT_TRUE(Ids(field.FindValue(Truth(false), nullptr, kSearch)).empty());
}

TEST_F(ZBooleanTest, AByteColumnIsRewrittenAsBitsUnderTheColumnsNameAndTheOldFileGoes)
{
    const smart_ptr<I_Volume> data = AddVolume("data.dat");
    // The volumes are set before the field is made, so that its column becomes an embedded file
    // with a numeric name, which the checks below depend on.
    table->get_TestStorage().UseVolumes(data, AddVolume("index.ind"), AddVolume("temp.tmp"));
    ZBoolean& field = NewField(0, "Flag");
    table->get_TestStorage().put_PhysicalRecordCount(4);
    // The column as the older format wrote it: one byte per record.
    const smart_ptr<I_File> old = Storage(field).get_File()->get_FileStorage();
    // 0x02 is there beside 0x01 to show that a byte other than 1 also converts to true.
    const char bytes[] = {0x00, 0x01, 0x02, 0x00};
    old->Write(bytes, uint64_t(0), 4);
    const smart_ptr<I_File_Embedded> oldEmbedded(old);
    ASSERT_TRUE(oldEmbedded);
    const uint64_t name = oldEmbedded->get_NumericName();

    field.Convert_23_24();
    EXPECT_EQ("false", Read(field, 1));
    EXPECT_EQ("true", Read(field, 2));
    EXPECT_EQ("true", Read(field, 3));
    EXPECT_EQ("false", Read(field, 4));
    // Records 2 and 3 become bits 1 and 2, 0x02 + 0x04 = 0x06, so four bytes shrink to one.
    EXPECT_EQ((std::vector<uint8_t>{0x06}), ColumnBytes(field));
    EXPECT_FALSE(old->get_Exists());
    const smart_ptr<I_File_Embedded> now(Storage(field).get_File()->get_FileStorage());
    ASSERT_TRUE(now);
    EXPECT_EQ(name, now->get_NumericName());
    // The name is the one worked out from the table, the storage kind and the field ID, so the
    // column can be found by it again after the upgrade.
    EXPECT_EQ(FieldFileName(1, 3, field.get_ID()), name);
}

TEST_F(ZBooleanTest, AFailedUpgradeKeepsTheFieldOnItsOldColumnUnderItsName)
{
    const smart_ptr<I_Volume> data = AddVolume("data.dat");
    table->get_TestStorage().UseVolumes(data, AddVolume("index.ind"), AddVolume("temp.tmp"));
    ZBoolean& field = NewField(0, "Flag");
    table->get_TestStorage().put_PhysicalRecordCount(2);
    // Kept so that the test can tell whether the field is back on the very same file object after
    // the failure.
    const smart_ptr<I_LogicalFile> column = Storage(field).get_File();
    const smart_ptr<I_File> old = column->get_FileStorage();
    // These bytes read differently in the two formats. As one byte per record only record 1 is
    // true; as bits 0x03 makes records 1 and 2 true. The reads below therefore show which format
    // is in use.
    const char bytes[] = {0x03, 0x00};
    old->Write(bytes, uint64_t(0), 2);
    const uint64_t name = smart_ptr<I_File_Embedded>(old)->get_NumericName();
    // A file that already holds the spare name the old column would move to.
    const smart_ptr<I_File> squatter = table->get_TestStorage().MakeNewFile(
        static_cast<EEmbeddedFileKind>(-1), field.get_ID(), kStorage_Default, false, false);
    squatter->Create();

    EXPECT_THROW(field.Convert_23_24(), xException);
    EXPECT_TRUE(Storage(field).get_File() == column);
    EXPECT_TRUE(old->get_Exists());
    EXPECT_EQ(name, smart_ptr<I_File_Embedded>(old)->get_NumericName());
    // Still read as the bits of the old bytes.
    EXPECT_EQ("true", Read(field, 1));
    EXPECT_EQ("true", Read(field, 2));
    EXPECT_EQ("false", Read(field, 3));
    // The provisional new column is gone.
    const smart_ptr<I_File> provisional = table->get_TestStorage().get_FileOf(3, 0xFFFF);
    ASSERT_TRUE(provisional);
    EXPECT_FALSE(provisional->get_Exists());
}

} // namespace
} // namespace qmx
