// IF, CASE, LOOP, WHILE, REPEAT, ITERATE and LEAVE built from routine text and run
// over a database: which branch runs, how often a body runs, what the signals end,
// and what reaches the caller's environment.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xZSQLException.h"
#include "base/io/I_Property.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/sql/routines/LoopExits.h"
#include "engine/sql/routines/Node_Loops.h"
#include "tests/engine/sql/routines/RoutineRunTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

class ControlFlowTest : public test::RoutineRunTest
{
protected:
    void SetUp() override
    {
        RoutineRunTest::SetUp();
        test::UserVariable("@n")->Assign(smart_ptr<I_ENode>(new ENode_Int(0)));
    }

    // The body block of a loop statement.
    static Node_Block* BodyOf(const smart_ptr<I_SqlNode>& statement)
    {
        smart_ptr<SqlNode> body;
        if (auto* node = dynamic_cast<Node_While*>(statement.get()))
            body = node->get_Body();
        else if (auto* repeat = dynamic_cast<Node_Repeat*>(statement.get()))
            body = repeat->get_Body();
        else if (auto* plain = dynamic_cast<Node_Loop*>(statement.get()))
            body = plain->get_Body();
        EXPECT_TRUE(body);
        return dynamic_cast<Node_Block*>(body.get());
    }

    // Puts a counter of the passes in @n first into the loop body.
    static void AddCounter(Node_Block* body)
    {
        ASSERT_NE(nullptr, body);
        body->get_ArrayOfStatements()->InsertAfterAt(smart_ptr<I_SqlNode>(new test::CountInVariable("@n")), 0);
    }

    // The body, from text whose first statement is a loop, with a counter in that loop.
    static smart_ptr<Node_Block> WithCounter(const std::string& text)
    {
        const smart_ptr<Node_Block> block = Build(text);
        AddCounter(BodyOf(block->get_ArrayOfStatements()->get_ItemAt(1)));
        return block;
    }

    void RunCounted(const std::string& text, SqlEnvironment& environment)
    {
        const smart_ptr<Node_Block> block = WithCounter(text);
        block->PreprocessSql(environment);
        block->ExecuteSql(environment, nullptr);
    }
    void RunCounted(const std::string& text)
    {
        SqlEnvironment environment = NewEnvironment();
        RunCounted(text, environment);
    }

    static void ExpectRefused(const char* word, const std::function<void()>& run)
    {
        try
        {
            run();
            ADD_FAILURE() << "ran";
        }
        catch (const xZSQL_Semantic& error)
        {
            EXPECT_EQ(0x55502u, error.get_ErrorCode());
            EXPECT_EQ(word, test::Narrow(error.get_Param(1)));
        }
    }
};

