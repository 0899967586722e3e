/*
 * Drives the SQL parser at two levels. Parse_ is called directly to check how a recognition error
 * is translated, that a parser stays usable after a failure, and where its error reports go. The
 * later tests run whole statements against a disk database and watch the address of the tree made
 * last: a text that leaves this address unchanged was answered from a kept tree, and a changed
 * address means a new parse.
 */
#include "engine/sql/frontend/SqlParser.h"

#include <antlr/NoViableAltException.hpp>

#include <string>
#include <vector>

#include "base/errors/xZSQLException.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Field.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/schema/fields/Method_SQL.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/SqlDiskTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace zsql
{
namespace
{

using SqlParserTest = test::ExprTest;

// The runtime's text of the exception that parsing `text` directly raises.
std::string RecognitionText(const std::string& text)
{
    test::TextRecognisers recognisers(text);
    try
    {
        recognisers.ParseStatements();
    }
    catch (const antlr::ANTLRException& ex)
    {
        return ex.toString();
    }
    // An empty result means that the text parsed, which the caller rules out before it compares
    // messages.
    return "";
}

TEST_F(SqlParserTest, EveryRecognitionErrorBecomesTheParserErrorWithTheRuntimesText)
{
    SqlParser parser;
    for (const char* text : {";SELECT 1", "SELECT 1; )", "ROLLBACK TO x", "COMMIT; +"})
    {
        SCOPED_TRACE(text);
        const std::string expected = RecognitionText(text);
        ASSERT_NE("", expected);
        try
        {
            parser.Parse_(nullptr, String(text));
            ADD_FAILURE() << "parsed";
        }
        catch (const xZSQLException& error)
        {
            EXPECT_EQ(0x71000u, error.get_ErrorCode());
            EXPECT_EQ(expected, test::Narrow(error.get_Param(1)));
        }
    }
}

TEST_F(SqlParserTest, OneParserServesTextAfterTextFailedOnesIncluded)
{
    SqlParser parser;
    EXPECT_THROW(parser.Parse_(nullptr, String("SELECT 1; )")), xZSQLException);
    // The empty statement between the two semicolons yields no node, so COMMIT, ROLLBACK and
    // SELECT make the three counted below.
    parser.Parse_(nullptr, String("COMMIT; ROLLBACK;; SELECT \xC3\xA9t\xC3\xA9"));
    StatementArrayPtr statements = parser.get_TreeParser().sql(parser.get_Parser().getAST());
    EXPECT_EQ(3u, statements->get_Count());
    parser.Parse_(nullptr, String(""));
    EXPECT_FALSE(parser.get_Parser().getAST());
}

TEST_F(SqlParserTest, TheErrorReportsFollowTheTreeLogSwitchAtConstruction)
{
    const test::ScratchFolder folder("zk_parserlog_");
    // Checked before any global is changed, since a failed assertion returns at once and would
    // skip the restoring lines at the end.
    ASSERT_TRUE(folder.ok());
    const smart_ptr<I_Disk_Location> previous = I_Disk_Location::GetAppLocation();
    I_Disk_Location::SetAppLocation(smart_ptr<I_Location>(CreateDiskLocation((folder.get_Path() + "/").c_str())));
    const bool saved = gProduceTreeParserLog;
    // On comes first and off second, so the second round shows that construction also clears the
    // static flags.
    for (bool produce : {true, false})
    {
        gProduceTreeParserLog = produce;
        SqlParser parser;
        EXPECT_EQ(produce, ZSQL_Parser::print_error_to_console);
        EXPECT_EQ(produce, ZSQL_TreeParser::print_error_to_console);
        // The log is asked for only while the switch is on; with it off both parsers must hold a
        // null stream.
        I_OStream* const log = produce ? GetSqlTreeLog().get() : nullptr;
        EXPECT_EQ(log, parser.get_Parser().get_ErrorLog());
        EXPECT_EQ(log, parser.get_TreeParser().get_ErrorLog());
    }
    I_Disk_Location::SetAppLocation(smart_ptr<I_Location>(previous.get()));
    gProduceTreeParserLog = saved;
    ZSQL_Parser::print_error_to_console = false;
    ZSQL_TreeParser::print_error_to_console = false;
}

// Runs of one parser over a disk database with the real catalogue, for the trees
// the parser keeps of the texts it ran.
class KeptTreeTest : public test::SqlDiskTest
{
protected:
    // Turns an exception into a recorded failure, so the test goes on. Code is the counterpart for
    // statements expected to fail and hands their error code to the test.
    void Execute(const std::string& text)
    {
        const test::ThrownError error = test::ErrorOf([&] { Run(text); });
        if (error.code != 0)
            ADD_FAILURE() << text << ": 0x" << std::hex << error.code << " " << error.param;
    }
    void Run(const std::string& text) { mParser.SqlExecute(*mDatabase, String(text.c_str()), nullptr); }
    uint32_t Code(const std::string& text) { return test::ErrorOf([&] { Run(text); }).code; }

    // The rows of the query, each its columns' texts joined by ','.
    std::vector<std::string> Rows(const std::string& text)
    {
        const smart_ptr<I_Cursor> cursor =
            mParser.SqlSelect(*mDatabase, String(text.c_str()), kCursorLocation_Server,
                              kLockType_None, kCursorDirection_Forward, nullptr);
        std::vector<std::string> rows;
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            std::string row;
            for (uint32_t i = 1; i <= cursor->get_FieldCount(); ++i)
                row += (i > 1 ? "," : "") + test::Utf8(cursor->get_Field(i)->get_Value()->get_String(-1));
            rows.push_back(row);
        }
        return rows;
    }

    // The tree the parser made last.
    antlr::AST* LastParsed() { return mParser.get_Parser().getAST().get(); }

    SqlParser mParser;
};

// A text run again is not parsed again, and it answers for the schema of its run;
// the oldest kept text makes room for a new one, and a long text is never kept.
TEST_F(KeptTreeTest, ATextRunAgainWalksItsKeptTreeForTheSchemaOfItsRun)
{
    const std::string all = "SELECT * FROM t";
    Execute("CREATE TABLE t (a INTEGER)");
    Execute("INSERT INTO t (a) VALUES (1)");
    EXPECT_EQ(std::vector<std::string>{"1"}, Rows(all));
    Execute("ALTER TABLE t ADD b INTEGER");
    Execute("UPDATE t SET b = 2");
    // Serves as a marker: had the next query been parsed, the parser would hold that query's tree
    // instead of this one. Its rows must still show column b, so the star is resolved at the run
    // and not at the parse.
    antlr::AST* const update = LastParsed();
    EXPECT_EQ(std::vector<std::string>{"1,2"}, Rows(all));
    EXPECT_EQ(update, LastParsed());

    // Sixteen further texts are enough to push the first query out, so its next run makes a new
    // tree.
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(std::vector<std::string>{std::to_string(i)}, Rows("SELECT " + std::to_string(i)));
    antlr::AST* const sixteenth = LastParsed();
    EXPECT_EQ(std::vector<std::string>{"1,2"}, Rows(all));
    EXPECT_NE(sixteenth, LastParsed());

    std::string sum = "SELECT 0";
    while (sum.size() <= 5000)
        sum += " + 1";
    // The loop stops at 5004 characters: 8 for "SELECT 0" and 4 for each of 1249 terms, so the sum
    // is 1249.
    const std::string ones = std::to_string((sum.size() - 8) / 4);
    EXPECT_EQ(std::vector<std::string>{ones}, Rows(sum));
    antlr::AST* const first = LastParsed();
    Execute("UPDATE t SET b = 3");
    EXPECT_EQ(std::vector<std::string>{ones}, Rows(sum));
    EXPECT_NE(first, LastParsed());
}

// A kept batch gives each statement its own text and each CHECK its condition's text,
// which the view and the table store and read again when the file is opened again.
TEST_F(KeptTreeTest, AKeptBatchStoresEachStatementsOwnText)
{
    const std::string make = "CREATE TABLE c (q INTEGER CHECK (q > 1)); CREATE VIEW v1 AS SELECT q FROM c; "
                             "CREATE VIEW v2 AS SELECT q FROM c WHERE q > 5";
    Execute(make);
    // The objects must be gone before the same batch can create them again; the views go before
    // the table they read.
    Execute("DROP VIEW v2; DROP VIEW v1; DROP TABLE c");
    antlr::AST* const drop = LastParsed();
    Execute(make);
    EXPECT_EQ(drop, LastParsed());
    // The first pass uses the objects made from the kept tree; the reopening at its end makes the
    // second pass depend on their stored texts.
    for (int pass = 1; pass <= 2; ++pass)
    {
        SCOPED_TRACE(pass == 1 ? "as made" : "after reopening");
        Execute("DELETE FROM c");
        Execute("INSERT INTO c (q) VALUES (2)");
        Execute("INSERT INTO c (q) VALUES (7)");
        EXPECT_EQ(0x23504u, Code("INSERT INTO c (q) VALUES (1)"));
        EXPECT_EQ((std::vector<std::string>{"2", "7"}), Rows("SELECT * FROM v1"));
        // Of 2 and 7 only 7 exceeds 5; the difference from v1 shows that each view got its own
        // statement's text.
        EXPECT_EQ(std::vector<std::string>{"7"}, Rows("SELECT * FROM v2"));
        Reopen();
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
