#include "engine/expr/Get_Param.h"

#include <string>
#include <vector>

#include "base/text/String.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/Environment.h"
#include "engine/expr/Name_List.h"
#include "engine/startup/EngineErrors.h"
#include "engine/startup/Variables.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

// The variable store for these tests: every lookup is recorded and answered with a
// new integer constant whose value tells the kind (1 system, 2 user).
struct VariableLog
{
    static std::vector<std::string> sCalls;

    static smart_ptr<I_ENode> System(Environment*, const String& name)
    {
        sCalls.push_back("system " + test::Narrow(name));
        return smart_ptr<I_ENode>(new ENode_Int(1));
    }
    static smart_ptr<I_ENode> User(Environment*, const String& name, bool warn)
    {
        sCalls.push_back("user " + test::Narrow(name) + (warn ? " warn" : ""));
        return smart_ptr<I_ENode>(new ENode_Int(2));
    }
};
std::vector<std::string> VariableLog::sCalls;

class VariableNames : public Name_List
{
public:
    void DumpOn(I_OStream& stream) override { print(stream, "VariableName_List"); }
};

class GetParamTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        VariableLog::sCalls.clear();
        internal::pGetSystemVariable = VariableLog::System;
        internal::pGetUserVariable = VariableLog::User;
    }
    void TearDown() override
    {
        internal::pGetSystemVariable = nullptr;
        internal::pGetUserVariable = nullptr;
    }
};

TEST_F(GetParamTest, AtSignsChooseTheSystemOrTheUserVariables)
{
    Environment environment{smart_ptr<I_DatabaseEx>()};
    environment.mDeclaredParams = new Environment::ParameterList(10, true);
    environment.mDeclaredParams->AddItem(smart_ptr<ENode_ParameterDef>(new ENode_ParameterDef(String("@x"))));
    smart_ptr<I_ENode> system = Get_Param(&environment, String("@@LastErrorNumber"));
    smart_ptr<I_ENode> user = Get_Param(&environment, String("@x"));
    ASSERT_TRUE(system);
    ASSERT_TRUE(user);
    EXPECT_EQ(1, system->long_val(0));
    EXPECT_EQ(2, user->long_val(0));
    EXPECT_EQ((std::vector<std::string>{"system @@LastErrorNumber", "user @x"}), VariableLog::sCalls);
}

TEST_F(GetParamTest, PlainNameIsLookedForUpTheParentsOnly)
{
    Environment outer{smart_ptr<I_DatabaseEx>()};
    Environment inner{smart_ptr<I_DatabaseEx>()};
    inner.mParent = &outer;
    EXPECT_FALSE(Get_Param(&inner, String("missing")));
    EXPECT_FALSE(Get_Param(nullptr, String("missing")));
    EXPECT_TRUE(VariableLog::sCalls.empty());
}

TEST_F(GetParamTest, ParamsResolveEveryNameInOrder)
{
    smart_ptr<VariableNames> names(new VariableNames());
    names->Add("@@ROWCOUNT");
    names->Add("@a");
    names->Add("@b");
    Environment environment{smart_ptr<I_DatabaseEx>()};
    smart_ptr<ENodeArray> nodes = Get_Params(&environment, smart_ptr<Name_List>(names.get()));
    ASSERT_TRUE(nodes);
    ASSERT_EQ(3u, nodes->get_Count());
    EXPECT_EQ(3u, nodes->get_Capacity());
    EXPECT_EQ(1, nodes->get_ItemAt(1)->long_val(0));
    EXPECT_EQ(2, nodes->get_ItemAt(3)->long_val(0));
    EXPECT_EQ((std::vector<std::string>{"system @@ROWCOUNT", "user @a", "user @b"}), VariableLog::sCalls);
}

TEST_F(GetParamTest, ParamsThrowForTheFirstNameThatResolvesToNothing)
{
    smart_ptr<VariableNames> names(new VariableNames());
    names->Add("@a");
    names->Add("total");
    names->Add("@b");
    Environment environment{smart_ptr<I_DatabaseEx>()};
    try
    {
        Get_Params(&environment, smart_ptr<Name_List>(names.get()));
        FAIL() << "no exception";
    }
    catch (const xDBError& e)
    {
        EXPECT_EQ(0x51500u, e.get_ErrorCode());
        EXPECT_EQ("total", test::Narrow(e.get_Param(1)));
    }
    EXPECT_EQ(std::vector<std::string>{"user @a"}, VariableLog::sCalls);
}

TEST_F(GetParamTest, WithoutAVariableStoreTheLookupThrows)
{
    internal::pGetSystemVariable = nullptr;
    internal::pGetUserVariable = nullptr;
    EXPECT_THROW(Get_Param(nullptr, String("@@LastErrorNumber")), xInternalError);
    EXPECT_THROW(Get_Param(nullptr, String("@u")), xInternalError);
}

} // namespace
} // namespace qmx
