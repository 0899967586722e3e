// Clones of SQL databases on disk: what a clone without data and one with data give
// (record ids translated for ObjectPtr values, binary links and a link on an identity
// key, no temporary fields left, no trigger run while records go in, uniqueness kept),
// the storage encoding of a clone to a location, the targets that are refused without
// any change, the clean-up after a refusal, and the record-id and temporary-index
// helpers.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/I_Link.h"
#include "base/sets/ArraySet.h"
#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/sql/CreateSqlDatabase.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/startup/CloneDatabase.h"
#include "engine/startup/CloneTable.h"
#include "engine/startup/TemporaryIndex.h"
#include "engine/schema/fields/TmpFields.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

namespace fs = std::filesystem;
using test::ErrorOf;
using test::Utf8;

// Clones small SQL databases on disk and compares the copy with its source by content. The fixture
// creates and tracks the databases, Source fills one from kSchema, and Schema, Pointed, Referenced
// and Pairs turn a database into lists of names. Those lists leave record ids out, because a clone
// numbers its records anew, so equal lists mean that the stored ids were translated correctly.
// Other tests look at refused and failed clones, where the files, the open state and the fields
// must be as before, and at the helpers for copying fields, translating ids and temporary indexes.
constexpr uint32_t kErrDatabaseAlreadyExists = 0x51506;

// k: keys with an identity column, two of four records deleted, so that the source's
// record ids (2, 4) differ from the copy's (1, 2). r: references to k.id through a
// foreign key. lb: a binary link k-r. p: ObjectPtr fields into k, one of them unique;
// made after lb, so that the copy, which makes ObjectPtr fields with their tables,
// lists lb at another position than the source.
// A trigger on k writes into log, which holds one row per insert into k.
const char* const kSchema[] = {
    "CREATE TABLE log (v VARCHAR(20))",
    "CREATE TABLE k (id ULONG AUTOINCREMENT PRIMARY KEY, name VARCHAR(20))",
    "CREATE TRIGGER tk AFTER INSERT ON k FOR EACH ROW BEGIN INSERT INTO log (v) VALUES (NEW.name); END",
    "INSERT INTO k (name) VALUES ('gone1')",
    "INSERT INTO k (name) VALUES ('two')",
    "INSERT INTO k (name) VALUES ('gone3')",
    "INSERT INTO k (name) VALUES ('four')",
    "DELETE FROM k WHERE name LIKE 'gone%'",
    "CREATE TABLE r (kid ULONG INDEXED REFERENCES k(id), note VARCHAR(20))",
    "INSERT INTO r (kid, note) VALUES (4, 'to four')",
    "INSERT INTO r (kid, note) VALUES (2, 'to two')",
    "CREATE BINARY LINK lb ON TABLES (k, r) AS ONE TO MANY",
    "LINK RECORD (4) OF k WITH RECORD (1) OF r USING lb",
    "LINK RECORD (2) OF k WITH RECORD (2) OF r USING lb",
    "CREATE TABLE p (name VARCHAR(20), ref OBJECTPTR REFERENCES k, uref OBJECTPTR UNIQUE REFERENCES k)",
    "INSERT INTO p (name, ref, uref) VALUES ('p1', 4, 2)",
    "INSERT INTO p (name, ref, uref) VALUES ('p2', 2, 4)",
    "INSERT INTO p (name, ref) VALUES ('p3', 4)",
    "CREATE VIEW vk AS SELECT name FROM k",
    "CREATE PROCEDURE pr (IN s VARCHAR(20)) BEGIN INSERT INTO log (v) VALUES (s); END",
};

class CloneDatabaseTest : public test::CatalogueFixture
{
protected:
    // Databases are closed before the base fixture cleans up. Some tests close theirs early, hence
    // the check of get_IsOpen.
    void TearDown() override
    {
        for (const smart_ptr<zsql::SqlDatabase>& database : mOpened)
            if (database->get_IsOpen())
                database->Close();
        mOpened.clear();
        CatalogueFixture::TearDown();
    }

