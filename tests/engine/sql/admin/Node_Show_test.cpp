// SHOW statements run from SQL text on a database on disk with its real schema
// catalogue: the result columns and rows of every form, SHOW as a query primary of a
// larger query, the result table's life with its cursor, the sorted results, the
// procedures and triggers read from catalogue items, and the errors of names that
// name nothing.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/catalogue/Schema_OnSysTables.h"
#include "engine/schema/catalogue/SysItem.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

using test::ErrorOf;
using test::Utf8;

// Builds a fresh disk database for each test, runs SHOW text through SqlSelect and copies the
// cursor into strings, so that expectations compare plain text. Execute prepares tables, views and
// links, Show reads a whole result, and Failure keeps the code and parameter of a thrown error.
// Procedures and triggers are written straight into the catalogue as items with numbered
// properties, without running a CREATE statement for them. A result table lasts only as long as
// its cursor, so tests that look at the table itself hold the cursor from Select, while Show lets
// it go once the rows are copied.
constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;

// A result as text: its column names and its rows, each value as its text.
struct Result
{
    // Parallel to each row: row[c] is the value of the column named columns[c], in the cursor's
    // field order.
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;

    // The values of one column, row by row.
    std::vector<std::string> Column(const std::string& name) const
    {
        // A name that is not in the result gives an empty vector, so a misspelt column shows up as
        // a mismatch and not as an exception.
        std::vector<std::string> values;
        for (size_t c = 0; c < columns.size(); ++c)
            if (columns[c] == name)
                for (const std::vector<std::string>& row : rows)
                    values.push_back(row[c]);
        return values;
    }
    // The row whose column `key` holds `value`, as column name to value.
    std::map<std::string, std::string> Row(const std::string& key, const std::string& value) const
    {
        // With no match the map stays empty, and a later at() throws and fails the test. When
        // several rows match, the last one wins, so the key should be unique in the result.
        std::map<std::string, std::string> found;
        for (const std::vector<std::string>& row : rows)
        {
            std::map<std::string, std::string> named;
            for (size_t c = 0; c < columns.size(); ++c)
                named[columns[c]] = row[c];
            // Indexing with an unknown key inserts an empty string, so a wrong column name would
            // match only an empty value.
            if (named[key] == value)
                found = named;
        }
        return found;
    }
};

Result Read(zsql::I_Cursor& cursor)
{
    Result result;
    // Cursor fields are numbered from 1, so the loop runs up to and including the field count.
    for (uint16_t i = 1; i <= cursor.get_FieldCount(); ++i)
        result.columns.push_back(Utf8(cursor.get_Field(i)->get_Name()));
    // FirstRecord returns false on an empty result, which then keeps its column names but has no
    // rows.
    for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord())
    {
        std::vector<std::string> row;
        for (uint16_t i = 1; i <= cursor.get_FieldCount(); ++i)
        {
            // The value is fetched again for each record, because the cursor has moved since the
            // last one.
            const smart_ptr<I_Value> value = cursor.get_Field(i)->get_Value();
            // A NULL becomes the text NULL, so a stored string of the same four letters could not
            // be told from it.
            row.push_back(value->get_IsNull() ? "NULL" : Utf8(value->get_String(-1)));
        }
        result.rows.push_back(row);
    }
    return result;
}

