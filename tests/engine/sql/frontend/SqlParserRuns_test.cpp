// The statement runner: the three run operations over scripted statements, the
// statistics they count, errors and the error variables, LEAVE and ITERATE, bound
// values, the plan pool as the runner uses it, USE, and the tree log.
#include <new>
#include <stdexcept>
#include <string>

#include <antlr/ANTLRException.hpp>

#include "base/errors/QueryResult.h"
#include "base/errors/xException.h"
#include "base/errors/xZSQLException.h"
#include "base/io/I_Location.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/Variables.h"
#include "engine/schema/fields/Method_SQL.h"
#include "engine/sql/frontend/LocalConnection.h"
#include "engine/sql/routines/LoopExits.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"
#include "tests/support/FakeCursor.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

using test::StatementLog;
using zsql::SqlEnvironment;

// Cursor settings for the tests that call SqlSelect or SqlQuery; those tests are not about the
// settings and pass the same three throughout.
constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;

// Reads a system variable as text. The string that str_val hands over is owned here, and a null
// answer becomes an empty string, so a caller cannot tell an unset variable from an empty one.
std::string Variable(const char* name)
{
    const smart_ptr<I_ENode> node = GetSystemVariable(nullptr, String(name));
    const std::unique_ptr<String> text(node->str_val(0, 1000));
    return text ? test::Narrow(*text) : std::string();
}

class SqlParserRunsTest : public test::SqlRunTest
{
protected:
    // Replaces the parser, so mTreeWalks starts over and references obtained from Parser() earlier
    // become invalid. The log and the database's plan pool belong elsewhere and carry on.
    void Use(test::Script script) { mParser.reset(new test::ScriptedParser(mLog, std::move(script))); }

    // Creates a parser without a script on first use, for tests that only watch the log or the
    // pool.
    test::ScriptedParser& Parser()
    {
        if (!mParser)
            Use(nullptr);
        return *mParser;
    }

    // Leaving out the values matters: a run without them neither stores a plan nor looks for one.
    uint32_t Execute(const char* text, const smart_ptr<zsql::ValueList>& values = nullptr)
    {
        return Parser().SqlExecute(*mDatabase, String(text), values);
    }

    std::unique_ptr<test::ScriptedParser> mParser;
};

// Each scripted statement leaves its own cursor, so the returned one shows which statement won.
// The statement numbers start at 1, hence the n - 1.
TEST_F(SqlParserRunsTest, SelectAnswersTheLastCursorAfterRunningEveryStatement)
{
    std::vector<smart_ptr<zsql::I_Cursor>> cursors{new test::FakeCursor(u"first"), new test::FakeCursor(u"second")};
    Use([&](uint32_t n, SqlEnvironment& environment) { environment.mCursor = cursors[n - 1]; });
    // Counters are compared with their value before the run, so the test does not depend on what
    // was counted earlier.
    const int64_t selects = test::Counter(*mDatabase, Db_Statistics::kSelect);

    const smart_ptr<zsql::I_Cursor> cursor =
        Parser().SqlSelect(*mDatabase, String("COMMIT; ROLLBACK"), kLocation, kLock, kDirection, nullptr);

    EXPECT_EQ(cursors[1], cursor);
    // Each statement is prepared immediately before it runs, not the whole batch in advance, so a
    // later statement is prepared after the effects of an earlier one. The dash stands where bound
    // values would be listed.
    EXPECT_EQ((std::vector<std::string>{"prepare 1", "execute 1 -", "prepare 2", "execute 2 -"}), mLog.events);
    // SqlSelect counts each statement it runs as a select, whatever the statement is.
    EXPECT_EQ(selects + 2, test::Counter(*mDatabase, Db_Statistics::kSelect));
    EXPECT_FALSE(Parser().SqlSelect(*mDatabase, String(""), kLocation, kLock, kDirection, nullptr));
}

