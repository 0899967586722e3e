// Data and structure encryption of a database on disk with the real catalogue: what
// reaches the files, the keys each operation and each opening accepts, and the
// catalogue items and header fields that record them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "base/errors/xException.h"
#include "base/object/EncryptionKey.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

using test::ErrorOf;
using test::Utf8;

constexpr uint32_t kLong = 8;
constexpr uint32_t kVarChar = 20;
constexpr uint32_t kRecords = 40;
// Stored in field "s" of every record, so a single search of the raw data file tells whether
// records lie there in plain form.
constexpr const char* kMarker = "PLAINMARKER";
constexpr EValueAccess kWrite = EValueAccess(2);
constexpr ETableKind kPermanent = ETableKind(0);

smart_ptr<EncryptionKey> Key(const char* text)
{
    // The key is made of the characters without the closing zero: "secret" gives 6 bytes.
    return smart_ptr<EncryptionKey>(
        new EncryptionKey(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::strlen(text))));
}

// Reads the whole file without translating line ends. A file that cannot be opened gives an empty
// string, not an error.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double SecondsOf(const std::function<void()>& action)
{
    // The steady clock is used because changes to the system time cannot move it.
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Most tests follow one pattern: make the shop, close it, open it again with some keys, and
// compare both the records and the raw bytes of the files. The keys live in the database object,
// so each new object has to be given them again.
class DatabaseEncryptionTest : public test::CatalogueFixture
{
protected:
    // "shop" with tables "a" and "b", each with kRecords records (n, s).
    smart_ptr<Database> NewShop()
    {
        smart_ptr<Database> database = NewDatabase("shop");
        for (const char* name : {"a", "b"})
        {
            const smart_ptr<I_TableEx> table = database->CreateTableEx(String(name), kPermanent, kStorage_Default, 1);
            table->CreateField(String("n"), kLong, 0x0002, nullptr);
            table->CreateField(String("s"), kVarChar, 0, nullptr);
            for (uint32_t i = 1; i <= kRecords; ++i)
            {
                table->SetBlank(kWrite);
                // Field "n" repeats the record's number, which lets ExpectRecords() check each
                // value by its position alone.
                table->get_Field(String("n"))->get_Value(kWrite)->put_Long(static_cast<int32_t>(i));
                table->get_Field(String("s"))->get_Value(kWrite)->put_String(String(kMarker));
                table->AddRecord();
            }
        }
        // Brings the records into the files before a test changes any key.
        database->Flush();
        return database;
    }

    // The database at "shop" opened with the keys given (none for null).
    smart_ptr<Database> Reopen(const char* dataKey, const char* structureKey = nullptr)
    {
        // Keys are handed over before Open(), because opening is what checks them. A key that does
        // not fit throws from here, so callers wrap this function in ErrorOf().
        smart_ptr<Database> database = MakeDatabase("shop");
        if (dataKey)
            database->UseEncryptionKey(Key(dataKey));
        if (structureKey)
            database->UseStructureEncryptionKey(Key(structureKey));
        database->Open();
        return database;
    }

    static void ExpectRecords(Database& database)
    {
        for (const char* name : {"a", "b"})
        {
            const smart_ptr<I_TableEx> table = database.get_TableEx(String(name));
            // A failed ASSERT leaves only this helper, not the test that called it.
            ASSERT_TRUE(table) << name;
            ASSERT_EQ(table->get_RecordCount(), kRecords) << name;
            for (uint32_t i = 1; i <= kRecords; ++i)
            {
                // Record IDs run from 1 in the order of insertion, so record i must hold n = i.
                ASSERT_TRUE(table->put_RecID(i));
                EXPECT_EQ(table->get_Field(String("n"))->get_Value()->get_Long(), static_cast<int32_t>(i)) << name;
                EXPECT_EQ(Utf8(table->get_Field(String("s"))->get_Value()->get_String(-1)), kMarker) << name;
            }
        }
    }

    static int32_t Flag(Database& database)
    {
        // Reads the stored catalogue item and not the object's own state, so it shows what the
        // next opening will find.
        return Catalogue(database).GetPropertyAsLong(smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(&database)),
                                                     kSysItem_DbIsEncrypted, nullptr);
    }
    static std::string Example(Database& database)
    {
        return Utf8(Catalogue(database).GetProperty(
            smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(&database)), kSysItem_DbEncryptedExample,
            nullptr));
    }

    // Text is stored as UTF-16, little-endian here.
    bool DataFileHoldsMarker() const
    {
        // Puts a zero byte behind each character, so the marker starts as 'P', 0, 'L', 0. The
        // braces build a two-character string, which keeps the zero; a C string would end at it.
        std::string utf16;
        for (const char* c = kMarker; *c; ++c)
            utf16 += std::string{*c, '\0'};
        return FileBytes(PathOf("shop.dat")).find(utf16) != std::string::npos;
    }
    static bool ListsField(const I_Table& table, const char* name)
    {
        const Encryptable_Imp& keys = dynamic_cast<const Encryptable_Imp&>(table);
        // Positions in the list start at 1, so 0 means the field is not among the table's
        // children.
        return keys.get_Childs()->FindIndex(dynamic_cast<Encryptable_Imp*>(table.get_Field(String(name)).get())) != 0;
    }
    // The database header's IsStructureEncrypted and key-check length.
    std::pair<uint32_t, uint32_t> HeaderKeyFields() const
    {
        const std::string bytes = FileBytes(PathOf("shop.zdb"));
        // Two neighbouring 2-byte numbers, at bytes 1036 and 1038 of the file.
        return {Ordered(bytes, 1024 + 12, 2, false), Ordered(bytes, 1024 + 14, 2, false)};
    }
    // A copy of the first 80 header bytes, taken to show that a refused operation has written
    // nothing there.
    std::string HeaderBytes() const { return FileBytes(PathOf("shop.zdb")).substr(1024, 80); }
};

