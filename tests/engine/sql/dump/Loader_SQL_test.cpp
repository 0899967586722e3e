// The SQL dump loader: how a text is cut into commands (strings, identifiers,
// comments and blocks), how the file's encoding is found and decoded chunk by
// chunk, what a failing command, a cut-off last command and a foreign exception
// do, the object-pointer zeroing flag, and LoadDump into a database that does not
// exist yet.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/text/Converters.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/schema/fields/Convert_Data.h"
#include "engine/sql/datachange/Node_Insert_Target.h"
#include "engine/sql/dump/Loader_SQL.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/dump/SqlDumpTestKit.h"
#include "tests/support/FakeConnection.h"
#include "tests/support/FakeSqlDatabase.h"
#include "tests/support/ScratchFolder.h"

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

// Records every command; one that holds FAIL throws an xException, one that holds
// BOOM an exception of another kind.
class RecordingSqlDatabase : public test::FakeSqlDatabase
{
public:
    RecordingSqlDatabase() : FakeSqlDatabase(u"recording") {}

    uint32_t SqlExecute(const String& query, smart_ptr<zsql::ValueList>) override
    {
        const std::string text = Utf8(query);
        mCommands.push_back(text);
        if (text.find("FAIL") != std::string::npos)
            throw xFieldError(0x8050B, String(u"no field FAIL"), &mConnection);
        if (text.find("BOOM") != std::string::npos)
            throw std::runtime_error("boom");
        return 0;
    }

    std::vector<std::string> mCommands;

private:
    // Gives the error its text without the error table; its Release never deletes
    // it, so it lives in the database.
    test::FakeConnection mConnection;
};

class LoaderSqlTest : public test::SqlDumpTest
{
protected:
    void SetUp() override
    {
        SqlDumpTest::SetUp();
        mDatabase = new RecordingSqlDatabase();
    }

    void TearDown() override
    {
        mLoader = nullptr;
        mDatabase = nullptr;
        SqlDumpTest::TearDown();
    }

    // Loads the bytes as a dump file; the commands the database was given.
    std::vector<std::string> Load(const std::string& bytes, const char* encoding = "UTF-8")
    {
        WriteBytes("in.sql", bytes);
        mLoader =
            new zsql::Loader_SQL(Location("in.sql"), smart_ptr<zsql::I_SqlDatabase>(mDatabase.get()), String(encoding));
        mExecuted = mLoader->Load();
        return mDatabase->mCommands;
    }

    smart_ptr<RecordingSqlDatabase> mDatabase;
    smart_ptr<zsql::Loader_SQL> mLoader;
    uint32_t mExecuted = 0;
};

using Commands = std::vector<std::string>;

TEST_F(LoaderSqlTest, CommandsEndAtASemicolonOutsideStringsIdentifiersCommentsAndBlocks)
{
    struct Case
    {
        std::string text;
        Commands commands;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"INSERT INTO \"t\" (\"s\") VALUES ('a;b');", {"INSERT INTO \"t\" (\"s\") VALUES ('a;b')"}},
        {"SELECT 'It''s';SELECT 'O\\'Brien';SELECT 'C:\\\\';SELECT 2;",
         {"SELECT 'It''s'", "SELECT 'O\\'Brien'", "SELECT 'C:\\\\'", "SELECT 2"}},
        {"\n-- Dump for 'v' view\n-----\n\n;CREATE VIEW v AS SELECT 1;\n",
         {"\n-- Dump for 'v' view\n-----\n\n", "CREATE VIEW v AS SELECT 1"}},
        {"CREATE PROCEDURE p() BEGIN SET x = 1; SET y = 2; END;",
         {"CREATE PROCEDURE p() BEGIN SET x = 1; SET y = 2; END"}},
        // Block words count only as whole words outside strings, in any case.
        {"INSERT INTO t VALUES ('BEGIN');INSERT INTO t VALUES ('END');",
         {"INSERT INTO t VALUES ('BEGIN')", "INSERT INTO t VALUES ('END')"}},
        {"SELECT BEGINNING, WEEKEND;SELECT APPEND;", {"SELECT BEGINNING, WEEKEND", "SELECT APPEND"}},
        {"create procedure p() begin set x = 1; end;select 1;",
         {"create procedure p() begin set x = 1; end", "select 1"}},
        // END IF and its kin close no block; END CASE and a CASE expression's END do.
        {"CREATE PROCEDURE p() BEGIN IF a THEN SET x = 1; END IF; WHILE b DO SET y = 2; END WHILE; SET z = 3; "
         "END;SELECT 1;",
         {"CREATE PROCEDURE p() BEGIN IF a THEN SET x = 1; END IF; WHILE b DO SET y = 2; END WHILE; SET z = 3; END",
          "SELECT 1"}},
        {"BEGIN SET x = CASE WHEN a THEN 1 ELSE 2 END; CASE b WHEN 1 THEN SET y = 1; END CASE; SET z = 1; END;SELECT "
         "2;",
         {"BEGIN SET x = CASE WHEN a THEN 1 ELSE 2 END; CASE b WHEN 1 THEN SET y = 1; END CASE; SET z = 1; END",
          "SELECT 2"}},
        {"BEGIN BEGIN SET x = 1; END; SET y = 2; END;SELECT 3;",
         {"BEGIN BEGIN SET x = 1; END; SET y = 2; END", "SELECT 3"}},
        // Identifiers and comments hold quotes and semicolons.
        {"SELECT \"a;b\", \"it's\" FROM \"x\"\"y\";SELECT 1;",
         {"SELECT \"a;b\", \"it's\" FROM \"x\"\"y\"", "SELECT 1"}},
        {"-- it's; here\nSELECT 1;// a;b\nSELECT 2;/* c;'d */SELECT 3;",
         {"-- it's; here\nSELECT 1", "// a;b\nSELECT 2", "/* c;'d */SELECT 3"}},
        {"SELECT 1 - 2 / 3;", {"SELECT 1 - 2 / 3"}},
    };
    for (const Case& c : cases)
    {
        mDatabase->mCommands.clear();
        EXPECT_EQ(c.commands, Load(c.text)) << c.text;
        EXPECT_EQ(c.commands.size(), mExecuted) << c.text;
        EXPECT_EQ(0u, mLoader->get_FailedCount()) << c.text;
    }
}