// The statements report 10 and 20 affected records, which sum to 30. The first run with values
// still has to parse, so the counter rises to 4 above the start; the repeat is served from the
// pool and leaves it there.
TEST_F(SqlParserRunsTest, ExecuteSumsTheCountsAndCountsStatementsOfUnpooledRunsOnly)
{
    Use([](uint32_t n, SqlEnvironment& environment) { environment.mAffectedRecords = 10 * n; });
    const int64_t executes = test::Counter(*mDatabase, Db_Statistics::kExecute);

    EXPECT_EQ(30u, Execute("COMMIT; ROLLBACK"));
    EXPECT_EQ(executes + 2, test::Counter(*mDatabase, Db_Statistics::kExecute));
    EXPECT_EQ(0u, Execute(""));

    const smart_ptr<zsql::ValueList> values = test::Longs(*mDatabase, {1});
    EXPECT_EQ(30u, Execute("COMMIT; ROLLBACK", values));
    EXPECT_EQ(executes + 4, test::Counter(*mDatabase, Db_Statistics::kExecute));
    EXPECT_EQ(30u, Execute("COMMIT; ROLLBACK", values)); // pooled: counts start at 0 again
    EXPECT_EQ(executes + 4, test::Counter(*mDatabase, Db_Statistics::kExecute));
}

TEST_F(SqlParserRunsTest, QueryAnswersTheLastCursorOrTheSumAndCountsEachStatementByItsResult)
{
    smart_ptr<zsql::I_Cursor> cursor(new test::FakeCursor(u"c"));
    // Captured by reference, so the script can change its behaviour between runs without a new
    // parser.
    bool lastMakesCursor = true;
    Use(
        [&](uint32_t n, SqlEnvironment& environment)
        {
            environment.mAffectedRecords = n;
            if (n == 2 && lastMakesCursor)
                environment.mCursor = cursor;
        });
    const int64_t selects = test::Counter(*mDatabase, Db_Statistics::kSelect);
    const int64_t executes = test::Counter(*mDatabase, Db_Statistics::kExecute);

    smart_ptr<zsql::QueryResult> result =
        Parser().SqlQuery(*mDatabase, String("COMMIT; ROLLBACK"), kLocation, kLock, kDirection, nullptr);
    ASSERT_TRUE(result);
    // The first statement reported one record, but a cursor from the last statement takes
    // precedence over the sum. The statistics differ by statement: the one with a cursor counts as
    // a select, the other as an execute.
    EXPECT_EQ(zsql::QueryResult::kCursor, result->get_Type());
    EXPECT_EQ(cursor, result->get_AsCursor());
    EXPECT_EQ(selects + 1, test::Counter(*mDatabase, Db_Statistics::kSelect));
    EXPECT_EQ(executes + 1, test::Counter(*mDatabase, Db_Statistics::kExecute));

    lastMakesCursor = false;
    result = Parser().SqlQuery(*mDatabase, String("COMMIT; ROLLBACK"), kLocation, kLock, kDirection, nullptr);
    EXPECT_EQ(zsql::QueryResult::kULong, result->get_Type());
    // Without a cursor the answer is the sum of the counts, 1 + 2.
    EXPECT_EQ(3u, result->get_AsULong());

    // An empty text answers no result object and never reaches the tree walk. Blanks are
    // different: they answer a result object that holds 0.
    const int32_t walks = Parser().mTreeWalks;
    EXPECT_FALSE(Parser().SqlQuery(*mDatabase, String(""), kLocation, kLock, kDirection, nullptr));
    EXPECT_EQ(walks, Parser().mTreeWalks);
    // Blanks only parse to no statement (a leading ';' is a syntax error).
    result = Parser().SqlQuery(*mDatabase, String("  "), kLocation, kLock, kDirection, nullptr);
    ASSERT_TRUE(result);
    EXPECT_EQ(zsql::QueryResult::kULong, result->get_Type());
    EXPECT_EQ(0u, result->get_AsULong());
}

TEST_F(SqlParserRunsTest, ASyntaxErrorRunsNothingSetsNoErrorVariableAndCachesNothing)
{
    SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String("before"), nullptr);
    // Plants an earlier error, so that a run which touched the error variables would show up as a
    // changed number or query text.
    zsql::SetErrorInfo(environment, xDBError(0x12345));

    try
    {
        // Values are passed because only such a run could store a plan; without them the empty
        // pool at the end would prove nothing.
        Execute("COMMIT; )", test::Longs(*mDatabase, {1}));
        ADD_FAILURE() << "ran";
    }
    catch (const zsql::xZSQLException& error)
    {
        EXPECT_EQ(0x71000u, error.get_ErrorCode());
        EXPECT_NE("", test::Narrow(error.get_Param(1)));
    }
    // The COMMIT ahead of the error has not run either: the whole text must parse before the first
    // statement starts.
    EXPECT_TRUE(mLog.events.empty());
    // The error number reads once, as the earlier error left it.
    EXPECT_EQ(std::to_string(0x12345), Variable("@@LastErrorNumber"));
    EXPECT_EQ("before", Variable("@@LastErrorQuery"));
    EXPECT_EQ(0u, mDatabase->get_PlansPool()->get_Count());
}

