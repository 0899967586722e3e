// A database dumped with Dump (kind 2, structure and data) and loaded with LoadDump
// into a new database at a new location is the same database: tables of several
// kinds, field types, flags and indexes, index styles, custom properties at every
// level, non-Latin names and values, BLOB and Text values, object pointers, a
// binary link with pairs, a link on values, a view, a procedure and a trigger; in the
// default encoding, in UTF-8 and in UTF-16BE.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/ArraySet.h"
#include "base/sets/SetIterator.h"
#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"
#include "engine/database/Database_imp.h"
#include "engine/database/IndexStyle.h"
#include "engine/exchange/dump/Dumpable_XML.h"
#include "engine/interfaces/I_SchemaStorable.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/interfaces/I_View.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "tests/engine/exchange/dump/XmlDumpTestKit.h"

namespace qmx
{
namespace
{

// An empty text is answered without asking for a converted buffer.
std::string Utf8(const String& text)
{
    return text.isEmpty() ? std::string() : std::string(text.getBufferA("UTF-8"));
}

// Adds one line per property in the container's order, counted from 1. A null storable or a
// missing container adds nothing, so an object that lost all its properties shows up as missing
// lines.
void CustomFacts(std::vector<std::string>& facts, const std::string& owner, I_SchemaStorable_Impl* storable)
{
    const smart_ptr<PropertyContainer> properties = storable ? storable->GetProperties() : nullptr;
    for (uint32_t p = 1; properties && p <= properties->get_Count(); ++p)
        facts.push_back(owner + " property " + Utf8(properties->get_Property(p)->get_Name()) + " = " +
                        Utf8(properties->get_Property(p)->get_String()));
}

// The interface pointer is cast back to exactly the interface that was asked for, and only then to
// the implementation class. A null answer, or an object of another implementation, ends as null,
// which CustomFacts accepts.
I_SchemaStorable_Impl* Storable(I_Unknown* object)
{
    return dynamic_cast<I_SchemaStorable_Impl*>(
        static_cast<I_SchemaStorable*>(object->QueryInterface(IID_I_SchemaStorable)));
}

// Turns the current record's value into comparable text. The order of the branches matters: NULL
// is settled before any value is read, and the special field interfaces are tried before the plain
// text form.
std::string ValueOf(I_Table& table, I_Field& field)
{
    if (field.get_IsNull())
        return "NULL";
    if (const I_FldBlob* blob = static_cast<I_FldBlob*>(field.QueryInterface(IID_I_FldBlob)))
    {
        // The buffer gets its full size before ReadData fills it, and the bytes are compared raw,
        // zeros included.
        std::string bytes(blob->get_DataSize(), '\0');
        blob->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Fields of type 24 also answer to the BLOB interface, but they are compared as text
        // through their value, not as stored bytes.
        return field.get_Type() == 24 ? Utf8(field.get_Value()->get_String(-1)) : bytes;
    }
    if (const I_FldObjectPtr* pointer = static_cast<I_FldObjectPtr*>(field.QueryInterface(IID_I_FldObjectPtr)))
    {
        // The target's first field: record ids may differ.
        const smart_ptr<I_Table> target = pointer->get_Target();
        // Reading the target moves its current record. The table's own position is kept and put
        // back, so that the caller's walk over the records continues correctly even if a pointer
        // leads into the same table.
        const uint32_t here = table.get_RecID();
        target->put_RecID(field.get_Value()->get_ULong());
        // For example, the client value 4 in orders moves to the fourth customer record, whose
        // first field is 3, and yields "-> 3".
        const std::string text = "-> " + Utf8(target->get_Field(1)->get_Value()->get_String(-1));
        table.put_RecID(here);
        return text;
    }
    return Utf8(field.get_Value()->get_String(-1));
}

// Everything compared of a database, one line per fact.
std::vector<std::string> Facts(zsql::SqlDatabase& database)
{
    // The result is compared as a whole vector, so the order of tables, fields, records and links
    // counts as well as their content. Just the link pairs are sorted.
    std::vector<std::string> facts;
    CustomFacts(facts, "database", Storable(static_cast<I_Database*>(&database)));
    facts.push_back("indexes " + std::to_string(database.get_IndexCount()));
    for (uint32_t s = 1; s <= database.get_IndexStyleCount(); ++s)
    {
        const smart_ptr<I_IndexStyle> style = database.get_IndexStyle_ByIndex(s);
        // A cast to a reference throws if the style is no property container, so a style cannot
        // silently lose its options from the comparison.
        const I_PropertyContainer& options = dynamic_cast<const I_PropertyContainer&>(*style);
        std::string fact = "style " + Utf8(style->get_Name());
        // Long options are written as numbers and the others as text, which gives lines such as
        // "style words IgnoreLength=2".
        for (uint32_t o = 1; o <= options.get_Count(); ++o)
            fact += " " + Utf8(options.get_Property(o)->get_Name()) + "=" +
                    (options.get_Property(o)->get_Type() == kPropertyLong
                         ? std::to_string(options.get_Property(o)->get_Long())
                         : Utf8(options.get_Property(o)->get_String()));
        facts.push_back(fact);
    }
    for (uint32_t t = 1; t <= database.get_TableCount(); ++t)
    {
        const smart_ptr<I_Table> table = database.get_Table(t);
        const std::string name = Utf8(table->get_Name());
        facts.push_back("table " + name + " kind " +
                        std::to_string(smart_ptr<I_TableEx>(table)->get_Storage()->get_TableKind()));
        CustomFacts(facts, name, Storable(table.get()));
        for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
        {
            const smart_ptr<I_Field> field = table->get_Field(f);
            const smart_ptr<I_IndexStyle> style = field->get_IndexStyle();
            // The method text is asked for only when the field is a method, and a field without an
            // index style gets "-", so losing a style changes the line.
            facts.push_back(name + "." + Utf8(field->get_Name()) + " type " + std::to_string(field->get_Type()) +
                            " null " + std::to_string(field->get_Nullable()) + " unique " +
                            std::to_string(field->get_Unique()) + " indexed " + std::to_string(field->get_Indexed()) +
                            " identity " + std::to_string(field->get_Identity()) + " method " +
                            Utf8(field->get_IsMethod() ? field->get_MethodText() : String()) + " style " +
                            (style ? Utf8(style->get_Name()) : std::string("-")));
            CustomFacts(facts, name + "." + Utf8(field->get_Name()), Storable(field.get()));
        }
        // Walks the table by its current record, which ValueOf must leave where it found it.
        for (bool more = table->FirstRecord(); more; more = table->NextRecord())
        {
            std::string record = name + " record";
            for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
                record += " | " + ValueOf(*table, *table->get_Field(f));
            facts.push_back(record);
        }
    }
    for (uint32_t l = 1; l <= database.get_LinkCount(); ++l)
    {
        const smart_ptr<I_Link> link = database.get_Link(l);
        facts.push_back("link " + Utf8(link->get_LinkName()) + " kind " + std::to_string(link->get_Kind()) +
                        " delete " + std::to_string(link->get_OnDelete()) + " update " +
                        std::to_string(link->get_OnUpdate()));
        CustomFacts(facts, Utf8(link->get_LinkName()), LinkSchemaPart(link.get()));
        // A link of another kind is compared by its name, kind, rules and properties; pairs are
        // gathered for binary links alone.
        if (link->get_Kind() != kLinkKind_Binary)
            continue;
        const smart_ptr<I_Table> first = link->get_Table(1);
        const smart_ptr<I_Table> second = link->get_Table(2);
        // Pairs are named by the first field of both records, not by record ids, which may differ
        // after a load.
        std::vector<std::string> pairs;
        for (bool more = first->FirstRecord(); more; more = first->NextRecord())
        {
            const smart_ptr<ArraySet> partners = link->FindLinked(first->get_RecID(), first, second, kToChild);
            // A record without partners may give no set. The iterator is then null, the loop
            // starts at 0 and ends at once, as it also does when NextItem returns 0.
            const smart_ptr<SetIterator> each = partners ? partners->get_Iterator() : nullptr;
            for (uint32_t partner = each ? each->FirstItem() : 0; partner; partner = each->NextItem())
            {
                // FindLinked gives record ids, so the second table has to be moved to the partner
                // before its field is read.
                second->put_RecID(partner);
                pairs.push_back("pair " + Utf8(first->get_Field(1)->get_Value()->get_String(-1)) + " " +
                                Utf8(second->get_Field(1)->get_Value()->get_String(-1)));
            }
        }
        // Sorting takes the order in which partners are found out of the comparison. Repeated
        // pairs are kept, so a link restored twice would still be noticed.
        std::sort(pairs.begin(), pairs.end());
        facts.insert(facts.end(), pairs.begin(), pairs.end());
    }
    // Views, procedures and triggers are reached through the engine's database class, and compared
    // by their full text.
    const Database_imp& engine = database;
    for (uint32_t i = 1; i <= engine.get_ViewCount(); ++i)
        facts.push_back("view " + Utf8(engine.get_View(i)->get_Name()) + ": " + Utf8(engine.get_View(i)->get_Text()));
    for (uint32_t i = 1; i <= engine.get_StoredProcedureCount(); ++i)
        facts.push_back("procedure " + Utf8(engine.get_StoredProcedure(i)->get_Name()) + ": " +
                        Utf8(engine.get_StoredProcedure(i)->get_Text()));
    for (uint32_t i = 1; i <= engine.get_TriggerCount(); ++i)
    {
        const smart_ptr<I_Trigger> trigger = engine.get_Trigger(i);
        facts.push_back("trigger " + Utf8(trigger->get_Name()) + " on " +
                        Utf8(trigger->get_TriggeringTable()->get_Name()) + " enabled " +
                        std::to_string(trigger->get_Enabled()) + ": " + Utf8(trigger->get_Text()));
    }
    return facts;
}

class XmlDumpRoundTripTest : public test::XmlDumpTest
{
protected:
    // Attaches a custom property through Dumpable_XML's own handler. Name and value are read as
    // UTF-8, so Cyrillic literals can be passed directly.
    static void AddCustomProperty(I_SchemaStorable_Impl* object, const char* name, const char* value)
    {
        String property(name, -1, "UTF-8");
        String text(value, -1, "UTF-8");
        Dumpable_XML::CustomProperties_Nandler(smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(object)),
                                               property, text);
    }
};

TEST_F(XmlDumpRoundTripTest, ADatabaseLoadsBackFromItsDumpInEveryEncoding)
{
    CreateDatabase("original.db");
    zsql::SqlDatabase& db = *mDatabase;
    Run(db, "CREATE TABLE \"клиенты\" (\"id\" LONG PRIMARY KEY, \"名前\" VARCHAR(40) NOT NULL INDEXED, "
            "\"u\" LONG UNIQUE, \"born\" DATE, \"note\" TEXT, \"pic\" BLOB, \"d\" DOUBLE)");
    // This row is deleted again below. It takes the first record id, so the customers with id 1, 2
    // and 3 sit in records 2, 3 and 4, and a mix-up of ids and record ids cannot go unnoticed.
    Run(db, "INSERT INTO \"клиенты\" (\"id\", \"名前\") VALUES (0, 'gone')");
    // One row gathers the difficult values: two scripts, a character that takes two UTF-16 units,
    // markup characters, a quote inside a string, and a BLOB of the three bytes 00 FF 10.
    Run(db, "INSERT INTO \"клиенты\" (\"id\", \"名前\", \"u\", \"born\", \"note\", \"pic\", \"d\") VALUES "
            "(1, 'Иван 日本 \xF0\x9F\x98\x80 <&>', 10, '12/31/1999', 'строка\\nline ''q''', x'00FF10', 2.5)");
    // The columns not named stay NULL and must come back as NULL, not as empty values.
    Run(db, "INSERT INTO \"клиенты\" (\"id\", \"名前\", \"u\") VALUES (2, 'O\\'Brien', 20)");
    // Leading and trailing blanks must survive, even where the dump is indented.
    Run(db, "INSERT INTO \"клиенты\" (\"id\", \"名前\") VALUES (3, '   blanks   ')");
    Run(db, "DELETE FROM \"клиенты\" WHERE \"id\" = 0");
    // The client column refers to a customer by record id, while rf, tied by the foreign key
    // below, refers to one by the value of id.
    Run(db, "CREATE TABLE orders (n LONG, rf LONG, client OBJECTPTR REFERENCES \"клиенты\" ON DELETE CASCADE, "
            "w VARCHAR(10))");
    Run(db, "ALTER TABLE orders ADD CONSTRAINT fk FOREIGN KEY (rf) REFERENCES \"клиенты\"(\"id\") ON DELETE CASCADE");
    // So this order names customer 1 through rf and customer 3, in record 4, through client.
    Run(db, "INSERT INTO orders (n, rf, client, w) VALUES (100, 1, 4, 'x')");
    Run(db, "INSERT INTO orders (n, rf, client) VALUES (200, 3, 2)");
    Run(db, "CREATE BINARY LINK \"связь\" ON TABLES (\"клиенты\", orders) AS MANY TO MANY");
    // The three LINK statements take record ids and give the pairs 1-100, 3-100 and 3-200 when
    // named by first fields.
    Run(db, "LINK RECORDS (2) OF \"клиенты\" WITH RECORDS (1) OF orders USING \"связь\"");
    Run(db, "LINK RECORDS (4) OF \"клиенты\" WITH RECORDS (1) OF orders USING \"связь\"");
    Run(db, "LINK RECORDS (4) OF \"клиенты\" WITH RECORDS (2) OF orders USING \"связь\"");
    // The orders were inserted before the trigger exists, so audit stays empty. A load that fired
    // the trigger would leave records here and fail the comparison.
    Run(db, "CREATE TABLE audit (a LONG)");
    Run(db, "CREATE VIEW v AS SELECT \"id\" FROM \"клиенты\" WHERE \"id\" < 3");
    Run(db, "CREATE PROCEDURE p() BEGIN SELECT 1; END");
    Run(db, "CREATE TRIGGER tr AFTER INSERT ON orders FOR EACH ROW BEGIN INSERT INTO audit (a) VALUES (NEW.n); END");
    const smart_ptr<I_IndexStyle> style = db.CreateIndexStyle(String("words"), false);
    dynamic_cast<I_PropertyContainer&>(*style).Add(smart_ptr<I_Property>(new Prop_IgnoreLength(2)));
    // The style is set before indexing is switched on, so the index has its style from the start.
    db.get_Table(String("orders"))->get_Field(String("w"))->put_IndexStyle(style);
    db.get_Table(String("orders"))->get_Field(String("w"))->put_Indexed(true);
    AddCustomProperty(Storable(static_cast<I_Database*>(&db)), "база", "значение");
    AddCustomProperty(Storable(db.get_Table(String("orders")).get()), "t", "1");
    AddCustomProperty(Storable(db.get_Table(String("orders"))->get_Field(String("n")).get()), "f", "2");
    AddCustomProperty(LinkSchemaPart(db.get_Link(String("связь", -1, "UTF-8")).get()), "l", "3");
    // Made through the interface with an explicit kind, so that a table of a kind other than the
    // default is part of the round trip.
    const smart_ptr<I_Table> system(db.CreateTable(String("sys"), ETableKind(2), kStorage_Default, 1));
    system->CreateField(String("s"), 8, 1, nullptr);

    const std::vector<std::string> facts = Facts(db);
    // Spot checks on the original. If Facts left out a whole group, such as properties or pairs,
    // both sides would lack it and the later comparison would still pass.
    for (const std::string& fact :
         {std::string("orders record | 100 | 1 | -> 3 | x"), std::string("pair 3 200"),
          std::string("database property база = значение"), std::string("связь property l = 3"),
          std::string("table sys kind 2"), std::string("style words IgnoreLength=2")})
        EXPECT_NE(facts.end(), std::find(facts.begin(), facts.end(), fact)) << fact;

    int round = 0;
    for (const char* encoding : {"", "UTF-8", "UTF-16BE"})
    {
        // Numbered names give each encoding its own dump and its own database, so no round can
        // read what an earlier one wrote.
        const std::string dump = "round" + std::to_string(++round) + ".xml";
        const std::string place = "loaded" + std::to_string(round) + ".db";
        // The second round, UTF-8, is dumped unformatted and the other two formatted, which covers
        // loading with and without white space between elements.
        db.Dump(Location(dump.c_str()), 2, kDumpStructureAndData, round != 2, kOS_Unix, encoding);
        const smart_ptr<zsql::SqlDatabase> loaded = UncreatedDatabase();
        // The target has neither location nor file yet; LoadDump receives the place for it
        // together with the dump.
        loaded->LoadDump(Location(dump.c_str()), Location(place.c_str()), 2, encoding);
        EXPECT_EQ(facts, Facts(*loaded)) << encoding;
        loaded->Close();
    }
}

// An identity column's values are its records' ids, to which other rows refer by
// value: a database load and a table load keep them, with gaps, without the first or
// the highest id, so a foreign key still names its record and the table's next ids
// are those it would have given had it not been dumped.
TEST_F(XmlDumpRoundTripTest, IdentityValuesAndTheNextIdsComeBackAsTheyWere)
{
    struct Case
    {
        const char* name;
        int added;
        std::vector<int> deleted;
        // The ids left after the deletions, in record order and separated by blanks: four rows
        // added and the second deleted give "1 3 4".
        std::string ids;
    };
    const Case cases[] = {
        {"a gap", 4, {2}, "1 3 4"},
        {"the highest deleted", 3, {3}, "1 2"},
        {"a gap and the highest deleted", 5, {2, 5}, "1 3 4"},
        {"the first deleted", 3, {1}, "2 3"},
    };
    const auto ids = [](I_Table& table)
    {
        std::string text;
        for (bool more = table.FirstRecord(); more; more = table.NextRecord())
            text += (text.empty() ? "" : " ") + std::to_string(table.get_Field(1)->get_Value()->get_ULong());
        return text;
    };
    // Asking for the next id inserts a row, so it changes the database. It must be called equally
    // often on all copies, and after their contents have been compared.
    const auto next = [](zsql::SqlDatabase& database)
    {
        Run(database, "INSERT INTO items (name) VALUES ('new')");
        return database.get_LastInserted_RecID();
    };
    int round = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string n = std::to_string(++round);
        // Held in a pointer of its own, because the later CreateDatabase for the other database
        // replaces mDatabase.
        const smart_ptr<zsql::SqlDatabase> original = CreateDatabase(("original" + n + ".db").c_str());
        Run(*original, "CREATE TABLE items (id ULONG IDENTITY PRIMARY KEY, name VARCHAR(10))");
        Run(*original, "CREATE TABLE refs (item ULONG)");
        for (int i = 1; i <= c.added; ++i)
            Run(*original, "INSERT INTO items (name) VALUES ('item " + std::to_string(i) + "')");
        for (int id : c.deleted)
            Run(*original, "DELETE FROM items WHERE id = " + std::to_string(id));
        const smart_ptr<I_Table> items = original->get_Table(String("items"));
        // Each remaining item gets one row that refers to it by record id. The foreign key is
        // added afterwards, over values that are already there.
        for (bool more = items->FirstRecord(); more; more = items->NextRecord())
            Run(*original, "INSERT INTO refs (item) VALUES (" + std::to_string(items->get_RecID()) + ")");
        Run(*original, "ALTER TABLE refs ADD CONSTRAINT fk FOREIGN KEY (item) REFERENCES items(id)");
        // Stops the test if the starting state is not the intended one, since the comparisons
        // below would then prove nothing about the case.
        ASSERT_EQ(c.ids, ids(*items));

        const std::string whole = "whole" + n + ".xml";
        const std::string table = "items" + n + ".xml";
        // The same table travels two ways: inside a dump of the whole database, and alone in a
        // table dump.
        original->Dump(Location(whole.c_str()), 2, kDumpStructureAndData, true, kOS_Unix, "UTF-8");
        original->DumpTable(smart_ptr<I_TableEx>(items), Location(table.c_str()), 2, kDumpStructureAndData, true,
                            kOS_Unix, "UTF-8");
        const smart_ptr<zsql::SqlDatabase> loaded = UncreatedDatabase();
        loaded->LoadDump(Location(whole.c_str()), Location(("loaded" + n + ".db").c_str()), 2, "UTF-8");
        const smart_ptr<zsql::SqlDatabase> other = CreateDatabase(("other" + n + ".db").c_str());
        // A table load needs an existing table to load into. This one is made without fields; its
        // columns, the identity column among them, come from the dump.
        const smart_ptr<I_TableEx> into(other->CreateTable(String("items"), ETableKind(0), kStorage_Default, 1));
        other->LoadDumpTable(into, Location(table.c_str()), 2, "UTF-8");

        // Just the full load can be compared completely, as the other database holds nothing but
        // items.
        EXPECT_EQ(Facts(*original), Facts(*loaded));
        for (zsql::SqlDatabase* copy : {loaded.get(), other.get()})
        {
            EXPECT_EQ(ids(*items), ids(*copy->get_Table(String("items"))));
            EXPECT_TRUE(copy->get_Table(String("items"))->get_Field(String("id"))->get_Identity());
        }
        // Expected ids are taken from the original, not written out, so the test does not fix
        // whether a deleted id is given again. The second step shows that the sequence also goes
        // on in the same way after the first insert.
        for (int step = 0; step < 2; ++step)
        {
            const uint32_t expected = next(*original);
            EXPECT_EQ(expected, next(*loaded)) << "the next id, step " << step;
            EXPECT_EQ(expected, next(*other)) << "the next id, step " << step;
        }
        other->Close();
        loaded->Close();
        original->Close();
    }
}

