// The block tree that the walk of a routine body builds: one Node_Block per statement
// list with its statements in order, the upper-block links, the real-block flag,
// the handler of an EXCEPTION section, ITERATE, LEAVE and RAISE nodes.
#include <antlr/NoViableAltException.hpp>

#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "engine/expr/Name_List.h"
#include "engine/sql/routines/Node_Block.h"
#include "engine/sql/routines/Node_EcxeptionWhen.h"
#include "engine/sql/routines/Node_If.h"
#include "engine/sql/routines/Node_Jumps.h"
#include "engine/sql/routines/Node_Loops.h"
#include "engine/sql/routines/Node_RaiseError.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

// Parses and walks a single BEGIN ... END through the compound_statement rules, without the
// statement dispatch around it. The helpers hand out raw pointers into the tree, so a test has to
// keep the smart_ptr from Walk alive while it uses them.
class RoutineWalkTest : public test::ExprTest
{
protected:
    // The block of a BEGIN ... END text, walked with no upper block.
    static smart_ptr<Node_Block> Walk(const std::string& text)
    {
        test::TextRecognisers recognisers(text);
        recognisers.Parser().compound_statement();
        // The null argument becomes the upper block of the outermost body, so tests can tell a
        // link to a real outer block from none.
        return recognisers.TreeParser().compound_statement(recognisers.Parser().getAST(), nullptr);
    }

    static uint32_t CountOf(const Node_Block& block) { return block.get_ArrayOfStatements()->get_Count(); }

    template <class Kind> static Kind* Statement(const Node_Block& block, uint32_t i)
    {
        // Positions start at 1. A statement of another kind gives null here.
        Kind* statement = dynamic_cast<Kind*>(block.get_ArrayOfStatements()->get_ItemAt(i).get());
        // EXPECT is used because a fatal assertion cannot be placed in a function that returns a
        // value. The failure is recorded and null still returned, so callers that need to carry on
        // check the pointer themselves.
        EXPECT_NE(nullptr, statement) << "statement " << i;
        return statement;
    }
};

TEST_F(RoutineWalkTest, AnEmptyBodyIsARealBlockWithoutStatementsOrHandler)
{
    const smart_ptr<Node_Block> block = Walk("BEGIN END");
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->get_IsRealBlock());
    // An empty body still owns a statement array with zero items, so code that loops over it needs
    // no null check for this case.
    ASSERT_TRUE(block->get_ArrayOfStatements());
    EXPECT_EQ(0u, CountOf(*block));
    EXPECT_FALSE(block->get_ExceptionWhen());
    EXPECT_EQ(nullptr, block->get_UpperBlock());
}

TEST_F(RoutineWalkTest, ANestedBodyIsARealBlockWhoseUpperBlockIsTheOuterOne)
{
    // The inner body is the second statement, between COMMIT and the LEAVE that follows its END.
    // The labels in1 and out1 show that each LEAVE was stored in the block it was written in.
    const smart_ptr<Node_Block> outer = Walk("BEGIN COMMIT; BEGIN LEAVE in1 END LEAVE out1 END");
    ASSERT_EQ(3u, CountOf(*outer));
    Node_Block* inner = Statement<Node_Block>(*outer, 2);
    ASSERT_NE(nullptr, inner);
    EXPECT_TRUE(inner->get_IsRealBlock());
    // The link is compared by address: it must be the very block that holds the inner one.
    EXPECT_EQ(outer.get(), inner->get_UpperBlock());
    ASSERT_EQ(1u, CountOf(*inner));
    EXPECT_EQ("in1", Statement<Node_Leave>(*inner, 1)->get_Label());
    EXPECT_EQ("out1", Statement<Node_Leave>(*outer, 3)->get_Label());
}

