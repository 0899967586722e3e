// The database's registry of schema objects (counts that hide the catalogue's own
// objects, look-ups by position, name and ID, the ID counters, index registration,
// the transaction stand-ins) and the creation and dropping of tables through it.
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/I_IndexStyle.h"
#include "base/text/DbFileNames.h"
#include "base/values/ValueFactory.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/Goods_Imp.h"
#include "tests/engine/index/SortTestKit.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/MemorySchema.h"

namespace qmx
{
namespace
{

// Kind 0 takes IDs from the counter that goes up, kind 1 from the one that goes down from -1 and
// stays out of the catalogue.
constexpr ETableKind kPermanent = ETableKind(0);
constexpr ETableKind kTemporary = ETableKind(1);

// An index of the registry: a name and whether it stands alone.
class NamedIndex : public test::MemoryIndex
{
public:
    NamedIndex(const char16_t* name, bool standalone) : mName(name), mStandalone(standalone) {}
    // Returned by reference, so the name has to live in a member as long as the index does.
    const String& get_Name() const override { return mName; }
    bool get_IsStandalone() const override { return mStandalone; }

private:
    String mName;
    bool mStandalone;
};

// The catalogue double with the real catalogue's five system indexes, registered
// with the database as its system tables' fields would register them.
class IndexedSchema : public test::MemorySchema
{
public:
    // Runs before the database's FinishConstruction. The five indexes take positions 1 to 5, so
    // the first index a test registers lands at position 6. They are not standalone, so
    // DestroyStandaloneIndexes leaves them in place.
    explicit IndexedSchema(Database_imp* database) : MemorySchema(database)
    {
        for (const char16_t* name : {u"sys1", u"sys2", u"sys3", u"sys4", u"sys5"})
            database->OnCreateIndex(smart_ptr<I_Index>(new NamedIndex(name, false)));
    }
    // Must equal the number of names registered in the constructor. The database takes this number
    // off its index count: five registered less five gives 0 for a new database.
    uint32_t get_SysIndexesCount() const override { return 5; }
    // While `failWrites`, no item can be made.
    uint32_t CreateElement(smart_ptr<I_SchemaStorable> object, uint32_t parent, SysItemKind kind) override
    {
        // Thrown before the base class is called, so a refused item leaves no trace in the
        // double's own list.
        if (failWrites)
            throw xInternalError(0x99000, "catalogue full");
        return MemorySchema::CreateElement(object, parent, kind);
    }
    // Public so that a test can switch it through mSchema between two calls on the same database.
    bool failWrites = false;
};

// A compiled object built on a table.
class ViewConsumer : public Consumer_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The table is static although its offset is worked out from `this`: the offset of a base
        // is the same in all objects of this class, so the result of the first call serves the
        // later ones. The pair of zeros ends the list.
        static const INTERFACE_ITEM table[] = {{IID_I_Consumer, OffsetOf<I_Consumer>(this)}, {0, 0}};
        return table;
    }
    EConsumerKind get_ObjectKind() const override { return kConsumer_View; }
    // The database puts this text into the second parameter of the error when it refuses to drop a
    // table that the view uses.
    String DescribeSelf() const override { return String("view 'v1'"); }
};

int64_t Warnings()
{
    // One counter serves the whole process and is not reset here, so callers compare it with a
    // value read just before.
    return gKernelStatistics.Get(Kernel_Statistics::kWarnings);
}

std::string Text(const String& text)
{
    // A std::string lets the test framework print readable text when a comparison fails.
    return text.getBufferA(nullptr);
}

class DatabaseTablesTest : public test::VolumeFixture
{
protected:
    void SetUp() override
    {
        VolumeFixture::SetUp();
        internal::RegisterStandardValues();
        SetDefaultExtentions();
        // The call is static, so what it clears does not belong to one database. It runs before
        // and after a test so that neither sees the other's items.
        test::MemorySchema::ForgetAll();
    }
    void TearDown() override
    {
        test::MemorySchema::ForgetAll();
        VolumeFixture::TearDown();
    }