// Goes through the full round: plain, encrypted, opened with the key, decrypted, and opened
// without one. The inner blocks let each database object go before the next one opens the same
// files.
TEST_F(DatabaseEncryptionTest, EncryptingADatabaseRewritesItsTablesUnderTheKeyAndDecryptingUndoesIt)
{
    {
        const smart_ptr<Database> database = NewShop();
        EXPECT_EQ(database->get_Childs()->get_Count(), 2u) << "both user tables, no system table";
        EXPECT_TRUE(ListsField(*database->get_Table(String("a")), "n"));
        EXPECT_TRUE(ListsField(*database->get_Table(String("a")), "s"));
        // The key is given to the database alone, and the tables below it follow.
        database->Encrypt(Key("secret"));
        EXPECT_TRUE(database->get_IsEncrypted());
        EXPECT_TRUE(database->RequiresEncryptionKey());
        // The database holds the key itself, so it may still be encrypted, while its tables may
        // not.
        EXPECT_TRUE(database->CanBeEncrypted());
        for (const char* name : {"a", "b"})
        {
            const smart_ptr<I_Table> table = database->get_Table(String(name));
            const I_Encryptable& ciphers = *static_cast<I_Encryptable*>(table->QueryInterface(IID_I_Encryptable));
            EXPECT_TRUE(ciphers.get_IsEncrypted()) << name;
            EXPECT_FALSE(ciphers.CanBeEncrypted()) << name << " is encrypted under the database";
        }
        EXPECT_EQ(Flag(*database), 1);
        // The key-check text, eight characters long, by which a later key can be judged without
        // reading any table.
        EXPECT_EQ(Example(*database).size(), 8u);
        // The records must stay readable through the same open object, without closing and opening
        // again.
        ExpectRecords(*database);
        database->Close();
    }
    // Looked at only after Close(), when all pages have reached the file.
    EXPECT_FALSE(DataFileHoldsMarker());
    {
        const smart_ptr<Database> database = Reopen("secret");
        ExpectRecords(*database);
        EXPECT_EQ(database->get_Childs()->get_Count(), 2u) << "tables read from the file are children too";
        EXPECT_EQ(ErrorOf([&] { database->Decrypt(Key("wrong")); }).code, 0x61502u);
        EXPECT_TRUE(database->get_IsEncrypted()) << "a wrong key changes nothing";
        database->Decrypt(Key("secret"));
        EXPECT_FALSE(database->get_IsEncrypted());
        EXPECT_EQ(Flag(*database), 0);
        // Decrypting also empties the key-check text, so nothing is left for a later key to be
        // compared with.
        EXPECT_EQ(Example(*database), "");
        database->Close();
    }
    // The records were written back in plain form; changing the flag alone would leave the marker
    // unfindable.
    EXPECT_TRUE(DataFileHoldsMarker());
    const smart_ptr<Database> database = Reopen(nullptr);
    ExpectRecords(*database);
    database->Close();
}