    // With create false the object only gets its location, so the caller can open files that a
    // clone has made there. A null encoding leaves the default one.
    smart_ptr<zsql::SqlDatabase> Sql(const char* name, bool create = true, const char* encoding = nullptr)
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        smart_ptr<zsql::SqlDatabase> database(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        database->put_Location(Location(name));
        // The encoding is set before Create so that the new database is made with it.
        if (encoding)
            Localizable(*database).put_StorageEncoding(encoding);
        if (create)
            database->Create();
        mOpened.push_back(database);
        return database;
    }

    // The reference points into the database object itself and is valid only while that object
    // lives.
    static I_Localizable& Localizable(zsql::SqlDatabase& database)
    {
        return *static_cast<I_Localizable*>(database.QueryInterface(IID_I_Localizable));
    }

    // The statements run in array order because later ones rely on earlier ones: LINK RECORD (4)
    // OF k needs the fourth insert into k, and the trigger has to exist before those inserts for
    // log to get its four rows.
    smart_ptr<zsql::SqlDatabase> Source()
    {
        const smart_ptr<zsql::SqlDatabase> source = Sql("source.zdb");
        for (const char* text : kSchema)
            Run(*source, text);
        return source;
    }

    smart_ptr<I_Location> Location(const char* name) const
    {
        return smart_ptr<I_Location>(CreateDiskLocation(PathOf(name).c_str()));
    }

