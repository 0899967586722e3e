// Routine bodies from arbitrary bytes: the text is parsed as one BEGIN ... END and,
// when it parses, walked into its block tree (statement lists, IF, CASE, loops,
// ITERATE, LEAVE, RAISE, EXCEPTION sections, DECLARE, assignments, cursors); the
// bytes are also read as an error code text. Recognition errors of either
// recogniser and the system's exceptions are normal outcomes.
#include <antlr/ANTLRException.hpp>
#include <antlr/ASTFactory.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "engine/sql/frontend/SqlState.h"
#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"
#include "engine/sql/routines/Node_Block.h"
#include "tests/fuzz/FuzzHarness.h"

namespace
{

void ParseAndWalk(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try
    {
        qmx::zsql::GetSqlState(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    catch (const qmx::xException&)
    {
    }
    std::istringstream text(bytes);
    qmx::zsql::LexTokenStream tokens(text);
    qmx::zsql::ZSQL_Parser parser(tokens);
    antlr::ASTFactory factory;
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);
    try
    {
        parser.compound_statement();
        parser.match(antlr::Token::EOF_TYPE);
        qmx::zsql::ZSQL_TreeParser walker;
        const qmx::smart_ptr<qmx::zsql::Node_Block> block = walker.compound_statement(parser.getAST(), nullptr);
        if (!block || !block->get_IsRealBlock() || !block->get_ArrayOfStatements())
            qmx::fuzz::Finding("a parsed body walked to no real block with statements");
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
         {"BEGIN IF a > 0 THEN UPDATE t SET a = 1; ELSEIF b THEN LEAVE ELSE BEGIN ITERATE l END END IF END",
          "BEGIN CASE v + 1 WHEN 1 THEN DELETE FROM t; WHEN 2 THEN ELSE RAISE 50FFF, 'x' 'y'; END CASE END",
          "BEGIN CASE WHEN a > 1 THEN LOOP LEAVE END LOOP END CASE WHILE a < 3 DO ITERATE END WHILE END",
          "BEGIN REPEAT INSERT INTO t VALUES (1); UNTIL a > 2 END REPEAT EXCEPTION WHEN 0A000, b OR 50 FFF THEN "
          "WHEN OTHERS THEN RAISEERROR err_user_exception; END",
          "BEGIN DECLARE a, x INTEGER DEFAULT 0; DECLARE c CURSOR FOR SELECT f FROM t ORDER BY f LIMIT 2; "
          "OPEN c; FETCH ABSOLUTE 4294967296 FROM c INTO a; FETCH c INTO x; CLOSE c; SET a = NULL; "
          "a := (SELECT 1); SET a, x = SELECT 1, 2 FROM t; END",
          "50FFF"})
        seeds.emplace_back(text, text + std::string(text).size());
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(routine_body, ParseAndWalk, Seeds)