TEST_F(DatabaseEncryptionTest, KeysThatDoNotFitTheObjectAreRefusedBeforeAnythingChanges)
{
    const smart_ptr<Database> database = NewShop();
    const smart_ptr<I_Table> table = database->get_Table(String("a"));
    I_Encryptable& tableKeys = *static_cast<I_Encryptable*>(table->QueryInterface(IID_I_Encryptable));
    I_Encryptable& fieldKeys =
        *static_cast<I_Encryptable*>(table->get_Field(String("s"))->QueryInterface(IID_I_Encryptable));
    // An object with no bytes in it, which is a different input from a null pointer.
    const smart_ptr<EncryptionKey> empty(new EncryptionKey(nullptr, 0));

    EXPECT_EQ(ErrorOf([&] { database->Decrypt(Key("secret")); }).code, 0x61503u) << "decrypting a plain object";
    // Code 0 stands for no error: a null key for a plain structure is accepted.
    EXPECT_EQ(ErrorOf([&] { database->UseStructureEncryptionKey(nullptr); }).code, 0u);
    // A table under a database does not hold a key of its own, so it cannot be given one.
    EXPECT_EQ(ErrorOf([&] { tableKeys.UseEncryptionKey(Key("secret")); }).code, 0x61504u) << "not a root";
    database->ChangeEncryptionKey(empty, empty);
    EXPECT_FALSE(database->get_IsEncrypted()) << "two empty keys do nothing";

    // Makes the field an encryption root by itself. Neither the table nor the database above it
    // may then be encrypted, since the field would end up under two keys.
    fieldKeys.Encrypt(Key("field"));
    EXPECT_TRUE(fieldKeys.RequiresEncryptionKey());
    EXPECT_EQ(ErrorOf([&] { tableKeys.Encrypt(Key("table")); }).code, 0x61503u) << "a root below";
    EXPECT_EQ(ErrorOf([&] { database->Encrypt(Key("db")); }).code, 0x61503u) << "a root two levels below";
    EXPECT_FALSE(tableKeys.get_IsEncrypted());
    EXPECT_FALSE(database->get_IsEncrypted());
    EXPECT_FALSE(tableKeys.CanBeEncrypted());
    // Takes the inner root away again; without this the database could not be encrypted below.
    fieldKeys.Decrypt(Key("field"));

    database->ChangeEncryptionKey(empty, Key("secret"));
    EXPECT_TRUE(database->get_IsEncrypted()) << "an empty old key is no key: the plain database is encrypted";
    const test::ThrownError reEncrypted = ErrorOf([&] {
        EXPECT_GE(SecondsOf([&] { database->Encrypt(Key("other")); }), 1.0);
    });
    EXPECT_EQ(reEncrypted.code, 0x61502u) << "no old key for an encrypted root";
    // The error is caught inside the timed action, so the clock covers the whole refusal. A key
    // check that fails takes at least one second.
    EXPECT_GE(SecondsOf([&] { EXPECT_EQ(ErrorOf([&] { database->VerifyEncryptionKey(nullptr); }).code, 0x61502u); }),
              1.0);
    database->VerifyEncryptionKey(Key("secret"));
    // With the right old key the change goes through, and the records must then be readable under
    // the new one.
    database->ChangeEncryptionKey(Key("secret"), Key("other"));
    ExpectRecords(*database);
    database->Close();
}

