/*
 * Follows CASE, IF, NULLIF, COALESCE and CAST from text to value in stages: the parser's tree, the
 * nodes the walk makes of it, the type checks of Preprocess and at last evaluation. Tests of
 * structure stop at the built node and look at its parts. Tests of types and values first call
 * Preprocess with the environment from BindingOnes, which must outlive the node's use because the
 * bound values are read through it.
 */
#include <memory>
#include <string>

#include <antlr/ANTLRException.hpp>

#include <gtest/gtest.h>

#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/Environment.h"
#include "engine/expr/functions/ENode_Func_Case.h"
#include "engine/expr/functions/ENode_Func_Conditional.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::BuildExpression;
using test::Narrow;
using T = ZSQLTokenTypes;

using ConditionalWalk = test::ExprTest;

// An environment that binds 1 to every '?' (up to three); the node reads the bound
// values through it while it lives.
std::unique_ptr<Environment> BindingOnes()
{
    // The texts of this file hold at most two '?', so three values are enough; a text with more
    // needs a longer list here.
    const smart_ptr<Environment::ValueList> values(new Environment::ValueList(3, true));
    for (int i = 0; i < 3; ++i)
    {
        smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, 1));
        value->put_Long(1);
        values->AddItem(value);
    }
    return std::make_unique<Environment>(nullptr, values);
}

// Gives the value of an integer constant, or -1 for a null pointer or any other node. The tests
// expect only positive numbers from it, so -1 cannot pass for a match.
int64_t IntOf(const smart_ptr<I_ENode>& node)
{
    auto* constant = dynamic_cast<ENode_Int*>(node.get());
    return constant ? constant->llong_val(0) : -1;
}

// WHEN and THEN parts are held in two parallel arrays, counted from 1: item 2 of one belongs to
// item 2 of the other. The operand of a simple CASE is kept apart from both, in get_Switch.
TEST_F(ConditionalWalk, CaseFormsBuildTheirNodesInWrittenOrder)
{
    const smart_ptr<I_ENode> searched = BuildExpression("CASE WHEN a > 1 THEN NULL ELSE 5 END");
    const auto* searchedCase = dynamic_cast<ENode_Func_SearchedCase*>(searched.get());
    ASSERT_NE(nullptr, searchedCase);
    EXPECT_EQ(1u, searchedCase->get_WhenArray()->get_Count());
    ASSERT_EQ(1u, searchedCase->get_ThenArray()->get_Count());
    // A written NULL is a node of its own, so the THEN array keeps one item for each WHEN.
    EXPECT_NE(nullptr, dynamic_cast<ENode_Null*>(searchedCase->get_ThenArray()->get_ItemAt(1).get()));
    EXPECT_EQ(5, IntOf(searchedCase->get_Else()));

    const smart_ptr<I_ENode> simple = BuildExpression("CASE k WHEN 1 THEN 'a' WHEN 2 THEN 'b' END");
    const auto* simpleCase = dynamic_cast<ENode_Func_SimpleCase*>(simple.get());
    ASSERT_NE(nullptr, simpleCase);
    const auto* operand = dynamic_cast<ENode_Field_Desc*>(simpleCase->get_Switch().get());
    ASSERT_NE(nullptr, operand);
    EXPECT_EQ("k", operand->get_FieldName());
    ASSERT_EQ(2u, simpleCase->get_WhenArray()->get_Count());
    EXPECT_EQ(1, IntOf(simpleCase->get_WhenArray()->get_ItemAt(1)));
    EXPECT_EQ(2, IntOf(simpleCase->get_WhenArray()->get_ItemAt(2)));
    EXPECT_EQ(2u, simpleCase->get_ThenArray()->get_Count());
    // A CASE without ELSE has a null pointer here, not an ENode_Null, so callers must test it
    // before use.
    EXPECT_EQ(nullptr, simpleCase->get_Else().get());

    // The first END closes the inner CASE, the second the outer one.
    const smart_ptr<I_ENode> nested = BuildExpression("CASE WHEN a > 0 THEN CASE b WHEN 1 THEN 2 END END");
    const auto* outer = dynamic_cast<ENode_Func_SearchedCase*>(nested.get());
    ASSERT_NE(nullptr, outer);
    // The inner CASE is the outer one's THEN value, and neither has an ELSE to take the other's
    // END.
    EXPECT_NE(nullptr, dynamic_cast<ENode_Func_SimpleCase*>(outer->get_ThenArray()->get_ItemAt(1).get()));
    EXPECT_EQ(nullptr, outer->get_Else().get());

    // Keywords and function names are taken in any case: lower here, mixed in "If" and "Coalesce"
    // below.
    const smart_ptr<I_ENode> lower = BuildExpression("case when a > 0 then 1 end");
    EXPECT_NE(nullptr, dynamic_cast<ENode_Func_SearchedCase*>(lower.get()));
    EXPECT_NE(nullptr, dynamic_cast<ENode_Func_If*>(BuildExpression("If(a > 0, 1, 2)").get()));
    EXPECT_NE(nullptr, dynamic_cast<ENode_Func_NullIf*>(BuildExpression("nullif(a, 1)").get()));
    EXPECT_NE(nullptr, dynamic_cast<ENode_Func_Coalesce*>(BuildExpression("Coalesce(a, b, 1)").get()));
}

