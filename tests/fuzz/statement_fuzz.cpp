// ZSQL statement lists from arbitrary bytes: the text is parsed as a whole and, when
// it parses, walked into statement nodes (SELECT with ORDER BY and LIMIT, WITH,
// UPDATE, DELETE, LINK, UNLINK, assignments, CREATE TABLE, the index, link and
// database statements, and the families read as a whole). Recognition errors of either
// recogniser and the system's exceptions of the walk are normal outcomes.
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
        parser.sql();
        qmx::zsql::ZSQL_TreeParser walker;
        const qmx::zsql::StatementArrayPtr statements = walker.sql(parser.getAST());
        if (!statements)
            qmx::fuzz::Finding("a parsed text walked to no statement array");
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
         {"SELECT a FROM t UNION SELECT b FROM u ORDER BY a DESC NULLS FIRST, 2 LIMIT 5, 10",
          "WITH c (v) AS (SELECT a FROM t) SELECT v FROM c ORDER BY v NULLS \"last\" LIMIT 4294967296 OFFSET 1",
          "UPDATE t SET a = a + 1, b = NULL, c = DEFAULT, d = (SELECT 1) WHERE b > 2; DELETE FROM t WHERE a = 1",
          "DELETE FROM t; SELECT 1 LIMIT 0",
          "CREATE GLOBAL TEMPORARY RAM TABLE IF NOT EXISTS t (a LONG NOT NULL, PRIMARY KEY (a)) ON COMMIT PRESERVE ROWS",
          "CREATE TABLE t AS SELECT * FROM s ORDER BY x LIMIT 5; CREATE UNIQUE INDEX i ON t (a(3), b)",
          "CREATE OR REPLACE BINARY LINK IF NOT EXISTS l ON TABLES (a, b) AS 4294967296 TO ONE ON DELETE SET NULL "
          "OWNER b; DROP LINK l; DROP INDEX i ON t; CREATE DATABASE IF NOT EXISTS d; DROP DATABASE d",
          "LINK RECORDS (1, ?, :2) OF a WITH EACH RECORD (SELECT id FROM b) OF b USING l; "
          "UNLINK (4294967295) OF a FROM (4294967296) OF b",
          "SET @u = 1; u := (SELECT MAX(a) FROM t); SET a, x = SELECT f, g FROM t UNION SELECT 1, 2; "
          "SET NEW.f = NULL; x = SELECT 1; SET t.c->d := -a"})
        seeds.emplace_back(text, text + std::string(text).size());
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(statement, ParseAndWalk, Seeds)
