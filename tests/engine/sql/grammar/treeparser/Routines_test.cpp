// The block tree that the walk of a routine body builds: one Node_Block per statement
// list with its statements in order, the upper-block links, the real-block flag,
// the handler of an EXCEPTION section, ITERATE, LEAVE and RAISE nodes.
#include <antlr/NoViableAltException.hpp>

#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "engine/expr/Name_List.h"
#include "engine/sql/Node_Block.h"
#include "engine/sql/Node_EcxeptionWhen.h"
#include "engine/sql/Node_Jumps.h"
#include "engine/sql/Node_RaiseError.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

class RoutineWalkTest : public test::ExprTest
{
protected:
    // The block of a BEGIN ... END text, walked with no upper block.
    static smart_ptr<Node_Block> Walk(const std::string& text)
    {
        test::TextRecognisers recognisers(text);
        recognisers.Parser().compound_statement();
        return recognisers.TreeParser().compound_statement(recognisers.Parser().getAST(), nullptr);
    }

    static uint32_t CountOf(const Node_Block& block) { return block.get_ArrayOfStatements()->get_Count(); }

    template <class Kind> static Kind* Statement(const Node_Block& block, uint32_t i)
    {
        Kind* statement = dynamic_cast<Kind*>(block.get_ArrayOfStatements()->get_ItemAt(i).get());
        EXPECT_NE(nullptr, statement) << "statement " << i;
        return statement;
    }
};

TEST_F(RoutineWalkTest, AnEmptyBodyIsARealBlockWithoutStatementsOrHandler)
{
    const smart_ptr<Node_Block> block = Walk("BEGIN END");
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->get_IsRealBlock());
    ASSERT_TRUE(block->get_ArrayOfStatements());
    EXPECT_EQ(0u, CountOf(*block));
    EXPECT_FALSE(block->get_ExceptionWhen());
    EXPECT_EQ(nullptr, block->get_UpperBlock());
}

TEST_F(RoutineWalkTest, ANestedBodyIsARealBlockWhoseUpperBlockIsTheOuterOne)
{
    const smart_ptr<Node_Block> outer = Walk("BEGIN COMMIT; BEGIN LEAVE in1 END LEAVE out1 END");
    ASSERT_EQ(3u, CountOf(*outer));
    Node_Block* inner = Statement<Node_Block>(*outer, 2);
    ASSERT_NE(nullptr, inner);
    EXPECT_TRUE(inner->get_IsRealBlock());
    EXPECT_EQ(outer.get(), inner->get_UpperBlock());
    ASSERT_EQ(1u, CountOf(*inner));
    EXPECT_EQ("in1", Statement<Node_Leave>(*inner, 1)->get_Label());
    EXPECT_EQ("out1", Statement<Node_Leave>(*outer, 3)->get_Label());
}

TEST_F(RoutineWalkTest, EveryStatementOfALongListKeepsItsPlace)
{
    std::string text = "BEGIN";
    for (int i = 1; i <= 12; ++i)
        text += (i % 2 ? " LEAVE l" : " ITERATE l") + std::to_string(i);
    const smart_ptr<Node_Block> block = Walk(text + " END");
    ASSERT_EQ(12u, CountOf(*block));
    for (uint32_t i = 1; i <= 12; ++i)
    {
        SCOPED_TRACE(i);
        const std::string label = "l" + std::to_string(i);
        if (i % 2)
            EXPECT_EQ(label, Statement<Node_Leave>(*block, i)->get_Label());
        else
            EXPECT_EQ(label, Statement<Node_Iterate>(*block, i)->get_Label());
    }
}

TEST_F(RoutineWalkTest, LabelsAreTheirTextAndAMissingOneIsEmpty)
{
    const smart_ptr<Node_Block> block = Walk("BEGIN LEAVE ITERATE [two words] END");
    ASSERT_EQ(2u, CountOf(*block));
    EXPECT_EQ("", Statement<Node_Leave>(*block, 1)->get_Label());
    EXPECT_EQ("two words", Statement<Node_Iterate>(*block, 2)->get_Label());
}