TEST_F(RoutineWalkTest, EveryStatementOfALongListKeepsItsPlace)
{
    // Builds "BEGIN LEAVE l1 ITERATE l2 LEAVE l3 ..." up to l12. The alternating kinds and
    // numbered labels make a lost, doubled or swapped statement show up at its own position.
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
    // LEAVE stands directly before ITERATE, which is a keyword and must not be taken as its label.
    // The label is then an empty string. A bracketed label loses its brackets and keeps the blank.
    const smart_ptr<Node_Block> block = Walk("BEGIN LEAVE ITERATE [two words] END");
    ASSERT_EQ(2u, CountOf(*block));
    EXPECT_EQ("", Statement<Node_Leave>(*block, 1)->get_Label());
    EXPECT_EQ("two words", Statement<Node_Iterate>(*block, 2)->get_Label());
}

TEST_F(RoutineWalkTest, RaiseKeepsTheCodeTextAndTheMessage)
{
    // 0A000 starts with a digit and contains a letter, and must survive as text, leading zero
    // included. Neighbouring string literals are joined, so 'a' 'b' gives ab, and a RAISE without
    // a message has an empty one.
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
    // The first WHEN mixes a comma and OR in its list, the second has nothing after THEN, and
    // OTHERS comes last.
    const smart_ptr<Node_Block> block =
        Walk("BEGIN COMMIT; EXCEPTION WHEN 50FFF, a OR 0A000 THEN LEAVE h1 WHEN b THEN WHEN OTHERS THEN LEAVE "
             "h2 END");
    // Only COMMIT counts as a statement of the body; the handler hangs beside the list, not in it.
    EXPECT_EQ(1u, CountOf(*block));
    const smart_ptr<Node_EcxeptionWhen>& handler = block->get_ExceptionWhen();
    ASSERT_TRUE(handler);
    // Code lists and statement blocks are parallel arrays: item i of one belongs to item i of the
    // other. OTHERS has no code list and is kept apart, so three WHEN parts give 2 and 2.
    ASSERT_EQ(2u, handler->get_ArrayOfErrorCodeLists()->get_Count());
    ASSERT_EQ(2u, handler->get_ArrayOfStatements()->get_Count());

    const NameArray& first = *handler->get_ArrayOfErrorCodeLists()->get_ItemAt(1)->get_Names();
    // Comma and OR both just add a name to the same list, which is why 50FFF, a and 0A000 end up
    // together.
    ASSERT_EQ(3u, first.get_Count());
    EXPECT_EQ("50FFF", test::Narrow(*first.get_ItemAt(1)));
    EXPECT_EQ("a", test::Narrow(*first.get_ItemAt(2)));
    EXPECT_EQ("0A000", test::Narrow(*first.get_ItemAt(3)));
    EXPECT_EQ(1u, handler->get_ArrayOfErrorCodeLists()->get_ItemAt(2)->get_Names()->get_Count());
    // Nothing is turned into a code before the block is prepared.
    EXPECT_EQ(0u, handler->get_ArrayOfErrorCodeLists()->get_ItemAt(1)->get_Codes()->get_Count());

    // The casts also check that each branch is a Node_Block, even where the handler gives it out
    // through a more general type.
    const auto* one = dynamic_cast<Node_Block*>(handler->get_ArrayOfStatements()->get_ItemAt(1).get());
    const auto* empty = dynamic_cast<Node_Block*>(handler->get_ArrayOfStatements()->get_ItemAt(2).get());
    const auto* others = dynamic_cast<Node_Block*>(handler->get_OthersStatement().get());
    ASSERT_TRUE(one && empty && others);
    EXPECT_EQ("h1", Statement<Node_Leave>(*one, 1)->get_Label());
    // The empty THEN yields a block with no statements, not a null entry, so the two arrays stay
    // aligned.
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
    // LEAVE has no label here, so the first END closes the inner body and the second the outer
    // one.
    const smart_ptr<Node_Block> outer = Walk("BEGIN BEGIN EXCEPTION WHEN a THEN LEAVE END END");
    Node_Block* inner = Statement<Node_Block>(*outer, 1);
    ASSERT_TRUE(inner && inner->get_ExceptionWhen());
    const auto* branch =
        dynamic_cast<Node_Block*>(inner->get_ExceptionWhen()->get_ArrayOfStatements()->get_ItemAt(1).get());
    ASSERT_NE(nullptr, branch);
    // The branch is linked to the outer block and not to inner, although the handler belongs to
    // inner. Whoever follows upper-block links from a handler branch therefore skips the block
    // whose handler it is.
    EXPECT_EQ(outer.get(), branch->get_UpperBlock());
    EXPECT_EQ(1u, CountOf(*branch));
}

