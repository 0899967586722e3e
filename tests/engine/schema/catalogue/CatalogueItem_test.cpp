// A database whose catalogue holds an item that no database of this system writes:
// each value that picks a class, a rule, a file or another object out of its range,
// and each reference to a table or field that is not there or that the item may not
// name (a catalogue table in a user's link). Opening it is refused with the damaged
// file's error, names the file and the item, changes no file and leaves nothing
// made; the database it was damaged from still opens. No link made by a user names
// a catalogue table either.
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/LinkProperties.h"
#include "base/object/I_Link.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

// Builds a small shop database through SQL, then rewrites one property of one catalogue item at a
// time and checks that the next open refuses the file. SetUp keeps the finished description file's
// bytes in mShop; Damage puts those bytes back, finds the item through the catalogue and writes
// the bad value with the catalogue's own SetProperty. The first test then opens the result with a
// new database object and examines the error, the object and the file. The second test works on
// the undamaged shop and tries to make forbidden links through SQL and through the base database.
constexpr uint32_t kErrFileDamaged = 0x59514;
constexpr uint32_t kErrLinkWrongTable = 0x81505;

// Table IDs 1 and 2 are the catalogue's; field IDs 1 and 2 RecID's and OID's.
const char* const kShop[] = {
    "CREATE TABLE people (id LONG, name VARCHAR(20), u LONG UNIQUE, CONSTRAINT pk PRIMARY KEY (id))",
    "CREATE TABLE orders (n LONG INDEXED, rf LONG INDEXED, client OBJECTPTR CONSTRAINT ptr REFERENCES people "
    "ON DELETE CASCADE, CONSTRAINT positive CHECK (n > 0))",
    "ALTER TABLE orders ADD CONSTRAINT fk FOREIGN KEY (rf) REFERENCES people(id) ON DELETE CASCADE",
    "CREATE BINARY LINK pairs ON TABLES (people, orders) AS MANY TO MANY",
    "INSERT INTO people (id, name, u) VALUES (1, 'Ann', 10)",
    "INSERT INTO people (id, name, u) VALUES (2, 'Bob', 20)",
    "INSERT INTO orders (n, rf, client) VALUES (100, 1, 2)",
    "LINK RECORDS (1) OF people WITH RECORDS (1) OF orders USING pairs",
};

// Selects the route Find takes. Tables and links hang directly under the database's item 1, while
// fields and constraints hang under a table's item and so need the owner's name too. A foreign key
// and a pointer column are looked up as links, which is why fk and ptr carry kLink although SQL
// declares them on orders.
enum class Object
{
    kTable,
    kField,
    kLink,
    kConstraint
};

// An item of the shop's catalogue: a table, a field or a constraint (`owner` its
// table, `name` its own), or a link.
struct ItemName
{
    Object object;
    const char* owner;
    const char* name;
};

