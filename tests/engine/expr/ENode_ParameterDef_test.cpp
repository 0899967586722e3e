/*
 * Exercises declared parameters and variables: how they take a value, whose value a read returns,
 * and how a name finds its declaration. Preprocess creates the data node behind a parameter, and
 * the mode decides whether that node holds a copy or follows the argument. A name starting with @
 * marks a user variable, whose value is chosen by the global gClientID; other names ignore it. The
 * last test resolves names through nested environments, from the inner one outwards.
 */
#include "engine/expr/ENode_ParameterDef.h"

#include <gtest/gtest.h>

#include "base/values/TypeCodes.h"
#include "engine/expr/ENode_Func.h"
#include "engine/expr/ENode_Indirect.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/Environment.h"
#include "engine/expr/Get_Param.h"
#include "engine/expr/Name_List.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ClientID.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

// Its argument plus one; counts its evaluations.
class AddOne : public ENode_Func
{
public:
    explicit AddOne(const smart_ptr<I_ENode>& arg) : ENode_Func(arg) { InitInfo("addone", 1, 1); }
    int32_t long_val(uint32_t recId) override
    {
        // Counting here shows whether a variable stored the result of the expression or evaluates
        // it again on later reads.
        ++mCalls;
        return ChildAt(1)->long_val(recId) + 1;
    }
    int mCalls = 0;
};

// Supplies an empty DumpOn so that the test can create a name list.
class Names : public Name_List
{
public:
    void DumpOn(I_OStream&) override {}
};

class ENode_ParameterDefTest : public test::ExprTest
{
protected:
    // gClientID is global, so a client left set by one test would change which value the next one
    // reads.
    void TearDown() override { gClientID = 0; }

    // Builds an INTEGER parameter without preprocessing it; a test that needs the data node has to
    // call Preprocess itself.
    static smart_ptr<ENode_ParameterDef> Make(const char* name, EProcedureParamInOut mode)
    {
        smart_ptr<ENode_TypeDef> type(new ENode_TypeDef);
        type->mType = static_cast<int32_t>(kTypeLong);
        type->mTypeName = String("INTEGER");
        return smart_ptr<ENode_ParameterDef>(new ENode_ParameterDef(name, type, mode));
    }
    static smart_ptr<I_ENode> Int(int64_t value) { return smart_ptr<I_ENode>(new ENode_Int(value)); }
};

TEST_F(ENode_ParameterDefTest, InCopiesTheArgumentWhileInOutFollowsIt)
{
    const smart_ptr<ENode_ParameterDef> in = Make("a", kParam_In);
    const smart_ptr<ENode_ParameterDef> inout = Make("b", kParam_InOut);
    EXPECT_FALSE(in->get_Data());
    in->Preprocess(nullptr);
    inout->Preprocess(nullptr);
    EXPECT_NE(nullptr, dynamic_cast<ENode_Int*>(in->get_Data().get())) << "IN owns a constant of its type";
    EXPECT_NE(nullptr, dynamic_cast<ENode_Indirect*>(inout->get_Data().get()));

    const smart_ptr<I_ENode> argument = Int(5);
    in->Assign(argument);
    inout->Assign(argument);
    // Changes the argument node itself after both assignments. The IN parameter keeps its copy of
    // 5, while the INOUT one is bound to the node and reads 9.
    argument->Assign(Int(9));
    EXPECT_EQ(5, in->long_val(0));
    EXPECT_EQ(9, inout->long_val(0));
}

TEST_F(ENode_ParameterDefTest, SelfIncrementIsEvaluatedOnce)
{
    const smart_ptr<ENode_ParameterDef> v = Make("@v", kParam_InOut);
    v->Preprocess(nullptr);
    v->Assign(Int(1));
    // next refers to v, so v must store 1 + 1 = 2 instead of binding to it. A binding would
    // recurse on the first read.
    smart_ptr<AddOne> next(new AddOne(smart_ptr<I_ENode>(v.get())));
    v->Assign(smart_ptr<I_ENode>(next.get()));
    EXPECT_EQ(1, next->mCalls);
    EXPECT_EQ(2, v->long_val(0));
    EXPECT_EQ(2, v->long_val(0));
    EXPECT_EQ(1, next->mCalls) << "the variable holds the result, not the expression";
}