TEST_F(RoutineWalkTest, AStatementTheWalkDoesNotTakeEndsTheBody)
{
    // GRANT parses but builds no statement: the list ends there, and BEGIN ... END
    // finds neither the end nor EXCEPTION.
    for (const char* text : {"BEGIN GRANT SELECT ON t TO r; END", "BEGIN COMMIT; GRANT SELECT ON t TO r; COMMIT; END"})
    {
        // In the first text GRANT is the first statement, in the second it stands between two
        // COMMITs, so stopping in the middle of a list is covered as well.
        SCOPED_TRACE(text);
        try
        {
            Walk(text);
            // Reached when Walk returns normally; here the exception is the expected outcome.
            ADD_FAILURE() << "walked";
        }
        catch (const antlr::NoViableAltException& error)
        {
            // The exception must carry the AST node at which the walk stopped. The check comes
            // first because the next line reads through that node.
            ASSERT_TRUE(error.node) << error.getMessage();
            EXPECT_EQ("GRANT", error.node->getText());
        }
    }
}

// The block of branch or body i of a control statement.
Node_Block* BranchOf(const Node_If& node, uint32_t i)
{
    // Gives null when item i is not a Node_Block. The node keeps ownership of what is returned.
    return dynamic_cast<Node_Block*>(node.get_ArrayOfStatements()->get_ItemAt(i).get());
}

TEST_F(RoutineWalkTest, IfAndCaseBecomeOneNodeWithABranchPerCondition)
{
    // In the second row, three conditions plus ELSE make four branches, and their blocks hold 1,
    // 0, 2 and 1 statements: the branch for b is empty and the one for c has two LEAVEs. Both
    // forms of CASE produce the same Node_If as IF does.
    struct Case
    {
        const char* statement;
        uint32_t branches;
        // Statements of each branch block, in order.
        std::vector<uint32_t> statements;
        // Whether the last condition is the one that always holds (an ELSE).
        bool otherwise;
    } cases[] = {
        {"IF a > 0 THEN END IF", 1, {0}, false},
        {"IF a > 0 THEN LEAVE ELSEIF b > 0 THEN ELSEIF c > 0 THEN LEAVE LEAVE ELSE LEAVE END IF",
         4,
         {1, 0, 2, 1},
         true},
        {"CASE v WHEN 1 THEN LEAVE WHEN 2 THEN END CASE", 2, {1, 0}, false},
        {"CASE WHEN a > 1 THEN LEAVE ELSE LEAVE LEAVE END CASE", 2, {1, 2}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.statement);
        const smart_ptr<Node_Block> block = Walk(std::string("BEGIN ") + c.statement + " END");
        ASSERT_EQ(1u, CountOf(*block));
        const Node_If* node = Statement<Node_If>(*block, 1);
        ASSERT_NE(nullptr, node);
        ASSERT_EQ(c.branches, node->get_ArrayOfConditions()->get_Count());
        // Conditions and blocks are paired by position, so both arrays must have the same length,
        // with ELSE bringing a condition of its own.
        ASSERT_EQ(c.branches, node->get_ArrayOfStatements()->get_Count());
        for (uint32_t i = 1; i <= c.branches; ++i)
        {
            const Node_Block* branch = BranchOf(*node, i);
            ASSERT_NE(nullptr, branch);
            // The arrays count from 1 but the vector from 0, hence the shift.
            EXPECT_EQ(c.statements[i - 1], CountOf(*branch));
            EXPECT_FALSE(branch->get_IsRealBlock());
            EXPECT_EQ(block.get(), branch->get_UpperBlock());
            EXPECT_TRUE(node->get_ArrayOfConditions()->get_ItemAt(i));
        }
        const smart_ptr<I_Node> last(node->get_ArrayOfConditions()->get_ItemAt(c.branches));
        ASSERT_TRUE(last);
        const std::string dump = DumpOf(*last);
        // ELSE is stored as a condition around the constant 1, which this search finds in the
        // dump. A row without ELSE must therefore not compare with 1 in its last condition: the
        // CASE v row ends with WHEN 2, so only the absent constant decides.
        EXPECT_EQ(c.otherwise, dump.find("ENode_Int( 1 )") != std::string::npos) << dump;
    }
}

