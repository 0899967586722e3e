// The encryption side of the field base over real volumes (and the RAM fixture
// where files must stay alone): keys of a field that is its own encryption root,
// the pair its column and index files carry, and the field's Diagnose section.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/object/EncryptionKey.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/ZField_Numeric_imp.h"
#include "engine/storage/crypto/Encryptor.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"
#include "tests/support/RecordingTextStream.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

constexpr uint32_t kLong = 8;
// The kinds by which get_FileOf finds a field's files in the test storage, together with the field
// ID.
constexpr int16_t kColumnKind = 3;
constexpr int16_t kIndexKind = 5;

// The key is made of the characters alone, without the closing zero, so equal texts give equal
// keys.
smart_ptr<EncryptionKey> Key(const char* text)
{
    return smart_ptr<EncryptionKey>(
        new EncryptionKey(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::strlen(text))));
}

// ASCII text as bytes.
std::string Ascii(const String& text)
{
    // Each character is cut to one byte, which keeps the text intact only while it is plain ASCII.
    std::string bytes;
    for (int32_t i = 0; i < text.length(); ++i)
        bytes += static_cast<char>(text.c_str()[i]);
    return bytes;
}

// Gives null for a file that is not an embedded one, such as a file of the RAM storage; callers
// test the result before using it.
smart_ptr<I_File_Embedded> EmbeddedOf(const smart_ptr<I_File>& file)
{
    return smart_ptr<I_File_Embedded>(file);
}

// The fixture owns the fields that NewField makes and hands out references to them. A reference
// stays good until ReleaseFields empties the list, unless somebody else holds the field too.
class FieldEncryptionTest : public test::FieldStorageFixture
{
protected:
    void ReleaseFields() override { fields.clear(); }

    // Has to run before NewField, which makes the field's files at once. Files on these volumes
    // are embedded ones and can carry a cipher pair; those of the RAM storage are not.
    void UseVolumes()
    {
        const smart_ptr<I_Volume> data = AddVolume("data.dat");
        const smart_ptr<I_Volume> index = AddVolume("index.ind");
        table->get_TestStorage().UseVolumes(data, index, AddVolume("temp.tmp"));
    }

    Field_Imp& NewField(uint16_t flags, uint16_t id = 1)
    {
        // Fixes the ID that FinishCreate gives the field, so that a test can ask the storage for
        // the file by kind and the same ID.
        table->put_NextFieldID(id);
        smart_ptr<ZField_Numeric_imp> field(new ZField_Numeric_imp(String("amount")));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), kLong, flags, nullptr);
        Storage(*field).Create();
        // The list keeps the object alive. The returned reference is to the field itself and not
        // to a list element, so it survives the list growing.
        fields.push_back(field);
        return *field;
    }

    // The cast to a reference throws std::bad_cast if the field has some other storage class, so a
    // wrong setup ends the test instead of going on.
    static FldStorage& Storage(const Field_Imp& field) { return dynamic_cast<FldStorage&>(*field.get_Storage()); }

    static smart_ptr<I_SchemaStorable> Storable(Field_Imp& field)
    {
        return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(&field));
    }

    // The catalogue says the field is encrypted with the key `key` of its own.
    void MarkEncrypted(Field_Imp& field, const char* key)
    {
        // Both items must be in the catalogue before ProcessEncryptedProperty looks at them. The
        // example is enciphered with the field's key, which lets a key offered later be told right
        // or wrong without keeping the key.
        FieldTestSchemaRef().SetProperty(Storable(field), kSysItem_IsEncrypted, 1);
        const smart_ptr<I_Encryptor> encryptor = CreateEncryptor(kEncryptorBlowfish, Key(key), I_Encryptor::kEncrypt);
        FieldTestSchemaRef().SetProperty(
            Storable(field), kSysItem_EncryptedExample,
            String(std::string(encryptor->GetExampleString(), encryptor->GetExampleLength()).c_str()));
        field.ProcessEncryptedProperty();
    }

    test::FieldTestSchema& FieldTestSchemaRef() { return table->get_TestSchema(); }

    void Write(Field_Imp& field, uint32_t recId, int32_t value)
    {
        // WriteValue stores the field's current value, so the value is put there first. Callers
        // raise the table's record count to cover recId beforehand.
        field.get_Value()->put_Long(value);
        field.WriteValue(recId);
    }

    int32_t Read(Field_Imp& field, uint32_t recId)
    {
        field.ReadValue(recId);
        return field.get_Value()->get_Long();
    }

    std::vector<smart_ptr<ZField_Numeric_imp>> fields;
};