// Owns one disk database per test, reachable in SQL by the name shows, and the helpers that fill
// and query it.
class ShowStatementTest : public test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        // The factory hands back the interface, but the tests need the concrete class. Both
        // pointers count references to the same object, so it outlives the local one.
        mDatabase = smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        // The location has to be set before Create, which makes the database there. The last part
        // of the path is the name that statements such as SHOW LINKS FROM shows use.
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("shows").c_str())));
        mDatabase->Create();
    }
    void TearDown() override
    {
        // The database is closed and released before the base fixture is torn down. Cursors held
        // by a test body are locals and are already gone by now.
        mDatabase->Close();
        mDatabase = nullptr;
        CatalogueFixture::TearDown();
    }

    // A failing statement is reported with its code, then fails the test.
    void Execute(const char* text)
    {
        // ErrorOf turns an exception into a code and a parameter, with code 0 when nothing was
        // thrown.
        const test::ThrownError error = ErrorOf([&] { mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); });
        // A fatal assertion leaves only this helper, so the test body still goes on to its next
        // statement.
        ASSERT_EQ(0u, error.code) << text << ": " << error.param;
    }
    smart_ptr<zsql::I_Cursor> Select(const char* text)
    {
        // The cursor may be null for a statement that yields no result, so callers check it before
        // reading.
        return mDatabase->SqlSelect(String(text), kLocation, kLock, kDirection, nullptr);
    }
    Result Show(const char* text)
    {
        // The cursor is local: its rows are copied into the Result before it is released, and the
        // result table goes with it.
        const smart_ptr<zsql::I_Cursor> cursor = Select(text);
        // A fatal assertion can't be used in a function that returns a value, so a missing cursor
        // is recorded here and an empty Result is returned.
        EXPECT_TRUE(cursor) << text;
        return cursor ? Read(*cursor) : Result();
    }
    test::ThrownError Failure(const char* text)
    {
        // The cursor is dropped at once. A statement that unexpectedly succeeds gives code 0,
        // which then differs from the expected code.
        return ErrorOf([&] { Select(text); });
    }

    // t (a LONG, b VARCHAR(10)) with two records, u (c LONG), view v over t.
    void MakeSchema()
    {
        // Tests count on these numbers: two tables, one view, two fields and two records in t, and
        // none in u. The view comes last because it selects from t.
        Execute("CREATE TABLE t (a LONG, b VARCHAR(10))");
        Execute("INSERT INTO t (a, b) VALUES (1, 'one')");
        Execute("INSERT INTO t (a, b) VALUES (2, 'two')");
        Execute("CREATE TABLE u (c LONG)");
        Execute("CREATE VIEW v AS SELECT a FROM t");
    }

    // A catalogue item of `kind` under the database's item with the given property
    // texts; a text of more than 503 characters goes to the long-text column.
    uint32_t AddItem(SysItemKind kind, const std::map<int32_t, std::u16string>& properties)
    {
        // The cast to a reference throws if the database's schema is not the one kept in system
        // tables, so no item is written to a wrong place.
        Schema_OnSysTables& catalogue = dynamic_cast<Schema_OnSysTables&>(*mDatabase->get_Schema());
        SysItem& items = catalogue.get_SysItem();
        const uint32_t item =
            catalogue.CreateElement(nullptr, mDatabase->get_SchemaObjectID(), kind);
        // The map is ordered by key, so properties are written in ascending order of their
        // numbers, whatever order the caller lists them in.
        for (const auto& property : properties)
        {
            // Callers give a property by its SysItemKind number, and KindCode turns that into the
            // code under which the item stores it.
            const int32_t code = Schema_OnSysTables::KindCode(static_cast<SysItemKind>(property.first));
            // The length counts UTF-16 units: a text of 503 still goes through SetProperty, one of
            // 504 through SetPropertyText.
            if (property.second.size() > 503)
                items.SetPropertyText(item, code, property.second.c_str());
            else
                items.SetProperty(item, code, property.second.c_str());
        }
        return item;
    }
    // A trigger item: name, time, event mask, object type and the object's ID.
    void AddTrigger(const char16_t* name, int time, int events, int type, int32_t object)
    {
        // Time, events and type are each stored as one digit character, so they must lie between 0
        // and 9. For all_t the call passes 2, 7 and 1, which become the texts 2, 7 and 1.
        AddItem(kSysItem_Trigger, {{133, u"1"},
                                   {134, u"1"},
                                   {135, u"1"},
                                   {136, name},
                                   {137, std::u16string(1, char16_t(u'0' + time))},
                                   {138, std::u16string(1, char16_t(u'0' + events))},
                                   {139, std::u16string(1, char16_t(u'0' + type))},
                                   {140, Number(object)},
                                   {141, std::u16string(u"CREATE TRIGGER ") + name}});
    }
    static std::u16string Number(int32_t value)
    {
        // Decimal digits and a minus sign are ASCII, so widening each character gives the same
        // number in UTF-16.
        std::u16string text;
        for (const char c : std::to_string(value))
            text += static_cast<char16_t>(c);
        return text;
    }
    int32_t IdOf(const char* table) const
    {
        // The table must exist, since the lookup result is used without a check. Views are not
        // found this way; their ID comes from get_View.
        return mDatabase->get_Table(String(table))->get_ID();
    }

    smart_ptr<zsql::SqlDatabase> mDatabase;
};

