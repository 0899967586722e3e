// Statement blocks built from routine text and run over a database in RAM: the
// statements run in order in environments of their own, their counts, cursors and
// flags reach the caller's environment, LEAVE and ITERATE end or refuse blocks by
// their place, errors go to the EXCEPTION section, and the definitions a block holds
// (arguments, declared variables and cursors) keep their names unique.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xZSQLException.h"
#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/Get_Param.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/routines/LoopExits.h"
#include "engine/sql/routines/Node_Block.h"
#include "engine/sql/routines/Node_EcxeptionWhen.h"
#include "engine/sql/routines/Node_RaiseError.h"
#include "tests/engine/sql/routines/RoutineRunTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using BlockRunTest = test::RoutineRunTest;

TEST_F(BlockRunTest, StatementsRunInOrderAndTheirCountsAddUp)
{
    SqlEnvironment environment = NewEnvironment();
    // Starts above zero to show that the block adds to the caller's count and does not replace it:
    // 4, plus two inserts in the outer block, plus one in the nested block, gives 7.
    environment.mAffectedRecords = 4;
    Run("BEGIN INSERT INTO t VALUES (1); INSERT INTO t VALUES (2); BEGIN INSERT INTO t VALUES (3); END END",
        environment);
    EXPECT_EQ((std::vector<int64_t>{1, 2, 3}), Values());
    EXPECT_EQ(7u, environment.mAffectedRecords);
    // Each statement named t: the caller's list holds it once.
    EXPECT_EQ(1u, environment.mUsedObjects->get_Count());
}

TEST_F(BlockRunTest, TheCallerKeepsTheCursorOfTheLastStatement)
{
    SqlEnvironment environment = NewEnvironment();
    Run("BEGIN INSERT INTO t VALUES (1); SELECT a FROM t; END", environment);
    ASSERT_TRUE(environment.mCursor);
    EXPECT_EQ(1u, environment.mCursor->get_RecordCount());

    // The last statement decides even when it yields no cursor. The cursor of this SELECT is not
    // passed on, and the one the first run left in the same environment is dropped as well.
    Run("BEGIN SELECT a FROM t; INSERT INTO t VALUES (2); END", environment);
    EXPECT_FALSE(environment.mCursor);
}

TEST_F(BlockRunTest, AnEmptyBlockLeavesTheCallerAlone)
{
    SqlEnvironment environment = NewEnvironment();
    Run("BEGIN SELECT a FROM t; END", environment);
    // Holding the cursor here keeps it alive, so the comparison after the second run cannot match
    // a new cursor that happens to get the same address.
    const smart_ptr<I_Cursor> cursor = environment.mCursor;
    // Values other than zero, so that a block which resets the count or the flags instead of
    // leaving them would be noticed.
    environment.mAffectedRecords = 3;
    environment.mQueryFlags = 2;
    Run("BEGIN END", environment);
    EXPECT_EQ(cursor, environment.mCursor);
    EXPECT_EQ(3u, environment.mAffectedRecords);
    EXPECT_EQ(2u, environment.mQueryFlags);
}

