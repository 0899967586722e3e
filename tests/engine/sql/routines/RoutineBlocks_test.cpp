// Variables, assignments and procedure cursors inside BEGIN ... END blocks, built
// from their text, prepared and run the way a routine body is, with their effects
// seen through the rows that the blocks' INSERTs leave in the table log(n, s).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "engine/sql/routines/Node_Block.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"
#include "tests/engine/sql/routines/VariablesRunTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using Strings = std::vector<std::string>;

// Keeps the prepared block and its environment between calls, so a test can run the same block
// more than once and see what carries over from one run to the next.
class RoutineBlocksTest : public test::VariablesRunTest
{
protected:
    void TearDown() override
    {
        // The order matters: the prepared block and then its environment are released while the
        // database still exists, and the base class takes that down last.
        mBlock = nullptr;
        mEnvironment.reset();
        VariablesRunTest::TearDown();
    }

    // Builds the BEGIN ... END of the text as a routine body and prepares it.
    void Prepare(const std::string& text)
    {
        test::TextRecognisers recognisers(text);
        recognisers.Parser().compound_statement();
        mBlock = recognisers.TreeParser().compound_statement(recognisers.Parser().getAST(), nullptr);
        mEnvironment = std::make_unique<SqlEnvironment>(smart_ptr<I_SqlDatabaseEx>(mDatabase.get()), String("q"),
                                                        nullptr);
        mBlock->PreprocessSql(*mEnvironment);
    }
    // Executes the block without preparing it again, so variables and cursors are those the last
    // run left. Prepare must have succeeded first.
    void RunAgain() { mBlock->ExecuteSql(*mEnvironment, nullptr); }
    void Run(const std::string& text)
    {
        Prepare(text);
        RunAgain();
    }

    // Gives each row as "n,s", with NULL written out. The query has no ORDER BY, so the expected
    // lists rely on rows coming back in the order they were inserted.
    Strings Log() { return Rows("SELECT n, s FROM log"); }

    smart_ptr<Node_Block> mBlock;
    std::unique_ptr<SqlEnvironment> mEnvironment;
};

// One DEFAULT serves both names of a DECLARE, so v2 starts at 10 while txt is null. Then v1
// becomes 11, v2 becomes 22 and txt takes 'two' from the subquery. The row where a = 3 fills both
// variables, and the query for a = 9 finds no row, which is no error but sets both to NULL.
TEST_F(RoutineBlocksTest, DeclaredVariablesTakeAssignmentsAndQueryRows)
{
    Run("BEGIN "
        "  DECLARE v1, v2 INTEGER DEFAULT 10; "
        "  DECLARE txt VARCHAR(20); "
        "  INSERT INTO log (n, s) VALUES (v2, txt); "
        "  SET v1 = v1 + 1; "
        "  v2 := v1 * 2; "
        "  SET txt = (SELECT b FROM t WHERE a = 2); "
        "  INSERT INTO log (n, s) VALUES (v2, txt); "
        "  SET v1, txt = SELECT a, b FROM t WHERE a = 3; "
        "  INSERT INTO log (n, s) VALUES (v1, txt); "
        "  SET v1, txt = SELECT a, b FROM t WHERE a = 9; "
        "  INSERT INTO log (n, s) VALUES (v1, txt); "
        "  SET @blockvar = v2; "
        "END");
    EXPECT_EQ((Strings{"10,NULL", "22,two", "3,three", "NULL,NULL"}), Log());
    // The user variable outlives the block and can be read by a later query. WHERE a = 1 keeps
    // that to a single row.
    EXPECT_EQ(Strings{"22"}, Rows("SELECT @blockvar FROM t WHERE a = 1"));
}

// The default is applied by Prepare and not by each run: the first run logs 5 and leaves k at 6,
// and the second logs that 6.
TEST_F(RoutineBlocksTest, AVariableKeepsItsValueFromOneRunOfItsBlockToTheNext)
{
    Prepare("BEGIN DECLARE k INTEGER DEFAULT 5; INSERT INTO log (n, s) VALUES (k, 'run'); SET k = k + 1; END");
    RunAgain();
    RunAgain();
    EXPECT_EQ((Strings{"5,run", "6,run"}), Log());
}

