// The VarChar storage over the table fixture: the maximum bytes of a value for each
// storage encoding and for a VarBinary field, existence of both files, the byte-swap
// aspect on a volume of either byte order, renaming, and a VarChar file built by an
// upgrade taking the place of the old files.
#include "engine/schema/fields/VarCharStorage.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/AddOnSlots.h"
#include "base/values/ValueFactory.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/fields/ZVarChar.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/files/LogicalFile_Imp.h"
#include "engine/storage/files/VarCharFile.h"
#include "engine/storage/pages/ByteSwappedFileAddOn.h"
#include "engine/storage/volumes/FilesTableEmb.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"
#include "tests/support/StorageTestField.h"

namespace qmx
{
namespace
{

constexpr uint32_t kVarChar = 20;
constexpr uint32_t kVarBinary = 22;
constexpr int16_t kReferencesKind = 12;

// The numeric name packs three numbers: the field ID from bit 48 up, the file kind in bits 32 to
// 47 and the table ID in the low 32 bits. 0x0004000C00000001 is field 4, kind 12, table 1.
uint64_t EmbeddedName(const smart_ptr<I_LogicalFile>& file)
{
    return smart_ptr<I_File_Embedded>(file->get_FileStorage())->get_NumericName();
}

// Null stands for both a file that hosts no aspects and a host without this one, so the tests can
// use the result as a plain yes or no.
File_Aspect_ByteSwapped* SwapAspectOf(const smart_ptr<I_File>& file)
{
    const I_AspectHost* host = static_cast<const I_AspectHost*>(file->QueryInterface(IID_I_AspectHost));
    const smart_ptr<I_Aspect> aspect = host ? host->get_Aspect(File_Aspect_ByteSwapped::kAspectID) : nullptr;
    return dynamic_cast<File_Aspect_ByteSwapped*>(aspect.get());
}

// The string is built from the length ReadRecord returns, as the buffer gets no terminating zero
// here. Values in these tests must fit in 64 bytes.
std::string Record(VarCharFile& file, uint32_t recId)
{
    char buffer[64];
    return std::string(buffer, file.ReadRecord(recId, buffer, sizeof(buffer)));
}

// Whether `pattern` ends one of the 4096-byte pages of a volume file's bytes.
bool EndsAPage(const std::string& bytes, const std::string& pattern)
{
    // Starting at the first page end keeps end - pattern.size() from wrapping below zero, as long
    // as the pattern is no longer than a page. A partial page at the end of the bytes is not
    // looked at.
    for (size_t end = VarCharFile::kPageSize; end <= bytes.size(); end += VarCharFile::kPageSize)
    {
        if (bytes.compare(end - pattern.size(), pattern.size(), pattern) == 0)
            return true;
    }
    return false;
}

// The embedded files the volume's files table holds.
uint32_t StoredFiles(I_Volume& volume)
{
    // The callback captures nothing, so the count has to be static. It keeps its value between
    // calls and is therefore set to zero each time.
    static uint32_t sCount;
    sCount = 0;
    volume.ForEachEmbeddedFile([](const smart_ptr<I_Volume>&, const smart_ptr<I_File>&) { ++sCount; });
    return sCount;
}

class VarCharStorageTest : public test::FieldStorageFixture
{
protected:
    void SetUp() override
    {
        FieldStorageFixture::SetUp();
        test::InstallIcuServices();
    }

    void TearDown() override
    {
        // The fixture is taken down while the ICU services are still installed; the test services
        // come back only afterwards, for the tests that follow.
        FieldStorageFixture::TearDown();
        test::InstallTestServices();
    }

    void ReleaseFields() override
    {
        binaries.clear();
        fields.clear();
    }

    void UseVolumes(bool bigEndian = false)
    {
        // The data volume is made in a statement of its own because the order in which function
        // arguments are evaluated is unspecified, and the tests rely on volumes.front() being this
        // one.
        const smart_ptr<I_Volume> data = AddVolume("data.dat", bigEndian);
        table->get_TestStorage().UseVolumes(data, AddVolume("index.ind", bigEndian), AddVolume("temp.tmp", bigEndian));
    }