TEST_F(BlockRunTest, LeaveEndsTheFirstBlockWhoseUpperBlockIsAbsentOrReal)
{
    // In these texts the INSERT that follows LEAVE is a statement of its own, and its value must
    // be absent from the expected rows.
    struct Case
    {
        const char* text;
        std::vector<int64_t> values;
    } cases[] = {
        {"BEGIN LEAVE INSERT INTO t VALUES (1); END", {}},
        {"BEGIN INSERT INTO t VALUES (1); LEAVE INSERT INTO t VALUES (2); END", {1}},
        // A nested BEGIN ... END in a BEGIN ... END ends alone.
        {"BEGIN BEGIN INSERT INTO t VALUES (1); LEAVE INSERT INTO t VALUES (2); END INSERT INTO t VALUES (3); END",
         {1, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The cases share table t, so each one starts by emptying it; otherwise the rows of the
        // case before would be counted too.
        Run("BEGIN DELETE FROM t; END");
        Run(c.text);
        EXPECT_EQ(c.values, Values());
    }
}

TEST_F(BlockRunTest, IterateThatReachesABeginEndIsRefused)
{
    try
    {
        Run("BEGIN INSERT INTO t VALUES (1); ITERATE INSERT INTO t VALUES (2); END");
        // Reached only when nothing was thrown. It records a failure and goes on, so the check of
        // the rows below still runs.
        ADD_FAILURE() << "ran";
    }
    catch (const xZSQL_Semantic& error)
    {
        EXPECT_EQ(0x55502u, error.get_ErrorCode());
        EXPECT_EQ("ITERATE", test::Narrow(error.get_Param(1)));
    }
    // The row inserted before the ITERATE is there and stays there: the refusal comes while the
    // block runs, not when it is built or prepared, and it undoes nothing.
    EXPECT_EQ((std::vector<int64_t>{1}), Values());
}

TEST_F(BlockRunTest, AHandledErrorEndsTheBlockNormally)
{
    // RAISE cuts off the second INSERT, and the matching WHEN branch adds 9, so the rows are 1 and
    // 9. Run returns without an exception because the branch has dealt with the error.
    Run("BEGIN INSERT INTO t VALUES (1); RAISE 50001, 'boom'; INSERT INTO t VALUES (2); "
        "EXCEPTION WHEN 50001 THEN INSERT INTO t VALUES (9); END");
    EXPECT_EQ((std::vector<int64_t>{1, 9}), Values());
    // The digits after RAISE are read as hexadecimal: 50001 in the text is the code 0x50001, just
    // as 50FFF in the next test is 0x50FFF.
    EXPECT_EQ(0x50001, SystemLong("@@LastErrorNumber"));
}

TEST_F(BlockRunTest, AnErrorThatNoBranchListsLeavesTheBlock)
{
    try
    {
        Run("BEGIN RAISE 50FFF, 'disk full'; INSERT INTO t VALUES (2); "
            "EXCEPTION WHEN 50001 THEN INSERT INTO t VALUES (9); END");
        ADD_FAILURE() << "ran";
    }
    catch (const xUserError& error)
    {
        EXPECT_EQ(0x50FFFu, error.get_ErrorCode());
        EXPECT_EQ("disk full", test::Narrow(error.get_ErrorString()));
    }
    EXPECT_TRUE(Values().empty());
    // The error number is recorded even when no branch takes the error and it leaves the block as
    // an exception.
    EXPECT_EQ(0x50FFF, SystemLong("@@LastErrorNumber"));
}

TEST_F(BlockRunTest, ABlockThatWasNeverPreparedRefusesToRun)
{
    // Build stops short of preparing the block. PreprocessSql has to come before ExecuteSql;
    // without it the block throws before its first statement runs, which is why the table stays
    // empty.
    const smart_ptr<Node_Block> block = Build("BEGIN INSERT INTO t VALUES (1); END");
    SqlEnvironment environment = NewEnvironment();
    EXPECT_THROW(block->ExecuteSql(environment, nullptr), xInternalError);
    EXPECT_TRUE(Values().empty());
}

// Makes one definition for each name and does not look for repeats, because a repeated name must
// get as far as the block for the tests to see it refused.
smart_ptr<ParameterDefArray> Parameters(std::initializer_list<const char*> names)
{
    const smart_ptr<ParameterDefArray> parameters(new ParameterDefArray(10, true));
    for (const char* name : names)
        parameters->AddItem(smart_ptr<ENode_ParameterDef>(new ENode_ParameterDef(String(name), nullptr, kParam_InOut)));
    return parameters;
}

// Expects the action to fail with the code for a name already taken and with that name as the
// first parameter. An exception of an unrelated type is not caught here and fails the calling
// test.
void ExpectNameRefused(const char* name, const std::function<void()>& run)
{
    try
    {
        run();
        ADD_FAILURE() << "accepted";
    }
    catch (const xZelkovaError& error)
    {
        EXPECT_EQ(0x93501u, error.get_ErrorCode());
        EXPECT_EQ(name, test::Narrow(error.get_Param(1)));
    }
}

TEST_F(BlockRunTest, ArgumentsAndVariablesShareOneNameSpace)
{
    const smart_ptr<Node_Block> block(new Node_Block());
    ExpectNameRefused("p", [&] { block->put_ArgumentDeclarations(Parameters({"p", "q", "p"})); });
    // The list is refused as a whole: p and q stand before the repeated p, yet neither of them is
    // kept.
    EXPECT_EQ(0u, block->get_ArgumentCount());
    EXPECT_FALSE(block->get_Definitions());

    // Names are compared with their case, so p and P count as two arguments.
    const smart_ptr<ParameterDefArray> arguments = Parameters({"p", "P"});
    block->put_ArgumentDeclarations(arguments);
    EXPECT_EQ(2u, block->get_ArgumentCount());
    // The block holds the very array it was given, not a copy of it.
    EXPECT_EQ(arguments, block->get_Definitions());
    // A variable cannot take the name of an argument, because both end up in one list. The count
    // of 3 below is made up of p, P and v.
    ExpectNameRefused("p", [&] { block->put_VariableDefinition(Parameters({"p"})->get_ItemAt(1)); });
    block->put_VariableDefinition(Parameters({"v"})->get_ItemAt(1));
    EXPECT_EQ(3u, block->get_Definitions()->get_Count());

    // A block without argument declarations accepts variables too, and refuses a repeated one in
    // the same way.
    const smart_ptr<Node_Block> bare(new Node_Block());
    bare->put_VariableDefinition(Parameters({"v"})->get_ItemAt(1));
    ExpectNameRefused("v", [&] { bare->put_VariableDefinition(Parameters({"v"})->get_ItemAt(1)); });
    bare->put_CursorDefinition(CursorDef(String("c"), nullptr));
    ExpectNameRefused("c", [&] { bare->put_CursorDefinition(CursorDef(String("c"), nullptr)); });
    // The refused second c was not added. Cursor definitions have a list of their own, apart from
    // the one for arguments and variables.
    EXPECT_EQ(1u, bare->get_CursorDefinitions()->get_Count());
}

TEST_F(BlockRunTest, ACallMustGiveAsManyArgumentsAsAreDeclared)
{
    // Builds n integer nodes with the values 10, 20, 30 and so on, so that a value tells which
    // position it came from.
    const auto arguments = [](int n)
    {
        const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> values(
            new ArrayOfSmartPtrs<smart_ptr<I_ENode>>(10, true));
        for (int i = 1; i <= n; ++i)
            values->AddItem(smart_ptr<I_ENode>(new ENode_Int(10 * i)));
        return values;
    };
    // With nothing declared the count is not enforced: two values and a null list are both
    // accepted without an error.
    const smart_ptr<Node_Block> none(new Node_Block());
    none->put_ArgumentDefinitions(arguments(2));
    none->put_ArgumentDefinitions(nullptr);

    const smart_ptr<Node_Block> two(new Node_Block());
    two->put_ArgumentDeclarations(Parameters({"p", "q"}));
    SqlEnvironment environment = NewEnvironment();
    // Done before any value is bound, since a parameter definition gets its value holder when it
    // is prepared.
    two->PreprocessSql(environment);
    struct Case
    {
        int given;
        uint32_t code;
    } cases[] = {{0, 0x21501}, {1, 0x21501}, {3, 0x21502}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.given);
        try
        {
            // A null list stands for a call without arguments, which against two declared ones is
            // refused like a list of one.
            two->put_ArgumentDefinitions(c.given == 0 ? nullptr : arguments(c.given));
            ADD_FAILURE() << "bound";
        }
        catch (const xCardinalitySQLError& error)
        {
            EXPECT_EQ(c.code, error.get_ErrorCode());
        }
    }
    // The refused calls leave the block usable: the right count still binds afterwards, and by
    // position, 10 to p and 20 to q.
    two->put_ArgumentDefinitions(arguments(2));
    EXPECT_EQ(10, two->get_Definitions()->get_ItemAt(1)->llong_val(0));
    EXPECT_EQ(20, two->get_Definitions()->get_ItemAt(2)->llong_val(0));
}

// A declaration as the block sees one: after its own preparation it registers the
// variable "v". `sawItself` records whether v was visible while it was prepared.
class DeclareV : public SqlNode, public I_BlockDeclaration
{
public:
    void PreprocessSql(SqlEnvironment& environment) override
    {
        sawItself = Get_Param(&environment, String("v")) != nullptr;
        // The variable gets its value holder, as a DECLARE's preparation gives it.
        mDefinition->Preprocess(&environment);
    }
    void DeclareIn(Node_Block& block) override { block.put_VariableDefinition(mDefinition); }

    // Starts as true, so the test can only see false if PreprocessSql ran and did not find v.
    bool sawItself = true;

private:
    // One object serves both methods: PreprocessSql prepares it, and DeclareIn then hands the same
    // one to the block.
    const smart_ptr<ENode_ParameterDef> mDefinition{new ENode_ParameterDef(String("v"), nullptr, kParam_InOut)};
};

// Records whether v can be found where it is prepared.
class LooksForV : public SqlNode
{
public:
    void PreprocessSql(SqlEnvironment& environment) override
    {
        found = Get_Param(&environment, String("v")) != nullptr;
    }
    // Starts as false, so true proves that the lookup ran and found v.
    bool found = false;
};

TEST_F(BlockRunTest, ADeclarationIsSeenOnlyByTheStatementsAfterIt)
{
    const smart_ptr<LooksForV> before(new LooksForV());
    const smart_ptr<DeclareV> declaration(new DeclareV());
    const smart_ptr<LooksForV> after(new LooksForV());
    const smart_ptr<LooksForV> nested(new LooksForV());

    const smart_ptr<Node_Block> block(new Node_Block());
    const smart_ptr<Node_Block> inner(new Node_Block());
    const smart_ptr<SqlStatementArray> innerStatements(new SqlStatementArray(10, true));
    innerStatements->AddItem(smart_ptr<I_SqlNode>(nested));
    inner->put_ArrayOfStatements(innerStatements);
    // No parser builds this tree, so the link to the enclosing block has to be set by hand.
    inner->put_UpperBlock(block);
    const smart_ptr<SqlStatementArray> statements(new SqlStatementArray(10, true));
    // The order of this list is what the test is about: one lookup ahead of the declaration, one
    // after it, and one inside a nested block after it. The conversions give the braced list a
    // single element type.
    for (const smart_ptr<I_SqlNode>& statement : {smart_ptr<I_SqlNode>(before), smart_ptr<I_SqlNode>(declaration),
                                                  smart_ptr<I_SqlNode>(after), smart_ptr<I_SqlNode>(inner)})
        statements->AddItem(statement);
    block->put_ArrayOfStatements(statements);

    SqlEnvironment environment = NewEnvironment();
    // Preparation alone settles which names are visible, so the block is never executed here.
    block->PreprocessSql(environment);
    EXPECT_FALSE(before->found);
    EXPECT_FALSE(declaration->sawItself);
    EXPECT_TRUE(after->found);
    EXPECT_TRUE(nested->found);
    ASSERT_TRUE(block->get_Definitions());
    EXPECT_EQ(1u, block->get_Definitions()->get_Count());
    // One environment for each direct statement: before, declaration, after and inner. The
    // statement inside the inner block is not counted here.
    EXPECT_EQ(4u, block->get_Environments()->get_Count());
}

TEST_F(BlockRunTest, TheDumpShowsTheKindTheUpperLinkTheStatementsAndTheHandler)
{
    const smart_ptr<Node_Block> block = Build("BEGIN BEGIN LEAVE END EXCEPTION WHEN a THEN END");
    // The dump is compared letter by letter, the spelling of its headings included. Each level
    // indents by two spaces. The nested BEGIN ... END reports an upper block, while the block made
    // for the THEN branch reports that it is not a real one and has none.
    EXPECT_EQ("Begin .. END Block\n"
              "  no upper block\n"
              "  Begin .. END Block\n"
              "    have upper block\n"
              "    Procedure: Leave\n"
              "  Ecxeptons Catch Block\n"
              "    when\n"
              "      ErrorCode_List\n"
              "        a\n"
              "    then\n"
              "      Begin .. END Block\n"
              "        not real begin end block\n"
              "        no upper block\n",
              DumpOf(*block));
}

} // namespace
} // namespace zsql
} // namespace qmx
