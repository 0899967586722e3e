/*
 * Registers user-defined functions in the function registry of a fake database and checks what
 * lands there. A definition node takes a name and a declared return type, and its Register call
 * picks a factory by that type and stores it under the lower-cased name. The tests read the
 * registry back through the fixture's database to see which factory was stored, or that a refused
 * definition left the registry as it was. Refusals arrive as xUDFError carrying a code and the
 * function's name as parameter 1.
 */
#include "engine/sql/routines/Node_Function_Def.h"
#include "engine/sql/routines/Node_Block.h"

#include <cstdint>
#include <string>

#include "base/errors/xException.h"
#include "base/values/TypeCodes.h"
#include "engine/expr/BuiltinFuncs.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/FuncFactory.h"
#include "engine/expr/xUDFError.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeDatabaseEx.h"

namespace qmx
{
namespace
{

using test::Narrow;
using zsql::Node_Function_Def;

constexpr uint32_t kErrNotSupportedReturnType = 0x94501;
constexpr uint32_t kErrNameNotUnique = 0x94503;

class NodeFunctionDefTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        mDatabase = new test::FakeDatabaseEx();
    }

    // Builds the return type as a bare node with just the type code and length set. The length
    // stays 0 for types that need none; the VARCHAR case passes 10.
    static smart_ptr<ENode_TypeDef> Declared(uint32_t type, uint32_t length = 0)
    {
        smart_ptr<ENode_TypeDef> typeDef(new ENode_TypeDef());
        typeDef->mType = static_cast<int32_t>(type);
        typeDef->mLength = length;
        return typeDef;
    }

    FuncMap& Registry() { return *mDatabase->get_FuncFactory(); }

    smart_ptr<test::FakeDatabaseEx> mDatabase;
};

TEST_F(NodeFunctionDefTest, ReturnTypeChoosesTheFactoryOfItsResultType)
{
    struct Case
    {
        uint32_t type;
        uint32_t length;
        FuncFactory factory;
    };
    // Several types share one factory: boolean, long and object pointer all go to the int one, and
    // both datetime and timestamp to the datetime one.
    const Case cases[] = {
        {kTypeBoolean, 0, make_user_defined_func_int},        {kTypeLong, 0, make_user_defined_func_int},
        {kTypeObjectPtr, 0, make_user_defined_func_int},      {kTypeFloat, 0, make_user_defined_func_double},
        {kTypeDouble, 0, make_user_defined_func_double},      {kTypeVarChar, 10, make_user_defined_func_str},
        {kTypeText, 0, make_user_defined_func_str},           {kTypeDateTime, 0, make_user_defined_func_datetime},
        {kTypeTimeStamp, 0, make_user_defined_func_datetime}, {kTypeDate, 0, make_user_defined_func_date},
        {kTypeTime, 0, make_user_defined_func_time},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Each case registers the same name "f", which would be refused as taken if the entry of
        // the case before were still there.
        Registry().clear();
        Node_Function_Def("f", false, nullptr, Declared(c.type, c.length), nullptr).Register(mDatabase);
        ASSERT_EQ(1u, Registry().size());
        EXPECT_EQ(c.factory, Registry().at(String("f")));
    }
}

TEST_F(NodeFunctionDefTest, RegistersTheLowerCasedName)
{
    const Node_Function_Def def("Net_PRICE", false, nullptr, Declared(kTypeLong), nullptr);
    EXPECT_EQ("net_price", Narrow(def.get_RegistryName()));
    def.Register(mDatabase);
    EXPECT_EQ(1u, Registry().count(String("net_price")));
}

TEST_F(NodeFunctionDefTest, ReturnTypeWithoutAConstantIsRefusedWithTheName)
{
    for (const uint32_t type : {kTypeFixedBinary, kTypeVarBinary, kTypeBLOB, kTypePicture})
    {
        SCOPED_TRACE(type);
        try
        {
            Node_Function_Def("Blobby", false, nullptr, Declared(type), nullptr).Register(mDatabase);
            ADD_FAILURE() << "no constant of that type";
        }
        catch (const xUDFError& error)
        {
            EXPECT_EQ(kErrNotSupportedReturnType, error.get_ErrorCode());
            EXPECT_EQ("blobby", Narrow(error.get_Param(1)));
        }
        // The refusal must come before anything is stored, so the registry is still empty after
        // each type.
        EXPECT_TRUE(Registry().empty());
    }
    // A definition with no return type at all is refused with the same exception class.
    EXPECT_THROW(Node_Function_Def("f", false, nullptr, nullptr, nullptr).Register(mDatabase), xUDFError);
}

TEST_F(NodeFunctionDefTest, TakenNameIsRefusedAndKeepsTheFirstFactory)
{
    Node_Function_Def("total", false, nullptr, Declared(kTypeDouble), nullptr).Register(mDatabase);
    try
    {
        // "TOTAL" and "total" become the same key once lower-cased, so the second definition
        // collides although its spelling and return type differ. The double factory found
        // afterwards shows that the first entry was not overwritten.
        Node_Function_Def("TOTAL", false, nullptr, Declared(kTypeLong), nullptr).Register(mDatabase);
        FAIL() << "a registered name";
    }
    catch (const xUDFError& error)
    {
        EXPECT_EQ(kErrNameNotUnique, error.get_ErrorCode());
        EXPECT_EQ("total", Narrow(error.get_Param(1)));
    }
    ASSERT_EQ(1u, Registry().size());
    EXPECT_EQ(make_user_defined_func_double, Registry().at(String("total")));
}

TEST_F(NodeFunctionDefTest, NoDatabaseIsAnErrorNotACrash)
{
    EXPECT_THROW(Node_Function_Def("f", false, nullptr, Declared(kTypeLong), nullptr).Register(nullptr), xInternalError);
}

} // namespace
} // namespace qmx
