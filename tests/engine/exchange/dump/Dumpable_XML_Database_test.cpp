// The database elements of the XML dump: the description in its order, the ways a
// load meets a new, a closed and an open database, the triggers around a load, and
// the record-id correction at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "base/io/PropertyContainer.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_TypedFields.h"
#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"
#include "engine/database/IndexStyle.h"
#include "engine/exchange/dump/Dumpable_XML_Database.h"
#include "engine/exchange/dump/Dumper_XML_Database.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_SchemaStorable.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/interfaces/I_View.h"
#include "engine/schema/Localizable_Imp.h"
#include "tests/engine/exchange/dump/XmlDumpTestKit.h"

namespace qmx
{
namespace
{

using test::AsciiOf;

// An empty text is answered directly, so the std::string is never built from the buffer of an
// empty String.
std::string Utf8(const String& text)
{
    return text.isEmpty() ? std::string() : std::string(text.getBufferA("UTF-8"));
}

// The names of the elements that open at `tabs` TABs, in order.
std::vector<std::string> TagsAt(const std::string& text, size_t tabs)
{
    std::vector<std::string> tags;
    std::istringstream lines(text);
    // A line that lies deeper has another TAB where the "<" is expected and does not match, and a
    // closing tag is left out by its "/". With two tabs the prefix has 3 characters; in an
    // IndexStyle line the name then runs from 3 to the space at 13, which gives its 10 characters.
    const std::string prefix = std::string(tabs, '\t') + "<";
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, prefix.size(), prefix) == 0 && line[prefix.size()] != '/')
            tags.push_back(line.substr(prefix.size(), line.find_first_of(" >", prefix.size()) - prefix.size()));
    return tags;
}

// Returns the part from the first `from` through the first `to` after it, with both included, or
// an empty string when `from` is not there. The callers pass a `to` that follows `from`.
std::string Between(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t begin = text.find(from);
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find(to, begin) + to.size() - begin);
}

// The table must exist, since the pointer is used unchecked.
uint32_t Count(zsql::SqlDatabase& database, const char* table)
{
    return database.get_Table(String(table))->get_RecordCount();
}

// Fixture with a ready source database and, on demand, a second object to load into. The usual
// path is to fill mDatabase with SQL, write it as XML text, change that text if the test needs it,
// load it into Target() and compare.
class DatabaseDumpTest : public test::XmlDumpTest
{
protected:
    void SetUp() override
    {
        XmlDumpTest::SetUp();
        CreateDatabase("source.db");
    }

    // A database object without location, for a load.
    smart_ptr<zsql::SqlDatabase> Target()
    {
        // Kept in the member so that TearDown can close whatever the load has opened, even after a
        // failed assertion.
        mTarget = UncreatedDatabase();
        return mTarget;
    }

    void TearDown() override
    {
        // A load may have left the target closed or never created, so only an open one is closed.
        // This and the release of the pointer come before the base class clears up.
        if (mTarget && mTarget->get_IsOpen())
            mTarget->Close();
        mTarget = nullptr;
        XmlDumpTest::TearDown();
    }

    // Sets the property through the same handler class that the XML dump uses, on the object's
    // I_SchemaStorable interface.
    static void AddCustomProperty(I_Unknown* object, const char* name, const char* value)
    {
        String property(name);
        String text(value);
        Dumpable_XML::CustomProperties_Nandler(
            smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(object->QueryInterface(IID_I_SchemaStorable))),
            property, text);
    }

    smart_ptr<zsql::SqlDatabase> mTarget;
};

