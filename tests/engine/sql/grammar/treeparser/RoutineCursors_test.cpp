// The nodes that the walk builds for OPEN, CLOSE and FETCH: the cursor's name, the
// direction and count of FETCH, and its INTO names.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/expr/Name_List.h"
#include "engine/sql/routines/Node_CursorStatements.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using RoutineCursorsWalk = test::ExprTest;

using Rule = void (ZSQL_Parser::*)();
using Walk = SqlNodePtr (ZSQL_TreeParser::*)(antlr::RefAST);

// Runs one parser rule over the text and hands the AST it leaves behind to the tree-parser rule,
// both passed as member pointers so that OPEN, CLOSE and FETCH share one path. The recognisers are
// locals, so the tests read the returned node after parser and walker are gone.
SqlNodePtr Build(Rule rule, Walk walk, const std::string& text)
{
    test::TextRecognisers recognisers(text);
    (recognisers.Parser().*rule)();
    return (recognisers.TreeParser().*walk)(recognisers.Parser().getAST());
}

TEST_F(RoutineCursorsWalk, OpenAndCloseNameTheirCursor)
{
    // A quoted name loses its quotes but keeps its case and the blank inside it.
    const SqlNodePtr open = Build(&ZSQL_Parser::cursor_open, &ZSQL_TreeParser::cursor_open, "OPEN \"Mixed Case\"");
    ASSERT_TRUE(dynamic_cast<Node_CursorOpen*>(open.get()));
    EXPECT_EQ("Mixed Case", dynamic_cast<Node_CursorOpen*>(open.get())->get_CursorName());
    const SqlNodePtr close = Build(&ZSQL_Parser::cursor_cloase, &ZSQL_TreeParser::cursor_cloase, "CLOSE c");
    ASSERT_TRUE(dynamic_cast<Node_CursorClose*>(close.get()));
    EXPECT_EQ("c", dynamic_cast<Node_CursorClose*>(close.get())->get_CursorName());
}

TEST_F(RoutineCursorsWalk, FetchKeepsTheDirectionTheCountAndTheNames)
{
    struct Case
    {
        const char* text;
        ECursor_FetchDirection direction;
        int32_t count;
    };
    // A count of -1 means that none was written, which keeps RELATIVE 0 distinct from a missing
    // count. With no direction word the result is kFetchCurrent, and FROM changes nothing in
    // either form. 99999999999 does not fit an int32_t and ends at the maximum, 2147483647,
    // instead of wrapping.
    const Case cases[] = {
        {"FETCH c INTO a, b", kFetchCurrent, -1},
        {"FETCH FROM c INTO a, b", kFetchCurrent, -1},
        {"FETCH NEXT FROM c INTO a, b", kFetchNext, -1},
        {"FETCH NEXT c INTO a, b", kFetchNext, -1},
        {"FETCH PRIOR c INTO a, b", kFetchPrior, -1},
        {"FETCH FIRST c INTO a, b", kFetchFirst, -1},
        {"FETCH LAST c INTO a, b", kFetchLast, -1},
        {"FETCH ABSOLUTE 5 FROM c INTO a, b", kFetchAbsolute, 5},
        {"FETCH RELATIVE 0 c INTO a, b", kFetchRelative, 0},
        {"FETCH RELATIVE 99999999999 c INTO a, b", kFetchRelative, 2147483647},
        {"FETCH FORWARD c INTO a, b", kFetchForward, -1},
        {"FETCH BACKWARD c INTO a, b", kFetchBackward, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // This pointer must stay in scope for the whole iteration, because fetch and names below
        // only refer into the node.
        const SqlNodePtr node = Build(&ZSQL_Parser::cursor_fetch, &ZSQL_TreeParser::cursor_fetch, c.text);
        const Node_CursorFetch* fetch = dynamic_cast<Node_CursorFetch*>(node.get());
        ASSERT_TRUE(fetch);
        EXPECT_EQ("c", fetch->get_CursorName());
        EXPECT_EQ(c.direction, fetch->get_Direction());
        EXPECT_EQ(c.count, fetch->get_Offset());
        const smart_ptr<NameArray>& names = fetch->get_VariableNames()->get_Names();
        // Stops the test before items 1 and 2 are read; positions in these arrays start at 1.
        ASSERT_EQ(2u, names->get_Count());
        EXPECT_EQ("a", test::Narrow(*names->get_ItemAt(1)));
        EXPECT_EQ("b", test::Narrow(*names->get_ItemAt(2)));
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
