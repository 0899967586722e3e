// ZSQL search conditions from arbitrary bytes: the text is parsed as one condition
// and, when it parses, walked into predicate nodes. Recognition errors of either
// recogniser and the system's exceptions of the walk (rows of unequal length,
// OVERLAPS, the node factories) are normal outcomes.
#include <antlr/ANTLRException.hpp>
#include <antlr/ASTFactory.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"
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
        parser.search_condition();
        parser.match(antlr::Token::EOF_TYPE);
        qmx::zsql::ZSQL_TreeParser walker;
        const qmx::smart_ptr<qmx::ENode_Pred> node = walker.search_condition(parser.getAST());
        if (!node)
            qmx::fuzz::Finding("a parsed condition walked to no predicate");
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
         {"a = 1 AND NOT (b <> 2 OR c *=* d) IS NOT UNKNOWN", "(a, b) NOT BETWEEN (1, 2) AND (3, ?)",
          "a NOT IN (1, 2, (SELECT x FROM t)) OR b = ANY (SELECT y FROM u)",
          "x NOT LIKE 'a!%' ESCAPE '!' AND y REGEXP '^z'",
          "EXISTS (SELECT 1) AND UNIQUE (SELECT 2) OR a MATCH UNIQUE FULL (SELECT 3)", "FALSE OR (a) OR TRUE"})
        seeds.emplace_back(text, text + std::string(text).size());
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(condition, ParseAndWalk, Seeds)