    // A database with the catalogue double at `name` in the scratch folder.
    smart_ptr<Database> MakeDatabase(const char* name, EStorageType storage = kStorage_Disk)
    {
        // The order matters. The schema needs the database's pointer and registers its indexes
        // with it, then FinishConstruction runs, then the location is set. The database is
        // returned without being opened, so a test that needs files or catalogue items calls
        // Create() on it first.
        smart_ptr<Database> database(new Database(storage));
        // Replaces the schema of an earlier call, so mSchema and TableItems() speak of the
        // database made last.
        mSchema = new IndexedSchema(database.get());
        database->FinishConstruction();
        database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf(name).c_str())));
        return database;
    }

    static smart_ptr<I_TableEx> Create(Database& database, const char* name, ETableKind kind = kPermanent,
                                       EStorageType storage = kStorage_Default)
    {
        // A refused name or a failed catalogue entry comes out of here as an exception; nothing is
        // caught on the way.
        return database.CreateTableEx(String(name), kind, storage, 1);
    }

    // The number of table items in the catalogue double.
    size_t TableItems() const
    {
        // The catalogue also holds items of other kinds, such as the database's own. Only tables
        // are counted here, and tests compare the result with a number taken earlier instead of a
        // fixed one.
        size_t count = 0;
        for (const test::MemorySchema::Item& item : mSchema->Items())
            count += item.kind == kSysItem_Table ? 1 : 0;
        return count;
    }

    smart_ptr<IndexedSchema> mSchema;
};

// The database is never opened in this test, so the counts depend on registration in memory alone.
TEST_F(DatabaseTablesTest, CountsLeaveOutTheCataloguesOwnTablesAndIndexes)
{
    const smart_ptr<Database> database = MakeDatabase("counts");
    // The list itself holds the two catalogue tables. get_TableCount() leaves them out and so
    // starts at 0.
    EXPECT_EQ(database->get_Tables()->get_Count(), 2u);
    EXPECT_EQ(database->get_TableCount(), 0u);
    EXPECT_EQ(database->get_IndexCount(), 0u);
    EXPECT_EQ(database->get_LinkCount(), 0u);
    EXPECT_EQ(database->get_CustomSysTablesCount(), 0u);
    EXPECT_EQ(database->get_TransactionCount(), 0u);
    EXPECT_TRUE(database->get_Index(5)) << "positions reach the system indexes";
    EXPECT_FALSE(database->get_Index(6));
    // The suffix marks the zero as an unsigned position. A plain 0 could also be read as a null
    // name pointer and leave the choice of overload in doubt.
    EXPECT_FALSE(database->get_Index(0u));

    const smart_ptr<I_TableEx> first = Create(*database, "Customers");
    for (const char* name : {"Audit", "Log", "Trace"})
        Create(*database, name, kTblSystem);
    // One permanent table and three of the system kind: the list holds 6, less the catalogue's 2
    // gives 4. A system table made by a caller is counted like the others.
    EXPECT_EQ(database->get_TableCount(), 4u);
    // The double's own tables have fixed-row storages, which do not say they are
    // system ones: three system tables less the catalogue's two.
    EXPECT_EQ(database->get_CustomSysTablesCount(), 1u);
    // User positions are shifted by two: position 1 is entry 3 of the list.
    EXPECT_EQ(database->get_TableEx(1).get(), first.get()) << "the first user table";
    // Both sides are brought to I_Table before they are compared, because an object with several
    // interfaces can have a different address for each of them.
    EXPECT_EQ(database->get_Table(1).get(), static_cast<I_Table*>(first.get()));
    EXPECT_FALSE(database->get_TableEx(0u)) << "position 0 + 2 is a system table, not a user one";
    // The four tables sit at positions 1 to 4, so 5 is the first one past the end.
    EXPECT_FALSE(database->get_TableEx(5));

    // The system tables are reached by ID and by a name scan.
    EXPECT_EQ(Text(database->GetTableByID(1)->get_Name()), "sysItemDescription");
    EXPECT_EQ(Text(database->GetTableByID(2)->get_Name()), "sysItem");
    EXPECT_TRUE(database->get_Table(String("SYSITEM")));
    EXPECT_FALSE(database->GetTableByID(77));
}