// Builds one database with at least one object of each kind, checks the elements and their order
// in a structure dump, then loads the dump to see that escaped text survives the round trip.
TEST_F(DatabaseDumpTest, TheDescriptionHoldsEveryElementInItsOrder)
{
    zsql::SqlDatabase& db = *mDatabase;
    AddCustomProperty(static_cast<I_Database*>(&db), "owner", "me");
    for (const char* name : {"s1", "s2", "s3"})
        db.CreateIndexStyle(String(name), false);
    // Dropping the middle one of three styles leaves a gap between s1 and s3. The dump has to
    // count two styles and write each of them once.
    db.DropIndexStyle(db.get_IndexStyle(String("s2")));
    dynamic_cast<I_PropertyContainer&>(*db.get_IndexStyle(String("s1")))
        .Add(smart_ptr<I_Property>(new Prop_IgnoreLength(3)));
    // The "&" has to be escaped in the dump and come back as a plain "&" after the load.
    dynamic_cast<I_PropertyContainer&>(*db.get_IndexStyle(String("s3")))
        .Add(smart_ptr<I_Property>(new Prop_IgnoreWords(String("a & the"))));
    Run(db, "CREATE TABLE t (k LONG)");
    Run(db, "CREATE TABLE u (y LONG)");
    Run(db, "CREATE BINARY LINK tu ON TABLES (t, u) AS MANY TO MANY");
    // The text of the view holds "<", ">" and "&", all of which the dump must carry without
    // breaking the XML.
    Run(db, "CREATE VIEW v AS SELECT k FROM t WHERE k < 3 AND 'a&b' <> ''");
    Run(db, "CREATE PROCEDURE p() BEGIN SELECT 1; END");
    Run(db, "CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN END");

    const std::string dump = DumpXml(db, kDumpStructure);
    // Two IndexStyle entries stand for s1 and s3, and two BaseObjectDesc entries for t and u; the
    // link is listed on its own under LinkCount. The unusual capitals in SToredProcedureCount are
    // part of the written text and have to match exactly.
    const std::vector<std::string> expected = {"DatabaseMode",
                                               "DatabaseSegment",
                                               "SchemaVersion",
                                               "DateFormat",
                                               "DateSeparator",
                                               "TimeSeparator",
                                               "LocaleInfo",
                                               "LocaleName",
                                               "CollationAttributes",
                                               "IOEncoding",
                                               "StorageEncoding",
                                               "CustomProperty",
                                               "IndexStyleCount",
                                               "IndexStyle",
                                               "IndexStyle",
                                               "BaseObjectCount",
                                               "BaseObjectDesc",
                                               "BaseObjectDesc",
                                               "LinkCount",
                                               "LinkDesc",
                                               "ViewCount",
                                               "View",
                                               "SToredProcedureCount",
                                               "StoredProcedure",
                                               "TriggerCount",
                                               "Trigger"};
    EXPECT_EQ(expected, TagsAt(dump, 2)) << dump;
    // One level up there is only the description, because a structure dump writes no records.
    EXPECT_EQ(std::vector<std::string>({"DatabaseDesc"}), TagsAt(dump, 1));
    // The styles left after a drop, each once with its option.
    EXPECT_EQ("<IndexStyle Name=\"s1\">\n\t\t\t<IgnoreLength>3</IgnoreLength>\n\t\t</IndexStyle>",
              Between(dump, "<IndexStyle Name=\"s1\"", "</IndexStyle>"));
    EXPECT_EQ("<IndexStyle Name=\"s3\">\n\t\t\t<IgnoreWords>a &amp; the</IgnoreWords>\n\t\t</IndexStyle>",
              Between(dump, "<IndexStyle Name=\"s3\"", "</IndexStyle>"));
    EXPECT_NE(std::string::npos, dump.find("<IndexStyleCount>2</IndexStyleCount>"));
    EXPECT_NE(std::string::npos, dump.find("<LinkCount>1</LinkCount>"));
    EXPECT_NE(std::string::npos, dump.find("<SToredProcedureCount>1</SToredProcedureCount>"));
    EXPECT_NE(std::string::npos, dump.find("<CustomProperty owner=\"me\">"));
    EXPECT_NE(std::string::npos, dump.find("ObjectType=\"1\" ObjectName=\"t\" ForEachRow=\"1\" IsEnabled=\"1\""));
    EXPECT_EQ(8u, TagsAt(Between(dump, "<CollationAttributes>", "</CollationAttributes>"), 3).size());

    // The view text with "<" and "&" and the styles come back as they were.
    LoadXml(*Target(), dump);
    const smart_ptr<I_View> view = mTarget->get_View(String("v"));
    ASSERT_TRUE(view);
    EXPECT_EQ(Utf8(db.get_View(String("v"))->get_Text()), Utf8(view->get_Text()));
    EXPECT_EQ(2u, mTarget->get_IndexStyleCount());
    const I_PropertyContainer& s3 = dynamic_cast<I_PropertyContainer&>(*mTarget->get_IndexStyle(String("s3")));
    EXPECT_EQ("a & the", AsciiOf(s3.get_Property(String("IgnoreWords"))->get_String()));
}

// Settings that have no collator behind them, as a database's LocaleInfo writes them.
class BareLocalizable : public Localizable_Imp
{
public:
    BareLocalizable() : Localizable_Imp(false, true) {}
    // The object is a plain member of LocaleWriter and not on the heap, so the reference counts do
    // nothing: no release may ever delete it.
    int32_t AddRef() const override { return 1; }
    int32_t Release() const override { return 1; }
    void* QueryInterface(uint32_t) const override { return nullptr; }
    bool get_NeedSwap() const override { return false; }
};

