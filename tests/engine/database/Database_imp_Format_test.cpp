// Format versions: files whose header records an earlier format run the upgrade steps
// of their version in order and end at 608; BLOB, Text and Picture values and the
// catalogue's long texts stored in the encrypted layout of format 2.4 read the same
// after the upgrade; unknown versions and failed steps leave the files as they were; a
// new database chooses the byte order of its UTF-16 text.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/object/EncryptionKey.h"
#include "base/object/I_TypedFields.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/schema/fields/ZBlob.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/files/I_LogicalFile.h"
#include "engine/storage/volumes/SegmentFile.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

namespace fs = std::filesystem;
using test::ErrorOf;

// Builds small databases on disk, edits the version bytes in the closed file, and reopens it
// through a Database subclass that logs the conversion calls made during Open. A test goes through
// create, close, patch, open, then compares values, the log and the raw bytes of the folder. The
// BLOB tests add one stage: before closing, the freshly written storage is rewritten into the
// older encrypted layout, so that the conversion has real work to do. Raw files are edited or
// compared only while no database has them open.
constexpr uint32_t kLong = 8;
constexpr EValueAccess kWrite = EValueAccess(2);
constexpr ETableKind kPermanent = ETableKind(0);
// Offset 1030 in "shop.zdb" of the two version bytes, low byte first. PatchVersion writes there
// and FileVersion reads there, so both depend on this one value.
constexpr uint64_t kFormatVersionAt = 1024 + 6;

// A database that records each upgrade step it runs ("<step>" or "<step> read" when
// the step reads the schema first) and can fail one of them after it changed data.
class RecordingDatabase : public Database
{
public:
    RecordingDatabase() : Database(kStorage_Disk) {}

    // Like the other overrides, this hands the real conversion to Step as a lambda. The call is
    // qualified with Database:: because an unqualified one would dispatch back here and recurse
    // without end.
    bool ConvertFormat_20_23(bool read) override
    {
        return Step("20_23", read, [&] { return Database::ConvertFormat_20_23(read); });
    }
    bool ConvertFormat_23_24(bool read) override
    {
        return Step("23_24", read, [&] { return Database::ConvertFormat_23_24(read); });
    }
    bool ConvertFormat_24_25(bool read) override
    {
        return Step("24_25", read, [&] { return Database::ConvertFormat_24_25(read); });
    }
    // Logged as "varbinary", without version numbers, so expected lists, failAt and before must
    // use that name for it.
    bool ConvertFormat_24_25_forVarBinary(bool read) override
    {
        return Step("varbinary", read, [&] { return Database::ConvertFormat_24_25_forVarBinary(read); });
    }
    bool ConvertFormat_25_26(bool read) override
    {
        return Step("25_26", read, [&] { return Database::ConvertFormat_25_26(read); });
    }

    // In call order. A step is entered before it runs, so one that fails is listed too.
    std::vector<std::string> steps;
    // Plain step name without the " read" suffix. Left empty, it matches no step and nothing is
    // made to fail.
    std::string failAt;
    // Run before the step of that name.
    std::map<std::string, std::function<void()>> before;

private:
    // Wraps one conversion in a fixed order: log it, run the hook of that name, run the real step,
    // then fail if asked to. The hook therefore sees the data as the previous step left it.
    bool Step(const char* name, bool read, const std::function<bool()>& step)
    {
        steps.push_back(std::string(name) + (read ? " read" : ""));
        // Looked up with count first, because operator[] alone would insert an empty function for
        // an unknown name, and calling that throws.
        if (before.count(name))
            before[name]();
        // The real conversion runs to its end before the failure, so the upgrade has to undo
        // finished work and not just a step that never began.
        const bool done = step();
        if (failAt == name)
        {
            // What a step does before it fails reaches the files.
            const smart_ptr<I_Table> table = get_Table(String("a"));
            // The extra record makes the damage visible: table "a" of MakeShop would hold 6
            // records instead of 5 if it survived.
            table->SetBlank(kWrite);
            table->AddRecord();
            // Without the flush the record might never leave memory, and unchanged files would
            // then prove nothing about restoring them.
            Flush();
            throw xFieldError(0x80511, "n");
        }
        return done;
    }
};

