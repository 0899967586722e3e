// A table's own catalogue items and its reading back from them: the round trip
// through closing and reopening, the kind and structure items, static tables
// matched against the catalogue, missing files, and the encryption item codes.
#include <sys/stat.h>

#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/PropertyContainer.h"
#include "base/object/EncryptionKey.h"
#include "base/sets/BitSet.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/catalogue/StoredProperty.h"
#include "engine/schema/tables/Table.h"
#include "engine/storage/crypto/Encryptor.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/support/SetIds.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

constexpr ETableKind kPermanent = ETableKind(0);
constexpr ETableKind kTemporary = ETableKind(1);

// A null field gives "(none)", so an expectation on a missing field fails with a readable name
// before the ASSERT after it stops the test.
std::string Name(const smart_ptr<I_Field>& field)
{
    return field ? test::Utf8(field->get_Name()) : std::string("(none)");
}

// The counter is global and keeps its value from earlier tests, so tests take it before a step and
// compare the difference, never the total.
int64_t Warnings()
{
    return gKernelStatistics.Get(Kernel_Statistics::kWarnings);
}

class TableSchemaTest : public test::CatalogueFixture
{
protected:
    static smart_ptr<I_TableEx> NewTable(Database& database, const char* name, ETableKind kind = kPermanent)
    {
        return database.CreateTableEx(String(name), kind, kStorage_Default, 1);
    }

    // Reads one catalogue item of the table through its I_SchemaStorable side. found may be null
    // when the caller cares for the value only; it is needed where 0 is a proper value and must be
    // told apart from a missing item.
    static int32_t Item(Database& database, const smart_ptr<I_TableEx>& table, SysItemKind kind, bool* found)
    {
        I_SchemaStorable* self = static_cast<I_SchemaStorable*>(table->QueryInterface(IID_I_SchemaStorable));
        return Catalogue(database).GetPropertyAsLong(smart_ptr<I_SchemaStorable>(self), kind, found);
    }

    // The database reopened from its files.
    smart_ptr<Database> Reopen(const char* name)
    {
        // MakeDatabase only makes the object and Open reads the files. The static table test
        // relies on this gap: it declares its table between the two calls.
        smart_ptr<Database> database = MakeDatabase(name);
        database->Open();
        return database;
    }
};