// A dumpable that writes nothing but the locale settings, so the test can reach that element
// without a database.
class LocaleWriter : public Dumpable_XML
{
public:
    void DumpStructure(smart_ptr<I_Dumper> dumper) override
    {
        // The dumper has to be taken over first, because the element that follows is written
        // through it.
        TakeDumper(dumper);
        Element_LocaleInfo(mSettings, String("database"), false);
    }
    void DumpData(smart_ptr<I_Dumper>) override {}
    void GetCallbacks(XmlCallbacks&) override {}

    BareLocalizable mSettings;
};

// 4294967295 is 2^32 - 1, the value -1 takes as an unsigned 32-bit number. All eight attributes
// have to show it when no collator can supply a value.
TEST_F(DatabaseDumpTest, ACollationAttributeWithoutACollatorIsWrittenUnsigned)
{
    const smart_ptr<I_FileIterator> file = OpenFile("nocollator.xml", true);
    {
        // The inner block ends the dumper's life before the file is closed and read back.
        const smart_ptr<Dumper_XML_Database> dumper(
            new Dumper_XML_Database(file, kDumpStructure, true, kOS_Unix, String("UTF-8")));
        dumper->DoDump(smart_ptr<I_Dumpable>(new LocaleWriter));
    }
    CloseFile(file);
    const std::string attributes =
        Between(ReadBytes("nocollator.xml"), "<CollationAttributes>", "</CollationAttributes>");
    const std::vector<std::string> expected = {
        "FrenchCollation", "AlternateHandling",      "CaseFirst",       "CaseLevel", "NormalizationMode",
        "Strength",        "HiraganaQuaternaryMode", "NumericCollation"};
    // The attributes lie at two TABs here and at three in a whole dump, because no DatabaseDesc
    // element surrounds them.
    EXPECT_EQ(expected, TagsAt(attributes, 2));
    for (const std::string& name : expected)
        EXPECT_NE(std::string::npos, attributes.find("<" + name + ">4294967295</" + name + ">")) << name;
}

// The name of the root is matched with its case: "database" is not "Database". The table
// description inside would otherwise have created the database, so a target that neither is open
// nor exists shows that the content was passed over.
TEST_F(DatabaseDumpTest, ARootOfAnotherSpellingLoadsNothing)
{
    LoadXml(*Target(), "<database><DatabaseDesc Name=\"x\"><BaseObjectDesc Name=\"t\" TableKind=\"Permanent\">"
                       "</BaseObjectDesc></DatabaseDesc></database>");
    EXPECT_FALSE(mTarget->get_IsOpen());
    EXPECT_FALSE(mTarget->get_Exists());
}

// A new database is only created when the load meets its first table, and the settings stand
// before the tables in the dump. The test gives each setting a value of its own and looks for it
// in the created database.
TEST_F(DatabaseDumpTest, SettingsAreInPlaceWhenTheFirstTableCreatesTheDatabase)
{
    zsql::SqlDatabase& db = *mDatabase;
    db.put_DateFormat(kYMD);
    db.put_DateSep(u'\t');
    db.put_TimeSep(u'.');
    db.put_SchemaVersion(7);
    Run(db, "CREATE TABLE t (k LONG)");
    const std::string dump = DumpXml(db, kDumpStructure);
    // In this element a TAB is written as a character reference instead of as the bare character.
    EXPECT_NE(std::string::npos, dump.find("<DateSeparator>&#x09;</DateSeparator>"));
    // A mode other than the source's shows that the mode reached the object before
    // Create made the files.
    const DbMode mode = db.get_Mode() == DbMode(1) ? DbMode(2) : DbMode(1);
    std::string changed = dump;
    const std::string modeElement = "<DatabaseMode>" + std::to_string(db.get_Mode()) + "</DatabaseMode>";
    // The element must be in the dump: std::string::replace throws when find has returned npos.
    changed.replace(changed.find(modeElement), modeElement.size(),
                    "<DatabaseMode>" + std::to_string(mode) + "</DatabaseMode>");
    LoadXml(*Target(), changed);
    // Fatal, because the checks below read from the database that the load should have opened.
    ASSERT_TRUE(mTarget->get_IsOpen());
    EXPECT_EQ(mode, mTarget->get_Mode());
    EXPECT_EQ(kYMD, mTarget->get_DateFormat());
    EXPECT_EQ(u'\t', mTarget->get_DateSep());
    EXPECT_EQ(u'.', mTarget->get_TimeSep());
    EXPECT_EQ(7, mTarget->get_SchemaVersion());
    EXPECT_TRUE(mTarget->get_Table(String("t")));
}