    static smart_ptr<I_DatabaseEx> Ex(const smart_ptr<zsql::SqlDatabase>& database)
    {
        return smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(database.get()));
    }

    static void Run(zsql::SqlDatabase& database, const char* text)
    {
        try
        {
            database.SqlExecute(String(text), smart_ptr<zsql::ValueList>());
        }
        catch (const xException& error)
        {
            // Names the SQL text that failed, which the exception alone may not tell, and then
            // rethrows the same exception so that the test does not go on with half a schema.
            ADD_FAILURE() << text << ": error " << std::hex << error.get_ErrorCode() << " " << Utf8(error.get_Param(1));
            throw;
        }
    }

    static smart_ptr<I_Table> Table(I_Database& database, const char* name)
    {
        return database.get_Table(String(name));
    }

    // Reads the table's current record, so the caller has to position the table first with
    // FirstRecord, NextRecord or put_RecID.
    static std::string Text(I_Table& table, const char* field)
    {
        return Utf8(table.get_Field(String(field))->get_Value()->get_String(-1));
    }

    // For each record of p in order: its name and the name of the k record that
    // `field` points at ("-" for none).
    static std::vector<std::string> Pointed(I_Database& database, const char* field)
    {
        const smart_ptr<I_Table> p = Table(database, "p");
        const smart_ptr<I_Table> k = Table(database, "k");
        std::vector<std::string> out;
        for (bool more = p->FirstRecord(); more; more = p->NextRecord())
        {
            const smart_ptr<I_Value> value = p->get_Field(String(field))->get_Value();
            std::string pointed = "-";
            // A null pointer must not be used as a record id. For p3, whose uref was never set,
            // the entry becomes "p3>-".
            if (!value->get_IsNull())
            {
                // Moves k to the record that the pointer names. In the source p1.ref holds 4 and
                // in the copy 2, yet both give "p1>four", which makes the two databases
                // comparable.
                k->put_RecID(value->get_ULong());
                pointed = Text(*k, "name");
            }
            out.push_back(Text(*p, "name") + ">" + pointed);
        }
        return out;
    }

    // For each record of r: its note and the name of the k record whose id it holds.
    static std::vector<std::string> Referenced(I_Database& database)
    {
        const smart_ptr<I_Table> r = Table(database, "r");
        const smart_ptr<I_Table> k = Table(database, "k");
        std::vector<std::string> out;
        for (bool more = r->FirstRecord(); more; more = r->NextRecord())
        {
            const std::string note = Text(*r, "note");
            // The key value is used directly as a record id, which works because the two agree in
            // k: 'four' has 4 for both in the source and 2 for both in the copy.
            k->put_RecID(r->get_Field(String("kid"))->get_Value()->get_ULong());
            out.push_back(note + ">" + Text(*k, "name"));
        }
        return out;
    }

    // The pairs of lb as names (k name, r note).
    static std::set<std::pair<std::string, std::string>> Pairs(I_Database& database)
    {
        const smart_ptr<I_Link2> link(database.get_Link(String("lb")));
        const smart_ptr<I_Table> k = Table(database, "k");
        const smart_ptr<I_Table> r = Table(database, "r");
        // A set, so the order in which the records or links are visited does not affect the
        // comparison.
        std::set<std::pair<std::string, std::string>> out;
        for (bool more = k->FirstRecord(); more; more = k->NextRecord())
        {
            const std::string one = Text(*k, "name");
            // Gives the record ids of r linked to this k record, or null when there are none, in
            // which case the record adds no pair.
            const smart_ptr<ArraySet> many = link->FindLinkedFrom1ToMany(k->get_RecID());
            if (!many)
                continue;
            // The ids lie in a half-open range: get_End points one past the last id.
            for (const uint32_t* id = many->get_Begin(); id != many->get_End(); ++id)
            {
                r->put_RecID(*id);
                out.insert({one, Text(*r, "note")});
            }
        }
        return out;
    }

    // "table.field:type" for every field of every table, and every name of a view,
    // link, procedure and trigger, with the primary keys.
    static std::vector<std::string> Schema(zsql::SqlDatabase& database)
    {
        std::vector<std::string> out;
        for (uint32_t i = 1; i <= database.get_TableCount(); ++i)
        {
            const smart_ptr<I_Table> table = database.get_Table(i);
            for (uint16_t j = 1; j <= table->get_FieldCount(); ++j)
            {
                const smart_ptr<I_Field> field = table->get_Field(j);
                // Builds entries such as "p.ref:30 indexed": table, field, type code and then the
                // flags that are set. A lost index or uniqueness therefore shows up as a different
                // string.
                out.push_back(Utf8(table->get_Name()) + "." + Utf8(field->get_Name()) + ":" +
                              std::to_string(field->get_Type()) + (field->get_Indexed() ? " indexed" : "") +
                              (field->get_Unique() ? " unique" : ""));
            }
            const I_Constrainable& keys = *static_cast<I_Constrainable*>(table->QueryInterface(IID_I_Constrainable));
            // Only the first field of a primary key is listed, which is enough for the one-column
            // keys used here.
            for (uint16_t j = 1; j <= keys.get_ConstraintCount(); ++j)
                if (keys.get_Constraint(j)->get_Kind() == kConstraint_PrimaryKey)
                    out.push_back("key " + Utf8(keys.get_Constraint(j)->get_Field(1)->get_Name()));
        }
        for (uint32_t i = 1; i <= database.get_LinkCount(); ++i)
            out.push_back("link " + Utf8(database.get_Link(i)->get_LinkName()) + " " +
                          std::to_string(database.get_Link(i)->get_Kind()));
        for (uint32_t i = 1; i <= database.get_ViewCount(); ++i)
            out.push_back("view " + Utf8(database.get_View(i)->get_Name()));
        for (uint32_t i = 1; i <= database.get_StoredProcedureCount(); ++i)
            out.push_back("procedure " + Utf8(database.get_StoredProcedure(i)->get_Name()));
        for (uint32_t i = 1; i <= database.get_TriggerCount(); ++i)
            out.push_back("trigger " + Utf8(database.get_Trigger(i)->get_Name()));
        // The copy lists its ObjectPtr links, made with the tables, before the others.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Sums over all tables, so a result of 0 means that no table holds a record.
    static uint32_t Records(I_Database& database)
    {
        uint32_t records = 0;
        for (uint32_t i = 1; i <= database.get_TableCount(); ++i)
            records += database.get_Table(i)->get_RecordCount();
        return records;
    }

    static std::vector<std::string> TmpFields(I_Database& database)
    {
        std::vector<std::string> out;
        for (uint32_t i = 1; i <= database.get_TableCount(); ++i)
        {
            const smart_ptr<I_Table> table = database.get_Table(i);
            // rfind with start position 0 can match only at the beginning, so a name that has
            // _TMP_ further inside is not reported.
            for (uint16_t j = 1; j <= table->get_FieldCount(); ++j)
                if (Utf8(table->get_Field(j)->get_Name()).rfind("_TMP_", 0) == 0)
                    out.push_back(Utf8(table->get_Field(j)->get_Name()));
        }
        return out;
    }

    // Each entry joins a file's name and its whole content, so comparing two results covers added,
    // removed and changed files alike. Binary mode keeps the bytes as they are, and sorting is
    // needed because a directory is listed in no fixed order.
    std::vector<std::string> FilesOfFolder() const
    {
        std::vector<std::string> out;
        for (const fs::directory_entry& entry : fs::directory_iterator(PathOf("")))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            out.push_back(entry.path().filename().string() + ":" +
                          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Holds a reference to each database handed out by Sql, so that TearDown can close it even
    // when a test ends early.
    std::vector<smart_ptr<zsql::SqlDatabase>> mOpened;
};

TEST_F(CloneDatabaseTest, WithoutDataTheSchemaComesOverAndNoRecord)
{
    const smart_ptr<zsql::SqlDatabase> source = Source();
    const smart_ptr<zsql::SqlDatabase> target = Sql("target.zdb");
    CloneDB(Ex(source), Ex(target), false);
    ASSERT_TRUE(target->get_IsOpen());
    const std::vector<std::string> schema = Schema(*source);
    EXPECT_EQ(Schema(*target), schema);
    // Two equal lists could both lack an entry, so some entries that kSchema must produce are
    // looked up by their text as well.
    for (const char* expected : {"key id", "link lb 2", "view vk", "procedure pr", "trigger tk", "p.ref:30 indexed"})
        EXPECT_NE(std::find(schema.begin(), schema.end(), expected), schema.end()) << expected;
    EXPECT_EQ(Records(*target), 0u);
    EXPECT_TRUE(TmpFields(*target).empty());
    // Opening again reads the schema back from disk, so it is shown to be stored and not just held
    // in memory.
    target->Close();
    target->Open();
    EXPECT_EQ(Schema(*target), schema);
}

TEST_F(CloneDatabaseTest, WithDataStoredRecordIdsNameTheCopiedRecords)
{
    const smart_ptr<zsql::SqlDatabase> source = Source();
    const smart_ptr<zsql::SqlDatabase> target = Sql("target.zdb");
    CloneDB(Ex(source), Ex(target), true);

    EXPECT_EQ(Schema(*target), Schema(*source));
    EXPECT_TRUE(TmpFields(*target).empty());
    // The copy's ids are new: 1 and 2 where the source had 2 and 4.
    EXPECT_EQ(Table(*target, "k")->get_PhysicalRecordCount(), 2u);
    // The expected names are written out here, so a mistake that affects source and copy alike
    // cannot pass as equality. The order of the records in p is part of the check.
    EXPECT_EQ(Pointed(*target, "ref"), (std::vector<std::string>{"p1>four", "p2>two", "p3>four"}));
    // Covers the unset pointer too: p3 has no uref in the source and must have none in the copy.
    EXPECT_EQ(Pointed(*target, "uref"), Pointed(*source, "uref"));
    EXPECT_EQ(Referenced(*target), (std::vector<std::string>{"to four>four", "to two>two"}));
    EXPECT_EQ(Pairs(*target), (std::set<std::pair<std::string, std::string>>{{"four", "to four"}, {"two", "to two"}}));
    EXPECT_EQ(Pairs(*target), Pairs(*source));
    EXPECT_TRUE(Table(*target, "p")->get_Field(String("uref"))->get_Unique());
    // log has its four rows of the source, none from the copy of k; the trigger works
    // in the copy afterwards.
    EXPECT_EQ(Table(*target, "log")->get_RecordCount(), 4u);
    // The trigger writes one row for this insert, taking log from 4 rows to 5. Had triggers run
    // during the copy, the two records of k would have made it 6 before this point.
    Run(*target, "INSERT INTO k (name) VALUES ('five')");
    EXPECT_EQ(Table(*target, "log")->get_RecordCount(), 5u);

    target->Close();
    target->Open();
    EXPECT_EQ(Referenced(*target), Referenced(*source));
    EXPECT_EQ(Pointed(*target, "ref"), Pointed(*source, "ref"));
}

TEST_F(CloneDatabaseTest, ACloneToALocationTakesTheStorageEncodingUnlessBigEndian)
{
    // The default is read from a database made without an encoding, so the test does not depend on
    // which one the engine picks.
    std::string defaultEncoding;
    {
        const smart_ptr<zsql::SqlDatabase> plain = Sql("plain.zdb");
        defaultEncoding = Utf8(Localizable(*plain).get_StorageEncoding());
    }
    // A big-endian source must give a copy with the default encoding, while UTF-8 is carried over.
    const struct
    {
        const char* encoding;
        std::string expected;
    } cases[] = {{"UTF-16BE", defaultEncoding}, {"UTF-8", "UTF-8"}};
    int32_t n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.encoding);
        // The counter is raised here and reused for the target's name, so the first case uses
        // enc_source1.zdb and enc_target1.zdb and no case meets the files of another.
        const std::string sourceName = "enc_source" + std::to_string(++n) + ".zdb";
        const std::string targetName = "enc_target" + std::to_string(n) + ".zdb";
        const smart_ptr<zsql::SqlDatabase> source = Sql(sourceName.c_str(), true, c.encoding);
        Run(*source, "CREATE TABLE t (s VARCHAR(10))");
        Run(*source, "INSERT INTO t (s) VALUES ('x')");
        CloneDB(Ex(source), Location(targetName.c_str()), true);
        // The source was open before the call and has to stay open after it.
        EXPECT_TRUE(source->get_IsOpen());
        const smart_ptr<zsql::SqlDatabase> copy = Sql(targetName.c_str(), false);
        copy->Open();
        EXPECT_EQ(Utf8(Localizable(*copy).get_StorageEncoding()), c.expected);
        // Table is called separately for moving and for reading, so this relies on both calls
        // reaching the same table and its current record. The assertion stops the test before a
        // value is read without a record.
        ASSERT_TRUE(Table(*copy, "t")->FirstRecord());
        EXPECT_EQ(Text(*Table(*copy, "t"), "s"), "x");
    }
}

