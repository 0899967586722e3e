// The SQL layer's parser of the search conditions of SQL methods
// (schema/fields/ConditionParser.h), registered when the library loads.

#include <antlr/ASTFactory.hpp>
#include <antlr/Token.hpp>

#include "base/io/I_Stream.h"
#include "engine/expr/I_ENode.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/schema/fields/ConditionParser.h"
#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"

namespace qmx
{

namespace
{

bool ParseSearchCondition(I_DatabaseEx* database, std::istream& input, I_OStream* log, smart_ptr<I_ENode>& tree)
{
    zsql::LexTokenStream tokens(input);
    zsql::ZSQL_Parser parser(tokens);
    antlr::ASTFactory factory;
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);
    parser.put_ErrorLog(log);
    parser.search_condition();
    // A text with anything after its condition is not one formula.
    if (parser.LA(1) != antlr::Token::EOF_TYPE)
        return false;
    zsql::ZSQL_TreeParser treeParser;
    treeParser.put_Database(database);
    treeParser.put_ErrorLog(log);
    tree = treeParser.search_condition(parser.getAST());
    return true;
}

struct Registration
{
    Registration() { RegisterConditionParser(&ParseSearchCondition); }
};

const Registration gRegistration;

} // namespace

} // namespace qmx