TEST_F(LoaderSqlTest, TextAfterTheLastSemicolonIsReportedAsFailedUnlessItIsBlanksAndComments)
{
    struct Case
    {
        std::string text;
        uint32_t failed;
    };
    for (const Case& c : std::vector<Case>{{"SELECT 1;\n\n", 0},
                                           {"SELECT 1;\n-- the end\n/* done */\n", 0},
                                           {"SELECT 1;SELECT 2", 1},
                                           {"SELECT 1;SELECT 'a;", 1}})
    {
        mDatabase->mCommands.clear();
        Load(c.text);
        EXPECT_EQ(1u, mExecuted) << c.text;
        EXPECT_EQ(c.failed, mLoader->get_FailedCount()) << c.text;
    }
}

TEST_F(LoaderSqlTest, TheSignatureNamesTheEncodingElseTheGivenOneIsUsed)
{
    const std::string e = "\xC3\xA9"; // é in UTF-8
    const std::string command = "SELECT '" + e + "'";
    std::string utf16le;
    std::string utf16be;
    for (char16_t unit : std::u16string(u"SELECT '\u00E9';"))
    {
        utf16le += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        utf16be += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    }
    struct Case
    {
        std::string bytes;
        const char* encoding;
    };
    for (const Case& c : std::vector<Case>{{"\xEF\xBB\xBFSELECT '" + e + "';", "ISO-8859-1"},
                                           {"\xEF\xBB\xBFSELECT '" + e + "';", "utf-16le"},
                                           {"SELECT '\xE9';", "ISO-8859-1"},
                                           {"SELECT '" + e + "';", "UTF-8"},
                                           {utf16le, "utf-16le"},
                                           {"\xFF\xFE" + utf16le, "UTF-8"},
                                           {utf16be, "UTF-16BE"}})
    {
        mDatabase->mCommands.clear();
        EXPECT_EQ(Commands{command}, Load(c.bytes, c.encoding)) << c.encoding;
    }
}

TEST_F(LoaderSqlTest, CharactersArriveWholeAcrossChunkBoundaries)
{
    // é across the 256th byte, and a long UTF-16BE text of 512-byte chunks holding
    // characters outside the BMP.
    const std::string utf8 = "SELECT '" + std::string(247, 'a') + "\xC3\xA9" + "\xF0\x9F\x98\x80" + "';";
    ASSERT_EQ('\xC3', utf8[255]);
    EXPECT_EQ(Commands{utf8.substr(0, utf8.size() - 1)}, Load(utf8));

    std::u16string text = u"SELECT '";
    for (int i = 0; i < 300; ++i)
        text += u"\u0416\U0001F600";
    text += u"';";
    std::string utf16be;
    for (char16_t unit : text)
        utf16be += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    mDatabase->mCommands.clear();
    const Commands commands = Load(utf16be, "UTF-16BE");
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ(Utf8(String(text.substr(0, text.size() - 1).c_str())), commands[0]);
}