TEST_F(CloneDatabaseTest, ATargetThatHoldsSomethingIsRefusedAndKeptAsItWas)
{
    const smart_ptr<zsql::SqlDatabase> source = Source();
    const smart_ptr<zsql::SqlDatabase> holder = Sql("holder.zdb");
    Run(*holder, "CREATE TABLE mine (v LONG)");
    Run(*holder, "INSERT INTO mine (v) VALUES (7)");
    // Snapshot taken before the first attempt; both refusals are compared with it.
    const std::vector<std::string> before = Schema(*holder);

    // Into a database object that has a table.
    const test::ThrownError intoTable = ErrorOf([&] { CloneDB(Ex(source), Ex(holder), true); });
    EXPECT_EQ(intoTable.code, kErrDatabaseAlreadyExists);
    EXPECT_EQ(Schema(*holder), before);
    EXPECT_EQ(Records(*holder), 1u);

    // To a location where a database is: its files stay byte for byte.
    holder->Close();
    // Taken after the holder is closed, so that closing it cannot account for a difference between
    // the two listings.
    const std::vector<std::string> files = FilesOfFolder();
    const test::ThrownError atLocation = ErrorOf([&] { CloneDB(Ex(source), Location("holder.zdb"), true); });
    EXPECT_EQ(atLocation.code, kErrDatabaseAlreadyExists);
    // The error carries the path of the refused location, which tells the user which database is
    // in the way.
    EXPECT_EQ(atLocation.param, PathOf("holder.zdb"));
    EXPECT_EQ(FilesOfFolder(), files);
    holder->Open();
    EXPECT_EQ(Schema(*holder), before);
}

