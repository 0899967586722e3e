// The database object: its settings when new, the client handler, creating, opening,
// flushing and closing with the open databases list, the structure-key check of
// Open, reading the schema elements back (with a catalogue double that keeps its
// items per location) and the values it makes.
#include "engine/database/Database_imp.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/loader/DatabaseManager.h"
#include "base/object/EncryptionKey.h"
#include "base/object/I_IndexStyle.h"
#include "base/text/DateTimeHelpers.h"
#include "base/text/DbFileNames.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/DbStorage.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/tables/Table.h"
#include "engine/startup/CreateDatabase.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/SchemaNames.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/FakeLink.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/StoredProcedureStubs.h"
#include "tests/support/UnexpectedCall.h"
#include "tests/support/TriggerStubs.h"

namespace qmx
{
namespace
{

// A client handler that records the database its first operation was given.
class RecordingHandler : public I_ClientHandler
{
public:
    // Keeps the address of the latest database and counts the calls. The address is a plain
    // pointer for comparison and does not keep the database alive.
    void OnDateTimeFormatChanged(smart_ptr<I_Database> database) override
    {
        mDatabase = database.get();
        ++mCalls;
    }
    void OnCheckEncryptionKey(smart_ptr<I_Encryptable>) override
    {
        test::UnexpectedCall("RecordingHandler::OnCheckEncryptionKey");
    }

    I_Database* mDatabase = nullptr;
    int32_t mCalls = 0;
};

// A trigger that the installed trigger factory makes from a catalogue item.
class MadeTrigger : public test::TriggerStubs<>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    MadeTrigger(int32_t id, const String& name) : mID(id), mName(name) {}
    // Lists the interfaces the object answers to, as pairs of an id and the offset of that base
    // within the object; the pair {0, 0} ends the list. An interface that is not listed here
    // cannot be reached through the table.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Trigger, OffsetOf<I_Trigger>(this)}, {0, 0}};
        return table;
    }
    const String& get_Name() const override { return mName; }
    int32_t get_ID() const override { return mID; }
    bool get_ForEachRow() const override { test::UnexpectedCall("MadeTrigger::get_ForEachRow"); }
    uint32_t get_TriggerTime() const override { test::UnexpectedCall("MadeTrigger::get_TriggerTime"); }
    uint32_t get_TriggerEvents() const override { test::UnexpectedCall("MadeTrigger::get_TriggerEvents"); }
    smart_ptr<I_Table> get_TriggeringTable() const override { test::UnexpectedCall("MadeTrigger::get_Table"); }
    // It has no compiled tree: a closing database drops nothing.
    void EraseTree() override {}
    void Execute(uint32_t) override { test::UnexpectedCall("MadeTrigger::Execute"); }

    // Public so that the test can compare it with the ID planted in the catalogue item.
    int32_t mID;

private:
    String mName;
};

// A procedure of which just the name counts: the lookup by name and the preparation hook below
// read nothing else of it.
class NamedProcedure : public test::StoredProcedureStubs<>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit NamedProcedure(const char* name) : mName(name) {}
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_StoredProcedure, OffsetOf<I_StoredProcedure>(this)}, {0, 0}};
        return table;
    }
    const String& get_Name() const override { return mName; }

private:
    String mName;
};

// A static link the host defines: a schema object whose files need nothing.
class SchemaLink : public test::FakeLink, public I_SchemaStorable_Impl
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit SchemaLink(const char16_t* name) : FakeLink(name), I_SchemaStorable_Impl(nullptr, kSysItem_Link)
    {
        // Being static is what the link tests depend on: Open must find such a link in the file by
        // its name, and Close leaves it in the list.
        put_IsStatic(true);
    }
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The database lists the object as an I_Link, while its item in the catalogue is tied to
        // the I_SchemaStorable side, so both have to be reachable.
        static const INTERFACE_ITEM table[] = {{IID_I_Link, OffsetOf<I_Link>(this)},
                                               {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                               {0, 0}};
        return table;
    }
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    int32_t get_ID() const override { return 1; }
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind, uint32_t) override { return nullptr; }
};

// Has the signature that pCreateTriggerFactory expects. It passes on the ID and name it is given
// and ignores the database.
smart_ptr<I_Trigger> MakeTrigger(smart_ptr<I_DatabaseEx>, int32_t id, const String& name)
{
    return smart_ptr<I_Trigger>(new MadeTrigger(id, name));
}