// Maps each file name in the folder to its whole content. Names carry no directory part, so two
// snapshots of the same folder can be compared key by key.
std::map<std::string, std::string> FolderBytes(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        // Binary mode keeps the bytes exact; text mode may translate line ends on some platforms.
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// The names of the files that differ between two views of a folder, or that only one
// of them holds.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after)
{
    // The first loop finds changed and vanished files, the second only new ones, so no name
    // appears twice. With {a:1, b:2} before and {a:1, b:3, c:4} after, the result is b, c; an
    // empty result means the folders are identical.
    std::vector<std::string> names;
    for (const auto& file : before)
        if (!after.count(file.first) || after.at(file.first) != file.second)
            names.push_back(file.first);
    for (const auto& file : after)
        if (!before.count(file.first))
            names.push_back(file.first);
    return names;
}

class DatabaseFormatTest : public test::CatalogueFixture
{
protected:
    // "shop" with table "a" holding 5 records of an indexed Long field, closed.
    void MakeShop()
    {
        // The name must be free in the folder, which is why a test that calls this in a loop
        // empties the folder after each round.
        const smart_ptr<Database> database = NewDatabase("shop");
        const smart_ptr<I_TableEx> table = database->CreateTableEx(String("a"), kPermanent, kStorage_Default, 1);
        table->CreateField(String("n"), kLong, 0x0002, nullptr);
        for (int32_t i = 1; i <= 5; ++i)
        {
            table->SetBlank(kWrite);
            table->get_Field(String("n"))->get_Value(kWrite)->put_Long(i);
            table->AddRecord();
        }
        // Closing comes last because PatchVersion afterwards edits the file directly, behind the
        // back of any open database.
        database->Close();
    }

    // Overwrites only the two version bytes; the rest of the file stays as it was written. The
    // database must be closed.
    void PatchVersion(uint16_t version) const
    {
        // Opening for both in and out keeps the existing content; out alone would truncate the
        // file to nothing.
        std::fstream file(PathOf("shop.zdb"), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(kFormatVersionAt));
        // Low byte first: 560 is 0x0230 and is written as 0x30, 0x02.
        const char bytes[2] = {static_cast<char>(version & 0xFF), static_cast<char>(version >> 8)};
        file.write(bytes, 2);
    }
    uint32_t FileVersion() const
    {
        std::ifstream in(PathOf("shop.zdb"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return Ordered(bytes, kFormatVersionAt, 2, false);
    }

    // Returns the database located but not yet open, so that a test can set failAt, before or the
    // keys first; the steps run inside Open.
    smart_ptr<RecordingDatabase> Recording() const
    {
        smart_ptr<RecordingDatabase> database(new RecordingDatabase());
        database->FinishConstruction();
        database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("shop").c_str())));
        return database;
    }

    // The directory that holds all files of "shop". The tests snapshot it, and some delete and
    // recreate it between cases.
    fs::path Folder() const { return fs::path(PathOf("shop")).parent_path(); }
};

