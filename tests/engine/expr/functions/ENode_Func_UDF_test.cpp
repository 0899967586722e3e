// Calls of user-defined functions: the node made by the database's registry hands
// the database, its lower-case name and its argument nodes to the installed hook for
// every value read, after giving the argument nodes the record, and reads the node
// the hook returns; no hook or no node reads as NULL.
#include "engine/expr/functions/ENode_Func_UDF.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/expr/BuiltinFuncs.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/Environment.h"
#include "engine/expr/FuncFactory.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeDatabaseEx.h"

namespace qmx
{
namespace
{

using test::Narrow;

// An argument that keeps the record it is positioned on.
class PositionedArg : public ENode
{
public:
    PositionedArg() : ENode(kNode_Other) {}
    void put_CurrentRecID(uint32_t recId) override { mRecId = recId; }
    // Stays 0 until the node is positioned, so the tests read records from 7 on to tell a
    // positioned argument from an untouched one.
    uint32_t mRecId = 0;
};

// What the hook was given in one call. The database pointer is not an owning one and serves only
// for comparison with the fixture's database.
struct HookCall
{
    I_DatabaseEx* database;
    std::string name;
    uint32_t argRecId;
    uint32_t argCount;
};

// The hook is a free function with no access to the fixture, so its log and the node it is to
// return are globals that SetUp resets for each test.
std::vector<HookCall> gCalls;
smart_ptr<I_ENode> gResult;

smart_ptr<I_ENode> RecordingHook(smart_ptr<I_DatabaseEx> database, String& name, smart_ptr<UDF_ArgArray> args)
{
    // Items count from 1, and the count is checked first so that an empty list is not indexed. An
    // argument of another class makes the cast null and is logged as record 0.
    const auto* first = args->get_Count() ? dynamic_cast<PositionedArg*>(args->get_ItemAt(1).get()) : nullptr;
    gCalls.push_back({database.get(), Narrow(name), first ? first->mRecId : 0, args->get_Count()});
    return gResult;
}

class UserFunctionCallTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        register_standart_funcs();
        mDatabase = new test::FakeDatabaseEx;
        gCalls.clear();
        gResult = nullptr;
        // The hook is a global pointer that outlives the test, so TearDown has to clear it again.
        pUDF_Execute = RecordingHook;
    }
    void TearDown() override
    {
        pUDF_Execute = nullptr;
        gResult = nullptr;
    }

    // "Twice(arg)" through the function factory, prepared in the database.
    smart_ptr<ENode_Func> PreparedCall(FuncFactory factory, const smart_ptr<I_ENode>& arg)
    {
        // Registered as "twice" but called as "Twice", so the lookup has to ignore case and the
        // node has to report the lower-case name.
        RegisterFunc(String("twice"), factory, *mDatabase->get_FuncFactory());
        smart_ptr<ENode_Func::ArgArray> args(new ENode_Func::ArgArray(1, true));
        args->AddItem(arg);
        // A second smart_ptr may be built from the raw pointer because the reference count is kept
        // in the object; the fixture and the call then share the database.
        const smart_ptr<ENode_Func> call = make_func("Twice", args, smart_ptr<I_DatabaseEx>(mDatabase.get()));
        // The environment ends with this function, before the call is read, so later reads cannot
        // go through it.
        Environment environment{smart_ptr<I_DatabaseEx>(mDatabase.get())};
        call->Preprocess(&environment);
        return call;
    }

    smart_ptr<test::FakeDatabaseEx> mDatabase;
};

TEST_F(UserFunctionCallTest, EveryReadRunsTheHookForThatRecordAndReadsItsResult)
{
    const smart_ptr<PositionedArg> arg(new PositionedArg());
    const smart_ptr<ENode_Func> call = PreparedCall(make_user_defined_func_int, smart_ptr<I_ENode>(arg.get()));
    EXPECT_STREQ("twice", call->get_NodeName());
    EXPECT_FALSE(call->get_IsStandard());
    EXPECT_FALSE(call->is_const()) << "the routine runs afresh for every value read";
    EXPECT_EQ(I_ENode::kResult_Int, call->get_ResultType());
    EXPECT_EQ(0, call->define_length(0));

    gResult = new ENode_Int(5);
    EXPECT_EQ(5, call->long_val(7));
    EXPECT_EQ(5, call->llong_val(8));
    EXPECT_DOUBLE_EQ(5.0, call->double_val(9));
    EXPECT_FALSE(call->is_null());
    // Three reads make three calls. Preparing the node, asking for its type, constness or length,
    // and is_null therefore leave the hook alone.
    ASSERT_EQ(3u, gCalls.size());
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(mDatabase.get(), gCalls[i].database);
        EXPECT_EQ("twice", gCalls[i].name);
        // Records 7, 8 and 9 were read in turn, so a position kept from an earlier read would show
        // here.
        EXPECT_EQ(7 + i, gCalls[i].argRecId) << "the argument is positioned before the routine runs";
        EXPECT_EQ(1u, gCalls[i].argCount);
    }
}