TEST_F(RoutineWalkTest, ASimpleCaseComparesOneSharedOperandWithEachValue)
{
    // The operand is an expression and not a bare name, so building it again for each WHEN would
    // give three separate nodes.
    const smart_ptr<Node_Block> block = Walk("BEGIN CASE v + 1 WHEN 1 THEN WHEN 2 THEN WHEN 3 THEN END CASE END");
    const Node_If* node = Statement<Node_If>(*block, 1);
    ASSERT_NE(nullptr, node);
    ASSERT_EQ(3u, node->get_ArrayOfConditions()->get_Count());
    // Child 1 of a comparison is the CASE operand and child 2 the WHEN value. This one is the
    // reference for the other branches.
    const smart_ptr<I_ENode> operand = node->get_ArrayOfConditions()->get_ItemAt(1)->get_Child(1);
    ASSERT_TRUE(operand);
    for (uint32_t i = 1; i <= 3; ++i)
    {
        SCOPED_TRACE(i);
        const smart_ptr<I_ENode>& comparison = node->get_ArrayOfConditions()->get_ItemAt(i);
        // Equal addresses prove that the operand is shared. Changing it through one comparison
        // changes it in all three.
        EXPECT_EQ(operand.get(), comparison->get_Child(1).get());
        // The WHEN values were written as 1, 2 and 3, so the value must equal its position.
        EXPECT_EQ(static_cast<int64_t>(i), comparison->get_Child(2)->llong_val(0));
    }
}

TEST_F(RoutineWalkTest, LoopBodiesHangUnderTheBlockThatHoldsTheLoop)
{
    // The bodies hold 0, 1 and 2 statements, which tells the three loops apart by count.
    const smart_ptr<Node_Block> block =
        Walk("BEGIN LOOP END LOOP WHILE a > 1 DO LEAVE END WHILE REPEAT LEAVE LEAVE UNTIL a > 2 END REPEAT END");
    ASSERT_EQ(3u, CountOf(*block));
    const Node_Loop* loop = Statement<Node_Loop>(*block, 1);
    const Node_While* whileLoop = Statement<Node_While>(*block, 2);
    const Node_Repeat* repeat = Statement<Node_Repeat>(*block, 3);
    ASSERT_TRUE(loop && whileLoop && repeat);
    EXPECT_TRUE(whileLoop->get_Condition());
    EXPECT_TRUE(repeat->get_Condition());
    // Brings the three loop types, which have separate classes, down to their bodies so that one
    // loop can check them. The pointers are borrowed from block.
    const struct
    {
        SqlNode* body;
        uint32_t statements;
    } bodies[] = {{loop->get_Body().get(), 0}, {whileLoop->get_Body().get(), 1}, {repeat->get_Body().get(), 2}};
    for (const auto& b : bodies)
    {
        const auto* body = dynamic_cast<Node_Block*>(b.body);
        ASSERT_NE(nullptr, body);
        EXPECT_EQ(b.statements, CountOf(*body));
        EXPECT_FALSE(body->get_IsRealBlock());
        // The upper block is the body around the loop; the loop node itself is no block and does
        // not appear in the chain.
        EXPECT_EQ(block.get(), body->get_UpperBlock());
    }
}

