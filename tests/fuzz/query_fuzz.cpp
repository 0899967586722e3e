// ZSQL query expressions from arbitrary bytes: the text is parsed as one query and,
// when it parses, walked into query nodes. Recognition errors of either recogniser
// and the system's exceptions of the walk (refused joins and PIVOT, the node
// factories) are normal outcomes.
#include <antlr/ANTLRException.hpp>
#include <antlr/ASTFactory.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"
#include "engine/sql/query/Node_QueryExpr.h"
#include "tests/fuzz/FuzzHarness.h"

namespace
{

void ParseAndWalk(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    qmx::zsql::LexTokenStream tokens(text);
    qmx::zsql::ZSQL_Parser parser(tokens);
    antlr::ASTFactory factory;
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);
    try
    {
        parser.query_expression();
        parser.match(antlr::Token::EOF_TYPE);
        qmx::zsql::ZSQL_TreeParser walker;
        const qmx::smart_ptr<qmx::zsql::Node_QueryExpr> query = walker.query_expression(parser.getAST());
        if (!query && parser.getAST()->getFirstChild()->getType() != qmx::zsql::ZSQLTokenTypes::LITERAL_show)
            qmx::fuzz::Finding("a parsed query walked to no query node");
    }
    catch (const antlr::ANTLRException&)
    {
    }
    catch (const qmx::xException&)
    {
    }
}

std::vector<qmx::fuzz::Bytes> Seeds()
{
    std::vector<qmx::fuzz::Bytes> seeds;
    for (const char* text :
         {"SELECT DISTINCT a, t.*, **, NULL 'n' INTO v FROM t x, (SELECT 1) q WHERE a > 1 GROUP BY a WITH ROLLUP "
          "HAVING b = 2",
          "SELECT 1 UNION ALL SELECT 2 INTERSECT VALUES (1, 2), (3, 4) EXCEPT TABLE u",
          "SELECT * FROM a LEFT OUTER JOIN b ON lnk JOIN (c JOIN d USING (x)) ON a.x = c.y",
          "SELECT * FROM t PIVOT (SUM(v) FOR c IN (c1, c2)) AS p", "(SELECT (a) FROM t) UNION (a JOIN b)"})
        seeds.emplace_back(text, text + std::string(text).size());
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(query, ParseAndWalk, Seeds)