    // Makes the field on the fixture's table and creates its files at once. The field ID goes into
    // the file names, so a test that makes several fields sets put_NextFieldID before each further
    // one.
    ZVarChar& NewField(uint32_t maxLen, uint16_t flags = kFldNullable)
    {
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(maxLen)));
        smart_ptr<ZVarChar> field(dynamic_cast<ZVarChar*>(MakeNewField(String("v"), kVarChar)));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), kVarChar, flags, properties);
        Storage(*field).Create();
        // The vector holds the field through a smart pointer, so the returned reference stays good
        // when the vector grows, until ReleaseFields clears it.
        fields.push_back(field);
        return *field;
    }

    static VarCharStorage& Storage(const ZVarChar& field)
    {
        // Casting to a reference makes a storage of another class throw std::bad_cast rather than
        // give a null pointer.
        return dynamic_cast<VarCharStorage&>(*field.get_Storage());
    }

    std::vector<smart_ptr<ZVarChar>> fields;
    std::vector<smart_ptr<test::StorageTestField_T<VarCharStorage>>> binaries;
};

TEST_F(VarCharStorageTest, AValueTakesTheMaximumLengthInBytesOfItsStorageEncoding)
{
    // For a maximum length of 20, UTF-16 needs 2 bytes a unit and gives 40, also when no encoding
    // is set; the other two encodings give 20.
    const struct
    {
        const char* encoding;
        uint32_t bytes;
    } cases[] = {{nullptr, 40}, {"UTF-16LE", 40}, {"ISO-8859-1", 20}, {"UTF-8", 20}};
    uint16_t id = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.encoding ? c.encoding : "UTF-16");
        // The four cases take IDs 1 to 4, which leaves id at 5 for the VarBinary field below.
        table->put_NextFieldID(id++);
        ZVarChar& field = NewField(20);
        if (c.encoding)
            field.put_StorageEncoding(c.encoding);
        EXPECT_EQ(c.bytes, Storage(field).get_MaxBytes());
    }

    // A VarBinary field is no string field: its bytes are its length.
    const smart_ptr<test::StorageTestField_T<VarCharStorage>> binary(
        new test::StorageTestField_T<VarCharStorage>(*table, smart_ptr<I_Value>(CreateValueULong(true)), 0, id));
    binaries.push_back(binary);
    binary->put_TypeCode(kVarBinary);
    binary->put_MaxLengthOfField(2044);
    EXPECT_EQ(2044u, binary->Storage().get_MaxBytes());
    binary->Storage().Create();
    ASSERT_TRUE(binary->Storage().get_VarCharFile());
    // The page references are one object seen from two sides: the file the VarChar file works with
    // and the storage's second file.
    EXPECT_TRUE(binary->Storage().get_VarCharFile()->get_RefFile() == binary->Storage().get_File2());
    EXPECT_TRUE(binary->Storage().get_Exists());
}

TEST_F(VarCharStorageTest, TheFieldExistsOnlyWhileTheColumnAndThePageReferencesAreOpen)
{
    VarCharStorage& storage = Storage(NewField(10));
    EXPECT_TRUE(storage.get_Exists());
    // Closing the page references alone is enough to make the field count as not existing, though
    // the column stays open.
    storage.get_File2()->Close();
    EXPECT_FALSE(storage.get_Exists());

    // The table storage gives no page-reference file.
    table->get_TestStorage().put_RefusedKind(kReferencesKind);
    table->put_NextFieldID(2);
    VarCharStorage& without = Storage(NewField(10));
    ASSERT_TRUE(without.get_VarCharFile());
    EXPECT_TRUE(without.get_File()->get_IsOpen());
    EXPECT_FALSE(without.get_File2());
    EXPECT_FALSE(without.get_Exists());
    // Renaming has to cope with the absent second file and must not bring one into being.
    without.RenameFile();
    EXPECT_FALSE(without.get_File2());
}

TEST_F(VarCharStorageTest, ValuesOnAVolumeOfEitherByteOrderGoThroughTheAttachedAspect)
{
    // Counts and offsets at the end of the data page holding "abc" and "de".
    const std::string bigEndianEnd("\x00\x05\x00\x03\x00\x00\x00\x02", 8);
    // Read as 16-bit numbers from the page's end backwards: the count 2, then the offsets 0, 3 and
    // 5, that is the start of "abc", the start of "de" and the end of both. The length 8 is passed
    // because the text holds zero bytes.
    const std::string littleEndianEnd("\x05\x00\x03\x00\x00\x00\x02\x00", 8);
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "native");
        Restart();
        UseVolumes(bigEndian);
        VarCharStorage& storage = Storage(NewField(10));
        VarCharFile* file = storage.get_VarCharFile();
        // Held here so that the file can still be asked for its aspect after the storage has
        // closed and let go of its VarChar file.
        const smart_ptr<I_File> column = file->get_FileStorage();
        File_Aspect_ByteSwapped* aspect = SwapAspectOf(column);
        ASSERT_TRUE(aspect);
        EXPECT_EQ(column.get(), aspect->get_HostFile());
        file->WriteRecord(1, "abc", 3);
        file->WriteRecord(2, "de", 2);

        storage.Close();
        EXPECT_FALSE(storage.get_VarCharFile());
        EXPECT_FALSE(SwapAspectOf(column));
        // The check below reads the disk through a stream of its own, so the pages have to be
        // written out first.
        volumes.front()->Flush();
        std::ifstream disk(PathOf("data.dat"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(disk)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(EndsAPage(bytes, bigEndian ? bigEndianEnd : littleEndianEnd));
        // The other order must be absent as well, or a page written twice in different orders
        // would pass.
        EXPECT_FALSE(EndsAPage(bytes, bigEndian ? littleEndianEnd : bigEndianEnd));

        storage.Open();
        ASSERT_TRUE(SwapAspectOf(storage.get_VarCharFile()->get_FileStorage()));
        EXPECT_EQ("abc", Record(*storage.get_VarCharFile(), 1));
        EXPECT_EQ("de", Record(*storage.get_VarCharFile(), 2));
    }
}