TEST_F(RoutineBlocksTest, ADeclarationInALoopBodyGivesItsDefaultOnlyOnce)
{
    // Each pass runs the same prepared body: the DECLARE does nothing when it runs,
    // so a pass sees what the pass before assigned, and a cursor fetched pass by
    // pass moves on.
    Run("BEGIN "
        "  DECLARE i INTEGER DEFAULT 0; "
        "  DECLARE cs VARCHAR(20); "
        "  DECLARE c CURSOR FOR SELECT b FROM t ORDER BY a; "
        "  OPEN c; "
        "  WHILE i < 3 DO "
        "    DECLARE k INTEGER DEFAULT 5; "
        "    FETCH c INTO cs; "
        "    INSERT INTO log (n, s) VALUES (k, cs); "
        "    SET k = k + 1; "
        "    SET i = i + 1; "
        "    IF i < 3 THEN FETCH NEXT c INTO cs; END IF "
        "  END WHILE "
        "END");
    // A FETCH without a direction reads the current row and does not move: FETCH NEXT at the end
    // of pass one steps to 'two', and the plain FETCH of pass two reads 'two' again. The test i <
    // 3 keeps the last pass from stepping beyond the third row, which would be an error.
    EXPECT_EQ((Strings{"5,one", "6,two", "7,three"}), Log());
}

// The cursor runs in descending order, so its rows are 3, 2, 1: LAST gives 1, and ABSOLUTE 2 after
// reopening gives 2. The nested block uses the outer cursor and its position, so PRIOR steps from
// 2 back to 3.
TEST_F(RoutineBlocksTest, ACursorIsOpenedFetchedClosedAndOpenedAgain)
{
    Run("BEGIN "
        "  DECLARE cn INTEGER; "
        "  DECLARE cs VARCHAR(20); "
        "  DECLARE c CURSOR FOR SELECT a, b FROM t ORDER BY a DESC; "
        "  OPEN c; "
        "  FETCH c INTO cn, cs; "
        "  INSERT INTO log (n, s) VALUES (cn, cs); "
        "  FETCH NEXT FROM c INTO cn, cs; "
        "  INSERT INTO log (n, s) VALUES (cn, cs); "
        "  FETCH LAST c INTO cn, cs; "
        "  INSERT INTO log (n, s) VALUES (cn, cs); "
        "  CLOSE c; "
        "  OPEN c; "
        "  FETCH ABSOLUTE 2 c INTO cn, cs; "
        "  INSERT INTO log (n, s) VALUES (cn, cs); "
        "  BEGIN "
        "    FETCH PRIOR c INTO cn, cs; "
        "    INSERT INTO log (n, s) VALUES (cn, cs); "
        "  END "
        "  CLOSE c; "
        "END");
    EXPECT_EQ((Strings{"3,three", "2,two", "1,one", "2,two", "3,three"}), Log());
}

// The inner declaration is a separate cursor, not a repeated one, and it is in force until its
// block ends. The last FETCH then reads the outer cursor, still open and still on its own row.
TEST_F(RoutineBlocksTest, AnInnerCursorHidesAnOuterOneOfTheSameName)
{
    Run("BEGIN "
        "  DECLARE cn INTEGER; "
        "  DECLARE c CURSOR FOR SELECT a FROM t WHERE a = 1; "
        "  OPEN c; "
        "  BEGIN "
        "    DECLARE c CURSOR FOR SELECT a FROM t WHERE a = 3; "
        "    OPEN c; "
        "    FETCH c INTO cn; "
        "    INSERT INTO log (n, s) VALUES (cn, 'inner'); "
        "  END "
        "  FETCH c INTO cn; "
        "  INSERT INTO log (n, s) VALUES (cn, 'outer'); "
        "END");
    EXPECT_EQ((Strings{"3,inner", "1,outer"}), Log());
}

// Only Prepare is called, so all these errors come from preparation and the log stays empty. A
// name may be declared once per block, whether for a variable or a cursor, and must be declared
// before the statement that uses it.
TEST_F(RoutineBlocksTest, DeclarationsAreRefusedWhenTheBlockIsPrepared)
{
    struct Case
    {
        const char* text;
        uint32_t code;
    };
    const Case cases[] = {
        {"BEGIN DECLARE v INTEGER; DECLARE v VARCHAR(3); END", 0x93501},
        {"BEGIN DECLARE c CURSOR FOR SELECT a FROM t; DECLARE c CURSOR FOR SELECT b FROM t; END", 0x93501},
        {"BEGIN SET v = 1; DECLARE v INTEGER; END", 0x51500},  // not yet declared
        {"BEGIN DECLARE v INTEGER; FETCH c INTO nothing; END", 0x51500},
        {"BEGIN SET @@LastErrorNumber = 1; END", 0x93503},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, CodeOf([&] { Prepare(c.text); })) << c.text;
    EXPECT_EQ(Strings{}, Log());
}