TEST_F(ENode_ParameterDefTest, UserVariablesKeepOneValuePerClient)
{
    const smart_ptr<ENode_ParameterDef> u = Make("@u", kParam_InOut);
    gClientID = 1;
    // No Preprocess call comes first: under a client, the assignment itself is enough to give that
    // client a value.
    u->Assign(Int(4));
    gClientID = 2;
    // The result is dropped on purpose. The read makes client 2 use the variable, so that is_null
    // then speaks of its value and not of client 1's 4.
    u->long_val(0);
    EXPECT_TRUE(u->is_null()) << "client 2 starts from a fresh value";
    u->Assign(Int(8));
    gClientID = 1;
    EXPECT_EQ(4, u->long_val(0));
    EXPECT_FALSE(u->is_null());
    gClientID = 2;
    // Client 1 still had its 4 after client 2 stored 8, and now 8 is back: switching the id
    // switches values without losing either.
    EXPECT_EQ(8, u->long_val(0));

    // No client: one value for everyone, whatever was current last.
    const smart_ptr<ENode_ParameterDef> w = Make("@w", kParam_InOut);
    gClientID = 0;
    w->Preprocess(nullptr);
    w->Assign(Int(3));
    EXPECT_EQ(3, w->long_val(0));
    EXPECT_EQ(smart_ptr<I_ENode>(w.get()).get(), w->get_Param().get()) << "a user variable stands for itself";
}

TEST_F(ENode_ParameterDefTest, DestroyedClientsValueIsNeverSeenAgain)
{
    const smart_ptr<ENode_ParameterDef> u = Make("@u", kParam_InOut);
    gClientID = 1;
    u->Assign(Int(4));
    // Drops the 4 stored for client 1, because the same id can later be handed to another client.
    u->OnClientDestroy(1);
    gClientID = 0;
    u->Assign(Int(6)); // a data node still exists without a client
    EXPECT_EQ(6, u->long_val(0));
    gClientID = 1; // the id given to a new client
    u->long_val(0);
    // Neither the old 4 nor the 6 assigned without a client may reach the new client 1.
    EXPECT_TRUE(u->is_null());
}

TEST_F(ENode_ParameterDefTest, NameWithoutAtSignIgnoresTheClient)
{
    const smart_ptr<ENode_ParameterDef> x = Make("x", kParam_InOut);
    x->Preprocess(nullptr);
    gClientID = 1;
    x->Assign(Int(5));
    gClientID = 2;
    EXPECT_EQ(5, x->long_val(0));
    EXPECT_EQ(x->get_Data().get(), x->get_Param().get()) << "a routine variable stands for its data node";
}

TEST_F(ENode_ParameterDefTest, DumpShowsNameTypeAndMode)
{
    const smart_ptr<ENode_ParameterDef> p = Make("p", kParam_Out);
    // The 8 is the type code Make stores from kTypeLong, and the closing 2 is the mode,
    // kParam_Out.
    EXPECT_EQ("ParameterDef\n  p\n  Date Type:\n    DateType = 8\n      INTEGER\n  2\n", DumpOf(*p));
}

TEST_F(ENode_ParameterDefTest, GetParamPrefersTheInnerDeclaration)
{
    Environment outer{smart_ptr<I_DatabaseEx>()};
    Environment inner{smart_ptr<I_DatabaseEx>()};
    // The parent link is what lets a lookup in inner go on to the declarations of outer.
    inner.mParent = &outer;
    const smart_ptr<ENode_ParameterDef> outerP = Make("p", kParam_InOut);
    const smart_ptr<ENode_ParameterDef> innerP = Make("p", kParam_InOut);
    const smart_ptr<ENode_ParameterDef> onlyOuter = Make("q", kParam_InOut);
    // The checks below compare data nodes, which Preprocess creates, so this has to come before
    // the lookups.
    for (const auto& parameter : {outerP, innerP, onlyOuter})
        parameter->Preprocess(nullptr);
    outer.mDeclaredParams = new Environment::ParameterList(2, true);
    outer.mDeclaredParams->AddItem(outerP);
    outer.mDeclaredParams->AddItem(onlyOuter);
    inner.mDeclaredParams = new Environment::ParameterList(1, true);
    inner.mDeclaredParams->AddItem(innerP);

    EXPECT_EQ(innerP->get_Data().get(), Get_Param(&inner, String("p")).get());
    EXPECT_EQ(outerP->get_Data().get(), Get_Param(&outer, String("p")).get());
    // q is not declared in inner, so the lookup falls through to the parent.
    EXPECT_EQ(onlyOuter->get_Data().get(), Get_Param(&inner, String("q")).get());

    smart_ptr<Names> names(new Names());
    // p can be resolved, so the error has to come from the second name and carry it as its
    // parameter.
    names->Add(String("p"));
    names->Add(String("nosuch"));
    try
    {
        Get_Params(&inner, smart_ptr<Name_List>(names.get()));
        // Without this line the test would pass even if no error were thrown.
        FAIL() << "an unknown name";
    }
    catch (const xDBError& error)
    {
        EXPECT_EQ(0x51500u, error.get_ErrorCode());
        EXPECT_EQ("nosuch", test::Narrow(error.get_Param(1)));
    }
}

} // namespace
} // namespace qmx