// A column with a locale of its own builds its collator from that locale, not from
// its table's: an attribute it sets equal to the table's is still its own setting,
// which the dump must name for the load to build the same collator.
TEST_F(XmlDumpRoundTripTest, AColumnWithItsOwnLocaleKeepsAnAttributeEqualToItsTables)
{
    CreateDatabase("original.db");
    Run(*mDatabase, "CREATE TABLE t (s VARCHAR(5))");
    Run(*mDatabase, "SET PROPERTY CaseFirst OF TABLE t TO 'kUpperFirst'");
    // Names and values are matched by position: LocaleName becomes 'sv' and CaseFirst
    // 'kUpperFirst', the value the table was just given.
    Run(*mDatabase, "SET PROPERTY LocaleName, CaseFirst OF FIELD \"t\".\"s\" TO 'sv', 'kUpperFirst'");
    mDatabase->Dump(Location("t.xml"), 2, kDumpStructureAndData, true, kOS_Unix, "UTF-8");
    const smart_ptr<zsql::SqlDatabase> loaded = UncreatedDatabase();
    loaded->LoadDump(Location("t.xml"), Location("loaded.db"), 2, "UTF-8");
    const smart_ptr<I_Field> field = loaded->get_Table(String("t"))->get_Field(String("s"));
    // Asked of the loaded column itself, and checked for null before use. Locale and attribute are
    // both compared, because the collator depends on the two together.
    const auto* settings = static_cast<I_Localizable*>(field->QueryInterface(IID_I_Localizable));
    ASSERT_TRUE(settings);
    EXPECT_STREQ("sv", settings->get_LocaleName());
    EXPECT_EQ(kColVal_UpperFirst, settings->get_CollationAttribute(kColAttr_CaseFirst));
    loaded->Close();
}

