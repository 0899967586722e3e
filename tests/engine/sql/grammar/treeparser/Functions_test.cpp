// The tree walk of calls by name and of aggregates: which node each text becomes,
// which errors of the function registries leave the walk, and where a user-defined
// function is found.
#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/BuiltinFuncs.h"
#include "engine/expr/ENode_Pred_Not.h"
#include "engine/expr/FuncFactory.h"
#include "engine/expr/functions/ENode_Func_Arithmetic.h"
#include "engine/expr/functions/ENode_Func_Length.h"
#include "engine/expr/functions/ENode_Func_LetterCase.h"
#include "engine/expr/functions/ENode_Func_SubStr.h"
#include "engine/expr/functions/ENode_Func_TextBuild.h"
#include "engine/sql/aggregates/ENode_Func_Bit.h"
#include "engine/sql/aggregates/ENode_Func_Count.h"
#include "engine/sql/aggregates/ENode_Func_MinMax.h"
#include "engine/sql/aggregates/ENode_Func_Stat.h"
#include "engine/sql/aggregates/ENode_Func_Sum.h"
#include "tests/engine/sql/aggregates/AggregateTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"
#include "tests/engine/sql/grammar/treeparser/PredicateDescription.h"
#include "tests/support/FakeDatabaseEx.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::BuildExpression;
using test::Narrow;

constexpr uint32_t kErrMethodParamsTooFew = 0x9050C;
constexpr uint32_t kErrMethodParamsTooMuch = 0x9050D;
constexpr uint32_t kErrMethodBadName = 0x9050E;
constexpr uint32_t kErrAggrWithAggrParam = 0x42509;

// Calls by name are resolved during the walk, so the built-in functions have to be registered
// before any text is built. BuildFor adds a database whose own functions can be found too, and
// ExpectMethodError checks how a failed lookup is reported.
class FunctionCallWalk : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        // Runs before each test of the fixture, so within one process the registration has to bear
        // being repeated.
        register_standart_funcs();
    }

    // The node of a value expression walked for `database` (none: no database).
    static smart_ptr<I_ENode> BuildFor(const std::string& text, I_DatabaseEx* database)
    {
        test::TextRecognisers recognisers(text);
        antlr::RefAST tree = recognisers.ParseExpression();
        // The database must be set before the walk starts, because names are looked up while nodes
        // are made. It is passed as a raw pointer, so the caller keeps it alive during the call.
        recognisers.TreeParser().put_Database(database);
        return recognisers.TreeParser().expr(tree, nullptr, nullptr);
    }

    // Runs `walk` and requires an xMethodError with this code. The listed parameters are compared
    // in order, counting from 1; any beyond the list go unchecked. An exception of another type
    // passes through and fails the test.
    static void ExpectMethodError(const std::function<void()>& walk, uint32_t code,
                                  std::initializer_list<const char*> params)
    {
        try
        {
            walk();
            ADD_FAILURE() << "no error";
        }
        catch (const xMethodError& error)
        {
            EXPECT_EQ(code, error.get_ErrorCode());
            uint32_t index = 1;
            for (const char* param : params)
                EXPECT_EQ(param, Narrow(error.get_Param(index++)));
        }
    }
};

// Gives the empty string for null and for a node that is no function, so a comparison fails
// instead of crashing. Read the result while the node is alive.
const char* NodeName(const smart_ptr<I_ENode>& node)
{
    const auto* function = dynamic_cast<ENode_Func*>(node.get());
    return function ? function->get_NodeName() : "";
}