// The result table is made before the tables are listed, so SHOW TABLES finds it too, after t and
// u and before the view.
TEST_F(ShowStatementTest, ShowTablesListsTablesThenViewsWithItsOwnResultTableLastOfTheTables)
{
    MakeSchema();
    const Result result = Show("SHOW TABLES");
    EXPECT_EQ((std::vector<std::string>{"type", "name", "id", "locale", "encoding", "field_count", "link_count",
                                        "record_count", "text", "kind", "kind_str", "storage_type"}),
              result.columns);
    ASSERT_EQ(4u, result.rows.size());
    EXPECT_EQ((std::vector<std::string>{"TABLE", "TABLE", "TABLE", "VIEW"}), result.Column("type"));
    const std::vector<std::string> names = result.Column("name");
    EXPECT_EQ("t", names[0]);
    EXPECT_EQ("u", names[1]);
    // The rest of the name is generated, so only its beginning is compared: find returns 0 when
    // the text starts with the prefix.
    EXPECT_EQ(0u, names[2].find("tmp_table_")) << names[2];
    EXPECT_EQ("v", names[3]);

    const std::map<std::string, std::string> t = result.Row("name", "t");
    EXPECT_EQ("2", t.at("field_count"));
    EXPECT_EQ("2", t.at("record_count"));
    EXPECT_EQ("0", t.at("kind"));
    EXPECT_EQ("USER", t.at("kind_str"));
    EXPECT_EQ("DISK", t.at("storage_type"));
    EXPECT_EQ("", t.at("text"));
    // The result table counts the rows written before its own.
    const std::map<std::string, std::string> own = result.Row("name", names[2]);
    EXPECT_EQ("2", own.at("record_count"));
    EXPECT_EQ("INTERNAL_TMP", own.at("kind_str"));
    EXPECT_EQ("RAM", own.at("storage_type"));
    EXPECT_EQ("3", own.at("kind"));
    // A view row leaves the table columns blank.
    const std::map<std::string, std::string> v = result.Row("name", "v");
    // A view carries its text in this column, where the row of table t has an empty one.
    EXPECT_NE("", v.at("text"));
    for (const char* blank : {"locale", "encoding", "kind_str", "storage_type"})
        EXPECT_EQ("", v.at(blank)) << blank;
    // Blank means 0 in the numeric columns and an empty text in the others.
    for (const char* blank : {"link_count", "record_count", "kind"})
        EXPECT_EQ("0", v.at(blank)) << blank;
}

TEST_F(ShowStatementTest, ShowColumnsDescribesEachFieldOfTheTable)
{
    // The three fields differ on purpose: a is required and unique, b is indexed with a limited
    // length, and c is a TEXT without one.
    Execute("CREATE TABLE t (a LONG NOT NULL UNIQUE, b VARCHAR(10) INDEXED, c TEXT)");
    const Result result = Show("SHOW COLUMNS FROM t");
    EXPECT_EQ((std::vector<std::string>{"name", "type", "id", "nullable", "indexed", "index_by_words", "is_method",
                                        "unique", "identity", "method_text", "max_length", "segment_size"}),
              result.columns);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), result.Column("name"));
    const std::map<std::string, std::string> a = result.Row("name", "a");
    EXPECT_EQ("0", a.at("nullable"));
    EXPECT_EQ("1", a.at("unique"));
    const std::map<std::string, std::string> b = result.Row("name", "b");
    EXPECT_EQ("1", b.at("indexed"));
    EXPECT_EQ("10", b.at("max_length"));
    EXPECT_EQ("0", b.at("segment_size"));
    const std::map<std::string, std::string> c = result.Row("name", "c");
    // The two size columns exclude each other here: VARCHAR(10) gives length 10 and segment size
    // 0, TEXT gives length 0 and a segment size that is not 0.
    EXPECT_EQ("0", c.at("max_length"));
    EXPECT_NE("0", c.at("segment_size"));

    // An unknown table and an unknown database fail with different codes. In the second statement
    // t exists, so the error can only come from the database name.
    EXPECT_EQ(0x70503u, Failure("SHOW COLUMNS FROM nosuch").code);
    EXPECT_EQ(0x51504u, Failure("SHOW COLUMNS FROM t FROM nosuch").code);
}

