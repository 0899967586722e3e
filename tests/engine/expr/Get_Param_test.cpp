/*
 * Checks how a name becomes a parameter or variable node. A name with @@ is sought in
 * gSysVariables and one with @ in gUserVariables, and a name not yet there is added; a plain name
 * is sought through the Environment and its parents and may give null. Get_Params does this for a
 * whole list and throws at the first name that gives nothing. Both variable lists are globals, so
 * the fixture clears them around each test.
 */
#include "engine/expr/Get_Param.h"

#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/Environment.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/Variables.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

class VariableNames : public Name_List
{
public:
    void DumpOn(I_OStream& stream) override { print(stream, "VariableName_List"); }
};

// Each test starts with empty variable lists and leaves none behind.
class GetParamTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        // Null, not an empty list, so a test can also see that a lookup created no list at all.
        gUserVariables = nullptr;
        gSysVariables = nullptr;
    }
    void TearDown() override
    {
        gUserVariables = nullptr;
        gSysVariables = nullptr;
    }

    static bool Lists(const smart_ptr<VariableList>& list, const char* name)
    {
        if (!list)
            return false;
        // List positions run from 1 up to and including the count.
        for (uint32_t i = 1; i <= list->get_Count(); ++i)
            if (list->get_ItemAt(i)->get_Name() == name)
                return true;
        return false;
    }
};

TEST_F(GetParamTest, AtSignsChooseTheSystemOrTheUserVariables)
{
    const smart_ptr<ENode_ParameterDef> lastError(new ENode_ParameterDef(String("@@LastErrorNumber"), nullptr, kParam_InOut));
    AddSysVariable(lastError);
    Environment environment{smart_ptr<I_DatabaseEx>()};
    environment.mDeclaredParams = new Environment::ParameterList(10, true);
    const smart_ptr<ENode_ParameterDef> declared(new ENode_ParameterDef(String("@x")));
    environment.mDeclaredParams->AddItem(declared);

    // The lookup returns the node held by the definition, not the definition that was added.
    EXPECT_EQ(lastError->get_Param().get(), Get_Param(&environment, String("@@LastErrorNumber")).get());
    const smart_ptr<I_ENode> user = Get_Param(&environment, String("@x"));
    ASSERT_TRUE(user);
    EXPECT_NE(declared.get(), user.get()); // an at-sign name never looks at declarations
    EXPECT_TRUE(Lists(gUserVariables, "@x"));
    EXPECT_TRUE(user->is_null());
    // The second lookup finds the variable made by the first, so the node is the same and the
    // count stays 1.
    EXPECT_EQ(user.get(), Get_Param(&environment, String("@x")).get());
    EXPECT_EQ(1u, gUserVariables->get_Count());
}

TEST_F(GetParamTest, PlainNameIsLookedForUpTheParentsOnly)
{
    Environment outer{smart_ptr<I_DatabaseEx>()};
    Environment inner{smart_ptr<I_DatabaseEx>()};
    inner.mParent = &outer;
    EXPECT_FALSE(Get_Param(&inner, String("missing")));
    EXPECT_FALSE(Get_Param(nullptr, String("missing")));
    // Unlike an at-sign name, a plain name that is not found creates no variable.
    EXPECT_FALSE(gUserVariables);
    EXPECT_FALSE(gSysVariables);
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
    EXPECT_TRUE(Lists(gSysVariables, "@@ROWCOUNT"));
    EXPECT_FALSE(Lists(gSysVariables, "@a"));
    EXPECT_TRUE(Lists(gUserVariables, "@a"));
    EXPECT_TRUE(Lists(gUserVariables, "@b"));
    // Item 3 is the last name, "@b"; looking it up again gives the node already in the array.
    EXPECT_EQ(Get_Param(&environment, String("@b")).get(), nodes->get_ItemAt(3).get());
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
    // Names are resolved from first to last and nothing is undone: "@a" was created before "total"
    // failed and stays, while "@b" was never reached.
    EXPECT_TRUE(Lists(gUserVariables, "@a"));
    EXPECT_FALSE(Lists(gUserVariables, "@b"));
}

} // namespace
} // namespace qmx