TEST_F(FieldEncryptionTest, OnlyARootAcceptsAKeyAndOnlyTheKeyItWasWrittenWith)
{
    UseVolumes();
    Field_Imp& plain = NewField(0, 1);
    Field_Imp& root = NewField(0, 2);
    table->put_RecordCount(1);
    // Gives the plain field some data, so that the read after the refusals can show that it was
    // left intact.
    Write(plain, 1, 5);
    MarkEncrypted(root, "right key");
    EXPECT_TRUE(root.RequiresEncryptionKey());
    EXPECT_FALSE(plain.RequiresEncryptionKey());

    const struct
    {
        const char* what;
        Field_Imp* field;
        const char* key;
        uint32_t code;
    } refusals[] = {
        {"a plain field refuses any key", &plain, "right key", 0x61504},
        {"a root refuses another key", &root, "wrong key", 0x61502},
    };
    for (const auto& refusal : refusals)
    {
        try
        {
            // A refusal has to come as an exception; a call that returns normally reaches
            // ADD_FAILURE and is reported under the case's text.
            refusal.field->UseEncryptionKey(Key(refusal.key));
            ADD_FAILURE() << refusal.what;
        }
        catch (const xException& e)
        {
            EXPECT_EQ(refusal.code, e.get_ErrorCode()) << refusal.what;
        }
        // The refused key left the field's files open and its pair as it was.
        EXPECT_TRUE(Storage(*refusal.field).get_Exists()) << refusal.what;
        // The root needs a key but does not count as encrypted yet: that state comes with an
        // accepted key, not with the catalogue's mark.
        EXPECT_FALSE(refusal.field->get_IsEncrypted()) << refusal.what;
    }
    EXPECT_EQ(5, Read(plain, 1));

    root.UseEncryptionKey(Key("right key"));
    EXPECT_TRUE(root.get_IsEncrypted());
    ASSERT_TRUE(Storage(root).get_Exists());
    const smart_ptr<I_File_Embedded> column = EmbeddedOf(table->get_TestStorage().get_FileOf(kColumnKind, 2));
    ASSERT_TRUE(column);
    // Compared by address, because the file must hold the field's own cipher objects and not equal
    // copies of them.
    EXPECT_TRUE(column->GetEncryptor(I_Encryptor::kEncrypt).get() == root.get_Encryptor().get());
    EXPECT_TRUE(column->GetEncryptor(I_Encryptor::kDecrypt).get() == root.get_Decryptor().get());
    // Written and read through the files now under the pair; the value comes back as 77 only if
    // the two ciphers match each other.
    Write(root, 1, 77);
    EXPECT_EQ(77, Read(root, 1));
}

TEST_F(FieldEncryptionTest, ItemKindsOfTheTwoCodesAndNoOther)
{
    Field_Imp& field = NewField(0);
    EXPECT_EQ(82, field.ItemKindFromCode(Encryptable_Imp::kItemIsEncrypted));
    EXPECT_EQ(83, field.ItemKindFromCode(Encryptable_Imp::kItemEncryptedExample));
    try
    {
        // The cast makes a value beside the two named codes, which the method has to reject by
        // throwing instead of returning some item kind.
        field.ItemKindFromCode(static_cast<Encryptable_Imp::ItemCode>(2));
        ADD_FAILURE() << "code 2 accepted";
    }
    catch (const xInternalError& e)
    {
        EXPECT_EQ(0x99000u, e.get_ErrorCode());
        EXPECT_EQ("Invalid enum value specified in Field_Imp::ItemKindFromCode()", Ascii(e.get_Param(1)));
    }
}

