#include "engine/sql/frontend/SqlParser.h"

#include <antlr/NoViableAltException.hpp>

#include <string>

#include "base/errors/xZSQLException.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/text/String.h"
#include "engine/schema/fields/Method_SQL.h"
#include "tests/engine/expr/ExprTestKit.h"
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
    parser.Parse_(nullptr, String("COMMIT; ROLLBACK;; SELECT \xC3\xA9t\xC3\xA9"));
    StatementArrayPtr statements = parser.get_TreeParser().sql(parser.get_Parser().getAST());
    EXPECT_EQ(3u, statements->get_Count());
    parser.Parse_(nullptr, String(""));
    EXPECT_FALSE(parser.get_Parser().getAST());
}

TEST_F(SqlParserTest, TheErrorReportsFollowTheTreeLogSwitchAtConstruction)
{
    const test::ScratchFolder folder("zk_parserlog_");
    ASSERT_TRUE(folder.ok());
    const smart_ptr<I_Disk_Location> previous = I_Disk_Location::GetAppLocation();
    I_Disk_Location::SetAppLocation(smart_ptr<I_Location>(CreateDiskLocation((folder.get_Path() + "/").c_str())));
    const bool saved = gProduceTreeParserLog;
    for (bool produce : {true, false})
    {
        gProduceTreeParserLog = produce;
        SqlParser parser;
        EXPECT_EQ(produce, ZSQL_Parser::print_error_to_console);
        EXPECT_EQ(produce, ZSQL_TreeParser::print_error_to_console);
        I_OStream* const log = produce ? GetSqlTreeLog().get() : nullptr;
        EXPECT_EQ(log, parser.get_Parser().get_ErrorLog());
        EXPECT_EQ(log, parser.get_TreeParser().get_ErrorLog());
    }
    I_Disk_Location::SetAppLocation(smart_ptr<I_Location>(previous.get()));
    gProduceTreeParserLog = saved;
    ZSQL_Parser::print_error_to_console = false;
    ZSQL_TreeParser::print_error_to_console = false;
}

} // namespace
} // namespace zsql
} // namespace qmx
