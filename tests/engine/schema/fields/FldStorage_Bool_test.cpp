// The Boolean field's storage over the table fixture: a bit column sized like any
// column, the place of each record's bit, the null-bit file of a nullable field, no
// index file ever, and a new column put in place of the old one.
#include "engine/schema/fields/FldStorage_Bool.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/File_RAM.h"
#include "base/io/PropertyContainer.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/fields/ZBoolean.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"

namespace qmx
{
namespace
{

// The type code of a Boolean field, followed by the numbers under which the table's storage files
// index and null-bit files.
constexpr uint32_t kBoolean = 2;
constexpr int16_t kIndexKind = 5;
constexpr int16_t kNullsKind = 10;

// Builds Boolean fields through the factory and checks them from two sides: through ReadValue and
// WriteValue, and through the raw bytes under the bit column.
class FldStorage_BoolTest : public test::FieldStorageFixture
{
protected:
    void ReleaseFields() override { fields.clear(); }

    ZBoolean& NewField(uint16_t flags = 0)
    {
        smart_ptr<ZBoolean> field(dynamic_cast<ZBoolean*>(MakeNewField(String("b"), kBoolean)));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), kBoolean, flags, smart_ptr<const I_PropertyContainer>());
        Storage(*field).Create();
        fields.push_back(field);
        return *field;
    }

    // The cast to a reference throws if the factory gave the field some other storage class, so a
    // wrong choice there stops the test at once.
    static FldStorage_Bool& Storage(const ZBoolean& field)
    {
        return dynamic_cast<FldStorage_Bool&>(*field.get_Storage());
    }

    static std::vector<uint8_t> ColumnBytes(const ZBoolean& field)
    {
        // Goes below the bit file to the file that holds its bytes. Nothing is flushed first, so
        // the checks also rely on bit writes having reached that file already.
        const smart_ptr<I_File> file = Storage(field).get_File()->get_FileStorage();
        std::vector<uint8_t> bytes(static_cast<size_t>(file->get_Length()));
        file->Read(reinterpret_cast<char*>(bytes.data()), uint64_t(0), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }

    static bool IsTrue(ZBoolean& field, uint32_t recId)
    {
        // Loads the record into the field's own value, replacing what it held. NULL counts as not
        // true here, so this cannot tell NULL from false.
        field.ReadValue(recId);
        return !field.get_Value()->get_IsNull() && field.get_Value()->get_Boolean();
    }

    static void Write(ZBoolean& field, uint32_t recId, bool truth)
    {
        field.get_Value()->put_Boolean(truth);
        field.WriteValue(recId);
    }

    std::vector<smart_ptr<ZBoolean>> fields;
};

TEST_F(FldStorage_BoolTest, TheColumnHasOneZeroBytePerRecordAndRecordRIsBitRMinusOneOfIt)
{
    ZBoolean& field = NewField();
    EXPECT_TRUE(Storage(field).get_BitFile());
    table->put_RecordCount(10);
    // Ten bits would fit in 2 bytes, but the column is sized by the common rule of one slot a
    // record, which gives 10 bytes.
    EXPECT_EQ(std::vector<uint8_t>(10, 0), ColumnBytes(field));
    for (uint32_t r = 1; r <= 10; ++r)
        EXPECT_FALSE(IsTrue(field, r)) << r;

    // Record r is bit (r - 1) % 8 of byte (r - 1) / 8. Record 8 is the top bit of byte 0, 0x80,
    // and record 10 is bit 1 of byte 1, 0x02.
    const struct
    {
        uint32_t recId;
        size_t byte;
        uint8_t bits;
    } cases[] = {{1, 0, 0x01}, {3, 0, 0x04}, {8, 0, 0x80}, {9, 1, 0x01}, {10, 1, 0x02}};
    for (const auto& c : cases)
    {
        Write(field, c.recId, true);
        std::vector<uint8_t> expected(10, 0);
        expected[c.byte] = c.bits;
        EXPECT_EQ(expected, ColumnBytes(field)) << c.recId;
        EXPECT_TRUE(IsTrue(field, c.recId)) << c.recId;
        // The bit is cleared again because the next case expects its own bit to be the only one
        // set in the column.
        Write(field, c.recId, false);
    }

    // Cut like any column: one byte a record.
    Write(field, 2, true);
    table->put_RecordCount(3);
    // Record 2 keeps its bit 0x02, as the cut from 10 bytes to 3 removes bytes that lie past it.
    EXPECT_EQ((std::vector<uint8_t>{0x02, 0, 0}), ColumnBytes(field));
}

TEST_F(FldStorage_BoolTest, ANullableFieldHasNullBitsAndNoFieldHasAnIndexFile)
{
    // The indexed and unique flags are accepted; they neither bring an index file nor affect
    // whether there are null bits.
    const struct
    {
        uint16_t flags;
        bool nullBits;
    } cases[] = {{0, false}, {kFldNullable, true}, {kFldIndexed, false}, {kFldNullable | kFldUnique, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        Restart();
        ZBoolean& field = NewField(c.flags);
        table->put_RecordCount(9);
        FldStorage_Bool& storage = Storage(field);
        EXPECT_EQ(c.nullBits, bool(storage.get_NullFile()));
        EXPECT_EQ(c.nullBits, bool(table->get_TestStorage().get_FileOf(kNullsKind, field.get_ID())));
        // Both ways to make an index file are called outright, and get_IndexFile(true) then asks
        // for a build. None of them may yield an index, even with the indexed flag set.
        storage.MakeNewIndexFile(true);
        storage.MakeNewIndexFileLight();
        EXPECT_FALSE(storage.get_IndexFile(true));
        // The storage records what it was asked for, so this also catches an index file that was
        // requested and then dropped.
        for (const test::FieldTestStorage::Request& request : table->get_TestStorage().get_Requests())
            EXPECT_NE(kIndexKind, request.kind);
    }
}

TEST_F(FldStorage_BoolTest, APutColumnReplacesTheOneHeld)
{
    ZBoolean& field = NewField();
    table->put_RecordCount(4);
    Write(field, 1, true);
    // Held here so that the old column outlives its replacement and its reference count can be
    // read at the end.
    const smart_ptr<I_LogicalFile> old = Storage(field).get_File();

    const smart_ptr<File_RAM> raw(new File_RAM());
    const smart_ptr<FileOfBits> bits(new FileOfBits(smart_ptr<I_File>(raw.get()), 1, 0));
    bits->Create();
    // Gives the new column its 4 bytes before a bit is set; record 3 is then the one that is true,
    // where the old column had record 1.
    bits->Truncate(4);
    bits->Set(3, true);
    Storage(field).putFile_24(smart_ptr<I_LogicalFile>(bits.get()));

    EXPECT_EQ(static_cast<I_LogicalFile*>(bits.get()), Storage(field).get_File().get());
    // The storage hands out its column both as a logical file and as a bit file, and the two have
    // to change together or reads would go to the old column.
    EXPECT_EQ(bits.get(), Storage(field).get_BitFile());
    EXPECT_FALSE(IsTrue(field, 1));
    EXPECT_TRUE(IsTrue(field, 3));
    // The old column object is no longer held by the storage.
    EXPECT_EQ(1, old->AddRef() - 1);
    old->Release();
}

} // namespace
} // namespace qmx