TEST_F(DatabaseTablesTest, NamesFindTablesIgnoringCaseButIndexesOnlyExactly)
{
    const smart_ptr<Database> database = MakeDatabase("names");
    const smart_ptr<I_TableEx> customers = Create(*database, "Customers");
    EXPECT_EQ(database->get_TableEx(String("CUSTOMERS")).get(), customers.get());
    EXPECT_EQ(database->get_Table(String("customers")).get(), static_cast<I_Table*>(customers.get()));

    // Registered directly, with no table behind it: the registry needs only the index object and
    // its name.
    database->OnCreateIndex(smart_ptr<I_Index>(new NamedIndex(u"Customers_Name", false)));
    EXPECT_TRUE(database->get_Index(u"Customers_Name"));
    EXPECT_FALSE(database->get_Index(u"customers_name"));
    // Six registered indexes less the schema's five.
    EXPECT_EQ(database->get_IndexCount(), 1u);
    // Registering an index creates no index style, so neither position 0 nor position 1 has one.
    EXPECT_FALSE(database->get_IndexStyle_ByIndex(0));
    EXPECT_FALSE(database->get_IndexStyle_ByIndex(1));
}

// Each look-up in the list runs once in mode 0 and once in mode 1, and the warning counter is read
// around each call.
TEST_F(DatabaseTablesTest, AMissWarnsOnlyInWarningsModeOne)
{
    const smart_ptr<Database> database = MakeDatabase("misses");
    // With exactly one table, position 2 is the one just past the end, and the name look-ups
    // search a list that also holds a user table.
    Create(*database, "T");
    const struct
    {
        const char* lookup;
        // Returns true when the look-up found nothing. The lambdas capture nothing, so they
        // convert to plain function pointers.
        bool (*miss)(Database&);
    } cases[] = {
        {"get_TableEx(name)", [](Database& d) { return !d.get_TableEx(String("X")); }},
        {"get_Table(name)", [](Database& d) { return !d.get_Table(String("X")); }},
        {"get_TableEx(count + 1)", [](Database& d) { return !d.get_TableEx(2); }},
        {"get_Link(name)", [](Database& d) { return !d.get_Link(String("X")); }},
        {"get_View(name)", [](Database& d) { return !d.get_View(String("X")); }},
        {"get_View(1)", [](Database& d) { return !d.get_View(1u); }},
        {"get_Trigger(1)", [](Database& d) { return !d.get_Trigger(1u); }},
        {"get_StoredProcedure(name)", [](Database& d) { return !d.get_StoredProcedure(String("X")); }},
        {"get_Index(name)", [](Database& d) { return !d.get_Index(u"X"); }},
        {"get_IndexStyle(name)", [](Database& d) { return !d.get_IndexStyle(String("X")); }},
    };
    for (const auto& c : cases)
    {
        // The mode is also the expected rise of the counter: 0 adds no warning, 1 adds one.
        for (int32_t mode : {0, 1})
        {
            gWarningsMode = mode;
            const int64_t before = Warnings();
            EXPECT_TRUE(c.miss(*database)) << c.lookup;
            EXPECT_EQ(Warnings(), before + mode) << c.lookup << " in mode " << mode;
        }
    }
    // Set again on purpose: silence proves something only while warnings are switched on.
    gWarningsMode = 1;
    const int64_t before = Warnings();
    EXPECT_FALSE(database->GetTableByID(99));
    EXPECT_FALSE(database->get_Index(9));
    EXPECT_EQ(Warnings(), before) << "ID and index-position look-ups of tables and indexes never warn";
}