TEST_F(UserFunctionCallTest, NoResultOrANullResultIsNull)
{
    const smart_ptr<ENode_Func> call =
        PreparedCall(make_user_defined_func_str, smart_ptr<I_ENode>(new ENode_Int(1)));
    EXPECT_EQ(I_ENode::kResult_String, call->get_ResultType());

    gResult = new ENode_Str(String("abc"));
    const std::unique_ptr<String> text(call->str_val(0, -1));
    ASSERT_TRUE(text);
    EXPECT_EQ("abc", Narrow(*text));
    UChar buffer[8] = {};
    ASSERT_TRUE(call->str_val(0, buffer, 8));
    EXPECT_EQ("abc", Narrow(String(buffer)));

    // Two ways to reach NULL: the hook returns no node, or it returns a node whose own value is
    // NULL. Callers must see no difference between them.
    for (const smart_ptr<I_ENode>& result : {smart_ptr<I_ENode>(), smart_ptr<I_ENode>(new ENode_Null())})
    {
        gResult = result;
        EXPECT_EQ(0, call->long_val(0));
        EXPECT_TRUE(call->is_null());
        EXPECT_EQ(nullptr, std::unique_ptr<String>(call->str_val(0, -1)));
        // For NULL the buffer form returns a null pointer instead of the end of the text.
        EXPECT_EQ(nullptr, call->str_val(0, buffer, 8));
        EXPECT_TRUE(call->is_null());
    }

    pUDF_Execute = nullptr;
    // A usable result is set on purpose, so the NULL below can only come from the absent hook.
    gResult = new ENode_Int(5);
    EXPECT_EQ(0, call->long_val(0)) << "no hook installed";
    EXPECT_TRUE(call->is_null());
}

TEST_F(UserFunctionCallTest, EachFactoryGivesItsDeclaredResultTypeWhateverTheArguments)
{
    const struct
    {
        FuncFactory factory;
        I_ENode::ResultType type;
    } cases[] = {{make_user_defined_func_null, I_ENode::kResult_Unknown},
                 {make_user_defined_func_int, I_ENode::kResult_Int},
                 {make_user_defined_func_double, I_ENode::kResult_Double},
                 {make_user_defined_func_str, I_ENode::kResult_String},
                 {make_user_defined_func_datetime, I_ENode::kResult_DateTime},
                 {make_user_defined_func_date, I_ENode::kResult_Date},
                 {make_user_defined_func_time, I_ENode::kResult_Time}};
    for (const auto& c : cases)
    {
        const smart_ptr<ENode_Func> node(c.factory());
        // The same text argument goes to each factory; a type derived from the arguments would
        // come out as String for all of them.
        node->AddChild(smart_ptr<I_ENode>(new ENode_Str(String("text"))));
        EXPECT_EQ(c.type, node->get_ResultType());
        EXPECT_FALSE(node->get_IsStandard());
    }
}

TEST_F(UserFunctionCallTest, ABuiltInNameIsNeverReachedAsAUserFunction)
{
    // The name is put into the database's own registry as well, so both registries know it and the
    // built-in one has to win. The value 3 and the empty log show that abs itself ran.
    RegisterFunc(String("abs"), make_user_defined_func_int, *mDatabase->get_FuncFactory());
    smart_ptr<ENode_Func::ArgArray> args(new ENode_Func::ArgArray(1, true));
    args->AddItem(smart_ptr<I_ENode>(new ENode_Int(-3)));
    const smart_ptr<ENode_Func> call = make_func("ABS", args, smart_ptr<I_DatabaseEx>(mDatabase.get()));
    EXPECT_TRUE(call->get_IsStandard());
    EXPECT_EQ(3, call->long_val(0));
    EXPECT_TRUE(gCalls.empty());
}

} // namespace
} // namespace qmx