TEST_F(DatabaseFormatTest, EachEarlierFormatRunsItsStepsInOrderAndEndsAtTheCurrentOne)
{
    // In each row the step that comes first is the one told to read the schema, and the later ones
    // are not. For 592 that is "25_26"; from 576 downwards it is "varbinary", which precedes the
    // numbered steps.
    const struct
    {
        uint16_t version;
        std::vector<std::string> steps;
    } cases[] = {
        {608, {}},
        {592, {"25_26 read"}},
        {576, {"varbinary read", "24_25", "25_26"}},
        {560, {"varbinary read", "23_24", "24_25", "25_26"}},
        {512, {"varbinary read", "20_23", "23_24", "24_25", "25_26"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        MakeShop();
        PatchVersion(c.version);
        {
            // The inner scope releases this database before the file is read back and opened a
            // second time.
            const smart_ptr<RecordingDatabase> database = Recording();
            database->Open();
            EXPECT_EQ(database->steps, c.steps);
            const smart_ptr<I_Table> table = database->get_Table(String("a"));
            ASSERT_TRUE(table);
            EXPECT_EQ(table->get_RecordCount(), 5u);
            database->Close();
        }
        EXPECT_EQ(FileVersion(), 608u);
        // A second open shows that the new version was really stored: with the old number still in
        // the header, the steps would be logged again.
        const smart_ptr<RecordingDatabase> again = Recording();
        again->Open();
        EXPECT_TRUE(again->steps.empty()) << "an upgraded file runs no step";
        again->Close();
        EXPECT_EQ(FolderBytes(Folder()).count("shop.zdb.upgrade"), 0u) << "no copy is left behind";
        // Gives the next case an empty folder in which MakeShop can create "shop" again. This has
        // to follow the check for the leftover copy, which would otherwise pass trivially.
        fs::remove_all(Folder());
        fs::create_directories(Folder());
    }
}

TEST_F(DatabaseFormatTest, AnUnknownVersionAndAFailedStepLeaveTheFilesAsTheyWere)
{
    MakeShop();
    // 544 lies between the accepted versions 512 and 560, so a simple range check would wrongly
    // let it through.
    PatchVersion(544);
    // Taken after the patch, so the altered version bytes belong to the expected state.
    const std::map<std::string, std::string> before = FolderBytes(Folder());
    {
        const smart_ptr<RecordingDatabase> database = Recording();
        // Caught by hand because the parameters matter as well as the code: the first is the
        // version found in the file, the second the one the engine writes.
        try
        {
            database->Open();
            ADD_FAILURE() << "544 opened";
        }
        catch (const xDBError& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), 0x51502u);
            EXPECT_EQ(test::Utf8(e.get_Param(1)), "544");
            EXPECT_EQ(test::Utf8(e.get_Param(2)), "608");
        }
        EXPECT_FALSE(database->get_IsOpen());
        EXPECT_TRUE(database->steps.empty());
    }
    EXPECT_EQ(Changed(before, FolderBytes(Folder())), std::vector<std::string>());

    // With 560 the step "23_24" comes second, so "varbinary" has already completed when the
    // failure strikes and its work must be undone too.
    PatchVersion(560);
    const std::map<std::string, std::string> upgradable = FolderBytes(Folder());
    {
        const smart_ptr<RecordingDatabase> database = Recording();
        database->failAt = "23_24";
        EXPECT_EQ(ErrorOf([&] { database->Open(); }).code, 0x80511u);
        EXPECT_FALSE(database->get_IsOpen());
    }
    EXPECT_EQ(Changed(upgradable, FolderBytes(Folder())), std::vector<std::string>())
        << "the record added and flushed by the failed step is gone";
    // A fresh object with no failAt set opens the same files, which shows that the restored state
    // can still be upgraded.
    const smart_ptr<RecordingDatabase> database = Recording();
    database->Open();
    // Version 560 needs four steps: "varbinary", "23_24", "24_25" and "25_26". An upgrade that
    // resumed at the failed step would log fewer.
    EXPECT_EQ(database->steps.size(), 4u) << "the whole upgrade runs again";
    EXPECT_EQ(database->get_Table(String("a"))->get_RecordCount(), 5u);
    database->Close();
}

TEST_F(DatabaseFormatTest, ANewBigEndianDatabaseStoresItsDefaultTextAsUtf16BigEndian)
{
    // An explicit encoding wins over the byte order: the last row asks for big-endian and UTF-8
    // and gets UTF-8. The little-endian default is reported as plain "UTF-16", without a suffix.
    const struct
    {
        const char* name;
        bool bigEndian;
        const char* encoding; // null: the default
        const char* expected;
    } cases[] = {{"big", true, nullptr, "UTF-16BE"},
                 {"little", false, nullptr, "UTF-16"},
                 {"other", true, "UTF-8", "UTF-8"}};
    for (const auto& c : cases)
    {
        const smart_ptr<Database> database = MakeDatabase(c.name);
        // Byte order and encoding are set before Create, since the test is about what a database
        // chooses at its creation.
        database->put_BigEndian(c.bigEndian);
        if (c.encoding)
            database->put_StorageEncoding(c.encoding);
        database->Create();
        EXPECT_EQ(test::Utf8(database->get_StorageEncoding()), c.expected) << c.name;
        database->Close();
    }
}

smart_ptr<EncryptionKey> Key(const char* text)
{
    // The key consists of the characters alone; strlen leaves out the terminating zero.
    return smart_ptr<EncryptionKey>(
        new EncryptionKey(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::strlen(text))));
}