// Two separate counters are at work. Making temporary tables between "A" and "B" must not leave a
// gap in the positive IDs.
TEST_F(DatabaseTablesTest, IdsCountUpOnDiskAndDownForTemporaryTables)
{
    const smart_ptr<Database> database = MakeDatabase("ids");
    database->Create();
    // The catalogue's two tables have IDs 1 and 2, so the first user table gets 3.
    EXPECT_EQ(Create(*database, "A")->get_ID(), 3);
    EXPECT_EQ(Create(*database, "T1", kTemporary)->get_ID(), -1);
    EXPECT_EQ(Create(*database, "T2", kTemporary)->get_ID(), -2);
    EXPECT_EQ(Create(*database, "B")->get_ID(), 4);
    // Peeking shows the ID that comes next without taking it: the same 5 is still there for
    // get_MaxTableID() below.
    EXPECT_EQ(database->PeekNextTableID(false), 5);
    EXPECT_EQ(database->PeekNextTableID(true), -3);
    EXPECT_EQ(database->get_MaxTableID(), 5) << "the counter is above every ID";
    EXPECT_EQ(database->GetNextIndStyleID(true), 0u);
    EXPECT_EQ(database->GetNextIndStyleID(false), 1u) << "a temporary style uses up no ID";
    EXPECT_EQ(database->GetNextIndStyleID(false), 2u);
    database->Close();
}

TEST_F(DatabaseTablesTest, EveryTableOfARamDatabaseIsTemporary)
{
    const smart_ptr<Database> database = MakeDatabase("ram", kStorage_RAM);
    // In RAM the catalogue's tables count down as well and take -1 and -2. The first user table
    // therefore gets -3, although Create() asks for the permanent kind.
    EXPECT_EQ(database->GetTableByID(-1)->get_Name(), String("sysItemDescription"));
    EXPECT_EQ(Create(*database, "A")->get_ID(), -3);
    // The system kind makes no difference to the sign of the ID.
    EXPECT_EQ(Create(*database, "B", kTblSystem)->get_ID(), -4);
}

TEST_F(DatabaseTablesTest, IndexRegistrationAndStandaloneIndexes)
{
    const smart_ptr<Database> database = MakeDatabase("indexes");
    const smart_ptr<I_Index> kept(new NamedIndex(u"kept", false));
    const smart_ptr<I_Index> loose1(new NamedIndex(u"loose1", true));
    const smart_ptr<I_Index> loose2(new NamedIndex(u"loose2", true));
    // The two standalone indexes go in side by side, at positions 6 and 7, with the other one
    // behind them at 8. A removal loop that stepped on after taking one out would skip its
    // neighbour, and this order would show it.
    for (const smart_ptr<I_Index>& index : {loose1, loose2, kept})
        database->OnCreateIndex(index);
    // A second object with the same name as `kept`; dropping it must not take out the registered
    // one.
    database->OnDropIndex(smart_ptr<I_Index>(new NamedIndex(u"kept", false)));
    EXPECT_EQ(database->get_IndexCount(), 3u) << "an index is found by identity, not by name";
    database->DestroyStandaloneIndexes();
    EXPECT_EQ(database->get_IndexCount(), 1u) << "two neighbours both removed";
    // With both standalone indexes gone, `kept` moves up from position 8 to 6, right behind the
    // five system indexes.
    EXPECT_EQ(database->get_Index(6).get(), kept.get());
    database->OnDropIndex(kept);
    EXPECT_EQ(database->get_IndexCount(), 0u);
}