TEST_F(DatabaseEncryptionTest, AnObjectStoredAsEncryptedWhoseKeyCheckTextWasEmptiedTakesNoKey)
{
    const smart_ptr<Database> database = NewShop();
    const smart_ptr<I_Field> field = database->get_Table(String("b"))->get_Field(String("s"));
    I_Encryptable& keys = *static_cast<I_Encryptable*>(field->QueryInterface(IID_I_Encryptable));
    // Only this one field is encrypted, so the flag and the key-check text belong to the field's
    // own catalogue item.
    keys.Encrypt(Key("field"));
    const smart_ptr<I_SchemaStorable> item(static_cast<I_SchemaStorable*>(field->QueryInterface(IID_I_SchemaStorable)));
    EXPECT_EQ(Catalogue(*database).GetPropertyAsLong(item, kSysItem_IsEncrypted, nullptr), 1);
    // The flag stays 1 while the text is emptied. An empty text must not be taken to mean that no
    // key is needed.
    Catalogue(*database).SetProperty(item, kSysItem_EncryptedExample, String());
    // Even the right key is refused, since there is nothing left to compare it with.
    for (const char* key : {"field", "anything"})
        EXPECT_EQ(ErrorOf([&] { keys.UseEncryptionKey(Key(key)); }).code, 0x61502u) << key;
    database->Close();
}

// The steps build on one another: the plain shop is opened twice, encrypted by the second opening,
// and then opened with three keys. The rows of both lists must keep their order.
TEST_F(DatabaseEncryptionTest, OpeningChecksTheDataKeyAndClosesAgainWhenItDoesNotFit)
{
    {
        const smart_ptr<Database> database = NewShop();
        database->Close();
    }
    const struct
    {
        const char* what;
        const char* key;
        uint32_t code;
    } plain[] = {{"a key for a plain database", "secret", 0x61501}, {"no key", nullptr, 0}};
    for (const auto& c : plain)
    {
        smart_ptr<Database> database = MakeDatabase("shop");
        if (c.key)
            database->UseEncryptionKey(Key(c.key));
        EXPECT_EQ(ErrorOf([&] { database->Open(); }).code, c.code) << c.what;
        // An opening that fails must leave the database closed, so open goes together with code 0.
        EXPECT_EQ(database->get_IsOpen(), c.code == 0) << c.what;
        if (database->get_IsOpen())
        {
            // Reached only in the row without a key. The rows of the second list need the
            // encryption made here.
            database->Encrypt(Key("secret"));
            database->Close();
        }
    }
    const struct
    {
        const char* what;
        const char* key;
        uint32_t code;
    } encrypted[] = {{"no key", nullptr, 0x61502}, {"a wrong key", "wrong", 0x61502}, {"the key", "secret", 0}};
    // The two refused rows come first; the row with the right key then changes the catalogue,
    // after which no key opens this database.
    for (const auto& c : encrypted)
    {
        smart_ptr<Database> database = MakeDatabase("shop");
        if (c.key)
            database->UseEncryptionKey(Key(c.key));
        EXPECT_EQ(ErrorOf([&] { database->Open(); }).code, c.code) << c.what;
        EXPECT_EQ(database->get_IsOpen(), c.code == 0) << c.what;
        if (database->get_IsOpen())
        {
            ExpectRecords(*database);
            // An emptied key-check text of a database stored as encrypted fits no key.
            Catalogue(*database).SetProperty(smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(database.get())),
                                             kSysItem_DbEncryptedExample, String());
            database->Close();
        }
    }
    smart_ptr<Database> emptied = MakeDatabase("shop");
    emptied->UseEncryptionKey(Key("anything"));
    // The stored flag still says encrypted, so opening refuses the key.
    EXPECT_EQ(ErrorOf([&] { emptied->Open(); }).code, 0x61502u);
    EXPECT_FALSE(emptied->get_IsOpen());
}

