// Runs the query grammar over a text: the tree that ZSQL_Parser::query_expression
// leaves, as its toStringList text, and the query node that ZSQL_TreeParser builds
// from it.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/sql/query/Node_QueryExpr.h"
#include "tests/engine/sql/grammar/ParserTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace test
{

// The toStringList text of the tree under QUERY_EXPRESSION, without the leading
// blank; after an error, the ending and the token it names are what counts.
struct QueryOutcome
{
    Ending ending = Ending::kReturned;
    std::string tree;
    int tokenType = 0;
};

inline QueryOutcome ParseQuery(const std::string& text)
{
    QueryOutcome outcome;
    TextRecognisers recognisers(text);
    try
    {
        recognisers.Parser().query_expression();
        antlr::RefAST tree = recognisers.Parser().getAST();
        outcome.tokenType = recognisers.Parser().LA(1);
        outcome.tree = tree->getFirstChild()->toStringList();
        if (!outcome.tree.empty() && outcome.tree[0] == ' ')
            outcome.tree.erase(0, 1);
    }
    catch (const antlr::NoViableAltException& ex)
    {
        outcome.ending = Ending::kNoViableAlt;
        outcome.tokenType = ex.token->getType();
    }
    catch (const antlr::MismatchedTokenException& ex)
    {
        outcome.ending = Ending::kMismatched;
        outcome.tokenType = ex.token->getType();
    }
    return outcome;
}

// The query node of a text that is one query expression.
inline smart_ptr<zsql::Node_QueryExpr> BuildQuery(const std::string& text)
{
    TextRecognisers recognisers(text);
    recognisers.Parser().query_expression();
    recognisers.Parser().match(antlr::Token::EOF_TYPE);
    return recognisers.TreeParser().query_expression(recognisers.Parser().getAST());
}

} // namespace test
} // namespace qmx