TEST_F(VarCharStorageTest, RenamingGivesBothFilesTheNewTableIDAndKeepsTheirContents)
{
    UseVolumes();
    table->put_NextFieldID(3);
    VarCharStorage& storage = Storage(NewField(10));
    storage.get_VarCharFile()->WriteRecord(1, "kept", 4);
    // The ID changes only after the files were made and filled, so RenameFile has old names to
    // move away from. As 32 bits, -2 is FFFFFFFE, the low half of both names below.
    table->get_TestStorage().put_TableID(-2);

    storage.RenameFile();
    EXPECT_EQ(0x00030003FFFFFFFEu, EmbeddedName(storage.get_File()));
    EXPECT_EQ(0x0003000CFFFFFFFEu, EmbeddedName(storage.get_File2()));
    EXPECT_TRUE(storage.get_Exists());
    EXPECT_EQ("kept", Record(*storage.get_VarCharFile(), 1));
}

TEST_F(VarCharStorageTest, AnUpgradedFileReplacesTheOldFilesUnderTheFieldsNames)
{
    UseVolumes();
    table->put_NextFieldID(4);
    ZVarChar& field = NewField(10);
    VarCharStorage& storage = Storage(field);
    const smart_ptr<I_File> oldColumn = storage.get_File()->get_FileStorage();
    // Counted before the new pair is made, so an equal count at the end means that as many files
    // went as came.
    const uint32_t files = StoredFiles(*volumes.front());

    // The new files as an upgrade builds them, under a provisional number.
    I_TableStorage& tableStorage = table->get_TestStorage();
    // The number 0xFFFF stands in the place of the field ID, which keeps the new files' names
    // apart from those of field 4 while both pairs exist.
    const smart_ptr<I_File> column = tableStorage.MakeNewFile(kEmbFile_Table, 0xFFFF, kStorage_Default, false, false);
    const smart_ptr<I_File> references =
        tableStorage.MakeNewFile(kEmbFile_VarChar, 0xFFFF, kStorage_Default, false, false);
    const smart_ptr<VarCharFile> fresh = VarCharStorage::MakeVarCharFile(column, storage.get_MaxBytes());
    const smart_ptr<I_LogicalFile> refFile(CreateLogicalFile(references.get(), 1));
    // The reference file is tied to the VarChar file before either is created and before the first
    // record is written.
    fresh->put_RefFile(refFile);
    fresh->Create();
    refFile->Create();
    fresh->WriteRecord(1, "new", 3);

    storage.put_Converted_20_23(fresh);
    // The old column and page references are gone: the new files took their names.
    EXPECT_EQ(files, StoredFiles(*volumes.front()));
    // oldColumn keeps the old file object reachable, which shows that the replacement also took
    // the aspect off it.
    EXPECT_FALSE(SwapAspectOf(oldColumn));
    EXPECT_EQ(fresh.get(), storage.get_VarCharFile());
    // The storage takes over the very objects that were handed in; it does not open the files
    // again under their new names.
    EXPECT_TRUE(storage.get_File2() == refFile);
    EXPECT_EQ(0x0004000300000001u, EmbeddedName(storage.get_File()));
    EXPECT_EQ(0x0004000C00000001u, EmbeddedName(storage.get_File2()));
    EXPECT_TRUE(storage.get_Exists());
    EXPECT_TRUE(SwapAspectOf(column));
    EXPECT_EQ("new", Record(*storage.get_VarCharFile(), 1));
}

} // namespace
} // namespace qmx