// The whole word is compared without regard to case: "sYsTeM" gives kind 2, while the longer
// "Systems" and a missing attribute both give 0. Tables b and c have no child elements at all and
// are still created.
TEST_F(DatabaseDumpTest, TableKindSystemInAnyCaseMakesASystemTable)
{
    LoadXml(*Target(), "<Database><DatabaseDesc>"
                       "<BaseObjectDesc Name=\"a\" TableKind=\"sYsTeM\"><FieldCount>0</FieldCount></BaseObjectDesc>"
                       "<BaseObjectDesc Name=\"b\" TableKind=\"Systems\"></BaseObjectDesc>"
                       "<BaseObjectDesc Name=\"c\"></BaseObjectDesc>"
                       "</DatabaseDesc></Database>");
    struct Case
    {
        const char* table;
        ETableKind kind;
    };
    for (const Case& c : {Case{"a", ETableKind(2)}, Case{"b", ETableKind(0)}, Case{"c", ETableKind(0)}})
    {
        const smart_ptr<I_TableEx> table(mTarget->get_Table(String(c.table)));
        ASSERT_TRUE(table) << c.table;
        EXPECT_EQ(c.kind, table->get_Storage()->get_TableKind()) << c.table;
    }
}

// Two loads go into the same target. The first finds it closed and has to open it, the second
// finds it open and may add records but not change the schema.
TEST_F(DatabaseDumpTest, ADataOnlyDumpOpensAClosedDatabaseAndAnOpenOneKeepsItsSchema)
{
    zsql::SqlDatabase& db = *mDatabase;
    Run(db, "CREATE TABLE t (k LONG)");
    Run(db, "INSERT INTO t VALUES (5)");
    Run(db, "INSERT INTO t VALUES (6)");
    const std::string data = DumpXml(db, kDumpData, "data.xml");
    const std::string whole = DumpXml(db, kDumpStructureAndData, "whole.xml");

    const smart_ptr<zsql::SqlDatabase> target = Target();
    target->put_Location(Location("closed.db"));
    target->Create();
    Run(*target, "CREATE TABLE t (k LONG)");
    // The target exists with an empty table t but is closed, so only the load itself can open it
    // again.
    target->Close();
    LoadXml(*target, data);
    ASSERT_TRUE(target->get_IsOpen());
    EXPECT_EQ(2u, Count(*target, "t"));

    // Open now: the description (a date format, another table) is passed over, the
    // records go into the table of that name.
    target->put_DateFormat(kDMY);
    std::string other = whole;
    // 24 is the length of <BaseObjectDesc Name="t" up to its closing quote. Only the description
    // is renamed to n; the records further down still name t.
    other.replace(other.find("<BaseObjectDesc Name=\"t\""), 24, "<BaseObjectDesc Name=\"n\"");
    LoadXml(*target, other);
    // Two records from the first load and two from the second. A table n would mean that the
    // description had been carried out.
    EXPECT_EQ(4u, Count(*target, "t"));
    EXPECT_FALSE(target->get_Table(String("n")));
    EXPECT_EQ(kDMY, target->get_DateFormat());
}

