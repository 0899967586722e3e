/*
 * Checks the function that reports the record ID last inserted in a database. With no argument it
 * asks the database of the environment it was prepared in; with a name it looks among the
 * registered databases. In both cases the answer is fetched when a value is asked for, so a node
 * prepared once follows later changes, and a database that cannot be found raises its error then.
 */
#include "engine/expr/functions/ENode_Func_LastRecID.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/Environment.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"
#include "tests/support/FakeDatabaseEx.h"

namespace qmx
{
namespace
{

using test::Null;
using test::Str;
using test::TextOf;

class LastRecIDTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        mDatabase = new test::FakeDatabaseEx;
        // The lookup of "EXPR" below runs with no environment, so it can reach this database just
        // because it is registered here.
        mDatabase->Register();
    }

    smart_ptr<test::FakeDatabaseEx> mDatabase;
};

TEST_F(LastRecIDTest, WithoutAnArgumentReportsThePreparingDatabase)
{
    Environment environment(smart_ptr<I_DatabaseEx>(mDatabase.get()));
    const smart_ptr<I_ENode> node(new ENode_Func_LastRecID);
    node->Preprocess(&environment);
    EXPECT_EQ(0, node->long_val(0));
    EXPECT_FALSE(node->is_null());
    mDatabase->put_LastInserted_RecID(42);
    // The ID was put after Preprocess and after a first read of 0, so neither may keep the value.
    EXPECT_EQ(42, node->long_val(0));
    EXPECT_EQ("42", TextOf(*node, 10));
    // A signed 32-bit value, widened with its sign.
    mDatabase->put_LastInserted_RecID(0xFFFFFFFFu);
    EXPECT_EQ(-1, node->long_val(0));
    EXPECT_EQ(-1, node->llong_val(0));
    EXPECT_FALSE(node->is_null());
}

TEST_F(LastRecIDTest, ANameIsLookedUpAmongTheOpenDatabasesAtEachEvaluation)
{
    mDatabase->put_LastInserted_RecID(7);
    const smart_ptr<I_ENode> node(new ENode_Func_LastRecID(Str("EXPR")));
    node->Preprocess(nullptr);
    EXPECT_EQ(7, node->long_val(0));
    EXPECT_EQ(7, node->llong_val(0));

    struct Case
    {
        smart_ptr<I_ENode> name;
        const char* reported;
    };
    // A name that matches nothing is reported as given; a NULL name is reported as an empty text.
    for (const Case& item : {Case{Str("nosuchdb"), "nosuchdb"}, Case{Null(), ""}})
    {
        const smart_ptr<I_ENode> missing(new ENode_Func_LastRecID(item.name));
        // Outside the try block: preparing with an unknown name must succeed, and the error is due
        // at the evaluation.
        missing->Preprocess(nullptr);
        try
        {
            missing->long_val(0);
            FAIL() << "no such database";
        }
        catch (const xDBError& error)
        {
            EXPECT_EQ(0x51504u, error.get_ErrorCode());
            // The first parameter of the error carries the name that was looked for.
            EXPECT_EQ(item.reported, test::Narrow(error.get_Param(1)));
        }
    }
    // Without a database to prepare in, none is there either.
    const smart_ptr<I_ENode> unprepared(new ENode_Func_LastRecID);
    unprepared->Preprocess(nullptr);
    // With neither a name nor an environment the evaluation throws instead of giving 0 or NULL.
    EXPECT_THROW(unprepared->long_val(0), xDBError);

    const ENode_Func_LastRecID empty;
    EXPECT_STREQ("Last_RecID", empty.get_NodeName());
    EXPECT_EQ(0u, empty.get_MinArgs());
    EXPECT_EQ(1u, empty.get_MaxArgs());
}

} // namespace
} // namespace qmx
