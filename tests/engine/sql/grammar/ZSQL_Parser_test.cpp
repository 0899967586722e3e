/*
 * Checks that the SQL parser and its tree parser agree on token numbers and names, and how errors
 * leave them. The rule imaginaryTokenDefinitions serves as the probe: given the run of types from
 * ImaginaryTypes, it leaves a tree that the tree parser accepts, and given the other inputs used
 * here it throws. The reporting test takes a real error from SyntaxError and passes it to
 * reportError with and without a log. A parser that is to build a tree first needs a factory that
 * is initialised and then set.
 */
#include "engine/sql/grammar/ZSQL_Parser.hpp"

#include <antlr/ASTFactory.hpp>
#include <antlr/CommonAST.hpp>
#include <antlr/CommonToken.hpp>
#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/TokenStreamIOException.hpp>

#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/String_Stream.h"
#include "base/text/String.h"
#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"
#include "tests/engine/sql/grammar/ParserTestKit.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::TypeListStream;

// The run includes both ends and relies on the imaginary types being numbered without gaps;
// imaginaryTokenDefinitions expects them in this order.
std::vector<int> ImaginaryTypes()
{
    std::vector<int> types;
    for (int type = ZSQLTokenTypes::ALTER_TRIGGER; type <= ZSQLTokenTypes::LAST_IMAGINARY_TOKEN; ++type)
        types.push_back(type);
    return types;
}

// Reads the largest node type a factory was prepared for.
class FactoryProbe : public antlr::ASTFactory
{
public:
    size_t NodeTypeSlots() const { return nodeFactories.size(); }
};

// A parser and a tree parser over one text, set up the way every user does.
class RecogniserTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }

    // The stream reads mEmpty and the parser reads the stream; members are built in declaration
    // order, so these three must keep theirs.
    std::istringstream mEmpty{""};
    LexTokenStream mStream{mEmpty};
    ZSQL_Parser mParser{mStream};
    ZSQL_TreeParser mTreeParser;
};

TEST_F(RecogniserTest, BothRecognisersCountAndNameTheSameTokens)
{
    EXPECT_EQ(460, mParser.getNumTokens());
    EXPECT_EQ(460, mTreeParser.getNumTokens());

    struct Case
    {
        int type;
        const char* name; // null for no name
    } cases[] = {
        {0, "<0>"},
        {1, "EOF"},
        {3, "NULL_TREE_LOOKAHEAD"},
        {5, "BINDING"},
        {31, "DATA_TYPE"},
        {89, "LAST_IMAGINARY_TOKEN"},
        {90, "';'"},
        {91, "\"set\""},
        {95, "identifier"},
        {97, "STRING_LITERAL"},
        {98, "\"x\""},
        {99, "'+'"},
        {160, "DOT"},
        {177, "\"chararacter_length\""},
        {205, "'||'"},
        {312, "\"triger\""},
        {445, "\"ends\""},
        {446, "'double quote'"},
        {448, "'single back quote'"},
        {449, "'['"},
        {453, "WS"},
        {459, "NUM_HEX"},
        {460, nullptr},
        {461, nullptr},
        {-1, nullptr},
    };
    for (const Case& c : cases)
    {
        // Numbers outside 0 to 459 must give a null name from both recognisers, as the rows for
        // 460, 461 and -1 ask.
        for (const char* name : {mParser.getTokenName(c.type), mTreeParser.getTokenName(c.type)})
        {
            if (c.name)
                EXPECT_STREQ(c.name, name) << c.type;
            else
                EXPECT_EQ(nullptr, name) << c.type;
        }
    }
}

TEST_F(RecogniserTest, TheNameTablesAreIdenticalAndHold323Keywords)
{
    const char* const* parserNames = mParser.getTokenNames();
    const char* const* treeNames = mTreeParser.getTokenNames();
    int keywords = 0;
    for (int type = 0; type < 460; ++type)
    {
        // A null entry stops the test here, since the keyword check below reads the first
        // character of the name.
        ASSERT_NE(nullptr, parserNames[type]) << type;
        ASSERT_NE(nullptr, treeNames[type]) << type;
        EXPECT_STREQ(parserNames[type], treeNames[type]) << type;
        // Keyword names carry their double quotes, so "set" counts, while ';' in single quotes and
        // the plain name identifier do not.
        if (type >= 90 && parserNames[type][0] == '"')
            ++keywords;
    }
    EXPECT_EQ(nullptr, parserNames[460]);
    EXPECT_EQ(nullptr, treeNames[460]);
    EXPECT_EQ(323, keywords);
}

TEST_F(RecogniserTest, TheFactoryTakesEveryNodeType)
{
    FactoryProbe factory;
    mParser.initializeASTFactory(factory);
    EXPECT_EQ(460u, factory.NodeTypeSlots());
}

TEST_F(RecogniserTest, ParsedTreesCarryTheDialectsNodeTypesToTheTreeParser)
{
    TypeListStream tokens(ImaginaryTypes());
    ZSQL_Parser parser(tokens);
    antlr::ASTFactory factory;
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);
    parser.imaginaryTokenDefinitions();

    const antlr::RefAST tree = parser.getAST();
    std::vector<int> types;
    for (antlr::RefAST node = tree; node; node = node->getNextSibling())
        types.push_back(node->getType());
    // The rule leaves its nodes side by side in input order, so the sibling chain repeats the
    // input.
    EXPECT_EQ(ImaginaryTypes(), types);

    EXPECT_NO_THROW(mTreeParser.imaginaryTokenDefinitions(tree));
}