// The structure has a key of its own, apart from the data key: here the data stays plain, and the
// database is opened with a structure key alone.
TEST_F(DatabaseEncryptionTest, AnEncryptedStructureNeedsItsKeyAndTheHeaderRecordsIt)
{
    {
        const smart_ptr<Database> database = NewShop();
        database->EncryptStructure(Key("frame"));
        EXPECT_TRUE(database->get_IsStructureEncrypted());
        // Read from the file while the database is still open. The pair is the encryption flag and
        // the length of the key-check text, 1 and 8.
        EXPECT_EQ(HeaderKeyFields(), std::make_pair(1u, 8u)) << "written at once";
        const std::string header = HeaderBytes();
        EXPECT_EQ(ErrorOf([&] { database->ChangeStructureEncryptionKey(Key("wrong"), Key("new")); }).code, 0x61502u);
        // A missing old key is refused with the same code as a wrong one.
        EXPECT_EQ(ErrorOf([&] { database->ChangeStructureEncryptionKey(nullptr, Key("new")); }).code, 0x61502u);
        EXPECT_EQ(HeaderBytes(), header) << "a refused key leaves the header";
        database->Close();
    }
    // The error comes from Open() inside Reopen(), so no database object is returned in these two
    // lines.
    EXPECT_EQ(ErrorOf([&] { Reopen(nullptr); }).code, 0x61502u);
    EXPECT_EQ(ErrorOf([&] { Reopen(nullptr, "wrong"); }).code, 0x61502u);
    {
        const smart_ptr<Database> database = Reopen(nullptr, "frame");
        ExpectRecords(*database);
        database->VerifyStructureEncryptionKey(Key("frame"));
        // Only the new key is used for the next opening, so the change must have reached the
        // header by then.
        database->ChangeStructureEncryptionKey(Key("frame"), Key("other"));
        database->Close();
    }
    {
        const smart_ptr<Database> database = Reopen(nullptr, "other");
        ExpectRecords(*database);
        database->DecryptStructure(Key("other"));
        // Both fields go back to 0, flag and length together.
        EXPECT_EQ(HeaderKeyFields(), std::make_pair(0u, 0u));
        database->Close();
    }
    const smart_ptr<Database> database = Reopen(nullptr);
    ExpectRecords(*database);
    // A key offered to a plain structure has a different code from a wrong key, the same one as a
    // key offered to plain data.
    EXPECT_EQ(ErrorOf([&] { database->VerifyStructureEncryptionKey(Key("other")); }).code, 0x61501u);
    database->Close();
}

