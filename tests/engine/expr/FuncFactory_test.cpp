/*
 * Checks the maps from function names to factories and the nodes made from them. CreateFunc looks
 * up the exact key in one map, while make_func lower-cases the name, tries the built-ins and the
 * database's own map, and attaches the arguments. The fixture fills the global gFuncFactory and
 * gives each test a new fake database, so user functions registered in one test are not seen by
 * the next. Wrong names and argument counts surface as xMethodError, and an attempt to drop a
 * standard function as xUDFError.
 */
#include "engine/expr/FuncFactory.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/BuiltinFuncs.h"
#include "engine/expr/ENode_Func.h"
#include "engine/expr/xUDFError.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeDatabaseEx.h"

namespace qmx
{
namespace
{

using test::Narrow;

constexpr uint32_t kErrBadName = 0x9050E;
constexpr uint32_t kErrParamsTooMuch = 0x9050D;
constexpr uint32_t kErrMaskStandard = 0x94502;

// A user-defined function of one or two arguments.
class UserFunc : public ENode_Func
{
public:
    // The limits of one and two arguments are what make the call with three fail below. The name
    // given here does not last: a node made through a map reports the key it was registered under.
    UserFunc() { InitInfo("userfunc", 1, 2); }
    bool get_IsStandard() const override { return false; }
};

// A function that calls itself standard although it is not in the built-in table.
class StandardLike : public ENode_Func
{
public:
    // get_IsStandard is not overridden, so the inherited answer is what makes UnRegisterFunc
    // refuse this function.
    StandardLike() { InitInfo("standardlike", 0, -1); }
};

ENode_Func* MakeUserFunc()
{
    return new UserFunc;
}

// Does the same as MakeUserFunc but is a separate function, so a test can tell from the stored
// pointer which registration was kept.
ENode_Func* MakeOtherUserFunc()
{
    return new UserFunc;
}

ENode_Func* MakeStandardLike()
{
    return new StandardLike;
}

// Makes an array of placeholder nodes; a count of 0 gives an empty array, not a null one.
smart_ptr<ENode_Func::ArgArray> Args(uint32_t count)
{
    smart_ptr<ENode_Func::ArgArray> args(new ENode_Func::ArgArray(count, true));
    for (uint32_t i = 0; i < count; ++i)
        args->AddItem(smart_ptr<I_ENode>(new ENode(I_ENode::kNode_Other)));
    return args;
}

class FuncFactoryTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it installs the services and the standard values.
        // Registering the built-ins again for each test is harmless, since a repeated registration
        // adds nothing.
        ExprTest::SetUp();
        register_standart_funcs();
        mDatabase = new test::FakeDatabaseEx;
    }

    // A reference to the database's own map, so what a test registers here is found by make_func
    // when it is given Database().
    FuncMap& UserFuncs() { return *mDatabase->get_FuncFactory(); }
    smart_ptr<I_DatabaseEx> Database() { return smart_ptr<I_DatabaseEx>(mDatabase.get()); }

    smart_ptr<test::FakeDatabaseEx> mDatabase;
};

TEST_F(FuncFactoryTest, StandardTableHoldsTheBuiltInNamesOnce)
{
    // The count is spelled out, so a change to the built-in table must also change it here,
    // together with the last index, 104, and the first index past the end, 105, which gives null.
    EXPECT_EQ(105u, get_StandardFuncCount());
    EXPECT_EQ(105u, gFuncFactory.size());
    register_standart_funcs();
    EXPECT_EQ(105u, gFuncFactory.size()) << "a second registration adds nothing";

    EXPECT_STREQ("mod", get_StandardFuncName(0));
    EXPECT_STREQ("avg_linked", get_StandardFuncName(104));
    EXPECT_EQ(nullptr, get_StandardFuncName(105));
    for (uint32_t i = 0; i < get_StandardFuncCount(); ++i)
    {
        const String key(get_StandardFuncName(i));
        String lower(key);
        lower.toLower();
        // Keys must be lower case because make_func lower-cases the name before an exact lookup; a
        // key with a capital letter could not be reached through it.
        EXPECT_EQ(Narrow(lower), Narrow(key));
        EXPECT_EQ(1u, gFuncFactory.count(key)) << Narrow(key);
    }
    // Aliases share the factory of their function; IF is built by the parser only.
    EXPECT_EQ(gFuncFactory.at(String("pow")), gFuncFactory.at(String("power")));
    EXPECT_EQ(gFuncFactory.at(String("ceiling")), gFuncFactory.at(String("ceil")));
    EXPECT_EQ(gFuncFactory.at(String("truncate")), gFuncFactory.at(String("trunc")));
    EXPECT_EQ(gFuncFactory.at(String("dayofmonth")), gFuncFactory.at(String("day")));
    EXPECT_EQ(gFuncFactory.at(String("dayofweek")), gFuncFactory.at(String("weekday")));
    EXPECT_EQ(gFuncFactory.at(String("curdate")), gFuncFactory.at(String("current_date")));
    EXPECT_EQ(gFuncFactory.at(String("curtime")), gFuncFactory.at(String("current_time")));
    EXPECT_NE(gFuncFactory.at(String("round")), gFuncFactory.at(String("trunc")));
    EXPECT_EQ(0u, gFuncFactory.count(String("if")));
}