// The runtime's text of the exception that walking the tree of the whole of `text`
// raises; empty when the text parses and walks.
std::string WalkFailureText(const std::string& text)
{
    // Recognisers of its own, so this walk does not add to the tree walks counted by the test's
    // parser.
    test::TextRecognisers recognisers(text);
    try
    {
        recognisers.TreeParser().sql(recognisers.ParseStatements());
    }
    catch (const antlr::ANTLRException& ex)
    {
        return ex.toString();
    }
    return "";
}

// The refused statement stands first, after a COMMIT, or inside a routine body. In each position
// the whole batch is refused, so even a valid statement ahead of it leaves no trace in the log.
TEST_F(SqlParserRunsTest, ATreeTheWalkRefusesIsTheParserErrorAndRunsNothing)
{
    SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String("before"), nullptr);
    zsql::SetErrorInfo(environment, xDBError(0x12345));

    for (const char* text :
         {"GRANT SELECT ON customer TO someone", "COMMIT; REVOKE SELECT ON customer FROM someone RESTRICT",
          "REVOKE r1, r2 FROM u CASCADE; COMMIT", "CREATE PROCEDURE p() BEGIN GRANT SELECT ON t TO r; END",
          "COMMIT; CREATE FUNCTION f() RETURNS LONG BEGIN REVOKE SELECT ON t FROM u CASCADE; RETURN 1; END"})
    {
        SCOPED_TRACE(text);
        const std::string expected = WalkFailureText(text);
        // Guards the comparison below: a text that the walk accepts would give an empty expected
        // message.
        ASSERT_NE("", expected);
        try
        {
            Execute(text);
            ADD_FAILURE() << "ran";
        }
        catch (const zsql::xZSQLException& error)
        {
            EXPECT_EQ(0x71000u, error.get_ErrorCode());
            EXPECT_EQ(expected, test::Narrow(error.get_Param(1)));
        }
    }
    // One walk for each text, since a refused walk is counted but not tried again.
    EXPECT_EQ(5, Parser().mTreeWalks);
    EXPECT_TRUE(mLog.events.empty());
    EXPECT_EQ(std::to_string(0x12345), Variable("@@LastErrorNumber"));
    EXPECT_EQ("before", Variable("@@LastErrorQuery"));
    EXPECT_EQ(0u, mDatabase->get_PlansPool()->get_Count());
}

// The first statement keeps its effect, the second fails and the third never starts. The exception
// keeps its type and code on the way out.
TEST_F(SqlParserRunsTest, AnErrorInTheSecondStatementSetsTheErrorVariablesAndStopsTheBatch)
{
    Use(
        [](uint32_t n, SqlEnvironment&)
        {
            if (n == 2)
                throw xDBError(0x51508, "t");
        });
    const char* text = "COMMIT; ROLLBACK; COMMIT";
    try
    {
        Execute(text);
        ADD_FAILURE() << "ran";
    }
    catch (const xDBError& error)
    {
        EXPECT_EQ(0x51508u, error.get_ErrorCode());
        EXPECT_EQ(std::to_string(0x51508), Variable("@@LastErrorNumber"));
        EXPECT_EQ(test::Narrow(error.get_ErrorString()), Variable("@@LastErrorMessage"));
    }
    // The variable holds the text of the whole batch, not just the statement that failed.
    EXPECT_EQ(text, Variable("@@LastErrorQuery"));
    EXPECT_EQ(1, mLog.Count("execute 1"));
    EXPECT_EQ(1, mLog.Count("execute 2"));
    EXPECT_EQ(0, mLog.Count("execute 3"));
}