TEST_F(RoutineWalkTest, AStatementTheWalkDoesNotTakeFailsInEveryBodyKind)
{
    // Puts the GRANT into each kind of body: IF, ELSE, both CASE forms, the three loops and a
    // handler branch. Some have a COMMIT before it, so the walk has already built part of the body
    // when it stops.
    for (const char* statement :
         {"IF a > 0 THEN GRANT SELECT ON t TO r; END IF", "IF a > 0 THEN ELSE GRANT SELECT ON t TO r; END IF", "CASE v WHEN 1 THEN GRANT SELECT ON t TO r; END CASE",
          "CASE WHEN a > 0 THEN ELSE COMMIT; GRANT SELECT ON t TO r; END CASE", "LOOP GRANT SELECT ON t TO r; LEAVE END LOOP",
          "WHILE a > 0 DO COMMIT; GRANT SELECT ON t TO r; END WHILE", "REPEAT GRANT SELECT ON t TO r; UNTIL a > 0 END REPEAT",
          "BEGIN EXCEPTION WHEN OTHERS THEN GRANT SELECT ON t TO r; END"})
    {
        SCOPED_TRACE(statement);
        try
        {
            Walk(std::string("BEGIN ") + statement + " END");
            ADD_FAILURE() << "walked";
        }
        catch (const antlr::RecognitionException& error)
        {
            // The base class is caught, so the test does not depend on which exception a rule
            // raises. The message must name GRANT, so the error points at the statement and not at
            // the construct around it.
            EXPECT_NE(std::string::npos, error.getMessage().find("GRANT")) << error.getMessage();
        }
    }
}

TEST_F(RoutineWalkTest, ControlStatementsDumpTheirPartsInOrder)
{
    const smart_ptr<Node_Block> block =
        Walk("BEGIN IF a > 0 THEN LEAVE ELSE ITERATE l1 END IF LOOP END LOOP WHILE a > 1 DO END WHILE "
             "REPEAT UNTIL a > 2 END REPEAT END");
    ASSERT_EQ(4u, CountOf(*block));
    const auto dumpOf = [&](uint32_t i) { return DumpOf(*Statement<SqlNode>(*block, i)); };
    // The dump of an empty body one level deep. Its first line has no indentation because the
    // expectations below put the two blanks in front of it.
    const std::string list = "Begin .. END Block\n"
                             "    not real begin end block\n"
                             "    have upper block\n";
    // ELSE has no keyword of its own in the dump: it appears as a second "if" whose condition is
    // the constant 1. The LEAVE without a label ends after its title, while ITERATE writes l1 one
    // level deeper.
    EXPECT_EQ("Procedure: IF\n"
              "  if\n"
              "    CmpOp_Desc {join_index = 0}\n      a\n      ENode_Int( 0 )\n"
              "  then\n"
              "    Begin .. END Block\n"
              "      not real begin end block\n"
              "      have upper block\n"
              "      Procedure: Leave\n"
              "  if\n"
              "    Pred_Expr {join_index = 0}\n      ENode_Int( 1 )\n"
              "  then\n"
              "    Begin .. END Block\n"
              "      not real begin end block\n"
              "      have upper block\n"
              "      Procedure: Iterate\n"
              "        l1\n",
              dumpOf(1));
    EXPECT_EQ("Procedure: Loop\n  " + list, dumpOf(2));
    // WHILE writes its condition before its body and REPEAT after it, as in the source text.
    EXPECT_EQ("Procedure: While\n  CmpOp_Desc {join_index = 0}\n    a\n    ENode_Int( 1 )\n  " + list, dumpOf(3));
    EXPECT_EQ("Procedure: Repeat\n  " + list + "  CmpOp_Desc {join_index = 0}\n    a\n    ENode_Int( 2 )\n", dumpOf(4));
}

} // namespace
} // namespace zsql
} // namespace qmx