TEST_F(ShowStatementTest, ShowLinksListsTheLinksOfTheDatabaseOrOfOneTable)
{
    MakeSchema();
    // With w there is a link that leaves out t and one that leaves out w, so filtering by w must
    // return m alone.
    Execute("CREATE TABLE w (d LONG)");
    Execute("CREATE BINARY LINK l ON TABLES (t, u) AS ONE TO ONE");
    Execute("CREATE BINARY LINK m ON TABLES (u, w) AS ONE TO ONE");
    const Result all = Show("SHOW LINKS");
    EXPECT_EQ((std::vector<std::string>{"ID", "Link", "Kind", "Keys", "Ptrs", "LeftType", "RightType",
                                        "BranchCount", "Temporary", "OnDelete", "OnUpdate", "LinkOwner",
                                        "LinkedTables"}),
              all.columns);
    EXPECT_EQ((std::vector<std::string>{"l", "m"}), all.Column("Link"));
    const std::map<std::string, std::string> l = all.Row("Link", "l");
    EXPECT_EQ("BinaryLink", l.at("Kind"));
    EXPECT_EQ("One", l.at("LeftType"));
    EXPECT_EQ("One", l.at("RightType"));
    EXPECT_EQ("2", l.at("BranchCount"));
    // Each linked table's name is followed by a blank, the last one included.
    EXPECT_EQ("t u ", l.at("LinkedTables"));
    EXPECT_EQ("", l.at("Keys"));
    // The owner of this link is the first table in its TABLES list.
    EXPECT_EQ("t", l.at("LinkOwner"));

    // One name is a database's; two are a table's and its database's.
    EXPECT_EQ((std::vector<std::string>{"l", "m"}), Show("SHOW LINKS FROM shows").Column("Link"));
    EXPECT_EQ((std::vector<std::string>{"m"}), Show("SHOW LINKS FROM w OF shows").Column("Link"));
    // Although w is a table, a single name is looked up as a database, so this fails with the code
    // for an unknown database.
    EXPECT_EQ(0x51504u, Failure("SHOW LINKS FROM w").code);
    // Here the database is found and the table is not, which gives another code and the table's
    // name as parameter.
    const test::ThrownError noTable = Failure("SHOW LINKS FROM nosuch FROM shows");
    EXPECT_EQ(0x51500u, noTable.code);
    EXPECT_EQ("nosuch", noTable.param);
}

TEST_F(ShowStatementTest, AShowStandsAsAQueryPrimaryOfALargerQuery)
{
    MakeSchema();
    // Both conditions are needed: the type drops view v, whose kind is also 0, and kind 0 drops
    // the SHOW's own result table, whose kind is 3. That leaves t and u.
    const Result names = Show("SELECT name FROM (SHOW TABLES) AS s WHERE type = 'TABLE' AND kind = 0 ORDER BY name");
    EXPECT_EQ((std::vector<std::string>{"t", "u"}), names.Column("name"));
    // One row is counted for each field of t, a and b, hence 2.
    const Result counted = Show("SELECT COUNT(*) FROM (SHOW COLUMNS FROM t) AS c");
    ASSERT_EQ(1u, counted.rows.size());
    EXPECT_EQ("2", counted.rows[0][0]);
}