// "Q" prepares, every other procedure fails to.
std::vector<std::string> gPrepared;
// Records the call before it throws, so a failing procedure leaves its "?" too. That way the test
// can see that the ones after it were still tried.
void PrepareOnlyQ(smart_ptr<I_DatabaseEx>, smart_ptr<I_StoredProcedure> procedure)
{
    gPrepared.push_back(procedure->get_Name() == String("Q") ? "Q" : "?");
    if (!(procedure->get_Name() == String("Q")))
        throw xInternalError(0x99000, "no longer compiles");
}

// Reads a counter shared by the whole process, so tests compare it with an earlier reading and not
// with a fixed number.
int64_t Warnings()
{
    return gKernelStatistics.Get(Kernel_Statistics::kWarnings);
}

// FindIndex gives 0 for a database that is not in the list, so 0 can stand for "not found" here.
bool Listed(I_Database* database)
{
    return DatabaseManager::get_DatabaseManager()->FindIndex(database) != 0;
}

class DatabaseTest : public test::VolumeFixture
{
protected:
    // The hooks and the items kept by the catalogue double are global and would carry over from
    // one test to the next. They are reset here and again in TearDown, so a test that sets a hook
    // need not undo it, even when it fails halfway.
    void SetUp() override
    {
        VolumeFixture::SetUp();
        internal::RegisterStandardValues();
        SetDefaultExtentions();
        test::MemorySchema::ForgetAll();
        pCreateTriggerFactory = nullptr;
        pUDF_Prepare = nullptr;
        gpCurrentClientHandler = nullptr;
    }
    void TearDown() override
    {
        pCreateTriggerFactory = nullptr;
        pUDF_Prepare = nullptr;
        gpCurrentClientHandler = nullptr;
        test::MemorySchema::ForgetAll();
        VolumeFixture::TearDown();
    }

    // A database with the catalogue double, at `name` in the scratch folder unless
    // the name is empty.
    smart_ptr<Database> MakeDatabase(const char* name, EStorageType storage = kStorage_Disk)
    {
        // The catalogue double is made for the database before FinishConstruction, and the
        // location is set last. mSchema is replaced with each call, so its counters belong to the
        // latest database made; the planted items are kept by location and are still there for a
        // second database of the same name.
        smart_ptr<Database> database(new Database(storage));
        mSchema = new test::MemorySchema(database.get());
        database->FinishConstruction();
        if (*name)
            database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf(name).c_str())));
        return database;
    }

    // Makes the table object before the database is created or opened, as a host program does with
    // the tables it declares itself. Such a table has to be matched by name in the file and stays
    // in the list after Close.
    static smart_ptr<I_TableEx> StaticTable(Database& database, const char* name)
    {
        return database.CreateTableInstance(String(name), kTblDefault, kStorage_Default, 1);
    }

    // Plants a table item named `name` under the database's item, with an ID of its
    // own as every stored table has.
    uint32_t PlantTable(const char16_t* name)
    {
        // The counter goes up before it is used, so the first table of a test gets ID 11 and the
        // next 12. The digits are then widened one by one into the 16-bit text that the item
        // stores.
        const std::string id = std::to_string(10 + ++mPlantedTables);
        // The parent is item 1, the database's own item. The returned item number lets a test hang
        // fields under the table.
        return mSchema->AddItem(1, kSysItem_Table,
                                {{kSysItem_TableName, name},
                                 {kSysItem_TableID, std::u16string(id.begin(), id.end())},
                                 {kSysItem_TableStructure, u"1"}});
    }

    // Writes `value` as a 16-bit little-endian number at `offset` of the file.
    void Patch(const char* file, std::streamoff offset, uint16_t value)
    {
        // Opening for both reading and writing keeps the present contents; opening for writing
        // alone would empty the file. The file has to exist already, since this mode does not
        // create it.
        std::fstream stream(PathOf(file), std::ios::in | std::ios::out | std::ios::binary);
        stream.seekp(offset);
        // The low byte goes first: 8 is written as 08 00.
        const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
        stream.write(bytes, 2);
    }

    smart_ptr<test::MemorySchema> mSchema;
    int32_t mPlantedTables = 0;
};