// The statement throws a plain standard exception, and the caller must receive the system's type
// instead. The error variables take the translated code, so the translation has to come before
// they are set.
TEST_F(SqlParserRunsTest, AFailureOfALibraryBelowLeavesAsTheSystemsErrorAndSetsTheErrorVariables)
{
    struct Case
    {
        const char* name;
        std::function<void()> raise;
        uint32_t code;
    } cases[] = {{"memory", [] { throw std::bad_alloc(); }, 0x53502},
                 {"range", [] { throw std::out_of_range("map::at"); }, 0x99000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new parser for each row. The script refers to the row itself and is used only within
        // this pass of the loop.
        Use(
            [&](uint32_t n, SqlEnvironment&)
            {
                if (n == 2)
                    c.raise();
            });
        const char* text = "COMMIT; ROLLBACK";
        try
        {
            Execute(text);
            ADD_FAILURE() << "ran";
        }
        catch (const xException& error)
        {
            EXPECT_EQ(c.code, error.get_ErrorCode());
        }
        EXPECT_EQ(std::to_string(c.code), Variable("@@LastErrorNumber"));
        EXPECT_EQ(text, Variable("@@LastErrorQuery"));
    }
}

// LEAVE and ITERATE travel as exceptions meant for an enclosing loop. One that gets as far as the
// runner has found no loop, so it becomes a semantic error that names the word, not the label "l".
TEST_F(SqlParserRunsTest, LeaveAndIterateEscapingAStatementAreRefused)
{
    struct Case
    {
        const char* word;
        std::function<void()> raise;
    } cases[] = {{"LEAVE", [] { throw zsql::xLeaveIssued("l"); }},
                 {"ITERATE", [] { throw zsql::xIterateIssued("l"); }}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.word);
        Use([&](uint32_t, SqlEnvironment&) { c.raise(); });
        try
        {
            Execute("COMMIT");
            ADD_FAILURE() << "ran";
        }
        catch (const zsql::xZSQL_Semantic& error)
        {
            EXPECT_EQ(0x55502u, error.get_ErrorCode());
            EXPECT_EQ(c.word, test::Narrow(error.get_Param(1)));
        }
    }
}

// Calls the preparation step directly with an environment that has no node. It must raise the
// internal error there and not go on to use the missing node.
TEST_F(SqlParserRunsTest, AStatementWithoutANodeFailsWhenPrepared)
{
    SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String("x"), nullptr);
    try
    {
        Parser().PreprocessCommand(environment);
        ADD_FAILURE() << "prepared";
    }
    catch (const xInternalError& error)
    {
        EXPECT_EQ(0x99000u, error.get_ErrorCode());
    }
}

TEST_F(SqlParserRunsTest, EveryStatementOfABatchGetsTheSameBoundValues)
{
    // Markers count afresh in each statement: both refer to the first value.
    Execute("INSERT INTO t (a) VALUES (?); INSERT INTO t (a) VALUES (?)", test::Longs(*mDatabase, {7, 8}));
    // If the marker count ran on across the batch, the second statement would receive 8 instead of
    // 7.
    EXPECT_EQ(1, mLog.Count("execute 1 7"));
    EXPECT_EQ(1, mLog.Count("execute 2 7"));
}

// The first run parses, prepares and stores the plan. The second finds it by its text, so only two
// more execute entries appear, now with the new value 2: values belong to a run, not to the plan.
TEST_F(SqlParserRunsTest, ABatchRunAgainWithValuesSkipsParsingAndPreparation)
{
    const int64_t hits = test::Counter(*mDatabase, Db_Statistics::kPoolUsage);
    Execute("COMMIT; ROLLBACK", test::Longs(*mDatabase, {1}));
    Execute("COMMIT; ROLLBACK", test::Longs(*mDatabase, {2}));

    EXPECT_EQ(1, Parser().mTreeWalks);
    EXPECT_EQ((std::vector<std::string>{"prepare 1", "execute 1 1", "prepare 2", "execute 2 1", "execute 1 2",
                                        "execute 2 2"}),
              mLog.events);
    EXPECT_EQ(hits + 1, test::Counter(*mDatabase, Db_Statistics::kPoolUsage));

    // Without values a text is never cached, nor taken from the cache.
    Execute("COMMIT");
    // The same text as the stored plan, but without values, so it is parsed again. With the COMMIT
    // before it that makes three walks, and the pool still holds one plan.
    Execute("COMMIT; ROLLBACK");
    EXPECT_EQ(3, Parser().mTreeWalks);
    EXPECT_EQ(1u, mDatabase->get_PlansPool()->get_Count());
}