// The first database is filled and closed in its own scope, so the second object can take its
// state only from the files. A dropped field leaves a gap in the IDs, which shows that IDs are
// stored and not counted again from the positions.
TEST_F(TableSchemaTest, ATableWithItsFieldsSurvivesClosingAndReopening)
{
    int32_t id = 0;
    {
        const smart_ptr<Database> database = NewDatabase("roundtrip");
        NewTable(*database, "Other");
        const smart_ptr<I_TableEx> table = NewTable(*database, "Customers");
        id = table->get_ID();
        table->CreateField(String("Name"), 20, 0x0001, nullptr);
        // Name has taken ID 3, after the built-in fields 1 and 2, so Scratch gets 4, Age 5 and
        // Balance 6. Dropping Scratch below leaves 4 unused.
        const smart_ptr<I_Field> dropped = table->CreateField(String("Scratch"), 8, 0, nullptr);
        table->CreateField(String("Age"), 8, 0x0002, nullptr);
        table->CreateField(String("Balance"), 13, 0, nullptr);
        table->DropField(dropped);
        // The value is put into the field first; AddRecord then stores what the fields hold as
        // record 1.
        table->get_Field(String("Age"))->get_Value(EValueAccess(2))->put_Long(41);
        table->AddRecord();
        I_SchemaStorable_Impl& part = dynamic_cast<I_SchemaStorable_Impl&>(*table);
        const smart_ptr<StoredProperty> owner(new StoredProperty(String("owner")));
        owner->put_String(String("sales"));
        // The property goes into the container before WriteToSchema is called, so that the write
        // takes it along to the catalogue.
        part.GetProperties()->Add(smart_ptr<I_Property>(owner.get()));
        part.WriteToSchema(false);
        database->Close();
    }
    const smart_ptr<Database> database = Reopen("roundtrip");
    ASSERT_EQ(database->get_TableCount(), 2u);
    const smart_ptr<I_TableEx> table = database->get_TableEx(String("Customers"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->get_ID(), id);
    EXPECT_FALSE(table->get_IsStatic());
    ASSERT_EQ(table->get_FieldCount(), 3u);
    // Positions close up after the drop while IDs do not: position 2 is Age with ID 5, not 4.
    const struct
    {
        const char* name;
        uint16_t id;
        uint32_t type;
    } fields[] = {{"Name", 3, 20}, {"Age", 5, 8}, {"Balance", 6, 13}};
    for (uint16_t i = 0; i < 3; ++i)
    {
        // Positions count from 1, the array from 0. The uint16_t cast picks the look-up by
        // position.
        const smart_ptr<I_Field> field = table->get_Field(static_cast<uint16_t>(i + 1));
        EXPECT_EQ(Name(field), fields[i].name) << "position " << i + 1;
        ASSERT_TRUE(field);
        EXPECT_EQ(field->get_ID(), fields[i].id) << fields[i].name;
        EXPECT_EQ(field->get_Type(), fields[i].type) << fields[i].name;
    }
    // The flags given at creation come back as properties: 0x0001 made Name nullable and 0x0002
    // made Age indexed.
    EXPECT_TRUE(table->get_Field(String("Name"))->get_Nullable());
    EXPECT_TRUE(table->get_Field(String("Age"))->get_Indexed());
    EXPECT_EQ(database->get_IndexCount(), 1u) << "the catalogue's own five indexes are left out";
    ASSERT_EQ(table->get_RecordCount(), 1u);
    // Positioning on the record loads it, so the 41 checked next has come from the table's files
    // and not from a value left in memory.
    ASSERT_TRUE(table->put_RecID(1));
    EXPECT_EQ(table->get_Field(String("Age"))->get_Value()->get_Long(), 41);
    // The new ID is 6 + 1 = 7. The free ID 4 is not handed out again.
    EXPECT_EQ(table->CreateField(String("Added"), 8, 0, nullptr)->get_ID(), 7u) << "largest id + 1";
    const smart_ptr<PropertyContainer> properties = dynamic_cast<I_SchemaStorable_Impl&>(*table).GetProperties();
    // A count of 1 shows that only the added property comes back here; the table's own items, such
    // as its ID and structure, are not mixed in.
    ASSERT_EQ(properties->get_Count(), 1u);
    EXPECT_EQ(test::Utf8(properties->get_Property(1)->get_String()), "sales");
    EXPECT_EQ(test::Utf8(database->get_TableEx(String("Other"))->get_Name()), "Other");
    database->Close();
}

// Permanent and system tables differ in the kind item alone among those read here: it holds 0 for
// Plain and 2 for Audit. The temporary table is written by hand to show that even an explicit
// WriteToSchema leaves no table items.
TEST_F(TableSchemaTest, TheKindAndStructureItemsFollowTheTableAndATemporaryTableWritesNone)
{
    const smart_ptr<Database> database = NewDatabase("items");
    const struct
    {
        const char* name;
        ETableKind kind;
        int32_t lastAutoID;
    } cases[] = {{"Plain", kPermanent, 0}, {"Audit", kTblSystem, 2}};
    for (const auto& c : cases)
    {
        const smart_ptr<I_TableEx> table = NewTable(*database, c.name, c.kind);
        // For Plain the expected value is 0, which a missing item might give as well. Only found,
        // starting as false, proves that the item is there.
        bool found = false;
        EXPECT_EQ(Item(*database, table, kSysItem_LastAutoID, &found), c.lastAutoID) << c.name;
        EXPECT_TRUE(found) << c.name;
        EXPECT_EQ(Item(*database, table, kSysItem_TableStructure, nullptr), 1) << c.name;
        EXPECT_EQ(Item(*database, table, kSysItem_TableID, nullptr), table->get_ID()) << c.name;
        EXPECT_EQ(Item(*database, table, kSysItem_TableIsEncrypted, nullptr), 0) << c.name;
    }

    const smart_ptr<I_TableEx> temporary = NewTable(*database, "Scratch", kTemporary);
    ASSERT_TRUE(temporary->get_IsTemporary());
    I_SchemaStorable_Impl& part = dynamic_cast<I_SchemaStorable_Impl&>(*temporary);
    // Taken after the table was made and just before the write, so the difference of one record
    // belongs to WriteToSchema alone.
    const uint32_t records = Catalogue(*database).get_SysItem().get_Table()->get_RecordCount();
    part.WriteToSchema(false);
    EXPECT_EQ(Catalogue(*database).get_SysItem().get_Table()->get_RecordCount(), records + 1) << "its item only";
    // Starts as true so that the false expected below must have been set by the look-up.
    bool found = true;
    Item(*database, temporary, kSysItem_TableName, &found);
    EXPECT_FALSE(found);
    database->Close();

    // The system kind has to be read back from the item, since nothing declares the tables in this
    // second database.
    const smart_ptr<Database> reopened = Reopen("items");
    EXPECT_TRUE(reopened->get_TableEx(String("Audit"))->get_IsSystem());
    EXPECT_FALSE(reopened->get_TableEx(String("Plain"))->get_IsSystem());
    reopened->Close();
}

// The catalogue holds f and g while the program declares f and extra, so each side has one field
// the other lacks. The stored g is added to the table; the declared extra is reported and can be
// named afterwards by the check.
TEST_F(TableSchemaTest, AStaticTableIsMatchedByNameAgainstTheCatalogue)
{
    {
        const smart_ptr<Database> database = NewDatabase("static");
        const smart_ptr<I_TableEx> table = NewTable(*database, "T");
        table->CreateField(String("f"), 8, 0, nullptr);
        table->CreateField(String("g"), 20, 0, nullptr);
        database->Close();
    }
    // The mode is global, so it is saved here and put back once Open is done, to keep later tests
    // unaffected.
    const int32_t savedMode = gWarningsMode;
    gWarningsMode = 1;
    const smart_ptr<Database> database = MakeDatabase("static");
    // Declared before Open, which makes the table static: opening then matches it by name with the
    // stored T instead of making a second table.
    const smart_ptr<I_TableEx> table = database->CreateTableInstance(String("T"), kPermanent, kStorage_Default, 1);
    table->CreateField(String("f"), 8, 0, nullptr);
    table->CreateField(String("extra"), 8, 0, nullptr);
    ASSERT_TRUE(table->get_IsStatic());
    // Taken after the declarations, so that only the warnings of Open are counted.
    const int64_t before = Warnings();
    database->Open();
    gWarningsMode = savedMode;
    // "Static model : T.g was missed in static-way definitions.", then the declared
    // field without an item stops the table's reading with a logged error.
    EXPECT_EQ(Warnings(), before + 2);
    // g was never declared in this run. Its type 20 can only come from the catalogue.
    const smart_ptr<I_Field> made = table->get_Field(String("g"));
    ASSERT_TRUE(made) << "made from its stored type";
    EXPECT_EQ(made->get_Type(), 20u);
    // f and g both have items by now, so the error must name extra, the one declared field without
    // an item.
    const test::ThrownError error =
        test::ErrorOf([&] { dynamic_cast<Table&>(*table).Check_AllFields_Presented_In_Schema(2); });
    EXPECT_EQ(error.code, 0x8050Bu);
    EXPECT_EQ(error.param, "extra");
    database->Close();
}

// The catalogue still knows the table when its files are gone. Opening reports that once and makes
// new, empty files: the field is kept because it is described in the catalogue, the record is lost
// because it was in the files.
TEST_F(TableSchemaTest, ATableWhoseFilesWereDeletedIsReadBackEmpty)
{
    {
        const smart_ptr<Database> database = NewDatabase("lost");
        const smart_ptr<I_TableEx> table = NewTable(*database, "T");
        table->CreateField(String("f"), 8, 0, nullptr);
        table->AddRecord();
        // Removes the table's files but not its catalogue items, so the next open finds a table
        // that is described and has no files.
        table->get_Storage()->ThrowOut();
        database->Close();
    }
    const int64_t before = Warnings();
    const smart_ptr<Database> database = Reopen("lost");
    EXPECT_EQ(Warnings(), before + 1) << "the missing files are reported";
    const smart_ptr<I_TableEx> table = database->get_TableEx(String("T"));
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->get_Storage()->get_Exists());
    EXPECT_EQ(table->get_RecordCount(), 0u);
    EXPECT_EQ(table->get_FieldCount(), 1u);
    // Adding a record proves that the newly made files can be written to, not merely that they
    // exist.
    table->AddRecord();
    EXPECT_EQ(table->get_RecordCount(), 1u);
    database->Close();
}