// The file's pages rewritten from the contents they hold now under another pair.
void Recipher(I_File& file, const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor)
{
    // The decryptor reads the present pages and the encryptor writes the new ones. Either may be
    // null, which stands for plain pages on that side. Both are set before the rewrite is applied,
    // as it needs the complete pair.
    I_File_Embedded& embedded = *static_cast<I_File_Embedded*>(file.QueryInterface(IID_I_File_Embedded));
    embedded.SetEncryptor(encryptor, I_Encryptor::kEncrypt);
    embedded.SetEncryptor(decryptor, I_Encryptor::kDecrypt);
    embedded.ApplyEncryptionAttributes();
}

// Stores a BLOB-family field of an open database as format 2.4 did: the column under
// the field's ciphers, the segment file plain.
void StoreAsFormat24(I_Field& field)
{
    // The cast to a reference throws std::bad_cast for a field outside the BLOB family, so a wrong
    // field name in a test shows up at once.
    ZBlob& blob = dynamic_cast<ZBlob&>(field);
    // The two calls mirror each other: the column goes from plain to encrypted, the segment file
    // from encrypted to plain. The field must already have its ciphers, so encryption comes before
    // this, and the database should be closed right after it.
    Recipher(*blob.get_Storage()->get_File()->get_FileStorage(), blob.get_Encryptor(), nullptr);
    Recipher(*blob.get_SegmentFile()->get_FileStorage(), nullptr, blob.get_Decryptor());
}

constexpr uint32_t kBlob = 23;
constexpr uint32_t kText = 24;
constexpr uint32_t kPicture = 25;
// Enough for one NULL, one empty and four filled values, the longest being 900 bytes in the BLOB
// and Picture fields and 1200 characters in the Text field.
constexpr uint32_t kBlobRecords = 6;
// The markers are searched for in the raw files to tell plain storage from encrypted storage, so
// they must be strings that do not turn up there by chance.
constexpr const char* kBlobMarker = "BLOBMARKER";
constexpr const char* kTextMarker = "TEXTMARKER";
constexpr const char* kCatalogueMarker = "CATALOGUEMARKER";
constexpr SysItemKind kLongProperty = kSysItem_Property;

// Low byte first and for ASCII only: "AB" becomes 41 00 42 00. It gives the byte pattern to look
// for where text is stored in the default little-endian encoding.
std::string Utf16(const std::string& text)
{
    std::string bytes;
    for (const char c : text)
        bytes += std::string{c, '\0'};
    return bytes;
}

// Markers are numbered so that swapped or repeated pieces of a value do not compare equal. Record
// 1 gets 150 bytes: BLOBMARKER0 to BLOBMARKER13 make 158, and the last one is cut short.
std::string BlobBytes(uint32_t recId)
{
    std::string bytes;
    for (uint32_t i = 0; bytes.size() < recId * 150; ++i)
        bytes += kBlobMarker + std::to_string(i);
    return bytes.substr(0, recId * 150);
}
// 200 characters per record number, so record 1 holds 200 and record 6 holds 1200.
std::string TextOf(uint32_t recId)
{
    std::string text;
    for (uint32_t i = 0; i < recId * 20; ++i)
        text += kTextMarker;
    return text;
}
// A catalogue text long enough for "TextValue".
std::string CatalogueText()
{
    // The marker has 15 characters, so the loop stops after 80 copies at exactly 1200.
    std::string text;
    while (text.size() < 1200)
        text += kCatalogueMarker;
    return text;
}

