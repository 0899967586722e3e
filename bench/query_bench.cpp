// Query expressions: the parse and walk of a query block with joins, a derived table
// and every clause, trial parses included, and of a chain of set operations.
#include <antlr/ASTFactory.hpp>

#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/database/EngineBinding.h"
#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"
#include "engine/sql/query/Node_QueryExpr.h"

namespace
{

// Strings and the text routines are the engine's, as after loading the library.
const bool gBound = (InitBackpointers(), true);

void ParseAndWalk(benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
    {
        std::istringstream input(text);
        qmx::zsql::LexTokenStream tokens(input);
        qmx::zsql::ZSQL_Parser parser(tokens);
        antlr::ASTFactory factory;
        parser.initializeASTFactory(factory);
        parser.setASTFactory(&factory);
        parser.query_expression();
        qmx::zsql::ZSQL_TreeParser walker;
        benchmark::DoNotOptimize(walker.query_expression(parser.getAST()));
    }
}

void BM_ParseAndWalkQueryBlock(benchmark::State& state)
{
    ParseAndWalk(state, "SELECT DISTINCT o.id, c.name AS customer, t.*, NULL 'none' "
                        "FROM orders o LEFT OUTER JOIN customers c ON o.cust = c.id JOIN items USING (id), "
                        "(SELECT id FROM archive WHERE year > 2000) a "
                        "WHERE o.total > 100 AND c.city IN ('a', 'b') GROUP BY o.id, c.name WITH ROLLUP "
                        "HAVING o.id > 1");
}
BENCHMARK(BM_ParseAndWalkQueryBlock);

void BM_ParseAndWalkSetOperations(benchmark::State& state)
{
    ParseAndWalk(state, "SELECT a FROM t UNION ALL SELECT b FROM u INTERSECT VALUES (1), (2) EXCEPT TABLE v");
}
BENCHMARK(BM_ParseAndWalkSetOperations);

} // namespace