TEST_F(DatabaseTablesTest, TransactionsAreOnlyCountedAndItemCodesMapToDatabaseProperties)
{
    const smart_ptr<Database> database = MakeDatabase("tx");
    Create(*database, "T");
    EXPECT_FALSE(database->StartTransaction());
    // Ending a transaction that was never opened is no error; the call only raises a counter.
    database->Commit();
    database->Cancel();
    database->Cancel();
    EXPECT_EQ(database->get_Statistics()->Get(Db_Statistics::kCommit), 1);
    EXPECT_EQ(database->get_Statistics()->Get(Db_Statistics::kRollback), 2);
    // Two cancels have run since the table was made, and it is still registered: nothing is rolled
    // back.
    EXPECT_EQ(database->get_TableCount(), 1u);

    // The database has item kinds of its own for these two codes, apart from the
    // kSysItem_IsEncrypted that a field uses.
    EXPECT_EQ(database->ItemKindFromCode(Encryptable_Imp::kItemIsEncrypted), kSysItem_DbIsEncrypted);
    EXPECT_EQ(database->ItemKindFromCode(Encryptable_Imp::kItemEncryptedExample), kSysItem_DbEncryptedExample);
    try
    {
        // Code 2 is neither of the two above, so it has to end in an error and not in some
        // catalogue kind.
        database->ItemKindFromCode(Encryptable_Imp::ItemCode(2));
        ADD_FAILURE() << "no error";
    }
    catch (const xInternalError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x99000u);
        EXPECT_EQ(Text(e.get_Param(1)), "Invalid enum value specified in Database_imp::ItemKindFromCode()");
    }
}

TEST_F(DatabaseTablesTest, EmptyNamesAreChosenByKindAndRamTablesBecomeTemporary)
{
    const smart_ptr<Database> database = MakeDatabase("chosen");
    // The database must be open here, or the permanent table would get no catalogue item to count.
    database->Create();
    const size_t items = TableItems();
    const smart_ptr<I_TableEx> plain = Create(*database, "");
    // The number comes from the ID the table receives: 3, the first one after the catalogue's
    // tables.
    EXPECT_EQ(Text(plain->get_Name()), "table_3");
    // Temporary names use the ID without its sign, so -1 gives tmp_table_1. A result table draws
    // from the same counter and follows as tmp_table_2.
    EXPECT_EQ(Text(Create(*database, "", kTemporary)->get_Name()), "tmp_table_1");
    EXPECT_EQ(Text(Create(*database, "", kTblResultTable)->get_Name()), "tmp_table_2");
    EXPECT_EQ(TableItems(), items + 1) << "only the permanent table has an item";

    // Storage decides over kind: asked for as permanent but kept in RAM, the table gets a negative
    // ID and reports itself temporary.
    const smart_ptr<I_TableEx> inRam = Create(*database, "R", kPermanent, kStorage_RAM);
    EXPECT_LT(inRam->get_ID(), 0);
    EXPECT_TRUE(inRam->get_IsTemporary());
    EXPECT_EQ(TableItems(), items + 1) << "a table in RAM is not written into the catalogue";

    // A reference to the live counters, so the checks further down see later creations too.
    const Db_Statistics& counters = *database->get_Statistics();
    EXPECT_EQ(counters.Get(Db_Statistics::kCreateTable), 1);
    // The unnamed temporary table, the result table and the one in RAM.
    EXPECT_EQ(counters.Get(Db_Statistics::kCreateTableTmp), 3);
    Create(*database, "S", kTblSystem);
    EXPECT_EQ(counters.Get(Db_Statistics::kCreateTableSystem), 1);
    // Unlike the temporary kinds, a system table is written into the catalogue: one item for the
    // unnamed permanent table and one for this.
    EXPECT_EQ(TableItems(), items + 2);
    database->Close();
}

TEST_F(DatabaseTablesTest, BadOrTakenNamesRegisterNothing)
{
    const smart_ptr<Database> database = MakeDatabase("bad");
    Create(*database, "T");
    const uint32_t count = database->get_TableCount();
    // Taken before the attempts. A name must be checked before an ID is drawn, or each refusal
    // would leave a gap.
    const int32_t next = database->PeekNextTableID(false);
    const struct
    {
        const char* name;
        // "9abc" begins with a digit and is refused as a name; "t" is well formed but collides
        // with the "T" above, because table names ignore case.
        uint32_t code;
    } cases[] = {{"9abc", 0x70502}, {"t", 0x70506}};
    for (const auto& c : cases)
    {
        try
        {
            Create(*database, c.name);
            ADD_FAILURE() << c.name;
        }
        catch (const xException& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), c.code) << c.name;
        }
        EXPECT_EQ(database->get_TableCount(), count) << c.name;
        EXPECT_EQ(database->PeekNextTableID(false), next) << c.name << ": no ID taken";
    }
    EXPECT_FALSE(database->get_TableEx(String("9abc")));
}