// The same loss as above, but the database may not write. The table stays listed without files,
// and opening must not fail as a whole.
TEST_F(TableSchemaTest, MissingFilesOfAReadOnlyDatabaseAreReportedAndNotMade)
{
    {
        const smart_ptr<Database> database = NewDatabase("lostro");
        const smart_ptr<I_TableEx> table = NewTable(*database, "T");
        table->CreateField(String("f"), 8, 0, nullptr);
        table->get_Storage()->ThrowOut();
        database->Close();
    }
    // With the write permission taken from all four database files, the database opens as
    // read-only.
    for (const char* file : {"lostro.zdb", "lostro.dat", "lostro.blb", "lostro.ind"})
        ASSERT_EQ(0, chmod(PathOf(file).c_str(), 0444));
    // File modes do not stop the root user, so the check runs without privileges. The lambda
    // answers with text: empty means success, anything else says which step went wrong and is
    // printed by the expectation below.
    const std::string failure = test::RunAsUnprivileged(
        [this]() -> std::string
        {
            const int64_t before = Warnings();
            const smart_ptr<Database> database = Reopen("lostro");
            // Checked first, because the warning count and the missing files mean nothing if the
            // database was opened writable.
            if (!database->get_IsReadOnly())
                return "opened writable";
            // The missing files, then the refusal logged by the database's reading.
            if (Warnings() != before + 2)
                return "warnings: " + std::to_string(Warnings() - before);
            const smart_ptr<I_TableEx> table = database->get_TableEx(String("T"));
            // Both parts matter: the table must still be found, and its storage must still say
            // that no files exist.
            if (!table || table->get_Storage()->get_Exists())
                return "files were made";
            database->Close();
            return "";
        });
    EXPECT_EQ(failure, "");
}