TEST_F(FuncFactoryTest, RegisterKeepsTheFirstFactoryAndCreateIsExact)
{
    FuncMap map;
    EXPECT_TRUE(RegisterFunc(String("f"), MakeUserFunc, map));
    EXPECT_FALSE(RegisterFunc(String("f"), MakeOtherUserFunc, map));
    EXPECT_EQ(MakeUserFunc, map.at(String("f")));

    const smart_ptr<ENode_Func> node = CreateFunc(String("f"), map);
    ASSERT_TRUE(node);
    EXPECT_STREQ("f", node->get_NodeName());
    // The smart_ptr holds one reference, so one more makes 2 only if the factory returned the node
    // with a count of 0. The Release below takes the extra one back.
    EXPECT_EQ(2, node->AddRef()) << "the factory hands out a node with no owner";
    node->Release();
    EXPECT_FALSE(CreateFunc(String("F"), map)) << "lower-casing is the caller's";
    EXPECT_FALSE(CreateFunc(String("g"), map));
}

TEST_F(FuncFactoryTest, MakeFuncFindsUserFunctionsByLowerCaseName)
{
    RegisterFunc(String("myfunc"), MakeUserFunc, UserFuncs());
    const smart_ptr<ENode_Func> upper = make_func("MyFunc", Args(2), Database());
    const smart_ptr<ENode_Func> lower = make_func("myfunc", Args(1), Database());
    ASSERT_TRUE(upper && lower);
    EXPECT_NE(nullptr, dynamic_cast<UserFunc*>(upper.get()));
    EXPECT_NE(nullptr, dynamic_cast<UserFunc*>(lower.get()));
    EXPECT_STREQ("myfunc", upper->get_NodeName());
    EXPECT_EQ(2u, upper->get_ChildCount());
    EXPECT_EQ(1u, lower->get_ChildCount());

    try
    {
        make_func("MyFunc", Args(3), Database());
        FAIL() << "three arguments are too many";
    }
    catch (const xMethodError& error)
    {
        EXPECT_EQ(kErrParamsTooMuch, error.get_ErrorCode());
    }
}

TEST_F(FuncFactoryTest, MakeFuncUnknownNameKeepsTheNameAsWritten)
{
    // With or without a database the error is the same, and its parameter keeps the capitals
    // although the lookup used lower case.
    for (const bool withDatabase : {false, true})
    {
        try
        {
            make_func("NoSuchFunc", Args(0), withDatabase ? Database() : smart_ptr<I_DatabaseEx>());
            FAIL() << "an unknown name";
        }
        catch (const xMethodError& error)
        {
            EXPECT_EQ(kErrBadName, error.get_ErrorCode());
            EXPECT_EQ("NoSuchFunc", Narrow(error.get_Param(1)));
        }
    }
}

TEST_F(FuncFactoryTest, BuiltInsWinOverUserFunctionsOfTheSameName)
{
    RegisterFunc(String("length"), MakeUserFunc, UserFuncs());
    RegisterFunc(String("mod"), MakeUserFunc, UserFuncs());
    for (const char* name : {"LENGTH", "length", "Mod", "mod"})
    {
        // LENGTH gets one argument and MOD two. UserFunc accepts both counts, so a wrong choice
        // would show in get_IsStandard and not as an argument error.
        const smart_ptr<ENode_Func> node = make_func(name, Args(name[0] == 'L' || name[0] == 'l' ? 1 : 2), Database());
        ASSERT_TRUE(node) << name;
        EXPECT_TRUE(node->get_IsStandard()) << name;
        String lower(name);
        lower.toLower();
        EXPECT_EQ(Narrow(lower), std::string(node->get_NodeName()));
    }
}

TEST_F(FuncFactoryTest, UnRegisterRefusesBuiltInsAndRemovesUserFunctions)
{
    try
    {
        UnRegisterFunc(String("abs"), gFuncFactory);
        FAIL() << "a built-in cannot be dropped";
    }
    catch (const xUDFError& error)
    {
        EXPECT_EQ(kErrMaskStandard, error.get_ErrorCode());
        EXPECT_EQ("abs", Narrow(error.get_Param(1)));
    }
    // The refusal leaves the built-in registered.
    EXPECT_EQ(1u, gFuncFactory.count(String("abs")));
    EXPECT_FALSE(UnRegisterFunc(String("nosuch"), gFuncFactory));

    FuncMap map;
    RegisterFunc(String("mine"), MakeUserFunc, map);
    RegisterFunc(String("udf"), make_user_defined_func_int, map);
    RegisterFunc(String("alike"), MakeStandardLike, map);
    EXPECT_TRUE(UnRegisterFunc(String("mine"), map));
    EXPECT_TRUE(UnRegisterFunc(String("udf"), map)) << "a user-defined factory is dropped without a probe node";
    // The name is not a built-in and the map is a local one, yet the call throws, because the node
    // itself says that it is standard. The entry stays, so one of the three is left.
    EXPECT_THROW(UnRegisterFunc(String("alike"), map), xUDFError);
    EXPECT_EQ(1u, map.size());
    EXPECT_FALSE(UnRegisterFunc(String("mine"), map));
}

} // namespace
} // namespace qmx