// An encoding of one byte carries what it maps: a text it maps loads back as it
// was, and a character it cannot carry refuses the dump, naming the encoding,
// where it was written as a substitute that left no document the loader reads.
TEST_F(XmlDumpRoundTripTest, ACharacterThatTheEncodingCannotCarryIsRefused)
{
    CreateDatabase("original.db");
    zsql::SqlDatabase& db = *mDatabase;
    Run(db, "CREATE TABLE t (s VARCHAR(10))");
    // The bytes C3 A9 are the UTF-8 form of U+00E9, which ISO-8859-1 carries as the single byte
    // E9.
    Run(db, "INSERT INTO t (s) VALUES ('caf\xC3\xA9')");
    // Taken before the second insert, so that it describes exactly the content of the dump that
    // succeeds.
    const std::vector<std::string> facts = Facts(db);
    db.Dump(Location("latin.xml"), 2, kDumpStructureAndData, false, kOS_Unix, "ISO-8859-1");
    const smart_ptr<zsql::SqlDatabase> loaded = UncreatedDatabase();
    // The load is given the encoding the dump was written with.
    loaded->LoadDump(Location("latin.xml"), Location("loaded.db"), 2, "ISO-8859-1");
    EXPECT_EQ(facts, Facts(*loaded));
    loaded->Close();

    // D0 96 is U+0416, a Cyrillic letter for which ISO-8859-1 has no byte.
    Run(db, "INSERT INTO t (s) VALUES ('\xD0\x96')");
    try
    {
        db.Dump(Location("refused.xml"), 2, kDumpStructureAndData, false, kOS_Unix, "ISO-8859-1");
        ADD_FAILURE() << "dumped";
    }
    catch (const xInternalError& error)
    {
        EXPECT_EQ(0x99513u, error.get_ErrorCode());
        // The encoding's name is looked for within the parameter, which may hold more text; the
        // whole parameter is printed if the name is missing.
        EXPECT_NE(std::string::npos, Utf8(error.get_Param(1)).find("ISO-8859-1")) << Utf8(error.get_Param(1));
    }
}

} // namespace
} // namespace qmx