// The trigger tt copies each new k into audit, which makes it visible whether it fired. Two
// inserts in the source leave two audit records, and the dump carries these along with the records
// of t.
TEST_F(DatabaseDumpTest, TriggersOfALoadStayQuietUntilItsDataAreIn)
{
    zsql::SqlDatabase& db = *mDatabase;
    Run(db, "CREATE TABLE t (k LONG)");
    Run(db, "CREATE TABLE audit (a LONG)");
    Run(db, "CREATE VIEW v AS SELECT k FROM t");
    Run(db, "CREATE TRIGGER tt AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit (a) VALUES (NEW.k); END");
    Run(db, "CREATE TRIGGER tv INSTEAD OF INSERT ON v FOR EACH ROW BEGIN END");
    Run(db, "INSERT INTO t VALUES (1)");
    Run(db, "INSERT INTO t VALUES (2)");
    ASSERT_EQ(2u, Count(db, "audit"));
    std::string dump = DumpXml(db);
    // A trigger on neither a table nor a view.
    dump.insert(dump.find("\t</DatabaseDesc>"),
                "<Trigger TriggerName=\"t3\" TriggerText=\"x\" ObjectType=\"3\" ObjectName=\"t\" ForEachRow=\"1\" "
                "IsEnabled=\"1\" ActionTime=\"2\" Events=\"1\"></Trigger>\n");

    LoadXml(*Target(), dump);
    // The two records come from the dump. Had tt fired while t was loaded, there would be four.
    EXPECT_EQ(2u, Count(*mTarget, "audit"));
    const smart_ptr<I_Trigger> onView = mTarget->get_Trigger(String("tv"));
    ASSERT_TRUE(onView && onView->get_TriggeringView());
    EXPECT_EQ("v", AsciiOf(onView->get_TriggeringView()->get_Name()));
    EXPECT_FALSE(mTarget->get_Trigger(String("t3")));
    const smart_ptr<I_Trigger> onTable = mTarget->get_Trigger(String("tt"));
    ASSERT_TRUE(onTable);
    EXPECT_TRUE(onTable->get_Enabled());
    // After the load the trigger works again: this insert adds the third audit record.
    Run(*mTarget, "INSERT INTO t VALUES (3)");
    EXPECT_EQ(3u, Count(*mTarget, "audit"));
}

TEST_F(DatabaseDumpTest, WritingADumpLeavesTheTriggersSessionStateAsItWas)
{
    zsql::SqlDatabase& db = *mDatabase;
    Run(db, "CREATE TABLE t (k LONG)");
    Run(db, "CREATE TRIGGER tt AFTER INSERT ON t FOR EACH ROW BEGIN END");
    // Switches the trigger off for this session only. A dump that simply enabled all triggers at
    // its end would turn it on again, and get_Enabled below would give true.
    db.get_Trigger(String("tt"))->put_CurrentSession_Enabled(false);
    DumpXml(db);
    EXPECT_FALSE(db.get_Trigger(String("tt"))->get_Enabled());
}

// Without a data part nothing in the load itself triggers the final correction, so it is left to
// the end of the handler's life. The test holds the handler in a pointer of its own to look at the
// state before and after.
TEST_F(DatabaseDumpTest, AStructureOnlyLoadCorrectsWhenItsHandlerGoes)
{
    zsql::SqlDatabase& db = *mDatabase;
    Run(db, "CREATE TABLE t (k LONG)");
    Run(db, "CREATE TRIGGER tt AFTER INSERT ON t FOR EACH ROW BEGIN END");
    WriteBytes("structure.xml", DumpXml(db, kDumpStructure));
    const smart_ptr<zsql::SqlDatabase> target = Target();
    // Only the location is set, with no Create, so the database comes into being through the load.
    target->put_Location(Location("structure.db"));
    smart_ptr<Dumpable_XML_Database> handler(new Dumpable_XML_Database(smart_ptr<I_DatabaseEx>(target)));
    {
        const smart_ptr<I_FileIterator> file = OpenFile("structure.xml", false);
        // The dumper also refers to the handler through its stack. It has to be gone with this
        // block, or clearing the test's pointer below would not release the last reference.
        const smart_ptr<Dumper_XML_Database> dumper(new Dumper_XML_Database(file, String("UTF-8")));
        dumper->LoadDump(smart_ptr<I_Dumpable>(handler.get()));
        // Nothing ended the handler's part: it is still the bottom of the stack.
        ASSERT_EQ(1u, dumper->get_HandlerStack()->get_Count());
        EXPECT_EQ(handler.get(), dumper->get_HandlerStack()->Top());
        mFile->Close();
    }
    // The load is over, but the correction is still due and the trigger is still off.
    EXPECT_TRUE(handler->get_CorrectionPending());
    EXPECT_FALSE(target->get_Trigger(String("tt"))->get_Enabled());
    // Releasing the last reference destroys the handler, which makes up for the pending correction
    // and enables the trigger.
    handler = nullptr;
    EXPECT_TRUE(target->get_Trigger(String("tt"))->get_Enabled());
}