TEST_F(TableSchemaTest, EncryptionItemCodesAreTheTablesOwnAndAnUnknownOneIsRefused)
{
    const smart_ptr<Database> database = NewDatabase("codes");
    Table& table = dynamic_cast<Table&>(*NewTable(*database, "T"));
    EXPECT_EQ(table.ItemKindFromCode(Encryptable_Imp::kItemIsEncrypted), 53);
    EXPECT_EQ(table.ItemKindFromCode(Encryptable_Imp::kItemEncryptedExample), 54);
    try
    {
        // The cast forces in a value that is not one of the item codes accepted here, to reach the
        // refusal.
        table.ItemKindFromCode(static_cast<Encryptable_Imp::ItemCode>(2));
        // Reached only when nothing was thrown; without this line a silent acceptance would pass
        // the test.
        ADD_FAILURE() << "accepted";
    }
    catch (const xException& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x99000u);
        EXPECT_EQ(test::Utf8(e.get_Param(1)), "Invalid enum value specified in Table::ItemKindFromCode()");
    }
    database->Close();
}

// Only the catalogue items are made to say "encrypted"; the table's files stay plain. That is
// enough to test the refusal, because a wrong key is found out against the stored example and the
// table must then be usable as before.
TEST_F(TableSchemaTest, ATableStoredAsEncryptedNeedsItsKeyAndAWrongKeyLeavesItOpen)
{
    // The keys are plain bytes without a closing zero, so their length 5 is passed along with
    // them.
    const uint8_t right[] = {'r', 'i', 'g', 'h', 't'};
    const uint8_t wrong[] = {'w', 'r', 'o', 'n', 'g'};
    {
        const smart_ptr<Database> database = NewDatabase("secret");
        const smart_ptr<I_TableEx> table = NewTable(*database, "T");
        table->CreateField(String("f"), 8, 0, nullptr);
        table->AddRecord();
        // The items an encryption with a key of the table's own leaves behind.
        const smart_ptr<I_Encryptor> encryptor = CreateEncryptor(
            kEncryptorBlowfish, smart_ptr<EncryptionKey>(new EncryptionKey(right, 5)), I_Encryptor::kEncrypt);
        const smart_ptr<I_SchemaStorable> self(
            static_cast<I_SchemaStorable*>(table->QueryInterface(IID_I_SchemaStorable)));
        // The flag and the example belong together: the flag makes the table ask for a key, and
        // the example is what a given key is tried against.
        Catalogue(*database).SetProperty(self, kSysItem_TableIsEncrypted, 1);
        // The example is passed with its length, so a zero byte within the encrypted bytes does
        // not cut it short.
        Catalogue(*database).SetProperty(
            self, kSysItem_TableEncryptedExample,
            String().setTo(encryptor->GetExampleString(), static_cast<int32_t>(encryptor->GetExampleLength())));
        database->Close();
    }
    const smart_ptr<Database> database = Reopen("secret");
    Table& table = dynamic_cast<Table&>(*database->get_TableEx(String("T")));
    EXPECT_TRUE(table.RequiresEncryptionKey()) << "an encryption root";
    // Given the wrong key, the call must throw. The example was encrypted with the other key, so
    // the two cannot agree.
    const test::ThrownError error =
        test::ErrorOf([&] { table.UseEncryptionKey(smart_ptr<EncryptionKey>(new EncryptionKey(wrong, 5))); });
    EXPECT_EQ(error.code, 0x61502u);
    EXPECT_TRUE(table.get_Storage()->get_IsOpen()) << "opened again after the refusal";
    // The record added before closing can still be counted, so the refused key has not harmed the
    // table.
    EXPECT_EQ(table.get_RecordCount(), 1u);
    // The stored flag is 1, yet the table does not call itself encrypted while no key has been
    // accepted.
    EXPECT_FALSE(table.get_IsEncrypted());
    database->Close();
}

