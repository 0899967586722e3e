/*
 * Checks the helpers that write tree text to standard output, character for character. Written
 * captures what a small callable prints, so the blanks count as much as the words. Nodes come from
 * the fixture's own factory and siblings are linked by hand, with no parser involved.
 */
#include "engine/sql/grammar/TreeParserPrinters.h"

#include <string>

#include <antlr/ASTFactory.hpp>
#include <antlr/CommonAST.hpp>
#include <gtest/gtest.h>

namespace qmx
{
namespace zsql
{
namespace
{

class TreeParserPrintersTest : public ::testing::Test
{
protected:
    // The factory looks up the node maker by type, so its table must reach past the largest type
    // created here, 99.
    TreeParserPrintersTest() { mFactory.setMaxNodeType(460); }

    antlr::RefAST Node(int type, const char* text) { return mFactory.create(type, text); }

    // What `print` writes to standard output.
    template <class Print> static std::string Written(Print print)
    {
        testing::internal::CaptureStdout();
        print();
        return testing::internal::GetCapturedStdout();
    }

    antlr::ASTFactory mFactory{"CommonAST", antlr::CommonAST::factory};
};

TEST_F(TreeParserPrintersTest, TextsCharactersAndNodesAreFollowedByOneBlank)
{
    EXPECT_EQ("SELECT ", Written([] { print(std::string("SELECT")); }));
    EXPECT_EQ("( ", Written([] { print('('); }));
    // A line break is the exception: no blank follows it.
    EXPECT_EQ("\n", Written([] { print('\n'); }));
    antlr::RefAST node = Node(41, "EXPR");
    EXPECT_EQ("EXPR ", Written([&] { print(node); }));
}

TEST_F(TreeParserPrintersTest, TheNextSiblingDecidesWhetherTheTextIsWritten)
{
    antlr::RefAST first = Node(95, "a");
    antlr::RefAST second = Node(99, "+");
    first->setNextSibling(second);
    struct Case
    {
        antlr::RefAST node;
        int type;
        const char* ifNext;
        const char* ifNextNot;
    } cases[] = {
        {first, 0, ", ", ""},   // a sibling of any type
        {first, 99, ", ", ""},  // a sibling of that type
        {first, 100, "", ", "}, // a sibling of another type
        {second, 0, "", ", "},  // no sibling
        {second, 99, "", ", "},
    };
    // Every row runs both helpers, which must answer as opposites: for type 100 after "a", whose
    // sibling has type 99, only printIfNextNot writes.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.node->getText() + " " + std::to_string(c.type));
        EXPECT_EQ(c.ifNext, Written([&] { printIfNext(",", c.node, c.type); }));
        EXPECT_EQ(c.ifNextNot, Written([&] { printIfNextNot(",", c.node, c.type); }));
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