TEST_F(FieldEncryptionTest, PropagatingBuildsNoIndexWhileApplyingBuildsAndEnciphersIt)
{
    UseVolumes();
    Field_Imp& field = NewField(0);
    table->put_RecordCount(2);
    Write(field, 1, 10);
    Write(field, 2, 20);
    // An indexed field read from the catalogue: its index comes on first demand.
    Storage(field).put_Flags(kFldIndexed);
    // With false the call reports an existing index and builds none, so this check does not itself
    // bring about the index whose absence it tests.
    ASSERT_FALSE(Storage(field).get_IndexFile(false));

    const smart_ptr<EncryptionKey> key = Key("k");
    // Keeping the pair stores it in the field; the column file, which exists already, receives it
    // through the propagating call that follows.
    field.KeepEncryptionAttributes(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt),
                                   CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt));
    field.PropagateEncryptionAttributes();
    EXPECT_FALSE(Storage(field).get_IndexFile(false));
    const smart_ptr<I_File_Embedded> column = EmbeddedOf(table->get_TestStorage().get_FileOf(kColumnKind, 1));
    ASSERT_TRUE(column);
    EXPECT_TRUE(column->GetEncryptor(I_Encryptor::kEncrypt).get() == field.get_Encryptor().get());
    EXPECT_TRUE(column->get_EncryptionAttributesApplied());

    // Applying has to reach the index as well, so the missing one is built here and ends up under
    // the same pair as the column.
    field.ApplyEncryptionAttributes();
    ASSERT_TRUE(Storage(field).get_IndexFile(false));
    const smart_ptr<I_File_Embedded> index = EmbeddedOf(table->get_TestStorage().get_FileOf(kIndexKind, 1));
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->GetEncryptor(I_Encryptor::kDecrypt).get() == field.get_Decryptor().get());
    EXPECT_TRUE(index->get_EncryptionAttributesApplied());
    EXPECT_TRUE(column->get_EncryptionAttributesApplied());
}

// A field without ciphers gives its new files none; one with a pair gives it to each
// new file (here its index, made after the pair was kept). Either way the file counts
// as already under its attributes: a new file has nothing to re-encipher.
TEST_F(FieldEncryptionTest, AFileMadeForTheFieldCarriesItsPairOrNoneAndCountsAsApplied)
{
    UseVolumes();
    // The returned reference is not needed, since the column file is found by its kind and the ID
    // 1.
    NewField(0, 1);
    const smart_ptr<I_File_Embedded> column = EmbeddedOf(table->get_TestStorage().get_FileOf(kColumnKind, 1));
    ASSERT_TRUE(column);
    EXPECT_FALSE(column->GetEncryptor(I_Encryptor::kEncrypt));
    EXPECT_FALSE(column->GetEncryptor(I_Encryptor::kDecrypt));
    EXPECT_TRUE(column->get_EncryptionAttributesApplied());

    Field_Imp& ciphered = NewField(0, 2);
    const smart_ptr<EncryptionKey> key = Key("k");
    // This field's column file was made by NewField before the pair was kept, so the index made
    // next is the one that shows what a new file receives.
    ciphered.KeepEncryptionAttributes(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt),
                                      CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt));
    // Unlike setting the flag through put_Flags, this makes the index file at once.
    Storage(ciphered).MakeIndexed();
    const smart_ptr<I_File_Embedded> index = EmbeddedOf(table->get_TestStorage().get_FileOf(kIndexKind, 2));
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->GetEncryptor(I_Encryptor::kEncrypt).get() == ciphered.get_Encryptor().get());
    EXPECT_TRUE(index->GetEncryptor(I_Encryptor::kDecrypt).get() == ciphered.get_Decryptor().get());
    EXPECT_TRUE(index->get_EncryptionAttributesApplied());
}