TEST_F(DatabaseTest, ANewDatabaseTakesTheLocaleFormatAndTheFixedCenturies)
{
    DTFormat locale;
    locale.DateFormat = kMDY;
    GetCurrentDateTimeFormat(locale);
    const smart_ptr<I_Database> database = CreateDatabase(kStorage_Default);
    EXPECT_EQ(database->get_DateFormat(), locale.DateFormat);
    EXPECT_EQ(database->get_DateSep(), locale.DateSep);
    EXPECT_EQ(database->get_TimeSep(), locale.TimeSep);
    EXPECT_EQ(database->get_CenturyBound(), 20);
    EXPECT_EQ(database->get_Century1(), 1900u);
    EXPECT_EQ(database->get_Century2(), 2000u);
    EXPECT_FALSE(database->get_IsRemote());
    EXPECT_EQ(database->get_Error(), 0u);
    EXPECT_EQ(database->get_LastInserted_RecID(), 0u);
    EXPECT_TRUE(database->get_Name() == String(""));
    EXPECT_FALSE(database->get_IsOpen());
    // The name is empty until there is a location, and then comes from it with the file extension
    // added: "db" becomes "db.zdb".
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("db").c_str())));
    EXPECT_TRUE(database->get_Name() == String("db.zdb"));
}

TEST_F(DatabaseTest, TheFactoryMakesDiskDatabasesByDefaultAndAnswersEveryInterfaceOfTheObject)
{
    const struct
    {
        EStorageType asked;
        EStorageType made;
    } cases[] = {{kStorage_Default, kStorage_Disk}, {kStorage_Disk, kStorage_Disk}, {kStorage_RAM, kStorage_RAM}};
    for (const auto& c : cases)
    {
        const smart_ptr<I_DatabaseEx> database = CreateDatabaseEx(c.asked);
        EXPECT_EQ(database->get_Storage()->get_StorageType(), c.made) << c.asked;
        // By the rule of QueryInterface, each interface of an object leads to the same I_Unknown
        // address. Comparing with this one shows that the sides asked for below belong to a single
        // object.
        const void* identity = database->QueryInterface(IID_I_Unknown);
        for (uint32_t id : {401u, 451u, 502u, 1004u, 1952u, 608u})
        {
            const I_Unknown* side = static_cast<const I_Unknown*>(database->QueryInterface(id));
            ASSERT_NE(side, nullptr) << id;
            EXPECT_EQ(side->QueryInterface(IID_I_Unknown), identity) << id;
        }
    }
}

TEST_F(DatabaseTest, EachFormatSetterTellsTheClientHandlerAndStoresTheField)
{
    // Declared before the database, so it is destroyed after it and the global handler pointer
    // stays good while the database goes away.
    RecordingHandler handler;
    const smart_ptr<Database> database = MakeDatabase("");
    database->put_DateSep(u'.');
    EXPECT_EQ(handler.mCalls, 0) << "no handler installed yet";
    // The first setter ran without a handler, so just the six calls from here on are counted.
    // DateSep is set a second time, and the check below sees the later value.
    gpCurrentClientHandler = &handler;
    database->put_DateFormat(kYMD);
    database->put_DateSep(u'-');
    database->put_TimeSep(u'.');
    database->put_CenturyBound(30);
    database->put_Century1(1800);
    database->put_Century2(2100);
    EXPECT_EQ(handler.mCalls, 6);
    EXPECT_EQ(handler.mDatabase, static_cast<I_Database*>(database.get()));
    const DTFormat& format = *database->get_DTFormat();
    EXPECT_EQ(format.DateFormat, kYMD);
    EXPECT_EQ(format.DateSep, u'-');
    EXPECT_EQ(format.TimeSep, u'.');
    EXPECT_EQ(format.CenturyBound, 30);
    EXPECT_EQ(format.Century1, 1800);
    EXPECT_EQ(format.Century2, 2100);
}