// ---- Indexes read from the catalogue ----

// Table "T" with A (indexed: 5, 5, 7), B (unique: 1, 2, 3) and D (indexed: 1, 2, 3),
// field IDs 3, 4 and 5, written and closed.
class ReadIndexesTest : public TableSchemaTest
{
protected:
    // The base SetUp has to run first, as NewDatabase depends on the fixture. Every test then
    // opens these closed files afresh, so no index has been touched when it begins.
    void SetUp() override
    {
        TableSchemaTest::SetUp();
        const smart_ptr<Database> database = NewDatabase("indexes");
        const smart_ptr<I_TableEx> table = NewTable(*database, "T");
        // 0x0002 asks for a plain index and 0x0004 for a unique one. A repeats the value 5, so it
        // could not be unique; D holds distinct values and can become so later.
        table->CreateField(String("A"), 8, 0x0002, nullptr);
        table->CreateField(String("B"), 8, 0x0004, nullptr);
        table->CreateField(String("D"), 8, 0x0002, nullptr);
        // Each row lists the values of A, B and D. Rows become records 1 to 3 in this order, which
        // is what the expected record IDs below refer to.
        const int32_t rows[][3] = {{5, 1, 1}, {5, 2, 2}, {7, 3, 3}};
        for (const auto& row : rows)
        {
            // Starts each record from blank values, so nothing of the row before is carried over.
            table->SetBlank(EValueAccess(2));
            for (int i = 0; i < 3; ++i)
                table->get_Field(static_cast<uint16_t>(i + 1))->get_Value(EValueAccess(2))->put_Long(row[i]);
            table->AddRecord();
        }
        database->Close();
    }

    // The field is looked up anew on every call, so a test that changes a flag afterwards sees the
    // field the table holds at that moment.
    static smart_ptr<I_Field> Field(Database& database, const char* name)
    {
        return database.get_TableEx(String("T"))->get_Field(String(name));
    }

    // The field's index, built when it has none.
    static smart_ptr<I_Index> IndexOf(Database& database, const char* name)
    {
        // A field that is not indexed gives null even with true here; the test of the dropped
        // index relies on that.
        return dynamic_cast<I_FieldEx&>(*Field(database, name)).get_Storage()->get_IndexFile(true);
    }

    static std::vector<uint32_t> Found(Database& database, const char* name, int32_t value)
    {
        const smart_ptr<I_Field> field = Field(database, name);
        // The key is a clone, so it has the field's own type and setting it leaves the field's
        // current value alone.
        const smart_ptr<I_Value> key = field->get_Value()->Clone(false);
        key->put_Long(value);
        // No set is given to narrow the search, so the whole table is searched. For A and the
        // value 5 the answer is records 1 and 2.
        const smart_ptr<BitSet> found =
            field->FindValue(smart_ptr<const I_Value>(key.get()), smart_ptr<const BitSet>(), ESearch(0));
        return test::IdsOf(smart_ptr<Set>(found.get()));
    }
};