// The database named in the statement supplies the rows, while the database that runs the
// statement holds the result table. That is why SHOW TABLES of an empty database has no rows, not
// even one for its own result.
TEST_F(ShowStatementTest, AShowOfAnotherDatabaseListsItButKeepsItsResultInTheStatementsDatabase)
{
    MakeSchema();
    const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
    const smart_ptr<zsql::SqlDatabase> other(dynamic_cast<zsql::SqlDatabase*>(made.get()));
    other->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("other").c_str())));
    other->Create();
    // Nothing of the other database yet: no tables, so no RecID and OID either.
    EXPECT_TRUE(Show("SHOW TABLES FROM other").rows.empty());
    EXPECT_TRUE(Show("SHOW ZIDENTS OF other").rows.empty());
    other->SqlExecute(String("CREATE TABLE o (p LONG)"), smart_ptr<zsql::ValueList>());

    // Counted before the SELECT and compared while the cursor is still held, since the result
    // table would be gone once the cursor is released.
    const uint32_t tables = mDatabase->get_TableCount();
    const smart_ptr<zsql::I_Cursor> cursor = Select("SHOW TABLES FROM other");
    ASSERT_TRUE(cursor);
    EXPECT_EQ((std::vector<std::string>{"o"}), Read(*cursor).Column("name"));
    EXPECT_EQ(tables + 1, mDatabase->get_TableCount()) << "the result table is the statement's database's";
    // The order goes by character code, so the capitals of OID and RecID come before the small
    // letter of o.
    EXPECT_EQ((std::vector<std::string>{"OID", "RecID", "o", "o.p"}), Show("SHOW ZIDENTS FROM other").Column("ident"));
    // SHOW DATABASES lists both, whichever SQL database opened them.
    const Result databases = Show("SHOW DATABASES");
    // These counts leave out temporary tables: mDatabase reports 2 for t and u although the cursor
    // above still holds a result table there.
    EXPECT_EQ("1", databases.Row("name", Utf8(other->get_Name())).at("table_count"));
    EXPECT_EQ("2", databases.Row("name", Utf8(mDatabase->get_Name())).at("table_count"));
    // The fixture closes only its own database, so the test has to close this one itself.
    other->Close();
}

TEST_F(ShowStatementTest, TheStatementsOrderByPositionsAndLimitApplyToAShow)
{
    // Position 1 is the name column. In descending order WARNINGS comes first, and LIMIT then
    // keeps two rows, so sorting happens before cutting.
    EXPECT_EQ((std::vector<std::string>{"WARNINGS", "CACHE WRITE PAGES"}),
              Show("SHOW STATUS ORDER BY 1 DESC LIMIT 2").Column("name"));
    // OFFSET 1 skips CACHE DIRTY PAGES, the first row of an unsorted SHOW STATUS, and LIMIT keeps
    // the next two.
    EXPECT_EQ((std::vector<std::string>{"CACHE FLUSH", "CACHE FOUND PAGES"}),
              Show("SHOW STATUS LIMIT 2 OFFSET 1").Column("name"));
    // The full list serves as the reference for the limited ones, so these checks hold even when
    // keywords are added.
    const std::vector<std::string> keywords = Show("SHOW ZKEYWORDS").Column("keyword");
    EXPECT_EQ((std::vector<std::string>{keywords[0], keywords[1]}), Show("SHOW ZKEYWORDS LIMIT 2").Column("keyword"));
    EXPECT_EQ((std::vector<std::string>{keywords.back()}), Show("SHOW ZKEYWORDS ORDER BY 1 DESC LIMIT 1").Column("keyword"));
    // As an operand the SHOW leaves ordering to the query around it.
    EXPECT_EQ(1u, Show("SELECT name FROM (SHOW STATUS) AS s LIMIT 1").rows.size());
}

TEST_F(ShowStatementTest, EachExecutionHasItsOwnResultTableThatLivesWithItsCursor)
{
    // Both cursors are held at the same time, so both result tables exist when their names are
    // compared.
    smart_ptr<zsql::I_Cursor> first = Select("SHOW DATABASES");
    smart_ptr<zsql::I_Cursor> second = Select("SHOW DATABASES");
    ASSERT_TRUE(first && second);
    // The name is kept in a variable because it is needed after the cursor, and the table with it,
    // has gone.
    const String firstName = first->get_Table()->get_Name();
    EXPECT_NE(Utf8(firstName), Utf8(second->get_Table()->get_Name()));
    EXPECT_TRUE(mDatabase->get_Table(firstName));
    // This was the only reference to the cursor, and releasing it removes the result table from
    // the database. The second cursor's table is not affected.
    first = nullptr;
    const WarningsOff quiet;
    EXPECT_FALSE(mDatabase->get_Table(firstName));
}