// Eleven different texts are made by adding 0 to 10 semicolons. Storing the eleventh pushes out
// the oldest, the bare "COMMIT", and leaves "COMMIT;" as the oldest that remains.
TEST_F(SqlParserRunsTest, ThePoolKeepsTenTextsFirstInFirstOutAndComparesThemExactly)
{
    const smart_ptr<zsql::ValueList> values = test::Longs(*mDatabase, {1});
    for (int i = 0; i < 11; ++i)
        Execute(("COMMIT" + std::string(i, ';')).c_str(), values);
    EXPECT_EQ(10u, mDatabase->get_PlansPool()->get_Count());
    EXPECT_FALSE(mDatabase->get_PlansPool()->get_SqlPlan(String("COMMIT")));
    EXPECT_TRUE(mDatabase->get_PlansPool()->get_SqlPlan(String("COMMIT;")));

    // Starts again from an empty pool, so that the next count reflects only the following four
    // texts.
    mDatabase->get_PlansPool()->InvalidateAllPlans();
    for (const char* text : {"COMMIT", "commit", "COMMIT ", "COMMIT"})
        Execute(text, values);
    EXPECT_EQ(3u, mDatabase->get_PlansPool()->get_Count());
    // Eleven walks belong to the first loop. Of the four later runs, three walk, because letter
    // case and a trailing blank each make a different text; only the repeated "COMMIT" is found in
    // the pool.
    EXPECT_EQ(3, Parser().mTreeWalks - 11);
}

TEST_F(SqlParserRunsTest, AFailedRunCachesNothingAndAFailureOnACachedPlanEmptiesThePool)
{
    // The script reads this flag on each call, so it can also make a plan fail that was stored
    // while the flag was false.
    bool fail = true;
    Use(
        [&](uint32_t, SqlEnvironment&)
        {
            if (fail)
                throw xDBError(0x51508);
        });
    const smart_ptr<zsql::ValueList> values = test::Longs(*mDatabase, {1});
    EXPECT_THROW(Execute("COMMIT", values), xDBError);
    // A plan is stored only after its run has succeeded.
    EXPECT_EQ(0u, mDatabase->get_PlansPool()->get_Count());

    fail = false;
    Execute("COMMIT", values);
    Execute("ROLLBACK", values);
    EXPECT_EQ(2u, mDatabase->get_PlansPool()->get_Count());
    fail = true;
    EXPECT_THROW(Execute("COMMIT", values), xDBError);
    // The failing plan takes the whole pool with it: the stored ROLLBACK is gone too, although it
    // never failed.
    EXPECT_EQ(0u, mDatabase->get_PlansPool()->get_Count());
}

TEST_F(SqlParserRunsTest, APooledRunOutlivesItsPlanWhenAStatementEmptiesThePool)
{
    // As a nested run that fails on a cached plan would do.
    test::CachePlan(*mDatabase, "COMMIT; ROLLBACK", mLog,
                    {[&](SqlEnvironment&) { mDatabase->get_PlansPool()->InvalidateAllPlans(); },
                     [](SqlEnvironment& environment) { environment.mAffectedRecords = 4; }});
    // The first statement empties the pool while the plan is still running, so the run must keep
    // the plan alive itself to reach the second statement, which supplies the 4.
    EXPECT_EQ(4u, Execute("COMMIT; ROLLBACK", test::Longs(*mDatabase, {5})));
    EXPECT_EQ((std::vector<std::string>{"execute 1 5", "execute 2 5"}), mLog.events);
    // The run does not put its plan back after the pool has been emptied.
    EXPECT_EQ(0u, mDatabase->get_PlansPool()->get_Count());
    EXPECT_EQ(0, Parser().mTreeWalks);
}

TEST_F(SqlParserRunsTest, AStatementThatChangesTheSchemaEmptiesOnlyItsDatabasesPool)
{
    const smart_ptr<zsql::SqlDatabase> other = test::NewSqlDatabase();
    const smart_ptr<zsql::ValueList> values = test::Longs(*mDatabase, {1});
    // Gives each database one stored plan, so that emptying the wrong pool, or both, would be
    // noticed.
    Parser().SqlExecute(*other, String("COMMIT"), values);
    Execute("COMMIT", values);

    // The statement reports a schema change by setting this bit of the query flags. OR leaves any
    // other flags as they were.
    Use([](uint32_t, SqlEnvironment& environment) { environment.mQueryFlags |= 1; });
    Execute("ROLLBACK", values);
    // Neither the earlier COMMIT plan nor the schema-changing ROLLBACK itself stays in the pool.
    EXPECT_EQ(0u, mDatabase->get_PlansPool()->get_Count());
    EXPECT_EQ(1u, other->get_PlansPool()->get_Count());
}

