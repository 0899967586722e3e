// The SQL dump writer's format: a byte-exact table dump, what to dump, column
// definitions, values, encodings, the database properties block, link statements
// and link data, names that need quoting, and the field types a dump refuses.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/LinkProperties.h"
#include "base/object/Array.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/interfaces/I_TableEx.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/dump/SqlDumpTestKit.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

// The dump's text between `from` and the next `to` (both excluded); empty when
// `from` is missing.
std::string Between(const std::string& text, const std::string& from, const std::string& to)
{
    // A missing `from` gives the same empty string as an empty match, so a test that compares with
    // non-empty text fails in both cases.
    const size_t start = text.find(from);
    if (start == std::string::npos)
        return std::string();
    const size_t begin = start + from.size();
    // When `to` is missing, find returns npos and the count becomes huge; substr clamps it, so the
    // result is everything from `begin` to the end of the text.
    return text.substr(begin, text.find(to, begin) - begin);
}

// Counts by restarting one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa". `piece` must not be empty if the number is to mean anything.
size_t Count(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// Gives each test its own database and wraps the base fixture's helpers so that tests need not
// pass it along. Dump writes the whole database and DumpTable a single table; both return the raw
// bytes, byte order mark included, so expectations can be exact.
class DumperSqlTest : public test::SqlDumpTest
{
protected:
    void SetUp() override
    {
        SqlDumpTest::SetUp();
        mDatabase = NewDatabase("dump.db");
    }

    // Runs in the reverse order of SetUp: the fixture's reference to the database goes before the
    // base fixture tears down what it was built on.
    void TearDown() override
    {
        mDatabase = nullptr;
        SqlDumpTest::TearDown();
    }

    // This overload hides the base class's Run, so the call must be qualified; unqualified, lookup
    // would find only the one-argument version.
    void Run(const std::string& text) { SqlDumpTest::Run(*mDatabase, text); }

    std::string Dump(int32_t what = 0, const char* encoding = "UTF-8") { return DumpOf(*mDatabase, what, encoding); }

    std::string DumpTable(const char* table, int32_t what, const char* encoding = "UTF-8")
    {
        // The pointer returned by get_Table lives until the end of this full expression, so the
        // raw result of the cast is still valid while `t` is built from it.
        const smart_ptr<I_TableEx> t(dynamic_cast<I_TableEx*>(mDatabase->get_Table(String(table)).get()));
        // A test may dump several tables to this one name. Removing the old file keeps an earlier
        // dump from being read as the new one; the result is ignored because the first call has
        // nothing to remove.
        std::remove(PathOf("t.sql").c_str());
        mDatabase->DumpTable(t, Location("t.sql"), 1, static_cast<EDumpData>(what), false, static_cast<OS_Type>(0),
                             encoding);
        return ReadBytes("t.sql");
    }

    // The values of the first INSERT of the table's dump.
    std::string ValuesOf(const char* table) { return Between(DumpTable(table, 3), "VALUES (", ");"); }

    smart_ptr<zsql::SqlDatabase> mDatabase;
};

TEST_F(DumperSqlTest, ATableDumpOfRecordsIsExactlyTheHeaderAndTheDataBlock)
{
    Run("CREATE TABLE t (s VARCHAR(10))");
    // After C++ unescaping the statement holds 'O\'Brien\\x', which SQL reads as O'Brien\x. The
    // dump has to write the same two escapes back.
    Run("INSERT INTO t (s) VALUES ('O\\'Brien\\\\x')");
    // The comparison covers the whole file, so it also pins the UTF-8 byte order mark, the blank
    // lines and the absence of a newline after the last INSERT.
    EXPECT_EQ("\xEF\xBB\xBF" + test::Header() + "\n\n-- Dump for 't' table data\n" + test::Dashes() +
                  "\n\nINSERT INTO \"t\" (\"s\") VALUES ('O\\'Brien\\\\x');",
              DumpTable("t", 3));
}

TEST_F(DumperSqlTest, WhatToDumpChoosesTheStructureOrTheRecords)
{
    Run("CREATE TABLE a (p LONG)");
    Run("CREATE TABLE b (q LONG)");
    Run("INSERT INTO a (p) VALUES (1)");
    Run("INSERT INTO b (q) VALUES (2)");
    Run("CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY");
    // This statement has a space before its parenthesis while the dump writes "LINK RECORDS(", the
    // form counted below.
    Run("LINK RECORDS (1) OF a WITH RECORDS (1) OF b USING l");
    struct Case
    {
        int32_t what;
        size_t creates;
        size_t inserts;
        size_t linkRecords;
    };
    // 0 dumps structure and records, 1 the structure alone, 3 the records alone. The three CREATEs
    // are tables a and b plus link l, and the link's one pair counts as data, not structure. The
    // SET PROPERTY block goes with the structure, so it is absent for 3.
    for (const Case& c : std::vector<Case>{{0, 3, 2, 1}, {1, 3, 0, 0}, {3, 0, 2, 1}})
    {
        const std::string text = Dump(c.what);
        EXPECT_EQ(c.creates, Count(text, "CREATE ")) << c.what;
        EXPECT_EQ(c.inserts, Count(text, "INSERT INTO")) << c.what;
        EXPECT_EQ(c.linkRecords, Count(text, "LINK RECORDS(")) << c.what;
        EXPECT_EQ(c.what != 3, text.find("SET PROPERTY") != std::string::npos) << c.what;
    }
    EXPECT_EQ(0u, Count(DumpTable("a", 1), "INSERT"));
}

TEST_F(DumperSqlTest, ColumnDefinitions)
{
    // The referenced table has to exist before t can name it in REFERENCES.
    Run("CREATE TABLE target (id LONG)");
    // In SQL the METHOD text is 'concat(s, ''\\'')', which stands for concat(s, '\'). Quotes
    // doubled here come back escaped with a backslash in the dump, as does the one in the default
    // x'y.
    Run("CREATE TABLE t (a LONG NOT NULL INDEXED, s VARCHAR(10), b BLOB COMPRESSED, k LONG PRIMARY KEY, "
        "m LONG METHOD('concat(s, ''\\\\'')'), o OBJECTPTR REFERENCES target, i ULONG IDENTITY, "
        "d VARCHAR(5) DEFAULT 'x''y', e DATE DEFAULT '01/02/2003', n LONG UNIQUE)");
    const std::string text = DumpTable("t", 1);
    struct Case
    {
        const char* field;
        std::string line;
    };
    // Spacing is compared exactly. The written form spells out what the declaration implies:
    // PRIMARY KEY brings NOT NULL UNIQUE INDEXED, UNIQUE brings INDEXED, and a BLOB without a size
    // gets 512. An object pointer appears here as an indexed ULONG; its reference comes in a
    // separate ALTER TABLE, checked in the link test. The default '01/02/2003' is read month
    // first, hence 2003-01-02. Only n, the last column, ends with ");".
    for (const Case& c : std::vector<Case>{{"a", "\t\"a\" LONG  NOT NULL INDEXED,"},
                                           {"s", "\t\"s\" VARCHAR (10) ,"},
                                           {"b", "\t\"b\" BLOB (512) COMPRESSED ,"},
                                           {"k", "\t\"k\" LONG  NOT NULL UNIQUE INDEXED PRIMARY KEY ,"},
                                           {"m", "\t\"m\" LONG METHOD ('concat(s, \\'\\\\\\')') ,"},
                                           {"o", "\t\"o\" ULONG  INDEXED,"},
                                           {"i", "\t\"i\" ULONG   IDENTITY,"},
                                           {"d", "\t\"d\" VARCHAR (5)  DEFAULT 'x\\'y',"},
                                           {"e", "\t\"e\" DATE  DEFAULT DATE '2003-01-02',"},
                                           {"n", "\t\"n\" LONG  UNIQUE INDEXED);"}})
        EXPECT_EQ(c.line,
                  "\t\"" + std::string(c.field) + "\"" + Between(text, "\t\"" + std::string(c.field) + "\"", "\n"))
            << c.field;
}

TEST_F(DumperSqlTest, ATableWithoutFieldsGetsTheDumbColumnAndASystemTableItsWord)
{
    Run("CREATE TABLE empty (c LONG)");
    const smart_ptr<I_Table> empty = mDatabase->get_Table(String("empty"));
    // The field is dropped through the table object, leaving a table with no columns for the dump
    // to express.
    empty->DropField(empty->get_Field(String("c")));
    ASSERT_EQ(0, empty->get_FieldCount());
    Run("CREATE SYSTEM TABLE s (p LONG)");
    const std::string text = Dump(1);
    // A placeholder column makes the CREATE TABLE complete, and the ALTER TABLE right after it
    // removes the column, so loading ends with no fields again.
    EXPECT_NE(
        std::string::npos,
        text.find("CREATE TABLE \"empty\" (\n \"dumb\" boolean NOT NULL);\n\nALTER TABLE \"empty\" DROP \"dumb\";\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("CREATE SYSTEM TABLE \"s\" (\n")) << text;
}

TEST_F(DumperSqlTest, FieldValues)
{
    struct Case
    {
        const char* type;
        const char* literal;
        std::string written;
    };
    std::string seventeen = "x'";
    std::string written17 = "x'";
    // Builds the bytes 00 to 10 hex as a literal and as the dump writes them: a space between
    // bytes, a newline after the sixteenth and another after the last. The seventeenth byte is
    // what shows the line break, giving "... 0F", newline, "10", newline.
    for (int i = 0; i < 17; ++i)
    {
        const char* hex = "0123456789ABCDEF";
        seventeen += {hex[i >> 4], hex[i & 15]};
        written17 += std::string{hex[i >> 4], hex[i & 15]} + (i == 15 || i == 16 ? "\n" : " ");
    }
    seventeen += "'";
    written17 += "'";
    // Each row is column type, SQL literal, dumped text. Some numbers come back quoted: negative
    // zero, infinity, the lowest LLONG, whose digits without the sign exceed the signed 64-bit
    // maximum, and -1 in a ULLONG. Dates are read month first and written year first with a type
    // word. One row points into `seventeen`, so that string must be finished before this list and
    // left unchanged while it is used.
    const std::vector<Case> cases = {
        {"LONG", "NULL", "NULL"},
        {"VARCHAR(5)", "NULL", "NULL"},
        {"DATE", "NULL", "NULL"},
        {"BLOB", "NULL", "NULL"},
        {"LONG", "-42", "-42"},
        {"DOUBLE", "1.5", "1.5"},
        {"BOOLEAN", "TRUE", "1"},
        {"DATE", "'12/31/2020'", "DATE '2020-12-31'"},
        {"TIME", "'07:30:05:250'", "TIME '07:30:05:250'"},
        {"DATETIME", "'12/31/2020 23:59:59:999'", "TIMESTAMP '2020-12-31 23:59:59:999'"},
        {"DOUBLE", "144241.87", "144241.87"},
        {"DOUBLE", "'-0'", "'-0'"},
        {"DOUBLE", "'inf'", "'inf'"},
        {"DOUBLE", "1e20", "1e+20"},
        {"DOUBLE", "18446744073709551616.0", "18446744073709551616.0"},
        {"FLOAT", "0.1", "0.1"},
        {"LLONG", "'-9223372036854775808'", "'-9223372036854775808'"},
        {"LLONG", "-9223372036854775807", "-9223372036854775807"},
        {"ULLONG", "-1", "'-1'"},
        {"ULLONG", "9223372036854775807", "9223372036854775807"},
        {"VARCHAR(20)", "'O\\'Brien\\\\x'", "'O\\'Brien\\\\x'"},
        {"TEXT", "'a\\'b'", "'a\\'b'"},
        {"VARBINARY(20)", "x'010203'", "x'01 02 03\n'"},
        {"VARBINARY(20)", seventeen.c_str(), written17},
        {"BLOB", "x''", "x''"},
        {"BLOB", "x'010203'", "x'01 02 03\n'"},
    };
    int32_t n = 0;
    for (const Case& c : cases)
    {
        // Every case gets a new table, v1, v2 and so on, because ValuesOf returns only the first
        // INSERT. It cuts at the first ");", so no expected value may contain those characters.
        const std::string table = "v" + std::to_string(++n);
        Run("CREATE TABLE " + table + " (v " + c.type + ")");
        Run("INSERT INTO " + table + " (v) VALUES (" + c.literal + ")");
        EXPECT_EQ(c.written, ValuesOf(table.c_str())) << c.type << " " << c.literal;
    }
}

// An object pointer is written as the id its target has once loaded: its position,
// or, in a table with an identity column, whose INSERT statements give the ids, its
// own id.
TEST_F(DumperSqlTest, AnObjectPointerIsWrittenAsTheIdItsTargetHasOnceLoaded)
{
    Run("CREATE TABLE target (id LONG)");
    Run("CREATE TABLE kept (n LONG, id ULONG IDENTITY)");
    for (int i = 1; i <= 9; ++i)
    {
        // The plain id column of target is set to match the record number, so the same DELETE
        // condition picks the same records in both tables.
        Run("INSERT INTO target (id) VALUES (" + std::to_string(i) + ")");
        Run("INSERT INTO kept (n) VALUES (" + std::to_string(i * 10) + ")");
    }
    // Records 2, 5 and 9 remain, at positions 1, 2 and 3. Without such gaps a position and an id
    // would be equal and the test could not tell them apart.
    Run("DELETE FROM target WHERE id NOT IN (2, 5, 9)");
    Run("DELETE FROM kept WHERE id NOT IN (2, 5, 9)");
    Run("CREATE TABLE holder (o OBJECTPTR REFERENCES target, k OBJECTPTR REFERENCES kept)");
    Run("INSERT INTO holder (o, k) VALUES (9, 9)");
    // Both pointers hold 9: target has no identity column, so its record 9 becomes position 3,
    // while kept writes its ids out and 9 stays 9.
    EXPECT_EQ("3, 9", ValuesOf("holder"));
    const std::string kept = DumpTable("kept", 3);
    EXPECT_NE(std::string::npos, kept.find("INSERT INTO \"kept\" (\"n\", \"id\") VALUES (20, 2);\n"
                                           "INSERT INTO \"kept\" (\"n\", \"id\") VALUES (50, 5);\n"
                                           "INSERT INTO \"kept\" (\"n\", \"id\") VALUES (90, 9);"))
        << kept;
}

TEST_F(DumperSqlTest, EncodingsAndTheBlockOfAnEmptyDatabase)
{
    const std::string utf16 = Dump(0, "");
    const std::string utf16le = Dump(0, "utf-16le");
    const std::string utf8 = Dump(0, "UTF-8");
    // An empty encoding name gives UTF-16 little-endian with a byte order mark; naming "utf-16le"
    // gives the same bytes without it.
    EXPECT_EQ("\xFF\xFE" + utf16le, utf16);
    ASSERT_EQ("\xEF\xBB\xBF", utf8.substr(0, 3));
    const std::string text = utf8.substr(3);
    // Following each byte with a zero is UTF-16LE only for ASCII text, which the dump of this
    // empty database has to be for the comparison to hold.
    std::string widened;
    for (char c : text)
        widened += {c, '\0'};
    EXPECT_EQ(widened, utf16le);
    EXPECT_EQ(std::string::npos, utf16.find('\r'));
    EXPECT_EQ(std::string::npos, utf8.find('\r'));

    // Header and properties block only.
    std::vector<std::string> lines;
    // Splits at newlines and drops them. The text ends in two newlines, so the last element is one
    // empty line and nothing follows it.
    for (size_t at = 0, next; at < text.size(); at = next + 1)
    {
        next = text.find('\n', at);
        lines.push_back(text.substr(at, next - at));
    }
    const std::vector<std::string> names = {
        "SchemaVersion",     "DateTimeFormat",  "DateSeparator",         "TimeSeparator", "LocaleName",
        "StorageEncoding",   "FrenchCollation", "AlternateHandling",     "CaseFirst",     "CaseLevel",
        "NormalizationMode", "Strength",        "HiraganaQuaternaryMode"};
    // The sum is the layout: 3 header lines, 4 up to "SET PROPERTY", 13 names with a comma, the
    // last name and the "of DATABASE" line, 14 values, 1 blank line. It is an ASSERT because the
    // checks below index up to 36.
    ASSERT_EQ(3u + 4u + 13u + 2u + 14u + 1u, lines.size()) << text;
    EXPECT_EQ("-- Database properties", lines[3]);
    EXPECT_EQ("SET PROPERTY ", lines[6]);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ("\t" + names[i] + ", ", lines[7 + i]);
    EXPECT_EQ("\tNumericCollation ", lines[20]);
    EXPECT_EQ("of DATABASE  TO ", lines[21]);
    // Values follow in the order of the names: SchemaVersion is a bare 1, DateTimeFormat a quoted
    // 'kMDY'. The remaining ones are checked only for their closing quote and separator.
    EXPECT_EQ("\t1, ", lines[22]);
    EXPECT_EQ("\t'kMDY', ", lines[23]);
    for (size_t i = 24; i < 35; ++i)
        EXPECT_EQ("', ", lines[i].substr(lines[i].size() - 3)) << lines[i];
    EXPECT_EQ("';", lines[35].substr(lines[35].size() - 2));
    EXPECT_EQ("", lines[36]);
    EXPECT_EQ("\n\n", text.substr(text.size() - 2));
}

TEST_F(DumperSqlTest, LinkStatementsAndTheirRules)
{
    Run("CREATE TABLE a (id LONG PRIMARY KEY)");
    Run("CREATE TABLE b (r LONG, o OBJECTPTR REFERENCES a ON DELETE SET NULL)");
    Run("ALTER TABLE b ADD CONSTRAINT fk FOREIGN KEY (r) REFERENCES a(id) ON DELETE CASCADE ON UPDATE SET NULL");
    Run("CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY ON DELETE RESTRICT");
    const std::string text = Dump(1);
    // ONE TO MANY is written as 1 TO 0, with 0 standing for the many side.
    EXPECT_NE(std::string::npos, text.find("\n\n-- Dump for 'l' link\n" + test::Dashes() +
                                           "\n\nCREATE BINARY LINK \"l\" ON TABLES (\"a\", \"b\") AS 1 TO 0 ON "
                                           "DELETE RESTRICT;\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("ALTER TABLE \"b\" ADD CONSTRAINT \"fk\" FOREIGN KEY (\"r\") REFERENCES "
                                           "\"a\"(\"id\")  ON DELETE CASCADE ON UPDATE SET NULL;\n"))
        << text;
    // The constraint on the pointer was given no name in CREATE TABLE, so the test skips over
    // whatever name is written and checks the rest. If the statement is missing, `pointer` is
    // empty and the check fails.
    const std::string pointer = Between(text, "ALTER TABLE \"b\" MODIFY \"o\" OBJECTPTR CONSTRAINT ", ";\n");
    EXPECT_NE(std::string::npos, pointer.find(" REFERENCES \"a\" ON DELETE SET NULL INDEXED")) << pointer;

    const smart_ptr<I_Link> link = mDatabase->get_Link(String("l"));
    ASSERT_TRUE(link);
    struct Case
    {
        int32_t rule;
        const char* word;
    };
    for (const Case& c : std::vector<Case>{{1, "SET NULL"}, {2, "CASCADE"}, {3, "RESTRICT"}, {4, "SET DEFAULT"}})
    {
        // The rule is changed on the live link object, and the next dump must show it without the
        // link being created again.
        link->put_OnDelete(static_cast<EOnDeletion>(c.rule));
        EXPECT_NE(std::string::npos, Dump(1).find("AS 1 TO 0 ON DELETE " + std::string(c.word) + ";")) << c.rule;
    }
}

TEST_F(DumperSqlTest, ALinkOnSeveralFieldsIsLeftOutWithAWarning)
{
    Run("CREATE TABLE p (k1 LONG UNIQUE, k2 LONG UNIQUE)");
    Run("CREATE TABLE c (a LONG INDEXED, b LONG INDEXED)");
    // Builds one side of the link: two fields of a table, in order, so that k1 pairs with a and k2
    // with b.
    const auto fields = [&](const char* table, const char* first, const char* second)
    {
        const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>> array(new ArrayOfSmartPtrs<smart_ptr<I_Field>>(2, true));
        array->AddItem(mDatabase->get_Table(String(table))->get_Field(String(first)));
        array->AddItem(mDatabase->get_Table(String(table))->get_Field(String(second)));
        return array;
    };
    mDatabase->CreateLink(String("pair"), kLinkKind_OnValues,
                          smart_ptr<const I_PropertyContainer>(Create_Link_On_Values_N_Properties(
                              fields("p", "k1", "k2"), fields("c", "a", "b"), kOnDelete_Cascade, kOnUpdate_Cascade)),
                          false, true);
    test::ScratchFolder folder("zk_sqldump_");
    ASSERT_TRUE(folder.ok());
    // The logs are closed before the dump so that its warning goes to a fresh file, and again
    // after it so that the file is complete when read.
    CloseEngineLogs();
    gWarningsMode = 1;
    const std::string text = Dump(1);
    CloseEngineLogs();
    // The mode is a global shared with other tests, so it goes back to 0 before the checks.
    gWarningsMode = 0;
    // The link's heading comment is still written; only its statement is left out, and the log
    // must hold exactly the one warning.
    EXPECT_NE(std::string::npos, text.find("-- Dump for 'pair' link\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("FOREIGN KEY")) << text;
    EXPECT_EQ("Dumper_SQL::WriteRdbRelation() : link on several fields is not dumped: pair\n",
              test::ReadUtf16TextFile(folder.get_Path() + "/" + folder.FindFile("Warnings_")));
}

// Linked pairs name the ids the records have once loaded: their positions, or their
// own ids in a table with an identity column.
TEST_F(DumperSqlTest, LinkDataIsWrittenAsLoadedIdsInPairOrder)
{
    // a: record 2 at position 1, 3 at 2; b: record 1 at 1, 3 at 2.
    for (const auto& [columns, ids] : std::vector<std::pair<std::string, std::string>>{
             {"q LONG", "WITH RECORDS(2, 1, 2)"}, {"q LONG, id ULONG IDENTITY", "WITH RECORDS(3, 1, 3)"}})
    {
        SCOPED_TRACE(columns);
        Run("CREATE TABLE a (p LONG)");
        Run("CREATE TABLE b (" + columns + ")");
        for (int i = 1; i <= 3; ++i)
        {
            Run("INSERT INTO a (p) VALUES (" + std::to_string(i) + ")");
            Run("INSERT INTO b (q) VALUES (" + std::to_string(i) + ")");
        }
        Run("CREATE BINARY LINK l ON TABLES (a, b) AS MANY TO MANY");
        // The pairs are made out of order on purpose of the check: as (a, b) records they are 3-1,
        // 3-3, 2-3, but the dump lists them as 2-3, 3-1, 3-3.
        Run("LINK RECORDS (3) OF a WITH RECORDS (1) OF b USING l");
        Run("LINK RECORDS (3) OF a WITH RECORDS (3) OF b USING l");
        Run("LINK RECORDS (2) OF a WITH RECORDS (3) OF b USING l");
        Run("DELETE FROM a WHERE p = 1");
        Run("DELETE FROM b WHERE q = 2");
        // The two lists run in parallel, the nth entry of each forming a pair. By position the
        // pairs are 1-2, 2-1, 2-2. With an identity column in b its side keeps the ids 3, 1, 3,
        // while a, which has none, is still written by position.
        EXPECT_EQ("LINK RECORDS(1, 2, 2) OF \"a\" " + ids + " OF \"b\" USING \"l\";",
                  "LINK RECORDS(" + Between(Dump(3), "LINK RECORDS(", "\n"));
        // The second pass creates the same names again, so everything is dropped here, the link
        // before the tables it joins.
        Run("DROP LINK l");
        Run("DROP TABLE a");
        Run("DROP TABLE b");
    }
}

TEST_F(DumperSqlTest, NamesAreQuotedWithQuotesDoubledAndCommentLinesKeepQuotesPaired)
{
    Run("CREATE TABLE \"we\"\"ird\" (\"x\"\"y\" LONG)");
    Run("CREATE TABLE \"it's\" (\"z\" LONG)");
    const std::string text = Dump(1);
    // Inside a double-quoted name only the double quote is doubled. The comment lines put the name
    // in single quotes, so there we"ird stays as it is and it's becomes it''s.
    EXPECT_NE(std::string::npos, text.find("CREATE TABLE \"we\"\"ird\" (\n\t\"x\"\"y\" LONG ")) << text;
    EXPECT_NE(std::string::npos, text.find("-- Dump for 'we\"ird' table\n")) << text;
    EXPECT_NE(std::string::npos, text.find("-- Dump for 'it''s' table\n")) << text;
}

TEST_F(DumperSqlTest, AFieldOfATypeADumpCannotCarryIsRefusedBeforeAnyFileIsWritten)
{
    Run("CREATE TABLE t (a LONG)");
    const smart_ptr<I_Table> table = mDatabase->get_Table(String("t"));
    // The field is added through the table object, with the type given by number.
    table->CreateField(String("r"), 28, 0, nullptr);
    try
    {
        Dump();
        ADD_FAILURE() << "a RecID field was dumped";
    }
    catch (const xException& e)
    {
        // The error names the offending field as table.field in its first parameter.
        EXPECT_EQ(0x8050Au, e.get_ErrorCode());
        EXPECT_EQ("t.r", test::Narrow(e.get_Param(1)));
    }
    // Nothing may be left in the dump file, not even the header, so the field types have to be
    // checked before writing starts.
    EXPECT_EQ("", ReadBytes("d.sql"));
}

TEST_F(DumperSqlTest, ADateOrderWithoutANameIsWrittenAsYearMonthDayInTheSetting)
{
    Run("CREATE TABLE t (d DATE)");
    Run("INSERT INTO t (d) VALUES ('12/31/2020')");
    // The order changes only after the INSERT, whose '12/31/2020' relies on the month-first
    // default.
    mDatabase->put_DateFormat(kMYD);
    const std::string text = Dump();
    // The setting falls back to kYMD, while the record's value is a typed year-first literal that
    // does not depend on the setting.
    EXPECT_NE(std::string::npos, text.find("\t'kYMD', \n")) << text;
    EXPECT_EQ("DATE '2020-12-31'", Between(text, "VALUES (", ");"));
}

} // namespace
} // namespace qmx
