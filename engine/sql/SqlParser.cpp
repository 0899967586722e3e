/*
 * Chains a text stream, a token stream and the parser once, then rewinds all three for each new
 * text.
 */
#include "engine/sql/SqlParser.h"

#include <antlr/ANTLRException.hpp>

#include "base/errors/xZSQLException.h"
#include "base/text/Converters.h"
#include "base/text/String.h"

namespace qmx
{
namespace zsql
{
namespace
{

constexpr uint32_t kErrSqlParserError = 0x71000; // ERR_SQL_PARSER_ERROR

} // namespace

// Members are built in declaration order, so mInput exists before mTokens takes it, and mTokens
// before mParser.
SqlParser::SqlParser() : mInput(""), mTokens(mInput), mParser(mTokens)
{
    mParser.initializeASTFactory(mFactory);
    mParser.setASTFactory(&mFactory);
    // These switches are static, so each construction sets them for all instances.
    ZSQL_Parser::print_error_to_console = gProduceTreeParserLog;
    ZSQL_TreeParser::print_error_to_console = gProduceTreeParserLog;
    mParser.put_ErrorLog(nullptr);
    mTreeParser.put_ErrorLog(nullptr);
}

void SqlParser::Parse_(I_SqlDatabaseEx*, const String& text)
{
    StFromUTF16 utf8(text, "UTF-8");
    // Replacing the text does not clear the end-of-file state left by the previous parse.
    mInput.clear();
    mInput.str(utf8.c_str() ? std::string(utf8.c_str(), static_cast<size_t>(utf8.length())) : std::string());
    mTokens.reset(mInput);
    mParser.getInputState()->reset();
    try
    {
        mParser.sql();
    }
    catch (const antlr::ANTLRException& ex)
    {
        throw xZSQLException(kErrSqlParserError, ex.toString().c_str());
    }
}

} // namespace zsql
} // namespace qmx
