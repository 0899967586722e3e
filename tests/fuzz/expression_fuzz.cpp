// ZSQL value expressions from arbitrary bytes: the text is parsed as one expression
// and, when it parses, walked into expression nodes. Recognition errors of either
// recogniser (the statement's parser error) and the system's exceptions of the
// node factories are normal outcomes.
#include <antlr/ANTLRException.hpp>
#include <antlr/ASTFactory.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "engine/interfaces/I_XNode.h"
#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"
#include "engine/sql/query/SelectList_Elem.h"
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
        parser.expr();
        parser.match(antlr::Token::EOF_TYPE);
        qmx::zsql::ZSQL_TreeParser walker;
        const qmx::smart_ptr<qmx::I_ENode> node = walker.expr(parser.getAST(), nullptr, nullptr);
        if (!node)
            qmx::fuzz::Finding("a parsed expression walked to no node");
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
         {"(1 + 2) * -3 << 4", "'ab' 'cd' || X'0aff'", "t.a->b + NEW.c - ? * :2", "((SELECT 1)) + TRUE % 1.5E3",
          "DATE '1/2/2003' + USER", "CASE WHEN a > 1 THEN NULL ELSE CAST(b AS DECIMAL(10,2)) END",
          "IF(a > 0, NULLIF(a, 1), COALESCE(b, c, 2)) + 3", "CASE a WHEN 1 THEN CASE b WHEN 2 THEN 3 END END",
          "SUBSTRING(TRIM(LEADING 'x' FROM s) FROM 2 FOR POSITION('b' IN UPPER(s)))",
          "CHARARACTER_LENGTH(s) + left(s, 2) || \"insert\"(s, 1, 1, NOT(a))",
          "COUNT(*) + SUM(DISTINCT a) * CORR(a, b) - BIT_XOR(STDDEV_POP(a))"})
        seeds.emplace_back(text, text + std::string(text).size());
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(expression, ParseAndWalk, Seeds)