TEST_F(DatabaseTest, CreateOpenAndCloseKeepTheOpenDatabasesList)
{
    const smart_ptr<Database> database = MakeDatabase("db");
    database->Create();
    EXPECT_TRUE(database->get_IsOpen());
    EXPECT_TRUE(Listed(database.get()));
    EXPECT_FALSE(database->get_IsStatic());
    EXPECT_EQ(mSchema->mCreates, 1);
    EXPECT_EQ(database->get_SchemaObjectID(), 1u) << "the database's own item";
    ASSERT_FALSE(mSchema->Items().empty());
    EXPECT_EQ(mSchema->Items()[0].kind, kSysItem_Database);
    EXPECT_EQ(mSchema->Items()[0].properties.count(kSysItem_DbIsEncrypted), 0u) << "plain data store no key flag";
    EXPECT_EQ(mSchema->Items()[0].properties.count(kSysItem_DbEncryptedExample), 0u);
    database->Close();
    EXPECT_FALSE(database->get_IsOpen());
    EXPECT_FALSE(Listed(database.get()));
    EXPECT_TRUE(database->get_IsStatic());
    // Two rounds, since the second Open works only if the Close before it let go of the files and
    // the catalogue.
    for (int round = 0; round < 2; ++round)
    {
        database->Open();
        EXPECT_TRUE(database->get_IsOpen()) << round;
        EXPECT_TRUE(Listed(database.get())) << round;
        database->Close();
        EXPECT_FALSE(Listed(database.get())) << round;
    }
    EXPECT_EQ(mSchema->mOpens, 2);

    // Puts a closed database into the list by hand. Close then has no files to close, but it must
    // still take the database off the list and empty its function factory, without closing the
    // catalogue once more.
    DatabaseManager::get_DatabaseManager()->RegisterDatabase(database.get());
    database->get_FuncFactory()->emplace(String("f"), nullptr);
    const int32_t closes = mSchema->mCloses;
    database->Close();
    EXPECT_FALSE(Listed(database.get())) << "a closed database only leaves the list";
    EXPECT_TRUE(database->get_FuncFactory()->empty());
    EXPECT_EQ(mSchema->mCloses, closes);
}

TEST_F(DatabaseTest, ADatabaseOfTheFactoryKeepsItsTablesInItsCatalogue)
{
    // Uses the factory's own catalogue and not the double, so the table and its field really go
    // through the file. Nothing flushes by hand: Close has to write them.
    const smart_ptr<I_DatabaseEx> ex = CreateDatabaseEx(kStorage_Disk);
    const smart_ptr<I_Database> database(ex);
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("bare").c_str())));
    database->Create();
    EXPECT_TRUE(Listed(database.get()));
    database->CreateTable(String("T"), kTblDefault, kStorage_Default, 1)->CreateField(String("f"), 8, 0, nullptr);
    database->Close();
    database->Open();
    EXPECT_TRUE(database->get_IsOpen());
    // The count and the index leave the system tables out, so the one user table is number 1.
    ASSERT_EQ(database->get_TableCount(), 1u);
    const smart_ptr<I_Table> table = database->get_Table(1);
    EXPECT_TRUE(table->get_Name() == String("T"));
    ASSERT_EQ(table->get_FieldCount(), 1u);
    EXPECT_TRUE(table->get_Field(1)->get_Name() == String("f"));
    database->Close();
    EXPECT_FALSE(Listed(database.get()));
}

TEST_F(DatabaseTest, ADatabaseReleasedWhileOpenClosesAndKeepsItsTables)
{
    {
        // This is the sole reference, and no Close is called. The end of the block releases the
        // database, and that alone has to write the table and free the files for the second
        // object.
        const smart_ptr<I_Database> database(CreateDatabaseEx(kStorage_Disk));
        database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("left-open").c_str())));
        database->Create();
        database->CreateTable(String("T"), kTblDefault, kStorage_Default, 1)->CreateField(String("f"), 8, 0, nullptr);
    }
    const smart_ptr<I_Database> again(CreateDatabaseEx(kStorage_Disk));
    again->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("left-open").c_str())));
    again->Open();
    ASSERT_EQ(again->get_TableCount(), 1u);
    EXPECT_EQ(again->get_Table(1)->get_FieldCount(), 1u);
    again->Close();
}

TEST_F(DatabaseTest, CreateWithoutALocationFailsAndListsNothing)
{
    const smart_ptr<Database> database = MakeDatabase("");
    try
    {
        database->Create();
        ADD_FAILURE() << "created";
    }
    catch (const xException& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x51501u);
    }
    EXPECT_FALSE(Listed(database.get()));
}

TEST_F(DatabaseTest, ARamDatabaseReadsNoSchema)
{
    const smart_ptr<Database> database = MakeDatabase("ram", kStorage_RAM);
    const smart_ptr<I_TableEx> own = StaticTable(*database, "Own");
    database->Create();
    // Gives the catalogue double an item that a reading Open would turn into a second table. The
    // count of 1 after the Open below shows that it was not read.
    PlantTable(u"Orders");
    EXPECT_TRUE(Listed(database.get()));
    EXPECT_EQ(mSchema->mFlushes, 0) << "nothing of a RAM database reaches the catalogue";
    database->Close();
    EXPECT_EQ(mSchema->mCloses, 0);
    database->Open();
    EXPECT_TRUE(Listed(database.get()));
    EXPECT_EQ(mSchema->mOpens, 0);
    EXPECT_EQ(database->get_TableCount(), 1u) << "only its static table";
    EXPECT_EQ(database->get_TableEx(1).get(), own.get());
    database->Close();
}

