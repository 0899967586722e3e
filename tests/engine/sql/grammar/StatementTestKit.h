// Runs both passes over a text: ZSQL_Parser::sql() and then ZSQL_TreeParser::sql,
// a value expression through ZSQL_Parser::expr() and ZSQL_TreeParser::expr, or a
// search condition through both search_condition rules.
#pragma once

#include <antlr/ASTFactory.hpp>

#include <sstream>
#include <string>

#include "engine/interfaces/I_XNode.h"
#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"
#include "engine/sql/query/SelectList_Elem.h"

namespace qmx
{
namespace test
{

// One text's parser and tree parser; the parse throws what the parser throws.
class TextRecognisers
{
public:
    explicit TextRecognisers(const std::string& text) : mInput(text), mTokens(mInput), mParser(mTokens)
    {
        mParser.initializeASTFactory(mFactory);
        mParser.setASTFactory(&mFactory);
    }

    // The tree of the whole text.
    antlr::RefAST ParseStatements()
    {
        mParser.sql();
        return mParser.getAST();
    }

    // The tree of one value expression; the text must end with it.
    antlr::RefAST ParseExpression()
    {
        mParser.expr();
        mParser.match(antlr::Token::EOF_TYPE);
        return mParser.getAST();
    }

    // The tree of one search condition; the text must end with it.
    antlr::RefAST ParseCondition()
    {
        mParser.search_condition();
        mParser.match(antlr::Token::EOF_TYPE);
        return mParser.getAST();
    }

    zsql::ZSQL_Parser& Parser() { return mParser; }
    zsql::ZSQL_TreeParser& TreeParser() { return mTreeParser; }

private:
    std::istringstream mInput;
    zsql::LexTokenStream mTokens;
    antlr::ASTFactory mFactory;
    zsql::ZSQL_Parser mParser;
    zsql::ZSQL_TreeParser mTreeParser;
};

// The expression node of a value expression, built from its text.
inline smart_ptr<I_ENode> BuildExpression(const std::string& text)
{
    TextRecognisers recognisers(text);
    antlr::RefAST tree = recognisers.ParseExpression();
    return recognisers.TreeParser().expr(tree, nullptr, nullptr);
}

// The predicate of a search condition, built from its text.
inline smart_ptr<ENode_Pred> BuildCondition(const std::string& text)
{
    TextRecognisers recognisers(text);
    antlr::RefAST tree = recognisers.ParseCondition();
    return recognisers.TreeParser().search_condition(tree);
}

} // namespace test
} // namespace qmx