// Cursor names and states are checked while the block runs, unlike variable names, so 'before' is
// logged in every case and 'after' in none. The codes tell apart a cursor that is already open
// (0x56501), one that is not open (0x56502), a step past the last row (0x56503) and a list of
// variables that does not fit the columns (0x21502).
TEST_F(RoutineBlocksTest, CursorErrorsStopTheBlockAfterWhatItDid)
{
    struct Case
    {
        const char* body;
        uint32_t code;
    };
    const Case cases[] = {
        {"OPEN nothing;", 0x51500},
        {"OPEN c; OPEN c;", 0x56501},
        {"CLOSE c;", 0x56502},
        {"FETCH c INTO cn;", 0x56502},
        {"OPEN c; FETCH LAST c INTO cn; FETCH NEXT c INTO cn;", 0x56503},
        {"OPEN c; FETCH c INTO cn, cn;", 0x21502},
    };
    for (const Case& c : cases)
    {
        // The rows of the case before would otherwise be counted in this one.
        Execute("DELETE FROM log");
        const std::string text = std::string("BEGIN DECLARE cn INTEGER; DECLARE c CURSOR FOR SELECT a FROM t; "
                                             "INSERT INTO log (n, s) VALUES (0, 'before'); ") +
                                 c.body + " INSERT INTO log (n, s) VALUES (0, 'after'); END";
        EXPECT_EQ(c.code, CodeOf([&] { Run(text); })) << c.body;
        EXPECT_EQ(Strings{"0,before"}, Log()) << c.body;
    }

    // The cursor stays open from one run of the block to the next.
    Prepare("BEGIN DECLARE c CURSOR FOR SELECT a FROM t; OPEN c; END");
    // The first run opens the cursor and nothing closes it, so OPEN fails in the second run. A
    // block meant to run repeatedly has to close its cursors itself.
    RunAgain();
    EXPECT_EQ(0x56501u, CodeOf([&] { RunAgain(); }));
}

// The texts go through Execute as ordinary SQL and not through Prepare, which builds a routine
// body. Wrapping them in BEGIN ... END does not help: all six are refused with 0x71000.
TEST_F(RoutineBlocksTest, DeclarationsAndCursorStatementsStandOnlyInRoutineBodies)
{
    for (const char* text : {"DECLARE v INTEGER", "OPEN c", "CLOSE c", "FETCH c INTO v",
                             "BEGIN DECLARE v INTEGER END", "BEGIN OPEN c END"})
        EXPECT_EQ(0x71000u, CodeOf([&] { Execute(text); })) << text;
}

TEST_F(RoutineBlocksTest, ASubqueryInAConditionReadsTheTableAtEachTest)
{
    // The counter only bounds a loop whose condition would never change.
    Run("BEGIN "
        "  DECLARE i INTEGER DEFAULT 0; "
        "  WHILE (SELECT COUNT(*) FROM log) < 3 AND i < 10 DO "
        "    SET i = i + 1; "
        "    INSERT INTO log (n, s) VALUES (i, 'while'); "
        "  END WHILE "
        "  REPEAT "
        "    SET i = i + 1; "
        "    IF (SELECT COUNT(*) FROM log) = 3 THEN INSERT INTO log (n, s) VALUES (i, 'three'); "
        "    ELSEIF (SELECT COUNT(*) FROM log) = 4 THEN INSERT INTO log (n, s) VALUES (i, 'four'); "
        "    ELSE INSERT INTO log (n, s) VALUES (i, 'more'); "
        "    END IF "
        "  UNTIL (SELECT COUNT(*) FROM log) >= 6 OR i >= 20 END REPEAT "
        "END");
    // The WHILE sees counts 0, 1 and 2 and stops at 3, leaving i at 3. The REPEAT then inserts at
    // counts 3, 4 and 5, one for each branch of the IF, and ends when the count reaches 6. A
    // subquery evaluated only once would leave the conditions stuck and give other rows.
    EXPECT_EQ((Strings{"1,while", "2,while", "3,while", "4,three", "5,four", "6,more"}), Log());
}

TEST_F(RoutineBlocksTest, EachRunOfAStatementTakesItsSubqueryAnew)
{
    // Within one DELETE the subquery keeps its value over every record: re-read
    // after the first deletion it would match the next record too.
    Prepare("BEGIN "
            "  DECLARE m INTEGER; "
            "  DELETE FROM t WHERE a = (SELECT MIN(a) FROM t); "
            "  SET m = (SELECT MIN(a) FROM t); "
            "  INSERT INTO log (n, s) VALUES (m, 'min'); "
            "END");
    RunAgain();
    RunAgain();
    // The first run deletes 1 and finds 2 as the new minimum; the second deletes 2 and finds 3. So
    // the subquery is fixed within one DELETE but read again by the next statement and the next
    // run, and only the row with 3 is left.
    EXPECT_EQ((Strings{"2,min", "3,min"}), Log());
    EXPECT_EQ((Strings{"3"}), Rows("SELECT a FROM t"));
}

} // namespace
} // namespace zsql
} // namespace qmx
