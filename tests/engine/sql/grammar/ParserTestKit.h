// Runs one rule of ZSQL_Parser over a text or a list of token types and reports the
// tree it handed back, or the recognition error it raised, in a form that tables of
// cases can compare.
#pragma once

#include <antlr/ASTFactory.hpp>
#include <antlr/CommonToken.hpp>
#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{

// Hands out tokens of the given types, each with the text "t", then the end of input.
class TypeListStream : public antlr::TokenStream
{
public:
    explicit TypeListStream(std::vector<int> types) : mTypes(std::move(types)) {}

    antlr::RefToken nextToken() override
    {
        const int type = mNext < mTypes.size() ? mTypes[mNext++] : antlr::Token::EOF_TYPE;
        return antlr::RefToken(new antlr::CommonToken(type, "t"));
    }

private:
    std::vector<int> mTypes;
    size_t mNext = 0;
};

// Base of the rule tests: the scanner needs the string services.
class RuleTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallTestServices(); }
};

using Rule = void (zsql::ZSQL_Parser::*)();

// How a rule ended.
enum class Ending
{
    kReturned,
    kNoViableAlt,
    kMismatched,
};

// What one run of a rule gave.
struct RuleOutcome
{
    Ending ending = Ending::kReturned;
    // The rule's tree as ShowTree prints it; empty for no tree.
    std::string tree;
    // The token the error names, or after a return the first token left unread.
    int tokenType = 0;
    std::string tokenText;
    int tokenColumn = 0;
};

// A tree as "type:text", children in parentheses, siblings separated by blanks:
// 31:DATA_TYPE(19:TypeValue 59:10).
inline std::string ShowTree(antlr::RefAST tree)
{
    std::string shown;
    for (antlr::RefAST node = tree; node; node = node->getNextSibling())
    {
        if (!shown.empty())
            shown += ' ';
        shown += std::to_string(node->getType()) + ':' + node->getText();
        if (node->getFirstChild())
            shown += '(' + ShowTree(node->getFirstChild()) + ')';
    }
    return shown;
}

// Runs `rule` over `tokens` with the parser set up the way every user sets it up, the
// guessing depth set to `guessing`.
inline RuleOutcome RunRule(Rule rule, antlr::TokenStream& tokens, int guessing = 0)
{
    zsql::ZSQL_Parser parser(tokens);
    antlr::ASTFactory factory;
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);
    parser.getInputState()->guessing = guessing;

    RuleOutcome outcome;
    antlr::RefToken at;
    try
    {
        (parser.*rule)();
        outcome.tree = ShowTree(parser.getAST());
        at = parser.LT(1);
    }
    catch (const antlr::NoViableAltException& ex)
    {
        outcome.ending = Ending::kNoViableAlt;
        at = ex.token;
    }
    catch (const antlr::MismatchedTokenException& ex)
    {
        outcome.ending = Ending::kMismatched;
        at = ex.token;
    }
    outcome.tokenType = at->getType();
    outcome.tokenText = at->getText();
    outcome.tokenColumn = at->getColumn();
    return outcome;
}

// The same over SQL text, scanned as the statement runner scans it.
inline RuleOutcome ParseWith(Rule rule, const std::string& text, int guessing = 0)
{
    std::istringstream input(text);
    zsql::LexTokenStream tokens(input);
    return RunRule(rule, tokens, guessing);
}

} // namespace test
} // namespace qmx