// IF leaves four siblings in its parent's children, which the walk takes in order
// before the operator's second operand.
TEST_F(ConditionalWalk, IfStandsAsFourSiblingsBeforeTheNextOperand)
{
    // The brackets of IF leave no node of their own, so the PLUS node has five children: the if
    // keyword, its condition, its two values and the 3. The walk must consume exactly four of them
    // for IF; one more or one fewer would shift the operand that follows.
    test::TextRecognisers recognisers("IF(a > 0, 1, 2) + 3");
    const antlr::RefAST tree = recognisers.ParseExpression();
    const antlr::RefAST plus = tree->getFirstChild();
    ASSERT_EQ(T::PLUS, plus->getType());
    const int expected[] = {T::LITERAL_if, T::SEARCH_CONDITION, T::EXPR, T::EXPR};
    antlr::RefAST child = plus->getFirstChild();
    for (const int type : expected)
    {
        ASSERT_TRUE(child);
        EXPECT_EQ(type, child->getType());
        // The keyword node must be a leaf: the parts of IF are its siblings, not its children.
        EXPECT_FALSE(child->getType() == T::LITERAL_if && child->getFirstChild());
        child = child->getNextSibling();
    }
    ASSERT_TRUE(child);
    EXPECT_EQ("3", child->getText());
    // Nothing may follow the 3, so the siblings of IF and the second operand account for the whole
    // list.
    EXPECT_FALSE(child->getNextSibling());

    // The same tree is walked by hand rather than parsed again, so the nodes checked below come
    // from the very siblings counted above.
    const smart_ptr<I_ENode> sum = recognisers.TreeParser().expr(tree, nullptr, nullptr);
    ASSERT_EQ(2u, sum->get_ChildCount());
    EXPECT_NE(nullptr, dynamic_cast<ENode_Func_If*>(sum->get_Child(1).get()));
    EXPECT_EQ(3, IntOf(sum->get_Child(2)));
    // The condition and the two values, which were siblings in the tree, are now children of the
    // IF node.
    EXPECT_EQ(3u, sum->get_Child(1)->get_ChildCount());
}

// The conditional forms are values wherever a condition compares values.
TEST_F(ConditionalWalk, ConditionalValuesStandInConditions)
{
    // The forms stand on the left of comparisons, IN, BETWEEN and IS NULL, and also inside a row.
    // It is enough that a condition is built; its shape is not looked at.
    for (const char* text :
         {"CASE WHEN a > 0 THEN 1 ELSE 0 END = 1", "IF(a > 0, 1, 2) > 1", "CAST(a AS INTEGER) IN (1, 2)",
          "COALESCE(a, 0) BETWEEN 1 AND 2", "NULLIF(a, 0) IS NULL", "(CASE a WHEN 1 THEN 2 END, b) = (2, 3)"})
    {
        SCOPED_TRACE(text);
        EXPECT_NE(nullptr, test::BuildCondition(text).get());
    }
}

// NULL is taken after THEN, but not as a value of IF nor as the operand of CASE. The other refused
// texts lack a part, such as END, THEN or an argument, give a simple CASE a condition after WHEN,
// or write ELSE twice.
TEST_F(ConditionalWalk, NullOnlyStandsAsAResult)
{
    for (const char* text : {"IF(c > 0, NULL, 1)", "CASE NULL WHEN 1 THEN 2 END", "CASE END", "CASE WHEN a > 0 THEN 1",
                             "CASE WHEN a > 0 1 END", "CASE a WHEN b > 1 THEN 2 END", "IF(a, 1)", "COALESCE()",
                             "NULLIF(a)", "CASE WHEN a > 0 THEN 1 ELSE 2 ELSE 3 END"})
    {
        SCOPED_TRACE(text);
        test::TextRecognisers recognisers(text);
        EXPECT_THROW(recognisers.ParseExpression(), antlr::ANTLRException);
    }
    const smart_ptr<I_ENode> accepted = BuildExpression("CASE WHEN c > 0 THEN NULL END");
    EXPECT_NE(nullptr, dynamic_cast<ENode_Func_SearchedCase*>(accepted.get()));
    // An argument of NULLIF or COALESCE is a result too.
    const smart_ptr<I_ENode> coalesce = BuildExpression("COALESCE(a, NULL, 1)");
    ASSERT_NE(nullptr, dynamic_cast<ENode_Func_Coalesce*>(coalesce.get()));
    EXPECT_NE(nullptr, dynamic_cast<ENode_Null*>(coalesce->get_Child(2).get()));
    const smart_ptr<I_ENode> nullIf = BuildExpression("NULLIF(NULL, 1)");
    ASSERT_NE(nullptr, dynamic_cast<ENode_Func_NullIf*>(nullIf.get()));
    EXPECT_NE(nullptr, dynamic_cast<ENode_Null*>(nullIf->get_Child(1).get()));
}

