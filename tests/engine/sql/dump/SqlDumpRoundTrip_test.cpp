// A database dumped with Dump kind 1 and loaded with LoadDump kind 1 into a new
// database is the same database: schema (flags, indexes, methods, identity,
// defaults, own collation settings, custom properties), records (non-Latin text,
// BLOB and Text values), object pointers, foreign keys, linked pairs, the view and
// the procedure; also with names that are keywords or hold blanks and quotes, and
// with a date order that has no name.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/io/I_Property.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/Converters.h"
#include "base/text/I_Localizable.h"
#include "base/values/DateTimeEncoding.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "tests/engine/sql/dump/SqlDumpTestKit.h"

namespace qmx
{
namespace
{

std::string Utf8(const String& text)
{
    if (text.isEmpty())
        return std::string();
    const StFromUTF16 bytes(text, "UTF-8");
    return std::string(bytes.c_str(), static_cast<size_t>(bytes.length()));
}

// Everything the tests compare of a database, one line per fact.
std::vector<std::string> Facts(zsql::SqlDatabase& database)
{
    std::vector<std::string> facts;
    for (uint32_t t = 1; t <= database.get_TableCount(); ++t)
    {
        const smart_ptr<I_Table> table = database.get_Table(t);
        const std::string name = Utf8(table->get_Name());
        facts.push_back("table " + name);
        const auto settings = [&facts](const std::string& owner, const I_Unknown* object)
        {
            const I_Localizable* localizable = static_cast<I_Localizable*>(object->QueryInterface(IID_I_Localizable));
            if (localizable && localizable->get_HasOwnLocale())
                facts.push_back(owner + " locale " + localizable->get_LocaleName());
            for (int32_t a = 0; localizable && a < 8; ++a)
                if (localizable->get_HasOwnCollationAttribute(static_cast<UColAttribute>(a)))
                    facts.push_back(owner + " attribute " + std::to_string(a) + " = " +
                                    std::to_string(localizable->get_CollationAttribute(static_cast<UColAttribute>(a))));
            const I_SchemaStorable_Impl* storable = dynamic_cast<const I_SchemaStorable_Impl*>(
                static_cast<I_SchemaStorable*>(object->QueryInterface(IID_I_SchemaStorable)));
            const smart_ptr<PropertyContainer> properties = storable ? storable->GetProperties() : nullptr;
            for (uint32_t p = 1; properties && p <= properties->get_Count(); ++p)
                facts.push_back(owner + " property " + Utf8(properties->get_Property(p)->get_Name()) + " = " +
                                Utf8(properties->get_Property(p)->get_String()));
        };
        settings(name, table.get());
        for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
        {
            const smart_ptr<I_Field> field = table->get_Field(f);
            const smart_ptr<I_Value> fallback = field->get_DefaultValue();
            facts.push_back(name + "." + Utf8(field->get_Name()) + " type " + std::to_string(field->get_Type()) +
                            " null " + std::to_string(field->get_Nullable()) + " unique " +
                            std::to_string(field->get_Unique()) + " indexed " + std::to_string(field->get_Indexed()) +
                            " identity " + std::to_string(field->get_Identity()) + " method " +
                            Utf8(field->get_IsMethod() ? field->get_MethodText() : String()) + " default " +
                            (fallback ? Utf8(fallback->get_String(-1)) : std::string("-")));
            settings(name + "." + Utf8(field->get_Name()), field.get());
        }
        for (bool more = table->FirstRecord(); more; more = table->NextRecord())
        {
            std::string record = name + " record";
            for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
            {
                const smart_ptr<I_Field> field = table->get_Field(f);
                record += " | ";
                if (field->get_IsNull())
                    record += "NULL";
                else if (const I_FldBlob* blob = static_cast<I_FldBlob*>(field->QueryInterface(IID_I_FldBlob)))
                {
                    std::string bytes(blob->get_DataSize(), '\0');
                    blob->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
                    record += field->get_Type() == 24 ? Utf8(field->get_Value()->get_String(-1)) : bytes;
                }
                else if (const I_FldObjectPtr* pointer =
                             static_cast<I_FldObjectPtr*>(field->QueryInterface(IID_I_FldObjectPtr)))
                {
                    // The target's first field, not its record id, which may differ.
                    const smart_ptr<I_Table> target = pointer->get_Target();
                    const uint32_t here = table->get_RecID();
                    target->put_RecID(field->get_Value()->get_ULong());
                    record += "-> " + Utf8(target->get_Field(1)->get_Value()->get_String(-1));
                    table->put_RecID(here);
                }
                else
                    record += Utf8(field->get_Value()->get_String(-1));
            }
            facts.push_back(record);
        }
    }
    for (uint32_t l = 1; l <= database.get_LinkCount(); ++l)
    {
        const smart_ptr<I_Link> link = database.get_Link(l);
        facts.push_back("link " + Utf8(link->get_LinkName()) + " kind " + std::to_string(link->get_Kind()) +
                        " delete " + std::to_string(link->get_OnDelete()));
        if (link->get_Kind() != kLinkKind_Binary)
            continue;
        const smart_ptr<I_Table> first = link->get_Table(1);
        const smart_ptr<I_Table> second = link->get_Table(2);
        std::vector<std::string> pairs;
        for (bool more = first->FirstRecord(); more; more = first->NextRecord())
        {
            const smart_ptr<ArraySet> partners = link->FindLinked(first->get_RecID(), first, second, kToChild);
            const smart_ptr<SetIterator> each = partners ? partners->get_Iterator() : nullptr;
            for (uint32_t partner = each ? each->FirstItem() : 0; partner; partner = each->NextItem())
            {
                second->put_RecID(partner);
                pairs.push_back("pair " + Utf8(first->get_Field(1)->get_Value()->get_String(-1)) + " " +
                                Utf8(second->get_Field(1)->get_Value()->get_String(-1)));
            }
        }
        std::sort(pairs.begin(), pairs.end());
        facts.insert(facts.end(), pairs.begin(), pairs.end());
    }
    for (const char* name : {"v", "p"})
        facts.push_back(std::string(name) + (database.get_View(String(name)) ? " view" : "") +
                        (database.get_StoredProcedure(String(name)) ? " procedure" : ""));
    return facts;
}

class SqlDumpRoundTripTest : public test::SqlDumpTest
{
protected:
    // Dumps the database in the encoding, loads the dump into a new database and
    // expects the same facts and the same dump.
    void ExpectRoundTrip(zsql::SqlDatabase& original, const char* encoding)
    {
        const std::string dump = DumpOf(original, 0, encoding);
        const smart_ptr<zsql::SqlDatabase> loaded = NewDatabase("loaded.db");
        loaded->LoadDump(Location("d.sql"), nullptr, 1, encoding);
        EXPECT_EQ(Facts(original), Facts(*loaded)) << encoding;
        EXPECT_EQ(DumpOf(original, 0, "UTF-8", "again1.sql"), DumpOf(*loaded, 0, "UTF-8", "again2.sql")) << encoding;
        loaded->Close();
    }
};

TEST_F(SqlDumpRoundTripTest, ADatabaseLoadsBackFromItsDumpInEitherEncoding)
{
    const smart_ptr<zsql::SqlDatabase> database = NewDatabase("original.db");
    zsql::SqlDatabase& db = *database;
    Run(db, "CREATE TABLE \"клиенты\" (\"id\" LONG PRIMARY KEY, \"名前\" VARCHAR(40) NOT NULL INDEXED, "
            "\"u\" LONG UNIQUE, \"born\" DATE, \"note\" TEXT, \"pic\" BLOB, \"twice\" LONG METHOD('id * 2'), "
            "\"seq\" ULONG IDENTITY, \"d\" VARCHAR(8) DEFAULT 'it''s;', \"w\" DATE DEFAULT '01/02/2003')");
    Run(db, "INSERT INTO \"клиенты\" (\"id\", \"名前\") VALUES (0, 'gone')");
    Run(db, "INSERT INTO \"клиенты\" (\"id\", \"名前\", \"u\", \"born\", \"note\", \"pic\") VALUES "
            "(1, 'Иван 日本 \xF0\x9F\x98\x80', 10, '12/31/1999', 'строка\\nline ''q'' \\\\', x'00FF10')");
    Run(db, "INSERT INTO \"клиенты\" (\"id\", \"名前\", \"u\") VALUES (2, 'O\\'Brien', 20)");
    Run(db, "INSERT INTO \"клиенты\" (\"id\", \"名前\") VALUES (3, 'BEGIN; END')");
    Run(db, "DELETE FROM \"клиенты\" WHERE \"id\" = 0");
    Run(db, "CREATE TABLE orders (n LONG, rf LONG, client OBJECTPTR REFERENCES \"клиенты\" ON DELETE CASCADE)");
    Run(db, "ALTER TABLE orders ADD CONSTRAINT \"my fk\" FOREIGN KEY (rf) REFERENCES \"клиенты\"(\"id\") "
            "ON DELETE CASCADE");
    Run(db, "INSERT INTO orders (n, rf, client) VALUES (100, 1, 4)");
    Run(db, "INSERT INTO orders (n, rf, client) VALUES (200, 3, 2)");
    Run(db, "CREATE BINARY LINK \"select\" ON TABLES (\"клиенты\", orders) AS MANY TO MANY");
    Run(db, "LINK RECORDS (2) OF \"клиенты\" WITH RECORDS (1) OF orders USING \"select\"");
    Run(db, "LINK RECORDS (4) OF \"клиенты\" WITH RECORDS (1) OF orders USING \"select\"");
    Run(db, "LINK RECORDS (4) OF \"клиенты\" WITH RECORDS (2) OF orders USING \"select\"");
    Run(db, "SET PROPERTY LocaleName, Strength OF TABLE \"клиенты\" TO 'ru', 'kPrimary'");
    Run(db, "SET PROPERTY CaseFirst OF FIELD \"клиенты\".\"名前\" TO 'kUpperFirst'");
    Run(db, "SET PROPERTY \"my prop\" OF TABLE orders TO 'a''b;c'");
    Run(db, "CREATE VIEW v AS SELECT \"id\" FROM \"клиенты\"");
    Run(db, "CREATE PROCEDURE p() BEGIN IF 1 = 1 THEN SELECT 1; END IF SELECT 2; END");

    const std::vector<std::string> facts = Facts(db);
    // The facts see what the test made.
    for (const std::string& fact :
         {std::string("клиенты record | 1 | Иван 日本 \xF0\x9F\x98\x80 | 10 | 12/31/1999 | "
                      "строка\nline 'q' \\ | ") +
              std::string("\0\xFF\x10", 3) + " | 2 | 2 | it's; | 01/02/2003",
          std::string("orders record | 100 | 1 | -> 3"), std::string("orders property my prop = a'b;c"),
          std::string("pair 3 200"), std::string("v view"), std::string("p procedure")})
        EXPECT_NE(facts.end(), std::find(facts.begin(), facts.end(), fact)) << fact;
    ExpectRoundTrip(db, "");
    ExpectRoundTrip(db, "UTF-8");
}

// An identity column's values are its records' ids, to which other rows refer by
// value: the load keeps them, with gaps, without the first or the highest id, so a
// foreign key still names its record and the table's next ids are those it would
// have given had it not been dumped.
TEST_F(SqlDumpRoundTripTest, IdentityValuesAndTheNextIdsComeBackAsTheyWere)
{
    struct Case
    {
        const char* name;
        int added;
        std::vector<int> deleted;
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
    const auto next = [this](zsql::SqlDatabase& database)
    {
        Run(database, "INSERT INTO items (name) VALUES ('new')");
        return database.get_LastInserted_RecID();
    };
    int round = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string n = std::to_string(++round);
        const smart_ptr<zsql::SqlDatabase> original = NewDatabase(("original" + n + ".db").c_str());
        Run(*original, "CREATE TABLE items (id ULONG IDENTITY PRIMARY KEY, name VARCHAR(10))");
        Run(*original, "CREATE TABLE refs (item ULONG)");
        for (int i = 1; i <= c.added; ++i)
            Run(*original, "INSERT INTO items (name) VALUES ('item " + std::to_string(i) + "')");
        for (int id : c.deleted)
            Run(*original, "DELETE FROM items WHERE id = " + std::to_string(id));
        for (bool more = original->get_Table(String("items"))->FirstRecord(); more;
             more = original->get_Table(String("items"))->NextRecord())
            Run(*original, "INSERT INTO refs (item) VALUES (" +
                               std::to_string(original->get_Table(String("items"))->get_RecID()) + ")");
        Run(*original, "ALTER TABLE refs ADD CONSTRAINT fk FOREIGN KEY (item) REFERENCES items(id)");
        ASSERT_EQ(c.ids, ids(*original->get_Table(String("items"))));

        DumpOf(*original, 0, "UTF-8", ("ids" + n + ".sql").c_str());
        const smart_ptr<zsql::SqlDatabase> loaded = NewDatabase(("loaded" + n + ".db").c_str());
        loaded->LoadDump(Location(("ids" + n + ".sql").c_str()), nullptr, 1, "UTF-8");
        EXPECT_EQ(Facts(*original), Facts(*loaded));
        EXPECT_EQ(1u, loaded->get_LinkCount()) << "the foreign key's rows name ids the items hold";
        for (int step = 0; step < 2; ++step)
            EXPECT_EQ(next(*original), next(*loaded)) << "the next id, step " << step;
        EXPECT_EQ(ids(*original->get_Table(String("items"))), ids(*loaded->get_Table(String("items"))));
        loaded->Close();
        original->Close();
    }
}

TEST_F(SqlDumpRoundTripTest, NamesWithQuotesAndBlanksAndPropertiesWithQuotesAndSemicolons)
{
    const smart_ptr<zsql::SqlDatabase> database = NewDatabase("original.db");
    zsql::SqlDatabase& db = *database;
    Run(db, "CREATE TABLE \"it's \"\"x\"\"\" (\"a b\" LONG, \"c\"\"d\" VARCHAR(9))");
    Run(db, "INSERT INTO \"it's \"\"x\"\"\" (\"a b\", \"c\"\"d\") VALUES (1, 'x\"y')");
    Run(db, "SET PROPERTY \"odd name\" OF FIELD \"it's \"\"x\"\"\".\"a b\" TO '1'';DROP TABLE x;'");
    Run(db, "SET PROPERTY \"db note\" OF DATABASE TO 'semi;colon''s'");
    ExpectRoundTrip(db, "UTF-8");
    const std::string dump = ReadBytes("d.sql");
    EXPECT_NE(std::string::npos, dump.find("of DATABASE  TO \n\t'semi;colon\\'s'\n;")) << dump;
}

// A column with a locale of its own builds its collator from that locale, not from
// its table's: an attribute it sets equal to the table's is still its own setting,
// which the dump must name for the load to build the same collator.
TEST_F(SqlDumpRoundTripTest, AColumnWithItsOwnLocaleKeepsAnAttributeEqualToItsTables)
{
    const smart_ptr<zsql::SqlDatabase> database = NewDatabase("original.db");
    Run(*database, "CREATE TABLE t (s VARCHAR(5))");
    Run(*database, "SET PROPERTY CaseFirst OF TABLE t TO 'kUpperFirst'");
    Run(*database, "SET PROPERTY LocaleName, CaseFirst OF FIELD \"t\".\"s\" TO 'sv', 'kUpperFirst'");
    ExpectRoundTrip(*database, "UTF-8");
    database->Close();
}

TEST_F(SqlDumpRoundTripTest, ADateOrderWithoutANameKeepsTheDates)
{
    const smart_ptr<zsql::SqlDatabase> database = NewDatabase("original.db");
    Run(*database, "CREATE TABLE t (d DATE, e DATETIME)");
    Run(*database, "INSERT INTO t (d, e) VALUES ('12/31/2020', '01/02/2003 04:05:06')");
    database->put_DateFormat(kDYM);
    DumpOf(*database, 0, "UTF-8");
    const smart_ptr<zsql::SqlDatabase> loaded = NewDatabase("loaded.db");
    loaded->LoadDump(Location("d.sql"), nullptr, 1, "UTF-8");
    // The loaded database reads and writes dates year first.
    EXPECT_EQ(kYMD, loaded->get_DateFormat());
    const smart_ptr<I_Table> table = loaded->get_Table(String("t"));
    ASSERT_TRUE(table && table->FirstRecord());
    EXPECT_EQ("2020/12/31", Utf8(table->get_Field(1)->get_Value()->get_String(-1)));
    EXPECT_EQ("2003/01/02 04:05:06", Utf8(table->get_Field(2)->get_Value()->get_String(-1)).substr(0, 19));
}

// A table's dump names no date format, so the defaults of its date, time and
// date-time columns must read the same in a database of any format: a table dumped
// from a database that shows dates day first with "." loads into one that shows
// them month first with "/" with the same defaults, and dumps again to the same text.
TEST_F(SqlDumpRoundTripTest, DateDefaultsOfATableDumpLoadTheSameInAnyDateFormat)
{
    const smart_ptr<zsql::SqlDatabase> source = NewDatabase("original.db");
    source->put_DateFormat(kDMY);
    source->put_DateSep(u'.');
    source->put_TimeSep(u'.');
    Run(*source, "CREATE TABLE t (d DATE DEFAULT '02.01.2003', tm TIME DEFAULT '07.30.05.250', "
                 "ts DATETIME DEFAULT '31.12.1999 23.59.58.001', n LONG)");
    const smart_ptr<I_TableEx> table(dynamic_cast<I_TableEx*>(source->get_Table(String("t")).get()));
    ASSERT_TRUE(table);
    // The encoded defaults: 2003-01-02, 07:30:05.250 and 1999-12-31 23:59:58.001.
    const auto defaults = [](I_Table& of)
    {
        std::vector<std::string> encoded;
        for (uint16_t f = 1; f <= 3; ++f)
        {
            const smart_ptr<I_Value> value = of.get_Field(f)->get_DefaultValue();
            encoded.push_back(!value ? "none" : value->get_IsNull() ? "NULL" : std::to_string(value->get_LLong()));
        }
        return encoded;
    };
    const std::vector<std::string> expected = defaults(*table);
    ASSERT_EQ(std::to_string(EncodeDate(2003, 1, 2)), expected[0]);
    ASSERT_EQ(std::to_string(EncodeTime(7, 30, 5, 250)), expected[1]);
    source->DumpTable(table, Location("t.sql"), 1, kDumpStructure, false, static_cast<OS_Type>(0), "UTF-8");
    const std::string dump = ReadBytes("t.sql");

    const smart_ptr<zsql::SqlDatabase> target = NewDatabase("loaded.db");
    target->put_DateFormat(kMDY);
    target->put_DateSep(u'/');
    target->put_TimeSep(u':');
    target->LoadDump(Location("t.sql"), nullptr, 1, "UTF-8");
    const smart_ptr<I_TableEx> loaded(dynamic_cast<I_TableEx*>(target->get_Table(String("t")).get()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(expected, defaults(*loaded));
    target->DumpTable(loaded, Location("again.sql"), 1, kDumpStructure, false, static_cast<OS_Type>(0), "UTF-8");
    EXPECT_EQ(dump, ReadBytes("again.sql"));
    // A record that takes the defaults holds them.
    Run(*target, "INSERT INTO t (n) VALUES (1)");
    ASSERT_TRUE(loaded->FirstRecord());
    EXPECT_EQ(EncodeDate(2003, 1, 2), loaded->get_Field(1)->get_Value()->get_Long());
    // A literal that a later change of the default gives is read as in a statement.
    Run(*target, "ALTER TABLE t ALTER d SET DEFAULT DATE '2004-05-06', ALTER tm SET DEFAULT TIME '10:11:12:013'");
    EXPECT_EQ(EncodeDate(2004, 5, 6), loaded->get_Field(1)->get_DefaultValue()->get_Long());
    EXPECT_EQ(EncodeTime(10, 11, 12, 13), loaded->get_Field(2)->get_DefaultValue()->get_ULong());
    target->Close();
    source->Close();
}

// A text literal ends at U+0000 and a converted dump writes half of a surrogate
// pair as U+FFFD: a record holding either is refused, naming its field, rather
// than dumped to load back as another text.
TEST_F(SqlDumpRoundTripTest, TextsThatADumpCannotCarryAreRefused)
{
    const smart_ptr<zsql::SqlDatabase> database = NewDatabase("original.db");
    Run(*database, "CREATE TABLE t (s VARCHAR(10))");
    const smart_ptr<I_TableEx> table(dynamic_cast<I_TableEx*>(database->get_Table(String("t")).get()));
    ASSERT_TRUE(table);
    const UChar withZero[] = {u'a', 0, u'b'};
    const UChar withHalf[] = {u'a', 0xDC00, u'b'};
    for (const UChar* units : {withZero, withHalf})
    {
        table->DeleteAllRecords(nullptr);
        table->SetBlank(kValueAccess_Completion);
        table->get_Field(1)->get_Value(kValueAccess_Completion)->put_String(units, units + 3);
        table->AddRecord();
        try
        {
            DumpOf(*database, 0, "UTF-8");
            ADD_FAILURE() << "dumped";
        }
        catch (const xInternalError& error)
        {
            EXPECT_EQ(0x99513u, error.get_ErrorCode());
            EXPECT_NE(std::string::npos, Utf8(error.get_Param(1)).find("field \"s\" of table \"t\""))
                << Utf8(error.get_Param(1));
        }
    }
    database->Close();
}

// An encoding of one byte a character carries what it maps and no more: a text it
// maps loads back as it was, and a character it cannot carry refuses the dump,
// naming the encoding, where it was written as a substitute that loaded back as
// another text.
TEST_F(SqlDumpRoundTripTest, ACharacterThatTheEncodingCannotCarryIsRefused)
{
    const smart_ptr<zsql::SqlDatabase> database = NewDatabase("original.db");
    Run(*database, "CREATE TABLE t (s VARCHAR(10))");
    Run(*database, "INSERT INTO t (s) VALUES ('caf\xC3\xA9')");
    ExpectRoundTrip(*database, "ISO-8859-1");
    for (const char* text : {"INSERT INTO t (s) VALUES ('\xD0\x96')", "CREATE TABLE \"\xD0\x96\" (n LONG)"})
    {
        SCOPED_TRACE(text);
        Run(*database, text);
        try
        {
            DumpOf(*database, 0, "ISO-8859-1");
            ADD_FAILURE() << "dumped";
        }
        catch (const xInternalError& error)
        {
            EXPECT_EQ(0x99513u, error.get_ErrorCode());
            EXPECT_NE(std::string::npos, Utf8(error.get_Param(1)).find("ISO-8859-1")) << Utf8(error.get_Param(1));
        }
        Run(*database, "DELETE FROM t WHERE s <> 'caf\xC3\xA9'");
    }
    database->Close();
}

} // namespace
} // namespace qmx