class CatalogueItemTest : public test::CatalogueFixture
{
protected:
    // The statements run in the order of kShop, because orders refers to people, and the link and
    // the inserts need both tables. The expected texts of the cases rest on the IDs this order
    // gives: people is TableID 3, its field id is FieldID 3, and its two records make 2 the
    // highest LastAutoID.
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        mPath = PathOf("shop");
        const smart_ptr<zsql::SqlDatabase> database = NewSqlDatabase();
        database->put_Mode(kDscDatBlbInd);
        database->Create();
        for (const char* statement : kShop)
            database->SqlExecute(String(statement), smart_ptr<zsql::ValueList>());
        database->Close();
        // The file is read after Close, so mShop holds it as a closed database leaves it.
        mFile = DescriptionPath(*database);
        mShop = FileBytes();
    }

    // Gives an object over mPath that is neither created nor opened; the caller does one or the
    // other. Using a new object for an opening means that what it shows was read from the file,
    // not left over from an earlier session.
    smart_ptr<zsql::SqlDatabase> NewSqlDatabase() const
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        const smart_ptr<zsql::SqlDatabase> database(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(mPath.c_str())));
        return database;
    }

    static std::string DescriptionPath(const zsql::SqlDatabase& database)
    {
        return test::Utf8(*database.get_Location()->get_Path());
    }

    // Binary mode keeps the bytes as they are on disk, so two results can be compared to show that
    // an open changed nothing.
    std::string FileBytes() const
    {
        std::ifstream in(mFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The shop as made, with the property `kind` of the item written as `value`.
    void Damage(const ItemName& name, SysItemKind kind, const char16_t* value)
    {
        // Starting again from mShop keeps the damages from adding up: a file holds the bad value
        // of one case. The stream is a temporary, destroyed at the end of this statement, so the
        // bytes are written out and the file is closed before the database opens it.
        std::ofstream(mFile, std::ios::binary | std::ios::trunc) << mShop;
        const smart_ptr<zsql::SqlDatabase> database = NewSqlDatabase();
        database->Open();
        Schema_OnSysTables& schema = dynamic_cast<Schema_OnSysTables&>(*database->get_Schema());
        const uint32_t item = Find(schema, name);
        ASSERT_NE(item, 0u) << name.owner << " " << name.name;
        // The value goes in through the catalogue itself, so the tables and indexes stay well
        // formed and the property's meaning is the one thing wrong. KindCode turns the enumerator
        // into the code that the item records are searched by.
        schema.get_SysItem().SetProperty(item, Schema_OnSysTables::KindCode(kind), value);
        database->Close();
    }

    // Fields and constraints take two searches: for {kField, "people", "name"} the first finds the
    // table item people under item 1, the second its field child called name. If the table is
    // missing, the inner search gives 0, and Named answers 0 for a parent of 0.
    static uint32_t Find(Schema_OnSysTables& schema, const ItemName& name)
    {
        switch (name.object)
        {
        case Object::kTable:
            return Named(schema, 1, kSysItem_Table, kSysItem_TableName, name.name);
        case Object::kField:
            return Named(schema, Named(schema, 1, kSysItem_Table, kSysItem_TableName, name.owner), kSysItem_Field,
                         kSysItem_FieldName, name.name);
        case Object::kLink:
            return Named(schema, 1, kSysItem_Link, kSysItem_LinkName, name.name);
        case Object::kConstraint:
            return Named(schema, Named(schema, 1, kSysItem_Table, kSysItem_TableName, name.owner), kSysItem_Constraint,
                         kSysItem_ConstraintName, name.name);
        }
        return 0;
    }

    // The item of `kind` under `parent` whose property `nameKind` is `name`; 0 for
    // none.
    static uint32_t Named(Schema_OnSysTables& schema, uint32_t parent, SysItemKind kind, SysItemKind nameKind,
                          const char* name)
    {
        // Both a parent of 0 and a search without an array end in 0, which is why the loop tests
        // the pointer before the count. Positions in the array start at 1.
        const smart_ptr<ItemIdArray> items = parent != 0 ? schema.FindSubItems(parent, kind) : nullptr;
        for (uint32_t i = 1; items && i <= items->get_Count(); ++i)
            if (test::Utf8(schema.GetProperty(items->get_ItemAt(i), nameKind, nullptr)) == name)
                return items->get_ItemAt(i);
        return 0;
    }

    std::string mPath;
    // The description file's path, as the database's location gives it; the error's first
    // parameter must equal it.
    std::string mFile;
    // The undamaged bytes, written back before a damage and once more at the end of the first
    // test.
    std::string mShop;
};

// Each case damages a new copy of the shop, opens it and expects four things: the file error, a
// text naming the bad value, an object left closed and empty, and a file with the same bytes as
// before the open.
TEST_F(CatalogueItemTest, AnItemOutOfRangeOrNamingWhatItMayNotRefusesTheOpenAndLeavesNothing)
{
    const ItemName people{Object::kTable, "", "people"};
    const ItemName orders{Object::kTable, "", "orders"};
    const ItemName name{Object::kField, "people", "name"};
    const ItemName id{Object::kField, "people", "id"};
    const ItemName pairs{Object::kLink, "", "pairs"};
    const ItemName fk{Object::kLink, "", "fk"};
    const ItemName ptr{Object::kLink, "", "ptr"};
    const ItemName pk{Object::kConstraint, "people", "pk"};
    const ItemName positive{Object::kConstraint, "orders", "positive"};
    // A value can be refused for its range, for a clash or for what it refers to. LinkType 4 lies
    // outside 0 to 3, while LinkType 1 lies inside and is still no stored kind; FieldID 3 is in
    // range but already belongs to id; RightTable 2 exists but is a catalogue table. The text in
    // held is searched for within the error's second parameter, so it need not be the whole
    // message.
    const struct
    {
        ItemName item;
        SysItemKind kind;
        const char16_t* value;
        const char* held; // what the error says the item holds
    } cases[] = {
        {people, kSysItem_TableID, u"0", "TableID 0, which is not from 1 to 2147483647"},
        {people, kSysItem_TableID, u"-3", "TableID -3, which is not from 1 to 2147483647"},
        {people, kSysItem_TableID, u"1", "TableID 1, which the table sysItemDescription has too"},
        {orders, kSysItem_TableID, u"3", "TableID 3, which the table people has too"},
        {people, kSysItem_TableStructure, u"0", "TableStructure 0, which is not 1"},
        {people, kSysItem_TableStructure, u"5", "TableStructure 5, which is not 1"},
        {people, kSysItem_TableStructure, u"7", "TableStructure 7, which is not 1"},
        {people, kSysItem_LastAutoID, u"3", "LastAutoID 3, which is not from 0 to 2"},
        {people, kSysItem_LastAutoID, u"-1", "LastAutoID -1, which is not from 0 to 2"},
        {name, kSysItem_FieldType, u"0", "Type 0, which is no type of a stored field"},
        {name, kSysItem_FieldType, u"28", "Type 28, which is no type of a stored field"},
        {name, kSysItem_FieldType, u"31", "Type 31, which is no type of a stored field"},
        {name, kSysItem_FieldID, u"0", "FieldID 0, which is not from 1 to 65534"},
        {name, kSysItem_FieldID, u"65535", "FieldID 65535, which is not from 1 to 65534"},
        {name, kSysItem_FieldID, u"3", "FieldID 3, which the field id has too"},
        {id, kSysItem_FieldID, u"1", "FieldID 1, which the field RecID has too"},
        {pairs, kSysItem_LinkType, u"1", "LinkType 1, which is no kind of a stored link"},
        {pairs, kSysItem_LinkType, u"4", "LinkType 4, which is not from 0 to 3"},
        {pairs, kSysItem_LeftTable, u"1", "LeftTable 1, which names the catalogue table sysItemDescription"},
        {pairs, kSysItem_RightTable, u"2", "RightTable 2, which names the catalogue table sysItem"},
        {pairs, kSysItem_RightTable, u"9", "RightTable 9, which names no table"},
        {pairs, kSysItem_LeftTable, u"0", "LeftTable 0, which names no table"},
        {pairs, kSysItem_DeletionControl, u"0", "DeletionControl 0, which is not from 1 to 4"},
        {pairs, kSysItem_LeftType, u"2", "LeftType 2, which is not from 0 to 1"},
        {pairs, kSysItem_StorageType, u"3", "StorageType 3, which is not from 0 to 2"},
        {pairs, kSysItem_LinkOwner, u"2", "LinkOwner 2, which names neither table of the link"},
        {fk, kSysItem_LeftTable, u"2", "LeftTable 2, which names the catalogue table sysItem"},
        {fk, kSysItem_UpdateControl, u"9", "UpdateControl 9, which is not from 1 to 4"},
        {fk, kSysItem_LeftField, u"99", "LeftField 99, which lists no fields of people"},
        {fk, kSysItem_RightField, u"4,5", "RightField 4,5, which does not pair with the fields of LeftField"},
        {ptr, kSysItem_RightTable, u"2", "RightTable 2, which names the catalogue table sysItem"},
        {ptr, kSysItem_RightTable, u"9", "RightTable 9, which names no table"},
        {ptr, kSysItem_LeftTable, u"1", "LeftTable 1, which names the catalogue table sysItemDescription"},
        {ptr, kSysItem_LeftField, u"3", "LeftField 3, which names the field n, not an ObjectPtr"},
        {ptr, kSysItem_LeftField, u"9", "LeftField 9, which names no field of orders"},
        {ptr, kSysItem_DeletionControl, u"7", "DeletionControl 7, which is not from 1 to 4"},
        {pk, kSysItem_ConstraintKind, u"5", "Kind 5, which is not from 0 to 4"},
        {pk, kSysItem_ConstraintLevel, u"2", "Level 2, which is not from 0 to 1"},
        {pk, kSysItem_ConstrFieldID, u"9", "ConstrFieldID 9, which names no field of people"},
        {positive, kSysItem_ConstraintLevel, u"-1", "Level -1, which is not from 0 to 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.held);
        Damage(c.item, c.kind, c.value);
        // Taken after Damage has closed its database, so the later comparison shows what the
        // refused open did and not what writing the bad value did.
        const std::string damaged = FileBytes();
        const smart_ptr<zsql::SqlDatabase> database = NewSqlDatabase();
        try
        {
            database->Open();
            ADD_FAILURE() << "the damaged catalogue was opened";
            database->Close();
            // The checks after the catch hold for a refused open alone, so a case that opened is
            // reported once and skipped.
            continue;
        }
        catch (const xException& e)
        {
            // The meaning of parameters 1 and 2 belongs to this error code, so another code ends
            // the test before they are read.
            ASSERT_EQ(kErrFileDamaged, e.get_ErrorCode()) << test::Utf8(e.get_ErrorString());
            EXPECT_EQ(mFile, test::Utf8(e.get_Param(1)));
            EXPECT_NE(test::Utf8(e.get_Param(2)).find(c.held), std::string::npos) << test::Utf8(e.get_Param(2));
        }
        // The same object that failed to open is asked here: tables and links read before the bad
        // item was met must have been taken away again.
        EXPECT_FALSE(database->get_IsOpen());
        EXPECT_EQ(0u, database->get_TableCount()) << "the tables read before are gone";
        EXPECT_EQ(0u, database->get_LinkCount());
        EXPECT_EQ(damaged, FileBytes()) << "the refused open changed the file";
    }

    // Undamaged, the same file opens with its records and links.
    std::ofstream(mFile, std::ios::binary | std::ios::trunc) << mShop;
    const smart_ptr<zsql::SqlDatabase> database = NewSqlDatabase();
    database->Open();
    // The two catalogue tables are not in this count, which covers people and orders. The three
    // links are pairs, fk and ptr.
    EXPECT_EQ(2u, database->get_TableCount());
    EXPECT_EQ(3u, database->get_LinkCount());
    EXPECT_EQ(2u, database->get_Table(String("people"))->get_RecordCount());
    database->Close();
}

// Four ways of making a link are tried, and after them the link counts of the database and of both
// catalogue tables must be what they were at the start.
TEST_F(CatalogueItemTest, NoLinkOfAUserTableNamesACatalogueTable)
{
    const smart_ptr<zsql::SqlDatabase> database = NewSqlDatabase();
    database->Open();
    const smart_ptr<I_Table> vocabulary = database->get_Table(String("sysItemDescription"));
    const smart_ptr<I_Table> items = database->get_Table(String("sysItem"));
    // The links of the catalogue's own pointer columns.
    const uint16_t vocabularyLinks = vocabulary->get_LinkCount();
    const uint16_t itemLinks = items->get_LinkCount();
    // Runs one statement and gives its error code, or 0 when it succeeds, so a statement that
    // wrongly passes shows up as a mismatch with the expected code. Other exception types are not
    // caught and fail the test.
    const auto code = [&](const char* statement)
    {
        try
        {
            database->SqlExecute(String(statement), smart_ptr<zsql::ValueList>());
        }
        catch (const xException& e)
        {
            return e.get_ErrorCode();
        }
        return 0u;
    };
    EXPECT_EQ(kErrLinkWrongTable, code("CREATE BINARY LINK meta ON TABLES (people, sysItem) AS MANY TO MANY"));
    EXPECT_EQ(kErrLinkWrongTable, code("ALTER TABLE orders ADD COLUMN item OBJECTPTR REFERENCES sysItem"));
    // The refusal must also undo the statement's own work: no column is left on orders here, and
    // no table notes below.
    EXPECT_FALSE(database->get_Table(String("orders"))->get_Field(String("item")));
    EXPECT_EQ(kErrLinkWrongTable, code("CREATE TABLE notes (item OBJECTPTR REFERENCES sysItemDescription)"));
    EXPECT_FALSE(database->get_Table(String("notes")));
    const smart_ptr<I_Table> people = database->get_Table(String("people"));
    const smart_ptr<I_Database> base = database->get_BaseDatabase();
    try
    {
        // This call goes past SQL, so the refusal cannot rest on the statement parser. The
        // catalogue's field comes first here, whereas the SQL statements name the catalogue table
        // as the second or the referenced one.
        base->CreateLink(String("kinds"), kLinkKind_OnValues,
                         Create_Link_On_Value_Properties(vocabulary->get_Field(String("Kind")),
                                                         people->get_Field(String("u")), kOnDelete_SetNull,
                                                         kOnUpdate_SetNull),
                         false, true);
        ADD_FAILURE() << "a link on values to a catalogue table was made";
    }
    catch (const xException& e)
    {
        EXPECT_EQ(kErrLinkWrongTable, e.get_ErrorCode());
    }
    EXPECT_EQ(3u, database->get_LinkCount());
    EXPECT_EQ(vocabularyLinks, vocabulary->get_LinkCount());
    EXPECT_EQ(itemLinks, items->get_LinkCount());
    // The second opening reads the links from the file, so a refused link that had been stored
    // without being counted would show here.
    database->Close();
    database->Open();
    EXPECT_EQ(3u, database->get_LinkCount());
    database->Close();
}

} // namespace
} // namespace qmx