TEST_F(FunctionCallWalk, TheRegistriesErrorsLeaveTheWalkAsMethodErrors)
{
    // A wrong argument count reports the function's lower-cased name and the count it needs:
    // LEFT('abcd') gives "left" and "2". An unknown name is reported as written, without quotes,
    // as in "No Such". The last case shows that the error also leaves the walk from inside a
    // larger expression.
    const struct
    {
        const char* text;
        uint32_t code;
        std::initializer_list<const char*> params;
    } cases[] = {
        {"LEFT('abcd')", kErrMethodParamsTooFew, {"left", "2"}},
        {"MOD(1)", kErrMethodParamsTooFew, {"mod", "2"}},
        {"NOT(1, 2)", kErrMethodParamsTooMuch, {"not", "1"}},
        {"NoSuchFunc(1)", kErrMethodBadName, {"NoSuchFunc"}},
        {"CHARACTER_LENGTH('x')", kErrMethodBadName, {"CHARACTER_LENGTH"}},
        {"1 + \"No Such\"()", kErrMethodBadName, {"No Such"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        ExpectMethodError([&] { BuildExpression(c.text); }, c.code, c.params);
    }

    // The same out of the walk of a whole statement.
    test::TextRecognisers statement("SELECT a FROM t WHERE noSuch(a) > 1");
    // Parsing stays outside the checked call, so the error is known to come from the walk: to the
    // parser an unknown function is an ordinary call.
    antlr::RefAST tree = statement.ParseStatements();
    ExpectMethodError([&] { statement.TreeParser().sql(tree); }, kErrMethodBadName, {"noSuch"});
}

TEST_F(FunctionCallWalk, ArgumentsReachTheFunctionInOrderAndItsNameIsLowerCased)
{
    const smart_ptr<I_ENode> node = BuildExpression("MoD(7, a + 2)");
    const auto* mod = dynamic_cast<ENode_Func_Mod*>(node.get());
    ASSERT_NE(nullptr, mod);
    EXPECT_STREQ("mod", mod->get_NodeName());
    // Children count from 1, like the lists.
    ASSERT_EQ(2u, mod->get_ChildCount());
    EXPECT_EQ("7", test::DescribeOperand(mod->get_Child(1).get()));
    // DescribeOperand answers "?" for this operand, which is enough to tell it from the 7.
    EXPECT_EQ("?", test::DescribeOperand(mod->get_Child(2).get())); // the sum
    // The operands are not interchangeable: 7 mod 3 is 1, while the reverse order would give 3.
    EXPECT_EQ(1, BuildExpression("mod(7, 3)")->llong_val(0));
}

TEST_F(FunctionCallWalk, UserFunctionsAreFoundUnderTheirLowerCasedNameOnlyWithADatabase)
{
    const smart_ptr<test::FakeDatabaseEx> database(new test::FakeDatabaseEx());
    // The existing modulo maker is registered under a new name, which makes the result easy to
    // check: MyFn(8, 5) is 8 mod 5, so 3. The name is registered in lower case because the lookup
    // uses that form.
    ASSERT_TRUE(RegisterFunc(String(u"myfn"), make_mod, *database->get_FuncFactory()));

    const smart_ptr<I_ENode> found = BuildFor("MyFn(8, 5)", database.get());
    EXPECT_STREQ("myfn", NodeName(found));
    EXPECT_EQ(3, found->llong_val(0));

    // Without a database the same text is an unknown name. The error keeps the written "MyFn",
    // although the search used "myfn".
    ExpectMethodError([&] { BuildFor("MyFn(8, 5)", nullptr); }, kErrMethodBadName, {"MyFn"});

    // A built-in hides a user-defined function of the same name.
    ASSERT_TRUE(RegisterFunc(String(u"not"), make_mod, *database->get_FuncFactory()));
    // The database now holds a "not" that makes a modulo node, yet the logical node comes back, so
    // the built-ins are searched first.
    EXPECT_NE(nullptr, dynamic_cast<ENode_Pred_Not*>(BuildFor("not(1)", database.get()).get()));
}

// Keyword names, delimited names and written case all reach the same built-in.
TEST_F(FunctionCallWalk, KeywordAndDelimitedNamesCallTheBuiltIns)
{
    // LEFT is also a keyword, so these texts test that it still works as a function name in each
    // letter case.
    for (const char* text : {"Left('abcd', 2)", "LEFT('abcd', 2)", "left('abcd', 2)"})
    {
        SCOPED_TRACE(text);
        const smart_ptr<I_ENode> node = BuildExpression(text);
        EXPECT_NE(nullptr, dynamic_cast<ENode_Func_Left*>(node.get()));
        EXPECT_STREQ("left", NodeName(node));
    }
    // Double quotes and backquotes only delimit a name; they do not turn the call into a column or
    // a literal.
    EXPECT_NE(nullptr, dynamic_cast<ENode_Func_Insert*>(BuildExpression("\"insert\"('abcd', 2, 1, 'x')").get()));
    EXPECT_NE(nullptr, dynamic_cast<ENode_Func_Upper*>(BuildExpression("`upper`(s)").get()));
    EXPECT_NE(nullptr, dynamic_cast<ENode_Func_Upper*>(BuildExpression("UPPER(s)").get()));

    // The built-in "length" hides a user-defined function of that name.
    const smart_ptr<test::FakeDatabaseEx> database(new test::FakeDatabaseEx());
    ASSERT_TRUE(RegisterFunc(String(u"length"), make_mod, *database->get_FuncFactory()));
    EXPECT_NE(nullptr, dynamic_cast<ENode_Func_Length*>(BuildFor("LENGTH(s)", database.get()).get()));
}

// NOT( in a value expression is a call by name; where a factor of a search condition
// stands, it is the logical NOT.
TEST_F(FunctionCallWalk, NotFollowedByAParenthesisIsACallInAValueAndTheOperatorInACondition)
{
    // Both forms give an ENode_Pred_Not, so the type alone cannot tell them apart. The node name
    // can: "not" for the call by name, "NOT" for the operator.
    const smart_ptr<I_ENode> call = BuildExpression("NOT(a)");
    ASSERT_NE(nullptr, dynamic_cast<ENode_Pred_Not*>(call.get()));
    EXPECT_STREQ("not", NodeName(call));
    EXPECT_EQ("a", test::DescribeOperand(dynamic_cast<ENode_Func&>(*call).get_Child(1).get()));

    const smart_ptr<ENode_Pred> logical = test::BuildCondition("NOT (a = 1)");
    ASSERT_NE(nullptr, dynamic_cast<ENode_Pred_Not*>(logical.get()));
    EXPECT_STREQ("NOT", NodeName(smart_ptr<I_ENode>(logical.get())));
    EXPECT_EQ("Not(Cmp6(a,1))", test::DescribePredicate(logical.get()));
}

using AggregateWalk = test::AggregateTest;

TEST_F(AggregateWalk, EachCallBecomesTheAggregateOfItsKind)
{
    // ALL equals writing nothing, and only DISTINCT sets the flag. A space before the parenthesis
    // changes nothing. STD, STDDEV and STDDEV_POP share one class and kind. Two-argument
    // aggregates keep the written order, so COVAR(y, g) lists "y,g".
    const struct
    {
        const char* text;
        ENode_Agr kind;
        // A type_info object cannot be copied into a table; type_index wraps it and compares by
        // type.
        std::type_index type;
        bool distinct;
        const char* operands;
    } cases[] = {
        {"COUNT(*)", kAgr_CountStar, typeid(ENode_Func_CountStar), false, ""},
        {"COUNT (*)", kAgr_CountStar, typeid(ENode_Func_CountStar), false, ""},
        {"COUNT(g)", kAgr_Count, typeid(ENode_Func_Count), false, "g"},
        {"COUNT(ALL g)", kAgr_Count, typeid(ENode_Func_Count), false, "g"},
        {"COUNT(DISTINCT g)", kAgr_Count, typeid(ENode_Func_Count), true, "g"},
        {"AVG(g)", kAgr_Avg, typeid(ENode_Func_Avg), false, "g"},
        {"MAX(DISTINCT g)", kAgr_Max, typeid(ENode_Func_Max), true, "g"},
        {"MIN(g)", kAgr_Min, typeid(ENode_Func_Min), false, "g"},
        {"SUM(ALL y)", kAgr_Sum, typeid(ENode_Func_Sum), false, "y"},
        {"STD(g)", kAgr_StdDev, typeid(ENode_Func_StdDev), false, "g"},
        {"STDDEV(g)", kAgr_StdDev, typeid(ENode_Func_StdDev), false, "g"},
        {"STDDEV(DISTINCT g)", kAgr_StdDev, typeid(ENode_Func_StdDev), true, "g"},
        {"STDDEV_POP(g)", kAgr_StdDev, typeid(ENode_Func_StdDev), false, "g"},
        {"CORR(g, y)", kAgr_Corr, typeid(ENode_Func_Corr), false, "g,y"},
        {"COVAR(y, g)", kAgr_Covar, typeid(ENode_Func_Covar), false, "y,g"},
        {"BIT_AND(g)", kAgr_BitAnd, typeid(ENode_Func_Bit_And), false, "g"},
        {"BIT_OR(g)", kAgr_BitOr, typeid(ENode_Func_Bit_Or), false, "g"},
        {"BIT_XOR(g)", kAgr_BitXor, typeid(ENode_Func_Bit_Xor), false, "g"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<I_ENode> node = BuildExpression(c.text);
        const auto* aggregate = dynamic_cast<ENode_Func_Agr*>(node.get());
        ASSERT_NE(nullptr, aggregate);
        // Through the dereferenced pointer typeid gives the node's real class, so a class derived
        // from the expected one would fail here, though a dynamic_cast would accept it.
        EXPECT_EQ(c.type, std::type_index(typeid(*aggregate)));
        EXPECT_EQ(c.kind, aggregate->get_Kind());
        EXPECT_EQ(c.distinct, aggregate->get_Distinct());
        EXPECT_EQ(c.operands, test::DescribeList(*aggregate));
    }
    // The shared class still carries a name: STD is reported as STDDEV, while STDDEV_POP keeps its
    // own.
    EXPECT_STREQ("STDDEV", NodeName(BuildExpression("STD(g)")));
    EXPECT_STREQ("STDDEV", NodeName(BuildExpression("STDDEV(g)")));
    EXPECT_STREQ("STDDEV_POP", NodeName(BuildExpression("STDDEV_POP(g)")));
}

// An aggregate over an aggregate builds and is refused when prepared; aggregates
// side by side are prepared and evaluated over the selection.
TEST_F(AggregateWalk, NestingIsRefusedAtPreparationAndSiblingsAreAccepted)
{
    // Building stays outside the try, so an error at this point fails the test and is not taken
    // for the refusal at preparation.
    const smart_ptr<I_ENode> nested = BuildExpression("SUM(SUM(g))");
    try
    {
        nested->Preprocess(mEnvironment.get());
        ADD_FAILURE() << "accepted";
    }
    catch (const xSyntaxOrAccessSQLError& error)
    {
        EXPECT_EQ(kErrAggrWithAggrParam, error.get_ErrorCode());
    }

    // Two aggregates under a plus are siblings, not nested, and one of them may be DISTINCT while
    // the other is not.
    const smart_ptr<I_ENode> sum = BuildExpression("SUM(g) + SUM(DISTINCT y)");
    EXPECT_NO_THROW(sum->Preprocess(mEnvironment.get()));
    // The top node is the plus, no aggregate itself, so it has to report this on behalf of its
    // operands.
    EXPECT_TRUE(sum->get_IsAggregative());
}

} // namespace
} // namespace zsql
} // namespace qmx