TEST_F(DatabaseTest, FlushCountsOnAWritableDatabaseOnly)
{
    {
        const smart_ptr<Database> database = MakeDatabase("ro");
        database->Create();
        const int64_t before = database->get_Statistics()->Get(Db_Statistics::kFlush);
        database->Flush();
        EXPECT_EQ(database->get_Statistics()->Get(Db_Statistics::kFlush), before + 1);
        database->Close();
    }
    for (const char* file : {"ro.zdb", "ro.dat", "ro.blb", "ro.ind"})
        ASSERT_EQ(0, chmod(PathOf(file).c_str(), 0444));
    // A privileged user may write to files whatever their mode says, so the read-only case has to
    // run without those rights. The function reports by text: an empty string is success, anything
    // else says what went wrong, and the EXPECT_EQ at the end turns that into a test failure.
    const std::string failure = test::RunAsUnprivileged([this]() -> std::string {
        const smart_ptr<Database> database = MakeDatabase("ro");
        database->Open();
        if (!database->get_IsReadOnly())
            return "opened writable";
        // Both readings are taken after Open, so whatever opening itself adds to them does not
        // count against Flush.
        const int64_t before = database->get_Statistics()->Get(Db_Statistics::kFlush);
        const int32_t flushes = mSchema->mFlushes;
        database->Flush();
        if (database->get_Statistics()->Get(Db_Statistics::kFlush) != before)
            return "counter 16 changed";
        if (mSchema->mFlushes != flushes)
            return "catalogue flushed";
        database->Close();
        return "";
    });
    EXPECT_EQ("", failure);
}

TEST_F(DatabaseTest, ValuesAreMadeByTypeCode)
{
    const smart_ptr<Database> database = MakeDatabase("");
    // A second argument of 1 makes the value nullable, and such a value starts out as null.
    const smart_ptr<I_Value> nullable = database->CreateValue(8, 1, nullptr);
    ASSERT_TRUE(nullable);
    EXPECT_EQ(nullable->get_Type(), 8u);
    EXPECT_TRUE(nullable->get_IsNullable());
    EXPECT_TRUE(nullable->get_IsNull());
    const smart_ptr<I_Value> plain = database->CreateValue(8, 0, nullptr);
    EXPECT_FALSE(plain->get_IsNullable());
    // A type code that no value has gives a null pointer and no exception, so a caller has to
    // check the result.
    for (uint32_t unknown : {0u, 14u, 99u})
        EXPECT_FALSE(database->CreateValue(unknown, 1, nullptr)) << unknown;
}

TEST(DatabaseStorageTypeTest, ChildrenOfADatabaseTakeItsStorageTypeWhereTheirsIsOpenOrTheDatabaseIsInRam)
{
    // A database in RAM overrides whatever the child asks for. On disk, a child that left its type
    // open takes the disk, while one that asked for RAM keeps it.
    const struct
    {
        EStorageType parent;
        EStorageType child;
        EStorageType result;
    } cases[] = {{kStorage_RAM, kStorage_Disk, kStorage_RAM},   {kStorage_Disk, kStorage_Default, kStorage_Disk},
                 {kStorage_Disk, kStorage_RAM, kStorage_RAM},   {kStorage_RAM, kStorage_Default, kStorage_RAM},
                 {kStorage_Disk, kStorage_Disk, kStorage_Disk}};
    for (const auto& c : cases)
        EXPECT_EQ(Alg_CorrectStorageTypeOfSubObject(c.parent, c.child), c.result) << c.parent << " " << c.child;
}

