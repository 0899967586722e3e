// The BLOB storage over the table fixture with a BLOB field double: the column of
// first-segment numbers and the segment file beside it, NULL as a 0 slot in either
// byte order, existence of both files, cutting the table (all chains at once, or the
// chains of the existing records past the new count), renaming, and a field that is
// no BLOB field.
#include "engine/schema/fields/BLOBStorage.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/values/ValueFactory.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/volumes/SegmentFile.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"
#include "tests/support/BlobTestField.h"

namespace qmx
{
namespace
{

using test::BlobTestField;
using test::Hex;

constexpr uint32_t kBlob = 23;
constexpr int16_t kColumnKind = 3;
constexpr int16_t kSegmentsKind = 7;
constexpr int16_t kNullsKind = 10;
// 92 payload bytes a segment.
constexpr uint32_t kSegmentSize = 128;

std::string Bytes(const smart_ptr<I_File>& file)
{
    std::string bytes(static_cast<size_t>(file->get_Length()), '\0');
    file->Read(bytes.data(), uint64_t(0), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

uint64_t EmbeddedName(const smart_ptr<I_LogicalFile>& file)
{
    return smart_ptr<I_File_Embedded>(file->get_FileStorage())->get_NumericName();
}

// The value of record r in the cutting tests: 30 x r bytes, so chains of 1 to 4
// segments.
std::string ValueOf(uint32_t recId)
{
    return std::string(30 * recId, static_cast<char>('a' + recId));
}

class BLOBStorageTest : public test::FieldStorageFixture
{
protected:
    void ReleaseFields() override { fields.clear(); }

    // Data, index, temporary and BLOB volumes on disk for the table's files.
    smart_ptr<I_Volume> UseVolumes(bool bigEndian = false)
    {
        const smart_ptr<I_Volume> data = AddVolume("data.dat", bigEndian);
        const smart_ptr<I_Volume> index = AddVolume("index.ind", bigEndian);
        const smart_ptr<I_Volume> temporary = AddVolume("temp.tmp", bigEndian);
        const smart_ptr<I_Volume> blob = AddVolume("blob.blb", bigEndian);
        table->get_TestStorage().UseVolumes(data, index, temporary, blob);
        return blob;
    }

    // A BLOB field of a table of `records` record slots, its files created.
    BlobTestField& NewField(uint32_t records, uint16_t flags = kFldNullable, uint32_t type = kBlob, uint16_t id = 2)
    {
        table->get_TestStorage().put_PhysicalRecordCount(records);
        const smart_ptr<BlobTestField> field(new BlobTestField(*table, type, flags, kSegmentSize, id));
        field->Storage().Create();
        fields.push_back(field);
        return *field;
    }

    static SegmentFile& Segments(const BlobTestField& field) { return *field.Storage().get_SegmentFile(); }

    std::vector<smart_ptr<BlobTestField>> fields;
};

TEST_F(BLOBStorageTest, ANullableFieldHasNoNullBitsAndItsNullIsAZeroSlotInTheVolumesByteOrder)
{
    const struct
    {
        uint32_t type;
        bool bigEndian;
        const char* column;
    } cases[] = {
        {23, false, "00 00 00 00 01 00 00 00 00 00 00 00"},
        {24, true, "00 00 00 00 00 00 00 01 00 00 00 00"},
        {25, true, "00 00 00 00 00 00 00 01 00 00 00 00"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        Restart();
        const smart_ptr<I_Volume> blobVolume = UseVolumes(c.bigEndian);
        BlobTestField& field = NewField(3, kFldNullable, c.type);
        BLOBStorage& storage = field.Storage();

        EXPECT_FALSE(storage.get_NullFile());
        std::vector<int16_t> kinds;
        for (const test::FieldTestStorage::Request& request : table->get_TestStorage().get_Requests())
            kinds.push_back(request.kind);
        EXPECT_EQ((std::vector<int16_t>{kColumnKind, kSegmentsKind}), kinds);
        EXPECT_EQ(kSegmentSize, Segments(field).get_SegmentSize());
        EXPECT_TRUE(smart_ptr<I_File_Embedded>(storage.get_File2()->get_FileStorage())->get_Volume() == blobVolume);

        EXPECT_EQ(1u, field.Store(2, "abc"));
        storage.Flush();
        EXPECT_EQ(c.column, Hex(Bytes(storage.get_File()->get_FileStorage())));
        EXPECT_EQ("<NULL>", field.Load(1));
        EXPECT_EQ("abc", field.Load(2));
        EXPECT_EQ("<NULL>", field.Load(3));

        // Closed and opened again, the segment file comes back with the column.
        storage.Close();
        EXPECT_FALSE(storage.get_File2());
        storage.Open();
        EXPECT_EQ("abc", field.Load(2));
        EXPECT_EQ("<NULL>", field.Load(3));
        storage.RenameNullFile();
        EXPECT_FALSE(storage.get_NullFile());
        EXPECT_FALSE(table->get_TestStorage().get_FileOf(kNullsKind, 2));
    }
}

TEST_F(BLOBStorageTest, TheFieldExistsOnlyWhileTheColumnAndTheSegmentFileAreOpen)
{
    const smart_ptr<BlobTestField> made(new BlobTestField(*table, kBlob, 0, kSegmentSize, 4));
    fields.push_back(made);
    EXPECT_FALSE(made->Storage().get_Exists());

    BlobTestField& field = NewField(2, 0);
    EXPECT_TRUE(field.Storage().get_Exists());
    field.Storage().get_File2()->Close();
    EXPECT_FALSE(field.Storage().get_Exists());
    EXPECT_TRUE(field.Storage().get_File()->get_IsOpen());

    // The table storage gives no segment file: the column alone does not make it.
    table->get_TestStorage().put_RefusedKind(kSegmentsKind);
    BlobTestField& without = NewField(2, 0, kBlob, 3);
    EXPECT_TRUE(without.Storage().get_File()->get_IsOpen());
    EXPECT_FALSE(without.Storage().get_File2());
    EXPECT_FALSE(without.Storage().get_Exists());
    // Without the segment file the column is never sized.
    without.Storage().SetRecordCount(5);
    EXPECT_EQ(0u, without.Storage().get_File()->get_Length());
}

TEST_F(BLOBStorageTest, CuttingToNoRecordsEmptiesTheSegmentFileAndTheColumn)
{
    BlobTestField& field = NewField(5, 0);
    EXPECT_EQ(20u, field.Storage().get_File()->get_Length());
    for (uint32_t r = 1; r <= 5; ++r)
        field.Store(r, ValueOf(r));
    EXPECT_LT(uint64_t(SegmentFile::kFileHeaderSize), Segments(field).get_Length());

    field.Storage().SetRecordCount(0);
    EXPECT_EQ(0u, field.Storage().get_File()->get_Length());
    EXPECT_EQ(uint64_t(SegmentFile::kFileHeaderSize), Segments(field).get_Length());
    EXPECT_TRUE(Segments(field).get_IsCompact());

    // Growing again gives zero slots and new values start at the first segment.
    field.Storage().SetRecordCount(2);
    field.Storage().Flush();
    EXPECT_EQ(std::string(8, '\0'), Bytes(field.Storage().get_File()->get_FileStorage()));
    EXPECT_EQ("<NULL>", field.Load(2));
    EXPECT_EQ(1u, field.Store(1, "x"));
}

TEST_F(BLOBStorageTest, CuttingFreesTheChainsOfTheExistingRecordsPastTheCountOnly)
{
    const struct
    {
        const char* what;
        uint32_t existing;
    } cases[] = {
        {"records 1-10 exist", 10},
        // Record 10 is a hole whose slot still names the chain of record 2.
        {"record 10 does not exist", 9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        BlobTestField& field = NewField(10, kFldNullable);
        uint64_t lengthOfSix = 0;
        std::vector<uint32_t> firsts(11, 0);
        for (uint32_t r = 1; r <= 10; ++r)
        {
            // Record 8 is NULL: its 0 slot frees nothing.
            if (r != 8 && r <= c.existing)
                firsts[r] = field.Store(r, ValueOf(r));
            if (r == 6)
                lengthOfSix = Segments(field).get_Length();
        }
        table->put_ExistingRecordCount(c.existing);
        if (c.existing < 10)
            field.Slot(10, firsts[2]);

        field.Storage().SetRecordCount(6);
        EXPECT_EQ(24u, field.Storage().get_File()->get_Length());
        // The freed chains lay at the end of the file, which is cut back to them.
        EXPECT_EQ(lengthOfSix, Segments(field).get_Length());
        EXPECT_TRUE(Segments(field).get_IsCompact());
        for (uint32_t r = 1; r <= 6; ++r)
            EXPECT_EQ(ValueOf(r), field.Load(r)) << r;
    }
}

TEST_F(BLOBStorageTest, RenamingGivesBothFilesTheNewTableIDAndKeepsTheirContents)
{
    UseVolumes();
    BlobTestField& field = NewField(2);
    field.Store(1, "kept");
    table->get_TestStorage().put_TableID(-2);

    field.Storage().RenameFile();
    EXPECT_EQ(0x00020003FFFFFFFEu, EmbeddedName(field.Storage().get_File()));
    EXPECT_EQ(0x00020007FFFFFFFEu, EmbeddedName(field.Storage().get_File2()));
    EXPECT_TRUE(field.Storage().get_Exists());
    EXPECT_EQ("kept", field.Load(1));
    EXPECT_EQ("<NULL>", field.Load(2));
}

TEST_F(BLOBStorageTest, AFieldWithoutSegmentSizeIsRefusedBeforeAnyFileIsMade)
{
    const smart_ptr<test::StorageTestField_T<BLOBStorage>> field(
        new test::StorageTestField_T<BLOBStorage>(*table, smart_ptr<I_Value>(CreateValueULong(true)), 0));
    field->put_TypeCode(kBlob);
    try
    {
        field->Storage().MakeNewFile();
        ADD_FAILURE() << "no error";
    }
    catch (const xException& e)
    {
        EXPECT_EQ(0x8050Au, e.get_ErrorCode());
    }
    EXPECT_TRUE(table->get_TestStorage().get_Requests().empty());
    EXPECT_FALSE(field->Storage().get_File());
}

} // namespace
} // namespace qmx