class BlobUpgradeTest : public DatabaseFormatTest
{
protected:
    // "shop" at format 576 with table "a" of kBlobRecords records: record r holds in
    // "b" (BLOB) and "p" (Picture) BlobBytes(r) and in "t" (Text) TextOf(r); record 2
    // is NULL in all three, record 3 empty. The catalogue holds CatalogueText() in
    // "TextValue". The data and the structure are encrypted with the keys given, in
    // the layout of format 2.4.
    void MakeBlobShop(const char* dataKey, const char* structureKey)
    {
        const smart_ptr<Database> database = NewDatabase("shop");
        const smart_ptr<I_TableEx> table = database->CreateTableEx(String("a"), kPermanent, kStorage_Default, 1);
        table->CreateField(String("b"), kBlob, 0, nullptr);
        table->CreateField(String("t"), kText, 0, nullptr);
        table->CreateField(String("p"), kPicture, 0, nullptr);
        for (uint32_t r = 1; r <= kBlobRecords; ++r)
        {
            table->SetBlank(kWrite);
            // Record 2 is added straight after SetBlank, and its untouched fields stay NULL.
            // Record 3 does write, but zero bytes and an empty string, which must remain distinct
            // from NULL.
            if (r != 2)
            {
                const std::string bytes = r == 3 ? std::string() : BlobBytes(r);
                for (const char* name : {"b", "p"})
                    BlobOf(*table, name).WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
                // The temporary from TextOf lives until the end of the full statement, so the
                // pointer from c_str stays valid while it is used.
                table->get_Field(String("t"))->get_Value(kWrite)->put_String(String(r == 3 ? "" : TextOf(r).c_str()));
            }
            table->AddRecord();
        }
        Catalogue(*database).SetPropertyText(Storable(*database), kLongProperty, String(CatalogueText().c_str()));
        // Values are written first and encrypted afterwards, so Encrypt has existing content to
        // convert.
        if (dataKey)
            database->Encrypt(Key(dataKey));
        if (structureKey)
            database->EncryptStructure(Key(structureKey));
        database->Flush();
        // Without a key there are no ciphers and both layouts are plain, so nothing needs
        // rewriting.
        if (dataKey)
            for (const char* name : {"b", "t", "p"})
                StoreAsFormat24(*table->get_Field(String(name)));
        // This catalogue column falls under the structure key, not the data key, hence its
        // separate condition.
        if (structureKey)
            StoreAsFormat24(*database->get_Table(String("sysItem"))->get_Field(String("TextValue")));
        database->Close();
        // Only after Close, because the header is patched directly in the file. 576 is the version
        // whose upgrade includes "24_25", the step that converts this layout.
        PatchVersion(576);
    }

    // This overload hides the one without parameters, so the base version is called by its
    // qualified name. Keys are handed over before Open, since the steps inside it already need
    // them; a null key is simply not set.
    smart_ptr<RecordingDatabase> Recording(const char* dataKey, const char* structureKey) const
    {
        const smart_ptr<RecordingDatabase> database = DatabaseFormatTest::Recording();
        if (dataKey)
            database->UseEncryptionKey(Key(dataKey));
        if (structureKey)
            database->UseStructureEncryptionKey(Key(structureKey));
        return database;
    }

    // Returns void because the ASSERT macros require it. A failed ASSERT leaves only this
    // function, and the calling test goes on.
    static void ExpectValues(Database& database)
    {
        const smart_ptr<I_TableEx> table = database.get_TableEx(String("a"));
        ASSERT_TRUE(table);
        ASSERT_EQ(table->get_RecordCount(), kBlobRecords);
        for (uint32_t r = 1; r <= kBlobRecords; ++r)
        {
            SCOPED_TRACE(r);
            ASSERT_TRUE(table->put_RecID(r));
            // NULL and empty both read back as zero bytes, so the separate get_IsNull check is
            // what tells records 2 and 3 apart.
            const std::string bytes = r == 2 || r == 3 ? std::string() : BlobBytes(r);
            for (const char* name : {"b", "p"})
            {
                EXPECT_EQ(table->get_Field(String(name))->get_IsNull(), r == 2) << name;
                std::string read(BlobOf(*table, name).get_DataSize(), '\0');
                // For an empty value, read[0] refers to the string's terminator, so the address is
                // valid even with a size of 0.
                BlobOf(*table, name).ReadData(&read[0], static_cast<uint32_t>(read.size()));
                EXPECT_EQ(read, bytes) << name;
            }
            EXPECT_EQ(table->get_Field(String("t"))->get_IsNull(), r == 2);
            EXPECT_EQ(test::Utf8(table->get_Field(String("t"))->get_Value()->get_String(-1)),
                      r == 2 || r == 3 ? std::string() : TextOf(r));
        }
        EXPECT_EQ(test::Utf8(Catalogue(database).GetPropertyText(Storable(database), kLongProperty, nullptr)),
                  CatalogueText());
    }

    // Whether some file of the database holds the bytes.
    bool FilesHold(const std::string& bytes) const
    {
        // Scans raw content, so the caller closes the database first. A marker counts only where
        // its bytes lie together in one file; since the values repeat it many times, one unbroken
        // copy is enough.
        for (const auto& file : FolderBytes(Folder()))
            if (file.second.find(bytes) != std::string::npos)
                return true;
        return false;
    }