// The failure comes late, after the table has been registered, so the database has to undo the
// list entry, the name map and the files before it passes the error on.
TEST_F(DatabaseTablesTest, AFailedCatalogueEntryTakesTheNewTableOutAgain)
{
    const smart_ptr<Database> database = MakeDatabase("undone");
    database->Create();
    const size_t items = mSchema->Items().size();
    // The name map is counted apart from the table list, since a name left behind there would
    // block the second attempt.
    const uint32_t names = database->get_HashOfTables()->get_Count();
    mSchema->failWrites = true;
    try
    {
        Create(*database, "Orders");
        ADD_FAILURE() << "created";
    }
    catch (const xInternalError& e)
    {
        EXPECT_EQ(Text(e.get_Param(1)), "catalogue full") << "the original failure passes on";
    }
    mSchema->failWrites = false;
    EXPECT_EQ(mSchema->Items().size(), items);
    EXPECT_EQ(database->get_TableCount(), 0u);
    EXPECT_FALSE(database->get_TableEx(String("Orders")));
    EXPECT_EQ(database->get_HashOfTables()->get_Count(), names);
    // Only a completed creation raises the counter.
    EXPECT_EQ(database->get_Statistics()->Get(Db_Statistics::kCreateTable), 0);
    // Success here is the real proof of the clean-up: a leftover name would be refused as taken.
    const smart_ptr<I_TableEx> again = Create(*database, "Orders");
    EXPECT_TRUE(again->get_Storage()->get_Exists()) << "the name is free and the files can be made again";
    database->Close();
}

// With no Create() call the database stays closed. Both ways of making a table then put it into
// the registry and go no further.
TEST_F(DatabaseTablesTest, OnAClosedDatabaseATableIsOnlyRegistered)
{
    const smart_ptr<Database> database = MakeDatabase("closed");
    const smart_ptr<I_Table> table = database->CreateTable(String("T"), kPermanent, kStorage_Default, 1);
    const smart_ptr<I_TableEx> ex = database->CreateTableEx(String("U"), kPermanent, kStorage_Default, 1);
    EXPECT_EQ(static_cast<I_Table*>(database->get_TableEx(String("T")).get()), table.get());
    EXPECT_EQ(database->get_TableEx(String("U")).get(), ex.get()) << "the same object on its I_TableEx side";
    // Not even an item for the database itself exists yet.
    EXPECT_TRUE(mSchema->Items().empty());
    EXPECT_FALSE(ex->get_Storage()->get_Exists());
    EXPECT_EQ(database->get_Statistics()->Get(Db_Statistics::kCreateTable), 0);
}

TEST_F(DatabaseTablesTest, DroppingATableThatNeverGotAnItemLeavesTheCatalogueAlone)
{
    const smart_ptr<Database> database = MakeDatabase("static");
    // Creating and closing fills the double with items and leaves them there, so the drop below
    // has something it could wrongly remove.
    database->Create();
    database->Close();
    const size_t items = mSchema->Items().size();
    // If the catalogue were empty, the equality at the end would hold whatever the drop did.
    ASSERT_GT(items, 0u);
    // Made while the database is closed, so the table is registered but has no catalogue item of
    // its own.
    const smart_ptr<I_TableEx> table = Create(*database, "Static");
    database->DropTable(smart_ptr<I_Table>(table));
    EXPECT_EQ(mSchema->Items().size(), items) << "the database's own item stays";
    EXPECT_FALSE(database->get_TableEx(String("Static")));
}