TEST_F(ConditionalWalk, PreparationChecksTheTypesOfTheParts)
{
    // One environment serves every node of this test and is declared first, so it is destroyed
    // last.
    const std::unique_ptr<Environment> environment = BindingOnes();
    // A NULL result has no type to add, so the type of the CASE comes from ELSE 5 and is an
    // integer.
    const smart_ptr<I_ENode> nullThen = BuildExpression("CASE WHEN ? > 1 THEN NULL ELSE 5 END");
    nullThen->Preprocess(environment.get());
    EXPECT_EQ(I_ENode::kResult_Int, nullThen->get_ResultType());

    // Code 0x9050B reports parts whose types do not fit, 0x9050C a COALESCE with a single
    // argument. The place is "Else" or a number, and the counting differs: CASE counts its WHEN
    // and THEN pairs from 1, NULLIF counts its arguments from the first, and COALESCE counts from
    // the argument after the first. So COALESCE(1, 2, 'x') names 2 for its third argument.
    const struct
    {
        const char* text;
        uint32_t code;
        const char* name;
        const char* place;
    } cases[] = {
        {"CASE WHEN ? > 0 THEN 'x' ELSE 5 END", 0x9050B, "SearchedCase", "Else"},
        {"CASE ? WHEN 'a' THEN 1 END", 0x9050B, "SimpleCase", "1"},
        {"CASE ? WHEN 1 THEN 1 WHEN 2 THEN 'b' END", 0x9050B, "SimpleCase", "2"},
        {"COALESCE(?)", 0x9050C, "Coalesce", "2"},
        {"COALESCE(1, 'x')", 0x9050B, "Coalesce", "1"},
        {"COALESCE(1, 2, 'x')", 0x9050B, "Coalesce", "2"},
        {"NULLIF(1, 'x')", 0x9050B, "NullIF", "2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<I_ENode> node = BuildExpression(c.text);
        try
        {
            // The types are checked here and not by the walk: BuildExpression above must accept
            // each of these texts.
            node->Preprocess(environment.get());
            ADD_FAILURE() << "prepared";
        }
        catch (const xMethodError& error)
        {
            EXPECT_EQ(c.code, error.get_ErrorCode());
            // Parameter 1 of the error names the function, parameter 2 the place inside it.
            EXPECT_EQ(c.name, Narrow(error.get_Param(1)));
            EXPECT_EQ(c.place, Narrow(error.get_Param(2)));
        }
    }
}

// Each '?' is 1. "CASE ? WHEN 2 THEN 20 WHEN 1 THEN 10 ELSE 0 END" passes over 2, matches 1 and
// gives 10; with only WHEN 2 and no ELSE nothing matches and the result is null. In the last case
// 1 > 5 fails and 1 > 0 holds, which gives 2.
TEST_F(ConditionalWalk, BuiltNodesEvaluate)
{
    const struct
    {
        const char* text;
        bool isNull;
        int64_t value;
    } cases[] = {
        {"NULLIF(3, 3)", true, 0},
        {"NULLIF(3, 4)", false, 3},
        {"COALESCE(NULLIF(1, 1), NULLIF(2, 2), 3, 4)", false, 3},
        {"IF(1 > 0, 10, 20)", false, 10},
        {"IF(1 < 0, 10, 20)", false, 20},
        {"IF(? > 0, 10, 20) + 1", false, 11},
        {"CASE ? WHEN 2 THEN 20 WHEN 1 THEN 10 ELSE 0 END", false, 10},
        {"CASE ? WHEN 2 THEN 20 END", true, 0},
        {"CASE WHEN ? > 5 THEN 1 WHEN ? > 0 THEN 2 ELSE 3 END", false, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Declared before the node, so it is destroyed after it.
        const std::unique_ptr<Environment> environment = BindingOnes();
        const smart_ptr<I_ENode> node = BuildExpression(c.text);
        node->Preprocess(environment.get());
        // The value is read before is_null is asked, so that the flag belongs to this evaluation;
        // a null result reads as 0.
        const int64_t value = node->llong_val(0);
        EXPECT_EQ(c.isNull, node->is_null());
        EXPECT_EQ(c.value, value);
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