TEST_F(DatabaseEncryptionTest, AClosedDatabaseRefusesEveryKeyChangeAndStaysAsItWas)
{
    {
        const smart_ptr<Database> encrypted = NewShop();
        // An encrypted structure gives the two calls that need an old structure key something to
        // work on.
        encrypted->EncryptStructure(Key("frame"));
        encrypted->Close();
    }
    // The calls that need the old structure key pass the right one, "frame", so only the closed
    // state can be the reason for the refusal.
    const struct
    {
        const char* what;
        std::function<void(Database&)> call;
    } cases[] = {
        {"Encrypt", [](Database& d) { d.Encrypt(Key("secret")); }},
        {"ChangeEncryptionKey to a key", [](Database& d) { d.ChangeEncryptionKey(nullptr, Key("secret")); }},
        {"Decrypt", [](Database& d) { d.Decrypt(Key("secret")); }},
        {"EncryptStructure", [](Database& d) { d.EncryptStructure(Key("other")); }},
        {"DecryptStructure", [](Database& d) { d.DecryptStructure(Key("frame")); }},
        {"ChangeStructureEncryptionKey", [](Database& d) { d.ChangeStructureEncryptionKey(Key("frame"), Key("new")); }},
    };
    const std::string header = HeaderBytes();
    for (const auto& c : cases)
    {
        // A database never opened has not read its header, while one closed after use has. Both
        // must refuse, which makes twelve passes in all.
        for (bool wasOpen : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (wasOpen ? ", closed after use" : ", never opened"));
            smart_ptr<Database> database = wasOpen ? Reopen(nullptr, "frame") : MakeDatabase("shop");
            if (wasOpen)
                database->Close();
            // Taken from the object instead of written as a constant, because the test only
            // requires that the refused call does not change it.
            const bool structureKept = database->get_IsStructureEncrypted();
            const test::ThrownError refused = ErrorOf([&] { c.call(*database); });
            // The code reports the closed database and not the key, and the parameter names its
            // path.
            EXPECT_EQ(refused.code, 0x59505u);
            EXPECT_EQ(refused.param, Utf8(*database->get_Location()->get_Path()));
            EXPECT_FALSE(database->get_IsEncrypted());
            EXPECT_EQ(database->get_IsStructureEncrypted(), structureKept);
            EXPECT_FALSE(database->get_IsOpen());
            // The same header after each pass shows that nothing was written to the file in
            // between.
            EXPECT_EQ(HeaderBytes(), header);
            // The data stays plain and the structure under its one key.
            const smart_ptr<Database> reopened = Reopen(nullptr, "frame");
            ExpectRecords(*reopened);
            EXPECT_FALSE(reopened->get_IsEncrypted());
            // Closed at once, since the next pass opens the same files.
            reopened->Close();
        }
    }
    EXPECT_TRUE(DataFileHoldsMarker());
}

TEST_F(DatabaseEncryptionTest, AConvertedFieldKeepsTheEncryptionAndADroppedOneLeavesTheTable)
{
    const smart_ptr<Database> database = NewShop();
    database->Encrypt(Key("secret"));
    const smart_ptr<I_Table> table = database->get_Table(String("a"));
    const Encryptable_Imp& tableKeys = dynamic_cast<const Encryptable_Imp&>(*table);
    // The new type is 13, read back as a double at the end of the test. Conversion makes a new
    // field object, which must be put under the database's key in place of the old one.
    const smart_ptr<I_Field> converted = table->ConvertField(table->get_Field(String("n")), 13, 0, nullptr);
    const I_EncryptableEx& fieldKeys =
        *static_cast<I_EncryptableEx*>(converted->QueryInterface(IID_I_EncryptableEx));
    EXPECT_TRUE(fieldKeys.get_IsEncrypted());
    EXPECT_FALSE(fieldKeys.get_EncryptionRoot());
    // Counted after the conversion, so the difference below comes from the dropped field alone.
    const uint32_t children = tableKeys.get_Childs()->get_Count();
    EXPECT_TRUE(ListsField(*table, "n")) << "the converted field takes the old one's place";
    table->DropField(table->get_Field(String("s")));
    // A dropped field left in the list would still be visited by later key changes.
    EXPECT_EQ(tableKeys.get_Childs()->get_Count(), children - 1);
    database->Close();
    // Opening afresh shows that the converted values were stored so that the same key can read
    // them.
    const smart_ptr<Database> reopened = Reopen("secret");
    const smart_ptr<I_Table> again = reopened->get_Table(String("a"));
    ASSERT_TRUE(again->put_RecID(7));
    // Record 7 was written with n = 7, so after the conversion it must read 7.0.
    EXPECT_EQ(again->get_Field(String("n"))->get_Value()->get_Double(), 7.0);
    reopened->Close();
}

} // namespace
} // namespace qmx