TEST_F(LoaderSqlTest, AFailingCommandIsLoggedAndCountedAndTheNextOneRuns)
{
    test::ScratchFolder folder("zk_sqlload_");
    ASSERT_TRUE(folder.ok());
    CloseEngineLogs();
    gWarningsMode = 1;
    const std::string text = "SELECT 1;FAIL;SELECT 2;";
    WriteBytes("in.sql", text);
    const smart_ptr<zsql::Loader_SQL> loader(
        new zsql::Loader_SQL(Location("in.sql"), smart_ptr<zsql::I_SqlDatabase>(mDatabase.get()), String("UTF-8")));
    EXPECT_EQ(2u, loader->Load());
    EXPECT_EQ(1u, loader->get_FailedCount());
    EXPECT_EQ((Commands{"SELECT 1", "FAIL", "SELECT 2"}), mDatabase->mCommands);
    CloseEngineLogs();
    gWarningsMode = 0;

    const std::string log = test::ReadUtf16TextFile(folder.get_Path() + "/" + folder.FindFile("Warnings_"));
    EXPECT_EQ("Load SQL Dump: Unexpected SqlExecute() exception: : no field FAIL\n", log);
}

TEST_F(LoaderSqlTest, AnExceptionThatIsNotAnXExceptionEndsTheLoad)
{
    EXPECT_THROW(Load("SELECT 1;BOOM;SELECT 2;"), std::runtime_error);
    EXPECT_EQ((Commands{"SELECT 1", "BOOM"}), mDatabase->mCommands);
}

// While a loader lives, object pointers are not zeroed on a change of type and an
// identity value an INSERT gives is the record's id; both switches are put back.
TEST_F(LoaderSqlTest, ObjectPointerZeroingIsOffAndGivenIdentitiesAreKeptWhileALoaderLives)
{
    for (bool before : {true, false})
    {
        gOnChangeTypeZeroedObjectPtr = before;
        zsql::gInsertKeepsGivenIdentity = !before;
        {
            const smart_ptr<zsql::Loader_SQL> loader(new zsql::Loader_SQL(
                Location("in.sql"), smart_ptr<zsql::I_SqlDatabase>(mDatabase.get()), String("UTF-8")));
            EXPECT_FALSE(gOnChangeTypeZeroedObjectPtr);
            EXPECT_TRUE(zsql::gInsertKeepsGivenIdentity);
        }
        EXPECT_EQ(before, gOnChangeTypeZeroedObjectPtr);
        EXPECT_EQ(!before, zsql::gInsertKeepsGivenIdentity);
    }
    gOnChangeTypeZeroedObjectPtr = true;
    zsql::gInsertKeepsGivenIdentity = false;
}

TEST_F(LoaderSqlTest, LoadDumpCreatesAMissingDatabaseAtTheGivenLocationAndReportsTheCounts)
{
    test::ScratchFolder folder("zk_sqlload_");
    ASSERT_TRUE(folder.ok());
    WriteBytes("in.sql", "CREATE TABLE t (a LONG);INSERT INTO t (a) VALUES (7);\n-- Dump for 'v' view\n--\n\n"
                         ";CREATE VIEW v AS SELECT a FROM t;INSERT INTO nowhere (a) VALUES (1);\n");
    const smart_ptr<zsql::SqlDatabase> database = Uncreated();
    ASSERT_FALSE(database->get_Location());
    CloseEngineLogs();
    gWarningsMode = 1;
    database->LoadDump(Location("in.sql"), Location("made.db"), 1, "UTF-8");
    CloseEngineLogs();
    gWarningsMode = 0;

    ASSERT_TRUE(database->get_Location());
    EXPECT_TRUE(database->get_IsOpen());
    const smart_ptr<I_Table> table = database->get_Table(String("t"));
    ASSERT_TRUE(table);
    EXPECT_EQ(1u, table->get_RecordCount());
    EXPECT_TRUE(database->get_View(String("v")));
    // The comment command before the view ran too: 4 of 5 commands.
    const std::string log = test::ReadUtf16TextFile(folder.get_Path() + "/" + folder.FindFile("Warnings_"));
    EXPECT_NE(std::string::npos, log.find("Load SQL Dump: : 4 commands executed, 1 failed\n")) << log;
}

} // namespace
} // namespace qmx