TEST_F(CloneDatabaseTest, ARefusedCloneClosesWhatItOpened)
{
    const smart_ptr<zsql::SqlDatabase> source = Source();
    // With both databases closed, the clone has to open them itself to find out that the target is
    // not empty. The refusal must then leave them closed again.
    source->Close();
    const smart_ptr<zsql::SqlDatabase> holder = Sql("holder.zdb");
    Run(*holder, "CREATE TABLE mine (v LONG)");
    holder->Close();

    EXPECT_EQ(ErrorOf([&] { CloneDB(Ex(source), Ex(holder), false); }).code, kErrDatabaseAlreadyExists);
    EXPECT_FALSE(source->get_IsOpen());
    EXPECT_FALSE(holder->get_IsOpen());
    // The same refusal through locations instead of database objects. There is no object to ask
    // for its state here, so the two Open calls below serve as the check.
    EXPECT_EQ(ErrorOf([&] { CloneDB(Location("source.zdb"), Location("holder.zdb"), false); }).code,
              kErrDatabaseAlreadyExists);
    // Both can be opened again: nothing holds their files.
    source->Open();
    holder->Open();
}

TEST_F(CloneDatabaseTest, AFailedCloneDropsItsTemporaryFieldsAndLeavesNoNewDatabase)
{
    // A field of the source named like the temporary pointer field that the copy of
    // b.ref gets: the copy cannot make that field, after it made a.'s temporary key.
    const smart_ptr<zsql::SqlDatabase> source = Sql("source.zdb");
    Run(*source, "CREATE TABLE a (v LONG)");
    Run(*source, "CREATE TABLE b (ref OBJECTPTR REFERENCES a)");
    const smart_ptr<I_TableEx> b(Table(*source, "b"));
    // The name comes from the engine's own helper, so it stays the clashing one if the naming
    // scheme changes. It becomes the second field of b, which the check on the target relies on.
    b->CreateField(GetTmpPtrName(b->get_FieldEx(String("ref"))), 8, 1, nullptr);
    Run(*source, "INSERT INTO a (v) VALUES (1)");
    Run(*source, "INSERT INTO b (ref) VALUES (1)");

    const smart_ptr<zsql::SqlDatabase> target = Sql("target.zdb");
    EXPECT_NE(ErrorOf([&] { CloneDB(Ex(source), Ex(target), true); }).code, 0u);
    // The caller opened this target, so a failed clone must not close it.
    EXPECT_TRUE(target->get_IsOpen());
    // One name with the prefix is expected to remain: the field of b that was copied from the
    // source as an ordinary field. It is not a leftover of the clone.
    EXPECT_EQ(TmpFields(*target), std::vector<std::string>{Utf8(b->get_Field(2)->get_Name())});
    // Only v is left in a, so the temporary key that was added to it is gone.
    EXPECT_EQ(Table(*target, "a")->get_FieldCount(), 1u);

    // At a new location the clone creates the database itself, so after the failure no file whose
    // name starts with "copy" may remain.
    EXPECT_NE(ErrorOf([&] { CloneDB(Ex(source), Location("copy.zdb"), true); }).code, 0u);
    // Entries have the form name:content. The test looks at the start of the name, and the message
    // is cut at the first colon so that no file content is printed.
    for (const std::string& file : FilesOfFolder())
        EXPECT_NE(file.rfind("copy", 0), 0u) << file.substr(0, file.find(':'));
    EXPECT_TRUE(source->get_IsOpen());
}

