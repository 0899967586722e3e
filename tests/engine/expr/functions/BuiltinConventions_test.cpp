// The conventions every built-in shares: names by which nodes are made, display
// names in errors, and argument counts checked when arguments are assigned and when
// the node is prepared.
#include <string>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Func.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/FuncFactory.h"
#include "engine/expr/NodeFactory.h"
#include "engine/expr/functions/ENode_Func_Arithmetic.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeDatabaseEx.h"

namespace qmx
{
namespace
{

using test::Narrow;

constexpr uint32_t kErrParamsTooFew = 0x9050C;
constexpr uint32_t kErrParamsTooMuch = 0x9050D;
constexpr uint32_t kErrBadName = 0x9050E;

// Builds the integer constants 1 to count, so Args(2) holds 1 and 2. The tests read items back
// from index 1, and Args(0) adds no item at all.
smart_ptr<ENode_Func::ArgArray> Args(uint32_t count)
{
    smart_ptr<ENode_Func::ArgArray> args(new ENode_Func::ArgArray(count + 1, true));
    for (uint32_t i = 1; i <= count; ++i)
        args->AddItem(smart_ptr<I_ENode>(new ENode_Int(i)));
    return args;
}

// A function of zero or one argument.
class OptionalArgFunc : public ENode_Func
{
public:
    // The bounds 0 and 1 make an empty list valid and a second argument one too many.
    OptionalArgFunc() { InitInfo("OptionalArg", 0, 1); }
};

class BuiltinConventionsTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        // Registration comes before the test bodies, which make their nodes by name.
        register_standart_funcs();
        mDatabase = new test::FakeDatabaseEx;
    }

    // Wraps the raw pointer in a new smart_ptr on each call while mDatabase also holds it, which
    // relies on the reference count living in the object itself.
    smart_ptr<I_DatabaseEx> Database() { return smart_ptr<I_DatabaseEx>(mDatabase.get()); }

    // The error that `action` throws; fails the test when it throws none.
    template <class Action> static xMethodError ErrorOf(Action action)
    {
        try
        {
            action();
        }
        catch (const xMethodError& error)
        {
            return error;
        }
        // ADD_FAILURE records the failure but does not leave the function, so an error with code 0
        // is still returned for the caller to compare.
        ADD_FAILURE() << "no xMethodError";
        return xMethodError(0);
    }

    smart_ptr<test::FakeDatabaseEx> mDatabase;
};

TEST_F(BuiltinConventionsTest, NamesAreCaseInsensitiveAndShowTheLowerCaseName)
{
    for (const char* name : {"MOD", "Mod", "mod"})
    {
        const smart_ptr<ENode_Func> node = make_func(name, Args(2), Database());
        // The class is checked as well as the name, because the same class serves the operator
        // made by code further down.
        ASSERT_TRUE(dynamic_cast<ENode_Func_Mod*>(node.get())) << name;
        EXPECT_STREQ("mod", node->get_NodeName()) << name;
        EXPECT_EQ(1, node->llong_val(0)) << name << ": 1 % 2";
    }
    // Made from a node code instead of a name, the same class shows the operator sign "%" and not
    // "mod".
    const smart_ptr<ENode_Func::ArgArray> operands = Args(2);
    const smart_ptr<I_ENode> byCode(make_enode(kENode_Mod, operands->get_ItemAt(1), operands->get_ItemAt(2)));
    const auto* oper = dynamic_cast<ENode_Func_Mod*>(byCode.get());
    ASSERT_TRUE(oper);
    EXPECT_STREQ("%", oper->get_NodeName());

    for (const char* name : {"if", "IF", "NoSuchFunc"})
    {
        // The error keeps the caller's spelling: "IF" is reported as "IF", not in lower case as a
        // node's display name would be.
        const xMethodError error = ErrorOf([&] { make_func(name, Args(3), Database()); });
        EXPECT_EQ(kErrBadName, error.get_ErrorCode()) << name;
        EXPECT_EQ(name, Narrow(error.get_Param(1)));
    }
}

TEST_F(BuiltinConventionsTest, ArgumentCountsAreCheckedAgainstTheDisplayNamesBounds)
{
    struct Case
    {
        const char* text;
        xMethodError error;
        uint32_t code;
        const char* name;
        const char* bound;
    };
    // The actions run while the table is being built, so the loop below only compares errors
    // already caught. The second parameter is the bound that was broken: the minimum 2 for too few
    // arguments, the maximum 1 for too many.
    const Case cases[] = {
        {"mod with one argument", ErrorOf([&] { make_func("mod", Args(1), Database()); }), kErrParamsTooFew, "mod",
         "2"},
        {"Preprocess of a + holding one operand", ErrorOf([] {
             const smart_ptr<ENode_Func> plus(new ENode_Func_Plus(Args(1)));
             plus->Preprocess(nullptr);
         }),
         kErrParamsTooFew, "+", "2"},
        {"bounds 0 to 1 with two arguments", ErrorOf([] {
             const smart_ptr<ENode_Func> node(new OptionalArgFunc);
             node->AssignArgs(Args(2));
         }),
         kErrParamsTooMuch, "OptionalArg", "1"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.code, c.error.get_ErrorCode()) << c.text;
        EXPECT_EQ(c.name, Narrow(c.error.get_Param(1))) << c.text;
        EXPECT_EQ(c.bound, Narrow(c.error.get_Param(2))) << c.text;
    }
    // With a minimum of 0, an empty list passes both checks: AssignArgs returns 0 and Preprocess
    // returns no replacement node.
    const smart_ptr<ENode_Func> none(new OptionalArgFunc);
    EXPECT_EQ(0u, none->AssignArgs(Args(0)));
    EXPECT_EQ(nullptr, none->Preprocess(nullptr));
}

} // namespace
} // namespace qmx