TEST_F(DatabaseTest, TheStructureKeyMustMatchTheHeader)
{
    const uint8_t bytes[] = {'s', 'e', 'c', 'r', 'e', 't'};
    // The array holds six single characters and no closing zero, so sizeof is exactly the length
    // of the key.
    const smart_ptr<EncryptionKey> key(new EncryptionKey(bytes, sizeof bytes));
    {
        const smart_ptr<Database> plain = MakeDatabase("plain");
        plain->Create();
        plain->Close();
        // The key is set after the files were made without one, so the header says "not encrypted"
        // while the database holds a key. Open refuses that mismatch with 0x61501.
        plain->UseStructureEncryptionKey(key);
        EXPECT_TRUE(plain->get_IsStructureEncrypted());
        EXPECT_TRUE(mSchema->mEncryptor) << "the catalogue keeps the pair";
        try
        {
            plain->Open();
            ADD_FAILURE() << "opened";
        }
        catch (const xEncryptionError& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), 0x61501u);
        }
        EXPECT_FALSE(plain->get_IsOpen());
        EXPECT_FALSE(Listed(plain.get()));
        // Taking the key away makes the same object fit the file again. This Open would also fail
        // if the refused one had left the files open.
        plain->UseStructureEncryptionKey(nullptr);
        EXPECT_NO_THROW(plain->Open()) << "the files were closed again";
        plain->Close();
    }
    {
        const smart_ptr<Database> database = MakeDatabase("locked");
        database->Create();
        database->Close();
    }
    // IsStructureEncrypted and a key-check length: a length of 0 would read the flag
    // as 0.
    Patch("locked.zdb", DatabaseHeader::kFileOffset + 12, 1);
    Patch("locked.zdb", DatabaseHeader::kFileOffset + 14, 8);
    // Now the header claims encryption for a file that was made without a key. Opening fails with
    // 0x61502 whether no key is given or one that the header's check does not bear out. A new
    // database is made in each round, so mOpens starts from 0 and shows that the refusal came
    // before the catalogue was read.
    for (const bool withKey : {false, true})
    {
        const smart_ptr<Database> database = MakeDatabase("locked");
        if (withKey)
            database->UseStructureEncryptionKey(key);
        try
        {
            database->Open();
            ADD_FAILURE() << "opened, key " << withKey;
        }
        catch (const xEncryptionError& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), 0x61502u) << "key " << withKey;
        }
        EXPECT_FALSE(database->get_IsOpen());
        EXPECT_FALSE(Listed(database.get()));
        EXPECT_EQ(mSchema->mOpens, 0) << "the catalogue was not read";
    }
}

TEST_F(DatabaseTest, StaticTablesAreMatchedByNameAndTheOthersAreReadFromTheFile)
{
    {
        const smart_ptr<Database> database = MakeDatabase("shop");
        database->Create();
        PlantTable(u"Customers");
        PlantTable(u"Orders");
        PlantTable(u"Items");
        database->Close();
    }
    const smart_ptr<Database> database = MakeDatabase("shop");
    // Written in capitals while the file says "Orders": the match ignores case. Since it does
    // match, Open yields three tables and not four, and the host's object takes the place of the
    // stored one.
    const smart_ptr<I_TableEx> orders = StaticTable(*database, "ORDERS");
    database->Open();
    EXPECT_EQ(database->get_TableCount(), 3u);
    EXPECT_EQ(database->get_TableEx(String("orders")).get(), orders.get()) << "the host's own object";
    // The matched table has taken over the number of its item in the catalogue; 0 would mean that
    // it is tied to none.
    EXPECT_NE(dynamic_cast<I_SchemaStorable_Impl&>(*orders).get_SchemaObjectID(), 0u);
    EXPECT_TRUE(database->get_Table(String("sysItem"))) << "system tables stay first";
    EXPECT_EQ(database->get_TableEx(1).get(), orders.get());
    database->Close();
    // Customers and Items were made by Open and go with Close, so 3 becomes 1.
    EXPECT_EQ(database->get_TableCount(), 1u) << "only the static table survives Close";
    EXPECT_EQ(database->get_TableEx(1).get(), orders.get());
}

TEST_F(DatabaseTest, AChildItemThatCannotBeBuiltIsLoggedAndSkipped)
{
    {
        const smart_ptr<Database> database = MakeDatabase("skip");
        database->Create();
        mSchema->AddItem(1, kSysItem_IndexStyle, {{kSysItem_IndexStyleName, u"S"}});
        mSchema->AddItem(1, kSysItem_Procedure, {{kSysItem_ProcedureName, u"P"}});
        // A field whose name does not begin with a letter cannot be built.
        mSchema->AddItem(PlantTable(u"T"), kSysItem_Field,
                         {{kSysItem_FieldName, u"1st"}, {kSysItem_FieldType, u"8"}, {kSysItem_FieldID, u"3"}});
        database->Close();
    }
    const smart_ptr<Database> database = MakeDatabase("skip");
    gWarningsMode = 1;
    // Read after the first database has closed, so the difference below covers just the second
    // Open.
    const int64_t before = Warnings();
    EXPECT_NO_THROW(database->Open());
    // "Exception catched during read of system tables." for the field, and the planted
    // table's missing files, made empty.
    EXPECT_EQ(Warnings(), before + 2);
    ASSERT_EQ(database->get_TableCount(), 1u) << "the other items are still read";
    // The failure costs the table just the one bad field; the table itself is kept, with no
    // fields.
    EXPECT_EQ(database->get_TableEx(1)->get_FieldCount(), 0u);
    ASSERT_EQ(database->get_StoredProcedureCount(), 1u);
    EXPECT_TRUE(database->get_StoredProcedure(String("p")));
    EXPECT_TRUE(database->get_IndexStyle(String("S")));
    database->Close();
}