// The script does the work of USE in the first statement: it changes the connection's active
// database and sets the flag that tells the runner to look. The switching statement keeps its old
// environment, so the databases recorded are a, b, b.
TEST_F(SqlParserRunsTest, UseMovesTheRestOfTheBatchToTheNewActiveDatabase)
{
    const smart_ptr<zsql::SqlDatabase> other = test::NewSqlDatabase();
    std::vector<I_DatabaseEx*> ranOn;
    Use(
        [&](uint32_t n, SqlEnvironment& environment)
        {
            if (n == 1)
            {
                // Both steps are needed here: the connection says which database is active now,
                // and mDatabaseSwitched says that it has changed.
                zsql::GetLocalConnection()->put_ActiveDatabase(smart_ptr<zsql::I_SqlDatabase>(other.get()));
                environment.mDatabaseSwitched = true;
            }
            ranOn.push_back(environment.mDatabase);
        });
    Execute("COMMIT; ROLLBACK; COMMIT");

    // The environment stores this interface of a database, so the expected pointers are cast to it
    // before they are compared.
    I_DatabaseEx* const a = static_cast<I_DatabaseEx*>(mDatabase.get());
    I_DatabaseEx* const b = static_cast<I_DatabaseEx*>(other.get());
    EXPECT_EQ((std::vector<I_DatabaseEx*>{a, b, b}), ranOn);
    EXPECT_EQ(static_cast<zsql::I_SqlDatabase*>(other.get()), zsql::GetLocalConnection()->get_ActiveDatabase().get());
}

TEST_F(SqlParserRunsTest, TheTreeLogTakesEachStatementWithTheWholeBatchWhileSwitchedOn)
{
    const test::ScratchFolder earlier("zk_runlog_earlier_");
    const test::ScratchFolder folder("zk_runlog_");
    ASSERT_TRUE(earlier.ok() && folder.ok());
    // Kept so that the application folder, which all tests in the process share, can be put back
    // at the end.
    const smart_ptr<I_Disk_Location> previous = I_Disk_Location::GetAppLocation();
    // A log opened in an earlier application folder must not keep the entries.
    I_Disk_Location::SetAppLocation(smart_ptr<I_Location>(CreateDiskLocation((earlier.get_Path() + "/").c_str())));
    // Asking for the log now opens it in the earlier folder. The entries must still go to the
    // folder set next.
    ASSERT_TRUE(GetSqlTreeLog());
    I_Disk_Location::SetAppLocation(smart_ptr<I_Location>(CreateDiskLocation((folder.get_Path() + "/").c_str())));
    const std::string path = folder.get_Path() + "/QMX_TreeParser.txt";
    const std::string separator(53, '=');

    Execute("COMMIT");
    // With the switch off, running a statement leaves no text in the log.
    EXPECT_EQ("", test::ReadUtf16TextFile(path));

    gProduceTreeParserLog = true;
    Execute("COMMIT; ROLLBACK");
    // Parses while logging is on, but only running statements are logged, so this text must not
    // appear in the file.
    const smart_ptr<zsql::I_SqlNode> first = Parser().ParseSingleCommand(*mDatabase, String("ROLLBACK; COMMIT"));
    // An environment without a node, which makes the print take its "No tree produced" path.
    SqlEnvironment empty(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String("x"), nullptr);
    Parser().Debug_PrintTree(String("x"), empty);
    // The switch is global, so leaving it on would make later tests write to the log as well.
    gProduceTreeParserLog = false;
    I_Disk_Location::SetAppLocation(smart_ptr<I_Location>(previous.get()));

    const std::string entry = separator + "\nCOMMIT; ROLLBACK\nDummy Node (ops?)";
    const std::string log = test::ReadUtf16TextFile(path);
    // One entry for each of the two statements, both headed by the full batch text. The first
    // begins the file at position 0; searching again from position 1 can only find the second.
    EXPECT_EQ(0u, log.find(entry)) << log;
    EXPECT_NE(std::string::npos, log.find(entry, 1)) << log;
    EXPECT_NE(std::string::npos, log.find(separator + "\nx\nNo tree produced\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("ROLLBACK; COMMIT")) << log;
    EXPECT_TRUE(first);
}

} // namespace
} // namespace qmx