// Record ids are given anew in a load, so a pointer copied as a bare number could name the wrong
// record. The test follows each pointer to the k of its record instead of comparing ids.
TEST_F(DatabaseDumpTest, ObjectPtrValuesNameTheRecordsTheyPointedTo)
{
    zsql::SqlDatabase& db = *mDatabase;
    Run(db, "CREATE TABLE a (k LONG)");
    // The pointer is not the last field of its table.
    Run(db, "CREATE TABLE b (p OBJECTPTR REFERENCES a ON DELETE SET NULL, y LONG)");
    for (int i = 1; i <= 4; ++i)
        Run(db, "INSERT INTO a VALUES (" + std::to_string(10 * i) + ")");
    // Deleting the first two records leaves k 30 and 40 under the ids 3 and 4, so the ids no
    // longer start at 1 and a load can number them differently.
    Run(db, "DELETE FROM a WHERE k = 10");
    Run(db, "DELETE FROM a WHERE k = 20");
    // The pointers run against the order of the records: y 1 points to id 4, which is k 40, and y
    // 2 to id 3, which is k 30.
    Run(db, "INSERT INTO b VALUES (4, 1)");
    Run(db, "INSERT INTO b VALUES (3, 2)");
    const std::string dump = DumpXml(db);

    LoadXml(*Target(), dump);
    const smart_ptr<I_Table> a = mTarget->get_Table(String("a"));
    const smart_ptr<I_Table> b = mTarget->get_Table(String("b"));
    std::vector<std::string> pointed;
    for (bool more = b->FirstRecord(); more; more = b->NextRecord())
    {
        // Moves a to the record that the current b record points to, so that k is read from there.
        a->put_RecID(b->get_Field(String("p"))->get_Value()->get_ULong());
        pointed.push_back(AsciiOf(b->get_Field(String("y"))->get_Value()->get_String(-1)) + "->" +
                          AsciiOf(a->get_Field(String("k"))->get_Value()->get_String(-1)));
    }
    EXPECT_EQ(std::vector<std::string>({"1->40", "2->30"}), pointed);
    // After the load each table has just the fields it was declared with, in their order, and no
    // field keeps a join column. Anything the correction may have needed for its work has to be
    // gone again.
    for (const smart_ptr<I_Table>& table : {a, b})
    {
        const smart_ptr<I_TableEx> engine(table);
        std::vector<std::string> fields;
        // Fields are counted from 1, so the last index equals the field count.
        for (uint16_t i = 1; i <= engine->get_FieldCount(); ++i)
        {
            fields.push_back(AsciiOf(engine->get_Field(i)->get_Name()));
            EXPECT_EQ(0u, engine->get_FieldEx(i)->get_JoinColumnIndex()) << fields.back();
        }
        EXPECT_EQ(table == a ? std::vector<std::string>({"k"}) : std::vector<std::string>({"p", "y"}), fields);
    }
}

// The load goes into the source database itself, which is open and already has records. Only the
// pointers of the added records may be corrected, although old and new ones lie in the same field.
TEST_F(DatabaseDumpTest, PointersOfRecordsThatWereThereBeforeALoadStayAsTheyWere)
{
    zsql::SqlDatabase& db = *mDatabase;
    Run(db, "CREATE TABLE a (k LONG)");
    Run(db, "CREATE TABLE b (p OBJECTPTR REFERENCES a ON DELETE SET NULL, y LONG)");
    Run(db, "INSERT INTO a VALUES (10)");
    Run(db, "INSERT INTO a VALUES (20)");
    // Points to the second record of a, k 20; the next insert leaves p out, so that pointer is
    // null.
    Run(db, "INSERT INTO b VALUES (2, 1)");
    Run(db, "INSERT INTO b (y) VALUES (2)");
    // One record of each table more, the new b pointing at the new a.
    LoadXml(db, "<Database><DatabaseData>"
                "<BaseObjectData Name=\"a\"><Record><f n=\"RecID\">8</f><f n=\"k\">80</f></Record></BaseObjectData>"
                "<BaseObjectData Name=\"b\"><Record><f n=\"RecID\">1</f><f n=\"p\">8</f><f n=\"y\">3</f></Record>"
                "</BaseObjectData></DatabaseData></Database>");
    const smart_ptr<I_Table> b = db.get_Table(String("b"));
    std::vector<std::string> pointers;
    for (bool more = b->FirstRecord(); more; more = b->NextRecord())
    {
        // A null pointer is listed as "NULL", which keeps it apart from any record id.
        const smart_ptr<I_Value> value = b->get_Field(String("p"))->get_Value();
        pointers.push_back(value->get_IsNull() ? "NULL" : AsciiOf(value->get_String(-1)));
    }
    // The new a record was 8 in the dump and becomes the third in the table, so the new pointer
    // turns from 8 into 3. The old 2 and the null stay. The new b record is added as well,
    // although its dump id 1 is already in use there.
    EXPECT_EQ(std::vector<std::string>({"2", "NULL", "3"}), pointers);
}

} // namespace
} // namespace qmx