TEST_F(DatabaseTest, AStaticTableMissingFromTheFileStopsTheOpenAndLeavesTheFilesFree)
{
    {
        const smart_ptr<Database> database = MakeDatabase("shop");
        database->Create();
        PlantTable(u"Customers");
        database->Close();
    }
    const smart_ptr<Database> database = MakeDatabase("shop");
    StaticTable(*database, "Orders");
    // The second round would fail with another code if the first refusal had left a file open, so
    // getting 0x70503 twice shows that the files were released.
    for (int round = 0; round < 2; ++round)
    {
        try
        {
            database->Open();
            ADD_FAILURE() << "opened";
        }
        catch (const xTableError& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), 0x70503u) << "round " << round << ", not a file still open";
            EXPECT_TRUE(e.get_Param(1) == String("Orders"));
        }
        EXPECT_FALSE(database->get_IsOpen());
        EXPECT_FALSE(Listed(database.get()));
    }
}

TEST_F(DatabaseTest, EveryStaticLinkMustBeInTheFileWhateverTheNumberOfLinksFound)
{
    // A null `missing` means that Open must succeed. In the second case "owns" matches "Owns" in
    // spite of its case, so "Sells" is the one reported. In the third both are absent, and the one
    // added first is named.
    const struct
    {
        std::vector<const char16_t*> inFile;
        const char* missing;
    } cases[] = {{{u"Owns", u"Sells"}, nullptr}, {{u"owns"}, "Sells"}, {{}, "Owns"}};
    int32_t round = 0;
    for (const auto& c : cases)
    {
        // Gives each case a file and a catalogue of its own, "links0", "links1" and "links2", so
        // that links planted for one case cannot satisfy another.
        const std::string name = "links" + std::to_string(round++);
        {
            const smart_ptr<Database> database = MakeDatabase(name.c_str());
            database->Create();
            for (const char16_t* link : c.inFile)
                mSchema->AddItem(1, kSysItem_Link, {{kSysItem_LinkName, link}});
            database->Close();
        }
        const smart_ptr<Database> database = MakeDatabase(name.c_str());
        const smart_ptr<SchemaLink> owns(new SchemaLink(u"Owns"));
        database->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(owns.get())));
        // Adds the same object again on purpose: the list must not grow, so two links are counted
        // after three calls.
        database->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(owns.get())));
        database->AddLink(smart_ptr<I_Link>(new SchemaLink(u"Sells")));
        EXPECT_EQ(database->get_LinkCount(), 2u) << "a link is listed once";
        try
        {
            database->Open();
            EXPECT_EQ(c.missing, nullptr) << "opened";
            EXPECT_NE(owns->get_SchemaObjectID(), 0u) << "matched by name";
            database->Close();
            EXPECT_EQ(database->get_LinkCount(), 2u) << "static links survive Close";
        }
        catch (const xLinkError& e)
        {
            // An unexpected refusal ends the test here, before the null text would be made into a
            // String below.
            ASSERT_NE(c.missing, nullptr) << "refused";
            EXPECT_EQ(e.get_ErrorCode(), 0x81502u);
            EXPECT_TRUE(e.get_Param(1) == String(c.missing));
            EXPECT_FALSE(Listed(database.get()));
        }
    }
}