    static I_FldBlob& BlobOf(I_Table& table, const char* name)
    {
        return *static_cast<I_FldBlob*>(table.get_Field(String(name))->QueryInterface(IID_I_FldBlob));
    }
    static smart_ptr<I_SchemaStorable> Storable(Database& database)
    {
        return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(&database));
    }
};

TEST_F(BlobUpgradeTest, ValuesStoredInTheLayoutOfFormat24ReadTheSameAfterTheUpgrade)
{
    // The keys vary independently, because data columns and catalogue texts are converted under
    // different ciphers.
    const struct
    {
        const char* name;
        const char* dataKey;
        const char* structureKey;
        bool readFirst; // the columns are read before the step
    } cases[] = {{"plain", nullptr, nullptr, false},
                 {"encrypted data", "secret", nullptr, false},
                 {"encrypted structure", nullptr, "frame", false},
                 {"both encrypted", "secret", "frame", false},
                 {"columns read before the step", "secret", nullptr, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeBlobShop(c.dataKey, c.structureKey);
        // Holds in every case, even with a key; it confirms that the setup really produced the
        // older layout before the upgrade is judged.
        EXPECT_TRUE(FilesHold(kBlobMarker)) << "format 2.4 keeps the segments plain";
        EXPECT_TRUE(FilesHold(Utf16(kCatalogueMarker)));
        {
            const smart_ptr<RecordingDatabase> database = Recording(c.dataKey, c.structureKey);
            // The hook runs in the middle of Open, after "varbinary" and just before the real
            // "24_25". It shows that the conversion still gives the right values when the columns
            // have been read beforehand.
            if (c.readFirst)
                database->before["24_25"] = [&]
                {
                    // What a column holds before its conversion is no first segment yet:
                    // only the raw numbers are read.
                    for (const char* name : {"b", "p"})
                    {
                        ZBlob& field = dynamic_cast<ZBlob&>(*database->get_Table(String("a"))->get_Field(String(name)));
                        // Reads go into a clone, so the field's own current value is not used as
                        // the target.
                        const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
                        for (uint32_t r = 1; r <= kBlobRecords; ++r)
                            field.ReadValue(r, value);
                    }
                };
            database->Open();
            ExpectValues(*database);
            database->Close();
        }
        EXPECT_EQ(FileVersion(), 608u);
        // With a data key, no plain marker may remain in any file of the folder, so a forgotten
        // plain copy would fail here too. Without one, the bytes must still be readable as they
        // are.
        EXPECT_EQ(FilesHold(kBlobMarker), c.dataKey == nullptr);
        EXPECT_EQ(FilesHold(Utf16(kTextMarker)), c.dataKey == nullptr);
        // Depends on the structure key alone: "encrypted data" leaves the catalogue text plain,
        // and "encrypted structure" hides it while the BLOB data stays plain.
        EXPECT_EQ(FilesHold(Utf16(kCatalogueMarker)), c.structureKey == nullptr);
        // Reads the values again without any conversion, so they must come from what the upgrade
        // stored and not from state left in memory.
        const smart_ptr<RecordingDatabase> again = Recording(c.dataKey, c.structureKey);
        again->Open();
        EXPECT_TRUE(again->steps.empty());
        ExpectValues(*again);
        again->Close();
        fs::remove_all(Folder());
        fs::create_directories(Folder());
    }
}

TEST_F(BlobUpgradeTest, AStepFailingAfterTheBlobConversionLeavesTheFilesAsTheyWere)
{
    MakeBlobShop("secret", "frame");
    const std::map<std::string, std::string> before = FolderBytes(Folder());
    {
        const smart_ptr<RecordingDatabase> database = Recording("secret", "frame");
        // "25_26" is the last step for version 576, so the BLOB files have already been rewritten
        // under the other cipher arrangement when the failure comes.
        database->failAt = "25_26";
        EXPECT_EQ(ErrorOf([&] { database->Open(); }).code, 0x80511u);
        EXPECT_EQ(database->steps, (std::vector<std::string>{"varbinary read", "24_25", "25_26"}));
    }
    // Compared outside the scope, once the failed database has been released.
    EXPECT_EQ(Changed(before, FolderBytes(Folder())), std::vector<std::string>());
    // Opening with the same keys and no failure shows that the restored files are still complete
    // and convertible.
    const smart_ptr<RecordingDatabase> database = Recording("secret", "frame");
    database->Open();
    ExpectValues(*database);
    database->Close();
}

} // namespace
} // namespace qmx
