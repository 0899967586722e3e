// The parser side of XMLELEMENT, XMLATTRIBUTES, XMLFOREST and XMLAGG: the trees of
// their values and the texts they refuse.
#include <antlr/ANTLRException.hpp>
#include <antlr/MismatchedTokenException.hpp>

#include <string>

#include <gtest/gtest.h>

#include "engine/sql/grammar/ZSQLTokenTypes.hpp"
#include "tests/engine/sql/grammar/ParserTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::ShowTree;
using test::TextRecognisers;

using XmlSyntax = test::RuleTest;

// Writes the dump of a column reference as ShowTree shows it: each node is type:text, with its
// children in brackets. Col("a") gives "12:COLUMN_REFERENCE(95:a)".
std::string Col(const std::string& name)
{
    return "12:COLUMN_REFERENCE(95:" + name + ")";
}

// The tree under the expression's EXPR node.
std::string Inner(const std::string& text)
{
    TextRecognisers recognisers(text);
    return ShowTree(recognisers.ParseExpression()->getFirstChild());
}

// Each function's keyword node is the parent of its arguments, which stand in written order, and
// it keeps its spelling, so "xmlelement" stays lower case. AS leaves no node: in XMLFOREST(a, b AS
// y) the alias 95:y simply follows the column b as a sibling. A sum needs its own brackets, which
// give it an EXPR node inside the element.
TEST_F(XmlSyntax, ValuesArePrimariesUnderTheFunctionsKeyword)
{
    const struct
    {
        const char* text;
        std::string tree;
    } cases[] = {
        {"XMLELEMENT(name e)", "383:XMLELEMENT(95:e)"},
        {"xmlelement(name \"my e\", a)", "383:xmlelement(95:my e " + Col("a") + ")"},
        {"XMLELEMENT(name e, XMLATTRIBUTES(a AS ax, 'v'), b, XMLELEMENT(name f, c))",
         "383:XMLELEMENT(95:e 384:XMLATTRIBUTES(" + Col("a") + " 95:ax 13:v) " + Col("b") + " 383:XMLELEMENT(95:f " +
             Col("c") + "))"},
        {"XMLELEMENT(name e, (a + b))", "383:XMLELEMENT(95:e 41:EXPR(99:+(" + Col("a") + " " + Col("b") + ")))"},
        {"XMLFOREST(a, b AS y)", "385:XMLFOREST(" + Col("a") + " " + Col("b") + " 95:y)"},
        {"XMLAGG(a)", "386:XMLAGG(" + Col("a") + ")"},
        {"XMLAGG(a ORDER BY b DESC, c)",
         "386:XMLAGG(" + Col("a") + " 366:ORDER 223:BY " + Col("b") + " 368:DESC " + Col("c") + ")"},
        {"XMLAGG(XMLELEMENT(name e, a))", "386:XMLAGG(383:XMLELEMENT(95:e " + Col("a") + "))"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.tree, Inner(c.text));
    }
}

TEST_F(XmlSyntax, TheWordNameIsLowerCaseAndAttributesComeFirst)
{
    TextRecognisers capitals("XMLELEMENT(NAME e, a)");
    try
    {
        capitals.ParseExpression();
        // Reached only when the parse gives no error; without it a text that parses would pass the
        // test unnoticed.
        ADD_FAILURE() << "parsed";
    }
    catch (const antlr::MismatchedTokenException& error)
    {
        // The exception tells which token was wanted and which was met: the parse stops at "e",
        // not at NAME itself.
        EXPECT_EQ(ZSQLTokenTypes::IDENTIFIER, error.expecting);
        EXPECT_EQ("e", error.token->getText());
    }

    // Among these are attributes after a value, an operator or a sign without brackets, a quoted
    // alias, ORDER without BY, and XMLATTRIBUTES outside an element.
    for (const char* text : {"XMLELEMENT(name e, b, XMLATTRIBUTES(a))", "XMLELEMENT(name e, a + b)",
                             "XMLELEMENT(name e, -a)", "XMLELEMENT(name e, a", "XMLELEMENT(e)", "XMLATTRIBUTES(a)",
                             "XMLFOREST()", "XMLFOREST(a AS 'y')", "XMLAGG(a, b)", "XMLAGG(a ORDER b)", "XMLAGG()"})
    {
        SCOPED_TRACE(text);
        TextRecognisers recognisers(text);
        // The base class is named, so any kind of ANTLR error counts as a refusal.
        EXPECT_THROW(recognisers.ParseExpression(), antlr::ANTLRException);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