TEST_F(DatabaseTest, TriggersAreReadOnlyThroughAnInstalledFactory)
{
    {
        const smart_ptr<Database> database = MakeDatabase("trg");
        database->Create();
        mSchema->AddItem(1, kSysItem_Trigger, {{kSysItem_TriggerID, u"4"}, {kSysItem_TriggerName, u"OnSale"}});
        database->Close();
    }
    // No factory is installed yet, so the planted trigger is passed over without an error and the
    // count stays 0.
    const smart_ptr<Database> plain = MakeDatabase("trg");
    plain->Open();
    EXPECT_EQ(plain->get_TriggerCount(), 0u);
    plain->Close();

    const smart_ptr<Database> sql = MakeDatabase("trg");
    // The factory has to be installed after MakeDatabase, because making a database sets the
    // pointer back to null, as the end of this test shows. In the other order Open would read no
    // trigger.
    pCreateTriggerFactory = MakeTrigger;
    sql->Open();
    ASSERT_EQ(sql->get_TriggerCount(), 1u);
    // Looked up in lower case although the item says "OnSale": trigger names are compared without
    // regard to case.
    const smart_ptr<I_Trigger> trigger = sql->get_Trigger(String("onsale"));
    ASSERT_TRUE(trigger);
    EXPECT_EQ(dynamic_cast<MadeTrigger&>(*trigger).mID, 4);
    EXPECT_GT(sql->GetNextTriggerID(), 0);
    sql->Close();
    EXPECT_EQ(sql->get_TriggerCount(), 0u) << "Close drops what was read";
    EXPECT_EQ(MakeDatabase("")->get_TriggerCount(), 0u);
    // The database made in the check above is what reset the pointer; nothing in this test cleared
    // it.
    EXPECT_EQ(pCreateTriggerFactory, nullptr) << "a plain database resets the factory";
}

TEST_F(DatabaseTest, AProcedureThatFailsItsPreparationIsLoggedAndKept)
{
    const smart_ptr<Database> database = MakeDatabase("sp");
    database->AddStoredProcedure(smart_ptr<I_StoredProcedure>(new NamedProcedure("P")));
    database->AddStoredProcedure(smart_ptr<I_StoredProcedure>(new NamedProcedure("Q")));
    gPrepared.clear();
    // Called directly on a database that was neither created nor opened, so that the preparation
    // step is tested apart from reading a file. The first call runs with no hook installed and
    // must leave both procedures alone.
    database->FinishReadFromSchema();
    EXPECT_TRUE(gPrepared.empty()) << "no hook, no preparation";

    pUDF_Prepare = PrepareOnlyQ;
    const int64_t before = Warnings();
    EXPECT_NO_THROW(database->FinishReadFromSchema());
    // P comes first and fails, yet Q is still prepared. The failure shows up as one warning and
    // not as an exception.
    EXPECT_EQ(gPrepared, (std::vector<std::string>{"?", "Q"}));
    EXPECT_EQ(Warnings(), before + 1);
    EXPECT_EQ(database->get_StoredProcedureCount(), 2u);
    EXPECT_TRUE(database->get_StoredProcedure(String("p")));
}

TEST_F(DatabaseTest, ElementKindsWithoutAnObjectMakeNothing)
{
    const smart_ptr<Database> database = MakeDatabase("kinds");
    database->Create();
    // A field belongs to a table and not directly to the database, so its kind gives null here,
    // the same as the two numbers that follow.
    for (SysItemKind kind : {kSysItem_Field, SysItemKind(2), SysItemKind(99)})
        EXPECT_FALSE(database->CreateElementInstance(kind, 1)) << kind;
    database->Close();
}

TEST_F(DatabaseTest, TablesAreFoundByTheirSchemaId)
{
    const smart_ptr<Database> database = MakeDatabase("ids");
    // The table has to exist before Create, which writes it to the catalogue and so gives it the
    // item number read below.
    const smart_ptr<I_TableEx> table = StaticTable(*database, "T");
    database->Create();
    const uint32_t id = dynamic_cast<I_SchemaStorable_Impl&>(*table).get_SchemaObjectID();
    ASSERT_NE(id, 0u) << "written by Create";
    EXPECT_EQ(database->FindTableWithSchemaID(id).get(), table.get());
    // A number that belongs to no table gives null and no exception.
    EXPECT_FALSE(database->FindTableWithSchemaID(id + 100));
    database->Close();
}

TEST_F(DatabaseTest, TheTableListsOfTheSchemaToolsSkipTheSystemTables)
{
    const smart_ptr<Database> database = MakeDatabase("lists");
    EXPECT_EQ(GetPermanentTablesEx(smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(database.get())))->get_Count(),
              0u)
        << "the two catalogue tables are not counted";
    EXPECT_EQ(GetPermanentAndSystemTablesEx(smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(database.get())))
                  ->get_Count(),
              0u);
    // One table of the host takes the permanent count from 0 to 1, so the catalogue tables are
    // left out both when they are alone in the list and when they are not.
    StaticTable(*database, "T");
    EXPECT_EQ(GetPermanentTablesEx(smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(database.get())))->get_Count(),
              1u);
}

} // namespace
} // namespace qmx
