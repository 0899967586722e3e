// qmx::zsql::SqlParser: the statement parser that the SQL front end keeps in its pool:
// an AST factory, the scanner's token stream, ZSQL_Parser and ZSQL_TreeParser, reused
// for every text by one caller at a time.
#pragma once

#include <antlr/ASTFactory.hpp>

#include <sstream>

#include "base/object/noncopyable.h"
#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"

namespace qmx
{
class String;

namespace zsql
{
class I_SqlDatabaseEx;

class SqlParser : public noncopyable
{
public:
    // The recognisers' console switch follows gProduceTreeParserLog as it is now;
    // their logs stay unset.
    SqlParser();

    // Scans and parses the whole text; the tree is then the parser's AST. Every
    // recognition or scanner failure becomes xZSQLException 0x71000
    // ERR_SQL_PARSER_ERROR with the runtime's text of it.
    void Parse_(I_SqlDatabaseEx* database, const String& text);

    ZSQL_Parser& get_Parser() { return mParser; }
    ZSQL_TreeParser& get_TreeParser() { return mTreeParser; }

private:
    antlr::ASTFactory mFactory;
    std::istringstream mInput;
    LexTokenStream mTokens;
    ZSQL_Parser mParser;
    ZSQL_TreeParser mTreeParser;
};

} // namespace zsql
} // namespace qmx