TEST_F(FieldEncryptionTest, ARamTablesFilesKeepTheirBytesUnderAPair)
{
    Field_Imp& field = NewField(kFldIndexed);
    table->put_RecordCount(1);
    // Four different bytes, so that a changed or swapped byte shows in the comparison.
    Write(field, 1, 0x01020304);
    const smart_ptr<I_File> file = table->get_TestStorage().get_FileOf(kColumnKind, 1);
    ASSERT_TRUE(file);
    ASSERT_FALSE(EmbeddedOf(file));
    char before[4] = {};
    // Read from the file and not through the field: a field read would also give the right value
    // if the bytes had been enciphered and then deciphered again.
    file->Read(before, uint64_t(0), 4);

    const smart_ptr<EncryptionKey> key = Key("k");
    field.SetEncryptionAttributes(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt),
                                  CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt));
    char after[4] = {};
    file->Read(after, uint64_t(0), 4);
    EXPECT_EQ(0, std::memcmp(before, after, 4));
    EXPECT_EQ(0x01020304, Read(field, 1));
}

TEST_F(FieldEncryptionTest, DiagnoseWritesTheFieldSectionOrNothingWithoutALocation)
{
    Field_Imp& field = NewField(0);
    const smart_ptr<test::RecordingTextStream> report(new test::RecordingTextStream());
    EXPECT_TRUE(field.Diagnose(smart_ptr<I_OStream>(report), kVerbose_Normal));
    // The type name is asked from the field itself, so the expected title does not depend on how
    // the type is worded.
    const std::string title = "Field: amount , type " + Ascii(field.get_TypeString("en_US"));
    EXPECT_NE(std::string::npos, report->get_Text().find("==========> " + title + "\n")) << report->get_Text();
    EXPECT_NE(std::string::npos, report->get_Text().find("All right! ")) << report->get_Text();

    report->Clear();
    // Low verbosity still runs and succeeds but leaves the report empty, which is why the stream
    // is cleared first.
    EXPECT_TRUE(field.Diagnose(smart_ptr<I_OStream>(report), kVerbose_Low));
    EXPECT_EQ("", report->get_Text());

    const test::ScratchFolder folder("zk_flddiag_");
    ASSERT_TRUE(folder.ok());
    EXPECT_TRUE(field.Diagnose(smart_ptr<I_Location>(), kVerbose_Normal));
    EXPECT_TRUE(std::filesystem::is_empty(folder.get_Path()));
    const std::string path = folder.get_Path() + "/report.txt";
    // The overload for a location puts its report into a file, read back here as UTF-16, and must
    // give the same title as the stream did.
    EXPECT_TRUE(field.Diagnose(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())), kVerbose_Normal));
    EXPECT_NE(std::string::npos, test::ReadUtf16TextFile(path).find("==========> " + title));
}

TEST_F(FieldEncryptionTest, DiagnoseAndCompactOfAnIndexedFieldBuildItsMissingIndex)
{
    Field_Imp& plain = NewField(0, 1);
    Field_Imp& indexed = NewField(0, 2);
    table->put_RecordCount(1);
    Write(indexed, 1, 3);
    Storage(indexed).put_Flags(kFldIndexed);
    // The number of requests the storage has had so far. A field without an index has nothing to
    // rebuild, so compacting and defragmenting it must not add to the number.
    const uint32_t requests = static_cast<uint32_t>(table->get_TestStorage().get_Requests().size());
    plain.Compact();
    plain.Defragment();
    EXPECT_EQ(requests, table->get_TestStorage().get_Requests().size());

    indexed.Compact();
    EXPECT_TRUE(Storage(indexed).get_IndexFile(false));
    // Brings back the state without an index file, so that Diagnose has to build it on its own and
    // cannot profit from what Compact made.
    Storage(indexed).ThrowOutIndexFile();
    // A null stream means that no report is written; the check still runs and still builds the
    // index.
    EXPECT_TRUE(indexed.Diagnose(smart_ptr<I_OStream>(), kVerbose_Normal));
    EXPECT_TRUE(Storage(indexed).get_IndexFile(false));
}

} // namespace
} // namespace qmx