TEST_F(ShowStatementTest, ShowZidentsListsEveryIdentifierSortedWithItsKind)
{
    MakeSchema();
    Execute("CREATE BINARY LINK l ON TABLES (t, u) AS ONE TO ONE");
    const Result result = Show("SHOW ZIDENTS");
    EXPECT_EQ((std::vector<std::string>{"ident", "KindString", "Kind"}), result.columns);
    const std::vector<std::string> idents = result.Column("ident");
    // std::string compares by character code, so the expected order is case-sensitive.
    EXPECT_TRUE(std::is_sorted(idents.begin(), idents.end()));
    // Only a selection of the identifiers is checked. Fields appear with their table's name in
    // front, but RecID and OID stand alone.
    const std::map<std::string, std::string> expected = {
        {"t", "TABLE"}, {"t.a", "FIELD"}, {"t.b", "FIELD"}, {"u.c", "FIELD"}, {"RecID", "FIELD"},
        {"OID", "FIELD"}, {"v", "VIEW"},  {"l", "LINK"}};
    // For an identifier that is not listed, Row gives an empty map and the index an empty string,
    // so the comparison fails without an exception.
    for (const auto& entry : expected)
        EXPECT_EQ(entry.second, result.Row("ident", entry.first)["KindString"]) << entry.first;
    // Unlike SHOW TABLES, this form leaves out the result table that exists while it runs.
    for (const std::string& ident : idents)
        EXPECT_EQ(std::string::npos, ident.find("tmp_table_")) << "result tables are not listed";
}

TEST_F(ShowStatementTest, ShowZkeywordsListsTheDialectsKeywordsSorted)
{
    const Result result = Show("SHOW ZKEYWORDS");
    EXPECT_EQ((std::vector<std::string>{"keyword"}), result.columns);
    const std::vector<std::string> keywords = result.Column("keyword");
    // The size is fixed here, so a change to the dialect's keywords has to change this number too.
    EXPECT_EQ(323u, keywords.size());
    EXPECT_TRUE(std::is_sorted(keywords.begin(), keywords.end()));
    for (const char* keyword : {"select", "x", "zkeywords", "print"})
        EXPECT_NE(keywords.end(), std::find(keywords.begin(), keywords.end(), keyword)) << keyword;
    EXPECT_EQ(keywords.end(), std::find(keywords.begin(), keywords.end(), "identifier"));
}

TEST_F(ShowStatementTest, ShowProceduresReadsTheStoredRoutinesFromTheCatalogue)
{
    EXPECT_TRUE(Show("SHOW PROCEDURES").rows.empty());
    // The text is 28 + 600 + 4 = 632 characters long, over the limit of 503 in AddItem, so it
    // takes the long-text path while p's text takes the short one.
    const std::u16string longText = u"CREATE PROCEDURE q () BEGIN " + std::u16string(600, u'x') + u" END";
    // Property 111 holds the routine's name and 113 its text, which become the two columns of the
    // result.
    AddItem(kSysItem_Procedure, {{111, u"p"}, {113, u"CREATE PROCEDURE p () BEGIN END"}});
    AddItem(kSysItem_Procedure, {{111, u"q"}, {113, longText}});
    const Result result = Show("SHOW PROCEDURES FROM shows");
    EXPECT_EQ((std::vector<std::string>{"Procedure", "Create Procedure"}), result.columns);
    ASSERT_EQ(2u, result.rows.size());
    EXPECT_EQ((std::vector<std::string>{"p", "q"}), result.Column("Procedure"));
    EXPECT_EQ("CREATE PROCEDURE p () BEGIN END", result.rows[0][1]);
    // Getting all 632 characters back shows that the long text is not cut on the way through the
    // result table.
    EXPECT_EQ(longText.size(), result.rows[1][1].size());
    EXPECT_EQ(0x51504u, Failure("SHOW PROCEDURES FROM nosuch").code);
}

