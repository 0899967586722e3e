#include <string>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/expr/ENode_Pred_Expr.h"
#include "engine/expr/Environment.h"
#include "engine/schema/fields/Method_SQL.h"
#include "engine/search/predicates/ENode_Pred_Test.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"
#include "tests/engine/sql/grammar/treeparser/PredicateDescription.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::BuildCondition;
using test::DescribePredicate;

using SearchConditionWalk = test::ExprTest;

struct Case
{
    const char* text;
    const char* predicate;
};

void ExpectPredicates(std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.predicate, DescribePredicate(BuildCondition(c.text).get()));
    }
}

// A chain is one node over all its operands in written order; a single operand is
// returned as it is, without a connective or test around it; NOT binds tighter
// than AND, AND tighter than OR; a parenthesised condition stays a node of its own.
TEST_F(SearchConditionWalk, ChainsBecomeOneConnectiveInWrittenOrder)
{
    ExpectPredicates({
        {"a = 1", "Cmp6(a,1)"},
        {"a = 1 OR b = 2 OR c = 3", "Or(Cmp6(a,1),Cmp6(b,2),Cmp6(c,3))"},
        {"a = 1 AND b = 2 OR c = 3", "Or(And(Cmp6(a,1),Cmp6(b,2)),Cmp6(c,3))"},
        {"a = 1 OR b = 2 AND c = 3", "Or(Cmp6(a,1),And(Cmp6(b,2),Cmp6(c,3)))"},
        {"NOT a = 1 AND b = 2", "And(Not(Cmp6(a,1)),Cmp6(b,2))"},
        {"(a = 1 OR b = 2) OR c = 3", "Or(Or(Cmp6(a,1),Cmp6(b,2)),Cmp6(c,3))"},
        {"a = 1 AND b = 2 AND NOT c = 3 AND d = 4", "And(Cmp6(a,1),Cmp6(b,2),Not(Cmp6(c,3)),Cmp6(d,4))"},
    });
}

// The negation of IS NOT applies to the truth value, never to the tested predicate.
TEST_F(SearchConditionWalk, IsTestsWrapThePredicateAndNegateTheTruthValue)
{
    ExpectPredicates({
        {"a = 1 IS TRUE", "Test(Cmp6(a,1),T1)"},
        {"a = 1 IS NOT FALSE", "Test(Cmp6(a,1),Not(T0))"},
        {"(a = 1 OR b = 2) IS UNKNOWN", "Test(Or(Cmp6(a,1),Cmp6(b,2)),T2)"},
        {"(a = 1) IS NOT UNKNOWN", "Test(Cmp6(a,1),Not(T2))"},
        {"NOT a = 1 IS TRUE", "Not(Test(Cmp6(a,1),T1))"},
    });
}

// FALSE alone is the truth value; TRUE is a value used as a condition; FALSE before
// an operator is the integer 0 of a comparison, since the row trial comes first.
TEST_F(SearchConditionWalk, TruthValuesAndPlainValuesAsConditions)
{
    ExpectPredicates({
        {"FALSE", "T0"},
        {"TRUE", "Expr(1)"},
        {"FALSE = a", "Cmp6(0,a)"},
        {"a", "Expr(a)"},
        {"a + 1", "Expr(?)"},
        {"(a)", "Expr(a)"},
        {"(SELECT 1)", "Expr(Q)"},
        {"(a = 1 OR b = 2)", "Or(Cmp6(a,1),Cmp6(b,2))"},
        {"((a = 1))", "Cmp6(a,1)"},
    });
}

// Called on its own, search_condition leaves what follows the condition unread,
// and the walk of what it read is the condition's predicate.
TEST_F(SearchConditionWalk, AConditionAloneIsReadUpToWhatFollowsIt)
{
    test::TextRecognisers recognisers("a = 1 ) x");
    recognisers.Parser().search_condition();
    EXPECT_EQ(ZSQLTokenTypes::RPAREN, recognisers.Parser().LA(1));
    const smart_ptr<ENode_Pred> node = recognisers.TreeParser().search_condition(recognisers.Parser().getAST());
    EXPECT_EQ("Cmp6(a,1)", DescribePredicate(node.get()));
}

// End to end, the IS tests give the standard answers: p IS UNKNOWN is true exactly
// where p is UNKNOWN (here a comparison of a NULL bound value), IS NOT x is the
// negation of IS x, and no IS test is ever UNKNOWN itself.
TEST_F(SearchConditionWalk, IsTestsGiveTheStandardAnswersForUnknownPredicates)
{
    const struct
    {
        const char* text;
        int32_t forNull;
        int32_t forOne;
    } cases[] = {
        {"? = 1 IS UNKNOWN", 1, 0},  {"? = 1 IS NOT UNKNOWN", 0, 1}, {"? = 1 IS TRUE", 0, 1},
        {"? = 1 IS NOT TRUE", 1, 0}, {"? = 1 IS FALSE", 0, 0},       {"? = 1 IS NOT FALSE", 1, 1},
    };
    for (const auto& c : cases)
        for (const bool isNull : {true, false})
        {
            SCOPED_TRACE(std::string(c.text) + (isNull ? " with NULL" : " with 1"));
            smart_ptr<I_Value> bound(internal::CreateValue(kTypeLong, 1));
            bound->put_Long(1);
            bound->put_IsNull(isNull);
            const smart_ptr<Environment::ValueList> values(new Environment::ValueList(1, true));
            values->AddItem(bound);
            Environment environment(nullptr, values);
            const smart_ptr<ENode_Pred> node = BuildCondition(c.text);
            ASSERT_NE(nullptr, node.get());
            node->Preprocess(&environment);
            EXPECT_EQ(isNull ? c.forNull : c.forOne, node->long_val(0));
            EXPECT_FALSE(node->is_null());
        }
}

// Calculated-field formulas are read as search conditions: a comparison is a
// formula of its own, a plain value comes back as the value predicate over it, and
// a text with anything after its condition gives no formula.
TEST_F(SearchConditionWalk, FormulasAreReadAsSearchConditions)
{
    const smart_ptr<I_ENode> comparison = ParseCommand(nullptr, u"a = 1 OR b < 2");
    EXPECT_EQ("Or(Cmp6(a,1),Cmp1(b,2))", DescribePredicate(comparison.get()));
    const smart_ptr<I_ENode> value = ParseCommand(nullptr, u"a + 1");
    EXPECT_NE(nullptr, dynamic_cast<ENode_Pred_Expr*>(value.get()));
    EXPECT_EQ(nullptr, ParseCommand(nullptr, u"a = 1 ) x").get());
    EXPECT_EQ(nullptr, ParseCommand(nullptr, u"a IS TRUE").get());
}

} // namespace
} // namespace zsql
} // namespace qmx