TEST_F(CloneDatabaseTest, ARefusedFieldStopsATableCopyThatMustNotLoseIt)
{
    const smart_ptr<zsql::SqlDatabase> database = Sql("fields.zdb");
    Run(*database, "CREATE TABLE s (a LONG, b LONG)");
    // The fields of s are a and b, and each target already has an a. Leaving out the refused a
    // still copies b, which makes 2 fields; stopping at a throws before b is reached, and the
    // target keeps its 1 field.
    const struct
    {
        ERefusedFields refused;
        bool throws;
        uint16_t fields;
    } cases[] = {{ERefusedFields::kLeaveOut, false, 2}, {ERefusedFields::kStop, true, 1}};
    int32_t n = 0;
    for (const auto& c : cases)
    {
        // The target has an "a" of its own, so the copy of s.a is refused.
        const std::string name = "t" + std::to_string(++n);
        Run(*database, ("CREATE TABLE " + name + " (a LONG)").c_str());
        const smart_ptr<I_TableEx> target(Table(*database, name.c_str()));
        // ErrorOf turns the exception into a code, so one expression serves both the case that
        // throws and the one that does not.
        const bool thrown = ErrorOf([&] { CloneFields(smart_ptr<I_TableEx>(Table(*database, "s")), target,
                                                      ECalculatedFields::kKeep, c.refused); })
                                .code != 0;
        EXPECT_EQ(thrown, c.throws) << n;
        EXPECT_EQ(target->get_FieldCount(), c.fields) << n;
    }
}