TEST_F(ShowStatementTest, ShowTriggersListsTheTriggersOfTheDatabaseOrOfOneTableOrView)
{
    MakeSchema();
    const int32_t view = mDatabase->get_View(String("v"))->get_ID();
    // The numbers choose the texts expected below. Time 1 is Before, 2 After and 3 InsteadOf; the
    // events are bits, 1 for Insert, 2 for Delete and 4 for Update; type 1 is a table and 2 a
    // view.
    AddTrigger(u"before_t", 1, 1, 1, IdOf("t"));
    AddTrigger(u"after_u", 2, 2, 1, IdOf("u"));
    AddTrigger(u"instead_v", 3, 4, 2, view);
    // Events 7 = 1 + 2 + 4 sets all three, which makes the joined text longer than its column.
    AddTrigger(u"all_t", 2, 7, 1, IdOf("t"));
    const Result result = Show("SHOW TRIGGERS");
    EXPECT_EQ((std::vector<std::string>{"Trigger", "Text", "Enabled", "ForEachRow", "Time", "Events", "ObjectType",
                                        "ObjectName"}),
              result.columns);
    EXPECT_EQ((std::vector<std::string>{"before_t", "after_u", "instead_v", "all_t"}), result.Column("Trigger"));
    EXPECT_EQ((std::vector<std::string>{"Before", "After", "InsteadOf", "After"}), result.Column("Time"));
    // Joined event names keep their blanks and are cut to the column's 10 characters.
    EXPECT_EQ((std::vector<std::string>{"Insert ", "Delete ", "Update", "Insert Del"}), result.Column("Events"));
    EXPECT_EQ((std::vector<std::string>{"Table", "Table", "View", "Table"}), result.Column("ObjectType"));
    EXPECT_EQ((std::vector<std::string>{"t", "u", "v", "t"}), result.Column("ObjectName"));
    EXPECT_EQ("CREATE TRIGGER before_t", result.rows[0][1]);

    // Two names are the table's and then the database's. Both triggers on t are found, in the
    // order in which they were added.
    EXPECT_EQ((std::vector<std::string>{"before_t", "all_t"}), Show("SHOW TRIGGERS FROM t FROM shows").Column("Trigger"));
    EXPECT_EQ((std::vector<std::string>{"instead_v"}), Show("SHOW TRIGGERS OF v OF shows").Column("Trigger"));
    EXPECT_EQ(4u, Show("SHOW TRIGGERS FROM shows").rows.size());
    // As with links, a single name is taken for a database, so the table name t is not found.
    EXPECT_EQ(0x51504u, Failure("SHOW TRIGGERS FROM t").code);
    EXPECT_EQ(0x51500u, Failure("SHOW TRIGGERS FROM nosuch FROM shows").code);
}

TEST_F(ShowStatementTest, ShowDatabasesListsTheOpenDatabases)
{
    MakeSchema();
    Execute("CREATE BINARY LINK l ON TABLES (t, u) AS ONE TO ONE");
    const Result result = Show("SHOW DATABASES");
    EXPECT_EQ((std::vector<std::string>{"name", "locale", "encoding", "table_count", "link_count"}), result.columns);
    // The row is looked up by the database's name and the number of rows is not checked, so other
    // open databases would not disturb the test.
    const std::map<std::string, std::string> row = result.Row("name", Utf8(mDatabase->get_Name()));
    ASSERT_FALSE(row.empty());
    // Only t and u count: neither the view nor the temporary result table of this SHOW is
    // included.
    EXPECT_EQ("2", row.at("table_count"));
    EXPECT_EQ("1", row.at("link_count"));
}

TEST_F(ShowStatementTest, ShowUsersNeedsTheUserTableAndItsFields)
{
    // The user table is an ordinary table named sysuser. While it is missing, the code is the same
    // as for any unknown table, with that name as parameter.
    const test::ThrownError none = Failure("SHOW USERS");
    EXPECT_EQ(0x70503u, none.code);
    EXPECT_EQ("sysuser", none.param);
    // The table now exists but has only a name field, so the failure moves on to the missing
    // is_admin field.
    Execute("CREATE TABLE sysuser (name VARCHAR(20))");
    const test::ThrownError noFlag = Failure("SHOW USERS");
    EXPECT_EQ(0x8050Bu, noFlag.code);
    EXPECT_EQ("is_admin", noFlag.param);
}