// The count leaves out the catalogue's five indexes, but positions include them: a count of 3 goes
// with positions 6, 7 and 8. An index is named after its field's ID, so A with ID 3 is index_3.
TEST_F(ReadIndexesTest, TheRegistryListsFindsAndAnswersIndexesOfAnOpenedDatabaseAsMadeOnes)
{
    const smart_ptr<Database> database = Reopen("indexes");
    ASSERT_EQ(database->get_IndexCount(), 3u);
    // Positions 1-5 are the catalogue's own; the fields follow in their order.
    const char* names[] = {"index_3", "index_4", "index_5"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        const smart_ptr<I_Index> listed = database->get_Index(6 + i);
        ASSERT_TRUE(listed) << names[i];
        EXPECT_EQ(test::Utf8(listed->get_Name()), names[i]);
        EXPECT_FALSE(listed->get_IsOpen()) << "a look-up makes the index but opens nothing";
    }
    // 5 + 3 = 8 is the last position; one past it gives null and no error.
    EXPECT_FALSE(database->get_Index(9));
    // The field and the registry share one object, whichever reaches it first.
    EXPECT_EQ(IndexOf(*database, "A").get(), database->get_Index(6).get());
    const smart_ptr<I_Index> unique = IndexOf(*database, "B");
    ASSERT_TRUE(unique);
    EXPECT_TRUE(unique->get_IsUnique());
    // B was given the flag for a unique index, and its place is the second after the catalogue's
    // five.
    EXPECT_EQ(database->get_Index(7).get(), unique.get());
    EXPECT_EQ(Found(*database, "A", 5), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(Found(*database, "B", 3), (std::vector<uint32_t>{3}));
    EXPECT_EQ(Found(*database, "D", 2), (std::vector<uint32_t>{2}));
    database->Close();
    // The registry keeps its places through a close, each with its index.
    ASSERT_EQ(database->get_IndexCount(), 3u);
    for (uint32_t position = 1; position <= 8; ++position)
        EXPECT_TRUE(database->get_Index(position)) << position;
}

TEST_F(ReadIndexesTest, AnIndexNeverUsedBeforeCloseStaysListedAndIsThereAtTheNextOpen)
{
    {
        // Opened and closed without one look at an index, so the registry entries have no index
        // object made by a search.
        const smart_ptr<Database> database = Reopen("indexes");
        database->Close();
        EXPECT_EQ(database->get_IndexCount(), 3u);
        EXPECT_EQ(test::Utf8(database->get_Index(8)->get_Name()), "index_5");
    }
    const smart_ptr<Database> database = Reopen("indexes");
    EXPECT_EQ(Found(*database, "D", 3), (std::vector<uint32_t>{3}));
    // Three entries, one for each record: the close of the untouched index has lost none of them.
    EXPECT_EQ(IndexOf(*database, "D")->get_RecordCount(), 3u);
    database->Close();
}

// The flags are changed while the indexes exist only in their files. A refused change must leave
// the old index working, and an accepted one must replace it.
TEST_F(ReadIndexesTest, AFlagChangeBeforeTheFirstUseRebuildsTheIndexItsFileHolds)
{
    const smart_ptr<Database> database = Reopen("indexes");
    // The file of A holds a non-unique index over repeated values: the key is
    // refused, and the field stays indexed without being unique.
    const test::ThrownError refused = test::ErrorOf([&] { Field(*database, "A")->put_Unique(true); });
    EXPECT_EQ(refused.code, 0x23503u);
    EXPECT_FALSE(Field(*database, "A")->get_Unique());
    EXPECT_FALSE(IndexOf(*database, "A")->get_IsUnique());
    EXPECT_EQ(Found(*database, "A", 5), (std::vector<uint32_t>{1, 2}));
    // D's values are distinct: its index is built again as a unique one.
    Field(*database, "D")->put_Unique(true);
    EXPECT_TRUE(IndexOf(*database, "D")->get_IsUnique());
    EXPECT_EQ(Found(*database, "D", 2), (std::vector<uint32_t>{2}));
    // Still 3: the rebuilt index takes the place of the old one and is not listed beside it.
    EXPECT_EQ(database->get_IndexCount(), 3u);
    database->Close();
}

// The index goes before anything has opened it. The registry must shrink at once and the change
// must last through a reopen.
TEST_F(ReadIndexesTest, AnIndexDroppedBeforeItsFirstUseLeavesTheRegistryAndTheFiles)
{
    {
        const smart_ptr<Database> database = Reopen("indexes");
        Field(*database, "D")->put_Indexed(false);
        EXPECT_EQ(database->get_IndexCount(), 2u);
        // IndexOf would build a missing index for an indexed field; null shows that the flag is
        // really off.
        EXPECT_FALSE(IndexOf(*database, "D"));
        database->Close();
    }
    const smart_ptr<Database> database = Reopen("indexes");
    EXPECT_FALSE(Field(*database, "D")->get_Indexed());
    EXPECT_EQ(database->get_IndexCount(), 2u);
    // The search still finds record 1, now without an index to help it.
    EXPECT_EQ(Found(*database, "D", 1), (std::vector<uint32_t>{1}));
    database->Close();
}

} // namespace
} // namespace qmx