TEST_F(DatabaseTablesTest, ATableInUseOrWithAConsumerIsNotDropped)
{
    const smart_ptr<Database> database = MakeDatabase("refused");
    database->Create();
    const smart_ptr<I_TableEx> table = Create(*database, "Orders");
    const size_t items = TableItems();
    // The first of two reasons to refuse a drop. They are tried one after the other, so each error
    // can be traced to one cause.
    table->put_InUse(true);
    try
    {
        database->DropTable(smart_ptr<I_Table>(table));
        ADD_FAILURE() << "dropped while in use";
    }
    catch (const xTableError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x70508u);
        EXPECT_EQ(Text(e.get_Param(1)), "Orders");
    }
    // Cleared first, so that the next refusal can only come from the view.
    table->put_InUse(false);

    const smart_ptr<ViewConsumer> view(new ViewConsumer);
    // This links the two objects: the view is now a consumer of the table, and the table can name
    // it in the error.
    view->AddGoods(static_cast<I_Goods*>(table->QueryInterface(IID_I_Goods)));
    try
    {
        database->DropTable(smart_ptr<I_Table>(table));
        ADD_FAILURE() << "dropped under a view";
    }
    catch (const xTableError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x70508u);
        EXPECT_EQ(Text(e.get_Param(1)), "Orders");
        EXPECT_EQ(Text(e.get_Param(2)), "view 'v1'");
    }
    // Both refusals must come before any change, so list, catalogue item, files and counter are
    // all as they were.
    EXPECT_EQ(database->get_TableEx(String("Orders")).get(), table.get());
    EXPECT_EQ(database->get_TableCount(), 1u);
    EXPECT_EQ(TableItems(), items);
    EXPECT_TRUE(table->get_Storage()->get_Exists());
    EXPECT_EQ(database->get_Statistics()->Get(Db_Statistics::kDropTable), 0);
    // The link is undone before the database closes, so the view no longer depends on the table
    // when both go away.
    view->UnregisterFromAllGoods();
    database->Close();
}

TEST_F(DatabaseTablesTest, ADropRemovesTheListMapAndCatalogueEntries)
{
    const smart_ptr<Database> database = MakeDatabase("dropped");
    database->Create();
    const size_t items = TableItems();
    // The two tables get IDs 3 and 4.
    const smart_ptr<I_TableEx> table = Create(*database, "Orders");
    const smart_ptr<I_TableEx> other = Create(*database, "Items");
    ASSERT_EQ(TableItems(), items + 2);
    ASSERT_TRUE(table->get_Storage()->get_Exists());

    // `table` still holds the object after the drop, which is why its storage can be asked below.
    database->DropTable(smart_ptr<I_Table>(table));
    EXPECT_EQ(database->get_TableCount(), 1u);
    EXPECT_FALSE(database->get_TableEx(String("Orders")));
    EXPECT_FALSE(database->get_Table(String("Orders")));
    EXPECT_EQ(database->get_TableEx(String("Items")).get(), other.get()) << "the other entry stays";
    EXPECT_EQ(TableItems(), items + 1);
    EXPECT_FALSE(table->get_Storage()->get_Exists()) << "its files are removed";
    EXPECT_EQ(database->get_Statistics()->Get(Db_Statistics::kDropTable), 1);
    // ID 3 is free again after the drop, but the counter stands behind 4 and gives 5. An old ID
    // therefore never points to a new table.
    EXPECT_EQ(Create(*database, "Orders")->get_ID(), 5) << "IDs are not handed out again";

    const smart_ptr<I_TableEx> temporary = Create(*database, "Tmp", kTemporary);
    const size_t before = TableItems();
    database->DropTable(smart_ptr<I_Table>(temporary));
    EXPECT_EQ(TableItems(), before) << "a temporary table leaves the catalogue alone";
    EXPECT_FALSE(database->get_TableEx(String("Tmp")));
    // A null table is accepted and ignored.
    EXPECT_NO_THROW(database->DropTable(nullptr));
    database->Close();
}

} // namespace
} // namespace qmx