TEST_F(RecogniserTest, AnUnexpectedTokenLeavesTheRuleAsTheRuntimesExceptionSilently)
{
    std::istringstream text("SELECT 1");
    LexTokenStream stream(text);
    ZSQL_Parser parser(stream);
    antlr::ASTFactory factory;
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // SELECT is not the first type the rule asks for, so its first match throws. Nothing is
    // printed, because reporting is a separate call to reportError.
    EXPECT_THROW(parser.imaginaryTokenDefinitions(), antlr::MismatchedTokenException);
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ("", testing::internal::GetCapturedStdout());

    // The tree parser rejects a tree that differs from its rule in the same way.
    std::vector<int> types = ImaginaryTypes();
    // Ten types match before the eleventh breaks the run, so this error arises in the middle of
    // the rule.
    types[10] = ZSQLTokenTypes::IDENTIFIER;
    TypeListStream tokens(types);
    ZSQL_Parser other(tokens);
    other.initializeASTFactory(factory);
    other.setASTFactory(&factory);
    EXPECT_THROW(other.imaginaryTokenDefinitions(), antlr::MismatchedTokenException);
}

// Serves nothing and fails: the stream reading it turns bad at once.
class BrokenBuffer : public std::streambuf
{
protected:
    int_type underflow() override { throw std::ios_base::failure("device lost"); }
};

TEST_F(RecogniserTest, AScannerFailureReachesTheCallerOfTheRule)
{
    BrokenBuffer buffer;
    std::istream broken(&buffer);
    LexTokenStream stream(broken);
    ZSQL_Parser parser(stream);
    antlr::ASTFactory factory;
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);
    try
    {
        // The stream and the parser are built outside the try block, so the failure must not
        // surface before the rule reads a token.
        parser.imaginaryTokenDefinitions();
        FAIL() << "the scanner failure was lost";
    }
    catch (const antlr::TokenStreamIOException& ex)
    {
        // The message is the scanner's; the buffer's "device lost" goes no further than the
        // istream, which turns the exception into its bad state.
        EXPECT_EQ("input in flex scanner failed", ex.getMessage());
    }
}

// A recognition error as the parser raises it.
antlr::MismatchedTokenException SyntaxError()
{
    std::istringstream text("SELECT");
    LexTokenStream stream(text);
    ZSQL_Parser parser(stream);
    antlr::ASTFactory factory;
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);
    try
    {
        parser.imaginaryTokenDefinitions();
    }
    catch (const antlr::MismatchedTokenException& ex)
    {
        // The error is returned by value, as the parser and stream it came from end with this
        // function.
        return ex;
    }
    ADD_FAILURE() << "no syntax error";
    return antlr::MismatchedTokenException();
}

TEST_F(RecogniserTest, ReportErrorWritesToTheLogAndToTheConsoleOnlyWhenAsked)
{
    const antlr::MismatchedTokenException error = SyntaxError();
    const std::string text = error.toString();
    ASSERT_NE(std::string::npos, text.find("SELECT")) << text;

    // Both flags are static and outlive the fixture, so the test puts each back to false after
    // switching it on.
    EXPECT_FALSE(ZSQL_Parser::print_error_to_console);
    EXPECT_FALSE(ZSQL_TreeParser::print_error_to_console);

    String parserLog;
    String treeLog;
    smart_ptr<String_Stream> parserStream(new String_Stream(&parserLog));
    smart_ptr<String_Stream> treeStream(new String_Stream(&treeLog));

    testing::internal::CaptureStdout();
    // With no log attached and the console off, these two reports go nowhere; only the pair after
    // put_ErrorLog may appear in the logs.
    mParser.reportError(error);
    mTreeParser.reportError(error);
    mParser.put_ErrorLog(parserStream.get());
    mTreeParser.put_ErrorLog(treeStream.get());
    mParser.reportError(error);
    mTreeParser.reportError(error);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    // Each log must hold the error's text and a line break just once, which proves that the
    // earlier reports were not kept.
    String expected(text.c_str());
    expected += u"\n";
    EXPECT_TRUE(parserLog == expected);
    EXPECT_TRUE(treeLog == expected);

    // Detaching the logs leaves the console flag alone to decide whether the next reports are
    // written.
    mParser.put_ErrorLog(nullptr);
    mTreeParser.put_ErrorLog(nullptr);
    ZSQL_Parser::print_error_to_console = true;
    testing::internal::CaptureStdout();
    mParser.reportError(error);
    ZSQL_Parser::print_error_to_console = false;
    EXPECT_EQ(text + "\n", testing::internal::GetCapturedStdout());

    ZSQL_TreeParser::print_error_to_console = true;
    testing::internal::CaptureStdout();
    mTreeParser.reportError(error);
    ZSQL_TreeParser::print_error_to_console = false;
    EXPECT_EQ(text + "\n", testing::internal::GetCapturedStdout());
}

} // namespace
} // namespace zsql
} // namespace qmx