TEST_F(CloneDatabaseTest, RecordIdsTurnIntoThoseOfTheKeyFieldsAndASideWithoutKeyKeepsItsId)
{
    const smart_ptr<zsql::SqlDatabase> database = Sql("ids.zdb");
    Run(*database, "CREATE TABLE t (v LONG)");
    const smart_ptr<I_TableEx> table(Table(*database, "t"));
    const smart_ptr<I_FieldEx> key = Create_TMP_KEY_Field(table);
    // The old ids are stored out of order, so that record 1 holds 30, record 2 holds 10 and record
    // 3 holds 20. A translation that merely counted or sorted would give other results.
    for (uint32_t old : {30u, 10u, 20u})
    {
        // A blank record is started first, then the key is filled in, and AddRecord stores it; the
        // order matters because the value belongs to the record being built.
        table->SetBlank(kValueAccess_ForChange);
        key->get_Value(kValueAccess_Completion)->put_ULong(old);
        table->AddRecord();
    }
    // With a key on both sides, 10 and 30 become 2 and 1, the records that hold them. A side
    // without a key keeps its number, as 7 does, and an id that no record holds becomes 0.
    const struct
    {
        bool leftKey;
        bool rightKey;
        uint32_t left, right;
        uint32_t newLeft, newRight;
    } cases[] = {
        {true, true, 10, 30, 2, 1},
        {true, false, 20, 7, 3, 7},
        {false, true, 7, 20, 7, 3},
        {false, false, 5, 6, 5, 6},
        {true, true, 99, 10, 0, 2}, // no record holds 99
    };
    for (const auto& c : cases)
    {
        // ConvertRecIDs_ writes its results into these two arguments, so each case works on
        // copies.
        uint32_t left = c.left;
        uint32_t right = c.right;
        ConvertRecIDs_(c.leftKey ? key : nullptr, c.rightKey ? key : nullptr, left, right);
        EXPECT_EQ(left, c.newLeft) << c.left;
        EXPECT_EQ(right, c.newRight) << c.right;
    }
}

TEST_F(CloneDatabaseTest, TemporaryIndexesComeAndGoWhereTheFieldAllowsAnIndex)
{
    const smart_ptr<zsql::SqlDatabase> database = Sql("index.zdb");
    // v can be indexed and b, a BLOB, cannot, which gives one field for each outcome.
    Run(*database, "CREATE TABLE t (v LONG, b BLOB)");
    const smart_ptr<I_TableEx> table(Table(*database, "t"));
    const smart_ptr<I_FieldEx> value = table->get_FieldEx(String("v"));
    const smart_ptr<I_FieldEx> blob = table->get_FieldEx(String("b"));
    CreateTemporaryIndex(value);
    // Asking for an index on the blob must pass without an exception and without effect, so a
    // caller need not check the field type first.
    CreateTemporaryIndex(blob);
    EXPECT_TRUE(value->get_Indexed());
    EXPECT_FALSE(blob->get_Indexed());
    DropTemporaryIndex(value);
    // Dropping is also called for the field that never got an index, and this must not throw
    // either.
    DropTemporaryIndex(blob);
    EXPECT_FALSE(value->get_Indexed());
    EXPECT_FALSE(blob->get_Indexed());
}

} // namespace
} // namespace qmx