TEST_F(RoutineWalkTest, RaiseKeepsTheCodeTextAndTheMessage)
{
    const smart_ptr<Node_Block> block = Walk("BEGIN RAISE 0A000; RAISEERROR y, 'a' 'b'; END");
    ASSERT_EQ(2u, CountOf(*block));
    const Node_RaiseError* first = Statement<Node_RaiseError>(*block, 1);
    const Node_RaiseError* second = Statement<Node_RaiseError>(*block, 2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ("0A000", first->get_CodeText());
    EXPECT_EQ("", first->get_Message());
    EXPECT_EQ("y", second->get_CodeText());
    EXPECT_EQ("ab", second->get_Message());
}

TEST_F(RoutineWalkTest, TheHandlerHasOneBranchPerWhenAndTheOthersBlock)
{
    const smart_ptr<Node_Block> block =
        Walk("BEGIN COMMIT; EXCEPTION WHEN 50FFF, a OR 0A000 THEN LEAVE h1 WHEN b THEN WHEN OTHERS THEN LEAVE "
             "h2 END");
    EXPECT_EQ(1u, CountOf(*block));
    const smart_ptr<Node_EcxeptionWhen>& handler = block->get_ExceptionWhen();
    ASSERT_TRUE(handler);
    ASSERT_EQ(2u, handler->get_ArrayOfErrorCodeLists()->get_Count());
    ASSERT_EQ(2u, handler->get_ArrayOfStatements()->get_Count());

    const NameArray& first = *handler->get_ArrayOfErrorCodeLists()->get_ItemAt(1)->get_Names();
    ASSERT_EQ(3u, first.get_Count());
    EXPECT_EQ("50FFF", test::Narrow(*first.get_ItemAt(1)));
    EXPECT_EQ("a", test::Narrow(*first.get_ItemAt(2)));
    EXPECT_EQ("0A000", test::Narrow(*first.get_ItemAt(3)));
    EXPECT_EQ(1u, handler->get_ArrayOfErrorCodeLists()->get_ItemAt(2)->get_Names()->get_Count());
    // Nothing is turned into a code before the block is prepared.
    EXPECT_EQ(0u, handler->get_ArrayOfErrorCodeLists()->get_ItemAt(1)->get_Codes()->get_Count());

    const auto* one = dynamic_cast<Node_Block*>(handler->get_ArrayOfStatements()->get_ItemAt(1).get());
    const auto* empty = dynamic_cast<Node_Block*>(handler->get_ArrayOfStatements()->get_ItemAt(2).get());
    const auto* others = dynamic_cast<Node_Block*>(handler->get_OthersStatement().get());
    ASSERT_TRUE(one && empty && others);
    EXPECT_EQ("h1", Statement<Node_Leave>(*one, 1)->get_Label());
    EXPECT_EQ(0u, CountOf(*empty));
    EXPECT_EQ("h2", Statement<Node_Leave>(*others, 1)->get_Label());
    for (const Node_Block* branch : {one, empty, others})
    {
        EXPECT_FALSE(branch->get_IsRealBlock());
        // At routine level the branches have no upper block, like the body itself.
        EXPECT_EQ(nullptr, branch->get_UpperBlock());
    }
}

TEST_F(RoutineWalkTest, HandlerBranchesHangUnderTheBlockAroundTheirBeginEnd)
{
    const smart_ptr<Node_Block> outer = Walk("BEGIN BEGIN EXCEPTION WHEN a THEN LEAVE END END");
    Node_Block* inner = Statement<Node_Block>(*outer, 1);
    ASSERT_TRUE(inner && inner->get_ExceptionWhen());
    const auto* branch =
        dynamic_cast<Node_Block*>(inner->get_ExceptionWhen()->get_ArrayOfStatements()->get_ItemAt(1).get());
    ASSERT_NE(nullptr, branch);
    EXPECT_EQ(outer.get(), branch->get_UpperBlock());
    EXPECT_EQ(1u, CountOf(*branch));
}

TEST_F(RoutineWalkTest, AStatementTheWalkDoesNotTakeEndsTheBody)
{
    // GRANT parses but builds no statement: the list ends there, and BEGIN ... END
    // finds neither the end nor EXCEPTION.
    for (const char* text : {"BEGIN GRANT y; END", "BEGIN COMMIT; GRANT y; COMMIT; END"})
    {
        SCOPED_TRACE(text);
        try
        {
            Walk(text);
            ADD_FAILURE() << "walked";
        }
        catch (const antlr::NoViableAltException& error)
        {
            ASSERT_TRUE(error.node) << error.getMessage();
            EXPECT_EQ("GRANT", error.node->getText());
        }
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