TEST_F(ControlFlowTest, TheFirstBranchWhoseConditionHoldsRunsAlone)
{
    struct Case
    {
        const char* statement;
        std::vector<int64_t> values;
    } cases[] = {
        {"IF 1 = 2 THEN INSERT INTO t VALUES (1); ELSEIF 2 = 2 THEN INSERT INTO t VALUES (2); "
         "ELSEIF 3 = 3 THEN INSERT INTO t VALUES (3); ELSE INSERT INTO t VALUES (4); END IF",
         {2}},
        {"IF 1 = 2 THEN INSERT INTO t VALUES (1); ELSE INSERT INTO t VALUES (4); INSERT INTO t VALUES (5); END IF",
         {4, 5}},
        {"IF 1 = 2 THEN INSERT INTO t VALUES (1); ELSEIF 1 > 2 THEN INSERT INTO t VALUES (2); END IF", {}},
        // A comparison with NULL is unknown and does not hold.
        {"IF @never_set = 1 THEN INSERT INTO t VALUES (1); ELSE INSERT INTO t VALUES (6); END IF", {6}},
        {"CASE 3 WHEN 1 THEN INSERT INTO t VALUES (1); WHEN 2 THEN INSERT INTO t VALUES (2); END CASE", {}},
        {"CASE 1 WHEN 1 THEN INSERT INTO t VALUES (1); WHEN 1 THEN INSERT INTO t VALUES (2); END CASE", {1}},
        {"CASE 2 WHEN 1 THEN INSERT INTO t VALUES (1); ELSE INSERT INTO t VALUES (8); END CASE", {8}},
        {"CASE CASE 2 WHEN 1 THEN 10 ELSE 2 END WHEN 2 THEN INSERT INTO t VALUES (7); END CASE", {7}},
        {"CASE WHEN 1 > 2 THEN INSERT INTO t VALUES (1); WHEN 2 > 1 THEN INSERT INTO t VALUES (3); "
         "ELSE INSERT INTO t VALUES (9); END CASE",
         {3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.statement);
        Run("BEGIN DELETE FROM t; END");
        Run(std::string("BEGIN ") + c.statement + " END");
        EXPECT_EQ(c.values, Values());
    }
}

TEST_F(ControlFlowTest, LoopBodiesRunAsTheirConditionsSay)
{
    struct Case
    {
        int64_t start;
        const char* loop;
        std::vector<int64_t> values;
    } cases[] = {
        {0, "WHILE @n < 3 DO INSERT INTO t VALUES (@n); END WHILE", {1, 2, 3}},
        {5, "WHILE @n < 3 DO INSERT INTO t VALUES (@n); END WHILE", {}},
        {0, "REPEAT INSERT INTO t VALUES (@n); UNTIL @n >= 3 END REPEAT", {1, 2, 3}},
        // The body of REPEAT runs once before the first test.
        {5, "REPEAT INSERT INTO t VALUES (@n); UNTIL @n >= 3 END REPEAT", {6}},
        // ITERATE ends the pass: WHILE and REPEAT test again, LOOP starts again.
        {0, "WHILE @n < 4 DO IF @n = 2 THEN ITERATE END IF INSERT INTO t VALUES (@n); END WHILE", {1, 3, 4}},
        {0, "REPEAT IF @n = 2 THEN ITERATE END IF INSERT INTO t VALUES (@n); UNTIL @n >= 3 END REPEAT", {1, 3}},
        {0,
         "LOOP IF @n = 2 THEN ITERATE END IF IF @n > 3 THEN LEAVE END IF INSERT INTO t VALUES (@n); END LOOP",
         {1, 3}},
        // The label plays no part: the innermost loop takes the signal.
        {0, "LOOP IF @n > 2 THEN LEAVE nowhere END IF INSERT INTO t VALUES (@n); END LOOP", {1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.loop);
        Run("BEGIN DELETE FROM t; END");
        test::UserVariable("@n")->Assign(smart_ptr<I_ENode>(new ENode_Int(c.start)));
        RunCounted(std::string("BEGIN ") + c.loop + " INSERT INTO t VALUES (100); END");
        std::vector<int64_t> expected = c.values;
        expected.push_back(100);
        EXPECT_EQ(expected, Values());
    }
}

TEST_F(ControlFlowTest, SignalsInNestedLoopsActOnTheInnermostLoop)
{
    // LEAVE lbl_outer ends the inner loop only: the outer one goes on after it.
    Run("BEGIN LOOP WHILE 1 = 1 DO LEAVE lbl_outer END WHILE INSERT INTO t VALUES (1); LEAVE END LOOP END");
    EXPECT_EQ((std::vector<int64_t>{1}), Values());

    // ITERATE lbl_outer restarts the inner loop, which counts its passes: the outer
    // body's first statement runs once.
    Run("BEGIN DELETE FROM t; END");
    const smart_ptr<Node_Block> block =
        Build("BEGIN LOOP INSERT INTO t VALUES (0); WHILE @n < 3 DO ITERATE lbl_outer END WHILE "
              "INSERT INTO t VALUES (@n); LEAVE END LOOP END");
    Node_Block* outer = BodyOf(block->get_ArrayOfStatements()->get_ItemAt(1));
    ASSERT_NE(nullptr, outer);
    AddCounter(BodyOf(outer->get_ArrayOfStatements()->get_ItemAt(2)));
    SqlEnvironment environment = NewEnvironment();
    block->PreprocessSql(environment);
    block->ExecuteSql(environment, nullptr);
    EXPECT_EQ((std::vector<int64_t>{0, 3}), Values());
}

TEST_F(ControlFlowTest, ABeginEndInALoopPassesLeaveAndRefusesIterate)
{
    Run("BEGIN LOOP INSERT INTO t VALUES (1); BEGIN LEAVE END INSERT INTO t VALUES (2); END LOOP "
        "INSERT INTO t VALUES (3); END");
    EXPECT_EQ((std::vector<int64_t>{1, 3}), Values());

    ExpectRefused("ITERATE", [&] { Run("BEGIN LOOP BEGIN ITERATE END END LOOP END"); });
}

TEST_F(ControlFlowTest, LeaveInABranchEndsTheBeginEndAroundIt)
{
    for (const char* text : {"BEGIN IF 1 = 1 THEN LEAVE END IF INSERT INTO t VALUES (1); END",
                             "BEGIN IF 1 = 1 THEN BEGIN LEAVE END END IF INSERT INTO t VALUES (1); END",
                             "BEGIN CASE WHEN 1 = 1 THEN LEAVE END CASE INSERT INTO t VALUES (1); END"})
    {
        SCOPED_TRACE(text);
        Run(text);
        EXPECT_TRUE(Values().empty());
    }
    // ITERATE in a branch outside any loop reaches the BEGIN ... END.
    ExpectRefused("ITERATE", [&] { Run("BEGIN IF 1 = 1 THEN ITERATE END IF END"); });
}

TEST_F(ControlFlowTest, ASignalThatEscapesTheBodyIsLeftToTheRunner)
{
    // A branch block of its own, as the statement runner would see it: no BEGIN ...
    // END takes the signal.
    test::TextRecognisers recognisers("IF 1 = 1 THEN LEAVE END IF");
    recognisers.Parser().statement_list();
    const smart_ptr<Node_Block> list = recognisers.TreeParser().statement_list(recognisers.Parser().getAST(), nullptr);
    SqlEnvironment environment = NewEnvironment();
    list->PreprocessSql(environment);
    EXPECT_THROW(list->ExecuteSql(environment, nullptr), xLeaveIssued);
}

TEST_F(ControlFlowTest, AnErrorEndsTheLoopAndReachesTheHandler)
{
    RunCounted("BEGIN LOOP INSERT INTO t VALUES (@n); IF @n = 2 THEN RAISE 50002; END IF END LOOP "
               "INSERT INTO t VALUES (100); EXCEPTION WHEN 50002 THEN INSERT INTO t VALUES (9); END");
    EXPECT_EQ((std::vector<int64_t>{1, 2, 9}), Values());
}

TEST_F(ControlFlowTest, TheCountsOfEveryPassReachTheCaller)
{
    SqlEnvironment environment = NewEnvironment();
    environment.mAffectedRecords = 10;
    RunCounted("BEGIN WHILE @n < 3 DO INSERT INTO t VALUES (@n); INSERT INTO t VALUES (0); END WHILE END", environment);
    EXPECT_EQ(16u, environment.mAffectedRecords);
}

} // namespace
} // namespace zsql
} // namespace qmx