TEST_F(ShowStatementTest, ShowUsersReadsTheUserTableOfAHostServer)
{
    // The fields are declared in the opposite order to the result's columns, so the values must be
    // matched by field name and not by position.
    Execute("CREATE TABLE sysuser (is_admin LONG, name VARCHAR(20))");
    const Result empty = Show("SHOW USERS");
    EXPECT_EQ((std::vector<std::string>{"Name", "IsAdmin"}), empty.columns);
    EXPECT_TRUE(empty.rows.empty());
    Execute("INSERT INTO sysuser (name, is_admin) VALUES ('root', 1)");
    Execute("INSERT INTO sysuser (name, is_admin) VALUES ('guest', 0)");
    const Result users = Show("SHOW USERS");
    EXPECT_EQ((std::vector<std::string>{"root", "guest"}), users.Column("Name"));
    EXPECT_EQ((std::vector<std::string>{"1", "0"}), users.Column("IsAdmin"));
}

TEST_F(ShowStatementTest, ShowStatusListsTheCountersOfTheObject)
{
    MakeSchema();
    const Result engine = Show("SHOW STATUS");
    EXPECT_EQ((std::vector<std::string>{"name", "value", "level"}), engine.columns);
    ASSERT_EQ(10u, engine.rows.size());
    EXPECT_EQ("CACHE DIRTY PAGES", engine.rows[0][0]);
    EXPECT_EQ("WARNINGS", engine.rows[9][0]);
    // STATISTIC is accepted in place of STATUS. The server has a list of its own with two
    // counters.
    EXPECT_EQ((std::vector<std::string>{"CONNECT", "DISCONNECT"}), Show("SHOW STATISTIC FOR SERVER").Column("name"));

    const Result table = Show("SHOW STATUS OF TABLE t");
    ASSERT_EQ(13u, table.rows.size());
    // MakeSchema inserted two records into t, and the counter shows exactly those.
    EXPECT_EQ("2", table.Row("name", "ADD RECORD").at("value"));
    EXPECT_EQ("0", table.Row("name", "ADD RECORD").at("level"));
    EXPECT_EQ("1", table.Row("name", "SORT").at("level"));
    EXPECT_EQ(5u, Show("SHOW STATUS FOR FIELD t.a").rows.size());
    // Without a name the statement's own database is meant, so this and the next statement give
    // the same number of counters.
    EXPECT_EQ(20u, Show("SHOW STATUS FOR DATABASE").rows.size());
    EXPECT_EQ(20u, Show("SHOW STATUS FOR DATABASE shows").rows.size());
    Execute("CREATE BINARY LINK l ON TABLES (t, u) AS ONE TO ONE");
    const Result link = Show("SHOW STATUS FOR LINK l");
    EXPECT_EQ(7u, link.rows.size());
    EXPECT_EQ("LINK RECORDS", link.rows[5][0]);

    // One missing name for each kind of object. The code differs by kind, and for t.nosuch the
    // parameter is the field's name alone, because table t does exist.
    struct Case
    {
        const char* text;
        uint32_t code;
        const char* param;
    } failures[] = {
        {"SHOW STATUS FOR DATABASE nosuch", 0x51500, "nosuch"},
        {"SHOW STATUS FOR TABLE nosuch", 0x70503, "nosuch"},
        {"SHOW STATUS FOR LINK nosuch", 0x81502, "nosuch"},
        {"SHOW STATUS FOR INDEX nosuch", 0x83507, "nosuch"},
        {"SHOW STATUS FOR FIELD t.nosuch", 0x51500, "nosuch"},
    };
    for (const Case& c : failures)
    {
        const test::ThrownError error = Failure(c.text);
        EXPECT_EQ(c.code, error.code) << c.text;
        EXPECT_EQ(c.param, error.param) << c.text;
    }
}

} // namespace
} // namespace qmx
