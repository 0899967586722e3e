// ZSQL table and column constraints from arbitrary bytes: the text is parsed as one
// table constraint or, when that fails, as the constraints of a column, and what
// parses is walked into constraint nodes and a column definition. Recognition errors
// and the system's exceptions of the walk (those of CHECK conditions) are normal
// outcomes; a walk that appends more than one node per constraint written is not.
#include <antlr/ANTLRException.hpp>
#include <antlr/ASTFactory.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/sql/grammar/LexTokenStream.h"
#include "engine/sql/grammar/ZSQL_Parser.hpp"
#include "engine/sql/grammar/ZSQL_TreeParser.hpp"
#include "engine/sql/schema/Node_FieldDef.h"
#include "engine/sql/schema/Tbl_Constraint.h"
#include "engine/sql/schema/Tbl_ConstraintFactory.h"
#include "tests/fuzz/FuzzHarness.h"

namespace
{

using Rule = void (qmx::zsql::ZSQL_Parser::*)();

// The parsed tree, or none when the text is no such constraint. The text is read as
// it stands in a CREATE TABLE element list, before a ')'.
antlr::RefAST Parse(const std::string& text, Rule rule, antlr::ASTFactory& factory)
{
    std::istringstream input(text + ")");
    qmx::zsql::LexTokenStream tokens(input);
    qmx::zsql::ZSQL_Parser parser(tokens);
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);
    try
    {
        (parser.*rule)();
        parser.match(qmx::zsql::ZSQLTokenTypes::RPAREN);
        parser.match(antlr::Token::EOF_TYPE);
        return parser.getAST();
    }
    catch (const antlr::ANTLRException&)
    {
        return antlr::nullAST;
    }
}

uint32_t CountChildren(const antlr::RefAST& tree)
{
    uint32_t count = 0;
    for (antlr::RefAST child = tree->getFirstChild(); child; child = child->getNextSibling())
        ++count;
    return count;
}

void ParseAndWalk(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    const std::string text(reinterpret_cast<const char*>(data), size);
    antlr::ASTFactory factory;
    const qmx::smart_ptr<qmx::zsql::ConstraintList> constraints(new qmx::zsql::ConstraintList(10, true));
    qmx::zsql::ZSQL_TreeParser walker;
    try
    {
        if (const antlr::RefAST table = Parse(text, &qmx::zsql::ZSQL_Parser::table_constraint_definition, factory))
        {
            walker.table_constraint_definition(table, constraints);
            if (constraints->get_Count() != 1)
                qmx::fuzz::Finding("a table constraint walked to other than one constraint");
        }
        else if (const antlr::RefAST column =
                     Parse(text, &qmx::zsql::ZSQL_Parser::column_constraint_definition, factory))
        {
            const qmx::smart_ptr<qmx::zsql::Node_FieldDef> field(new qmx::zsql::Node_FieldDef());
            field->mName = qmx::toString("a");
            walker.column_constraint_definition(column, field, constraints);
            if (constraints->get_Count() > CountChildren(column))
                qmx::fuzz::Finding("column constraints appended more constraints than were written");
        }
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
         {"CONSTRAINT c1 UNIQUE u1 (a(10), b)", "KEY k (a(4294967295), b)", "CHECK (a > 0 AND b IS NOT NULL)",
          "FOREIGN KEY (a, b) REFERENCES t (p, q) MATCH PARTIAL ON UPDATE CASCADE ON DELETE SET NULL",
          "CONSTRAINT pk PRIMARY KEY DEFAULT 5 METHOD('b * 2')",
          "NOT NULL UNIQUE INDEXED REFERENCES t ON DELETE NO ACTION DEFAULT CURRENT_TIMESTAMP(3) COLLATE en_US"})
        seeds.emplace_back(text, text + std::string(text).size());
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(constraint, ParseAndWalk, Seeds)
