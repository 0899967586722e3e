/*
 * Looks up, adds and clears user and system variables, which live in two global lists and hold a
 * separate value for each client. A lookup makes a missing variable and lists it, while adding
 * refuses a name its list already has. Which client's value is read or written depends on the
 * global client number, so tests set it before they touch a variable.
 */
#include "engine/expr/Variables.h"

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ClientID.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

// Each test starts with empty lists and client 0, and leaves them so.
class VariablesTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        Reset();
        mSavedWarningsMode = gWarningsMode;
    }
    void TearDown() override
    {
        Reset();
        gWarningsMode = mSavedWarningsMode;
    }
    // Runs before and after each test, because the lists and the client number are globals and
    // would carry over. A null list is the empty state; the first variable added makes the list.
    static void Reset()
    {
        gUserVariables = nullptr;
        gSysVariables = nullptr;
        SetClientID(0);
    }
    static smart_ptr<ENode_ParameterDef> Variable(const char* name)
    {
        return smart_ptr<ENode_ParameterDef>(new ENode_ParameterDef(String(name), nullptr, kParam_InOut));
    }
    static uint64_t Warnings() { return gKernelStatistics.Get(Kernel_Statistics::kWarnings); }

    int32_t mSavedWarningsMode = 0;
};

TEST_F(VariablesTest, AnUnknownUserVariableIsMadeNullListedAndWarnedAboutOnce)
{
    // The warnings log of this test: a fresh file in a fresh current folder.
    test::ScratchFolder folder("zk_variables_");
    ASSERT_TRUE(folder.ok());
    // Closes any log left open by earlier tests, so that the warning below goes to a new file in
    // the scratch folder.
    CloseEngineLogs();
    gWarningsMode = 1;
    const uint64_t before = Warnings();
    const smart_ptr<I_ENode> made = GetUserVariable(nullptr, String("@fresh"), true);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->is_null());
    ASSERT_TRUE(gUserVariables);
    ASSERT_EQ(1u, gUserVariables->get_Count());
    // The caller gets the very node the list holds, so assigning to it changes the variable
    // itself. List positions start at 1.
    EXPECT_EQ(made.get(), gUserVariables->get_ItemAt(1)->get_Param().get());
    EXPECT_EQ(kParam_InOut, gUserVariables->get_ItemAt(1)->get_Mode());
    EXPECT_EQ(before + 1, Warnings());

    EXPECT_EQ(made.get(), GetUserVariable(nullptr, String("@fresh"), true).get());
    GetUserVariable(nullptr, String("@quiet"), false);
    gWarningsMode = 0;
    GetUserVariable(nullptr, String("@off"), true);
    // Four lookups give one warning: the second finds @fresh, @quiet passes false, and @off runs
    // with mode 0. The last two are still made and listed, which brings the count to 3.
    EXPECT_EQ(before + 1, Warnings());
    EXPECT_EQ(3u, gUserVariables->get_Count());
    // The log has to be closed before it is read, so that its text is complete on disk.
    CloseEngineLogs();
    EXPECT_EQ("Warning : Uninitialized variable @fresh is used.\n",
              test::ReadUtf16TextFile(folder.get_Path() + "/" + folder.FindFile("Warnings_")));
}

TEST_F(VariablesTest, SystemVariablesComeFromTheirOwnListWithoutWarning)
{
    gWarningsMode = 1;
    const smart_ptr<ENode_ParameterDef> rows = Variable("@@ROWCOUNT");
    AddSysVariable(rows);
    const uint64_t before = Warnings();
    EXPECT_EQ(rows->get_Param().get(), GetSystemVariable(nullptr, String("@@ROWCOUNT")).get());
    const smart_ptr<I_ENode> made = GetSystemVariable(nullptr, String("@@other"));
    EXPECT_EQ(2u, gSysVariables->get_Count());
    EXPECT_EQ(made.get(), gSysVariables->get_ItemAt(2)->get_Param().get());
    EXPECT_EQ(before, Warnings());
    // A system lookup must leave the user list alone, not even making an empty one.
    EXPECT_FALSE(gUserVariables);
}

TEST_F(VariablesTest, ANameStandsOnceInEachListAndIsComparedWithItsCase)
{
    // "@a" and "@A" count as two names, unlike schema names, which ignore case. The system list
    // may have its own "@a" as well.
    AddUserVariable(Variable("@a"));
    AddUserVariable(Variable("@A"));
    AddSysVariable(Variable("@a"));
    try
    {
        AddUserVariable(Variable("@a"));
        FAIL() << "no exception";
    }
    catch (const xZelkovaError& e)
    {
        EXPECT_EQ(0x93501u, e.get_ErrorCode());
        EXPECT_EQ("@a", test::Narrow(e.get_Param(1)));
    }
    // The refused variable was not added, so the list still has its two entries.
    EXPECT_EQ(2u, gUserVariables->get_Count());
    EXPECT_EQ(1u, gSysVariables->get_Count());
}

TEST_F(VariablesTest, ADepartingClientsValuesGoWhileOthersStay)
{
    const smart_ptr<I_ENode> user = GetUserVariable(nullptr, String("@u"), false);
    const smart_ptr<ENode_ParameterDef> system = Variable("@@s");
    AddSysVariable(system);
    const smart_ptr<I_ENode> systemNode = system->get_Param();
    for (uint32_t client : {1u, 2u})
    {
        SetClientID(client);
        EXPECT_EQ(client, gClientID);
        // One node keeps a value per client: client 1 stores 10 here and client 2 stores 20.
        user->Assign(smart_ptr<I_ENode>(new ENode_Int(10 * client)));
        systemNode->Assign(smart_ptr<I_ENode>(new ENode_Int(client)));
    }
    OnClientDdestroy(1);
    SetClientID(2);
    EXPECT_EQ(20, user->long_val(0));
    SetClientID(1);
    EXPECT_TRUE(user->is_null());
    // The departure of client 1 clears its user value, which is null above, but its system value
    // of 1 remains.
    EXPECT_EQ(1, systemNode->long_val(0));
}

} // namespace
} // namespace qmx
