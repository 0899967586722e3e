// EXCEPTION sections and RAISE run over a database: which branches a code runs, what
// the handler's statements see, what a handler does not take, and the codes that
// RAISE and WHEN refuse when the block is prepared.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xZSQLException.h"
#include "base/io/I_Property.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/sql/routines/Node_RaiseError.h"
#include "tests/engine/sql/routines/RoutineRunTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using HandlerTest = test::RoutineRunTest;

// Each case raises one code in the same block and compares the rows its handlers leave. The INSERT
// of 100 stands after the RAISE, so it must not show up in any result. For 50001 both listing
// branches run and give 1 and 2, while OTHERS stays out; err_user_exception is listed nowhere, so
// only OTHERS runs and gives 9.
TEST_F(HandlerTest, EveryBranchThatListsTheCodeRunsAndOthersOnlyWhenNoneDoes)
{
    struct Case
    {
        const char* raise;
        std::vector<int64_t> values;
    } cases[] = {
        // Listed twice: both branches, in written order.
        {"RAISE 50001;", {1, 2}},
        {"RAISE 50002;", {2}},
        {"RAISE err_user_exception;", {9}},
        // The same code written as its name and as its digits.
        {"RAISE ERR_USER_EXCEPTION;", {9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.raise);
        // Empties the table first, since rows left by the case before would mix with the expected
        // values.
        Run("BEGIN DELETE FROM t; END");
        Run(std::string("BEGIN ") + c.raise +
            " INSERT INTO t VALUES (100); EXCEPTION "
            "WHEN 50001 THEN INSERT INTO t VALUES (1); "
            "WHEN 50002, 50001 THEN INSERT INTO t VALUES (2); "
            "WHEN OTHERS THEN INSERT INTO t VALUES (9); END");
        EXPECT_EQ(c.values, Values());
    }
}

// The raise skips the INSERT of 2 and enters a branch with no statements. That still counts as
// handled, so the outer block carries on and inserts 3.
TEST_F(HandlerTest, AnEmptyBranchHandlesItsCodeAndTheBlockEnds)
{
    Run("BEGIN BEGIN INSERT INTO t VALUES (1); RAISE 50001; INSERT INTO t VALUES (2); EXCEPTION WHEN 50001 THEN "
        "END INSERT INTO t VALUES (3); END");
    EXPECT_EQ((std::vector<int64_t>{1, 3}), Values());
}

TEST_F(HandlerTest, TheHandlerReadsTheErrorFromTheSystemVariables)
{
    Run("BEGIN RAISE 50ABC, 'first'; EXCEPTION WHEN OTHERS THEN INSERT INTO t VALUES (@@LastErrorNumber); END");
    // The digits of a code are read as hexadecimal: 50ABC in the text comes back as the number
    // 0x50ABC.
    EXPECT_EQ((std::vector<int64_t>{0x50ABC}), Values());
    // The message is read through a new environment after the block has ended, so it does not
    // depend on the environment the block ran in.
    SqlEnvironment environment;
    const smart_ptr<I_ENode> message = Get_Param(&environment, String("@@LastErrorMessage"));
    std::unique_ptr<String> text(message->str_val(0, -1));
    ASSERT_TRUE(text);
    EXPECT_EQ("first", test::Narrow(*text));
}

// The inner section lists only 50001, so 50003 leaves the inner block. The INSERT of 2 that
// follows that block is skipped, and the outer OTHERS branch inserts 3.
TEST_F(HandlerTest, AnErrorOfANestedBlockReachesTheOuterHandler)
{
    Run("BEGIN BEGIN RAISE 50003; EXCEPTION WHEN 50001 THEN INSERT INTO t VALUES (1); END "
        "INSERT INTO t VALUES (2); EXCEPTION WHEN OTHERS THEN INSERT INTO t VALUES (3); END");
    EXPECT_EQ((std::vector<int64_t>{3}), Values());
}

// Runs the action and expects it to throw Error with the given code and text. An exception of
// another type is not caught here and fails the calling test. The text is compared with the error
// string when the code without its last three hex digits is 0x50, as in 0x50001 >> 12 == 0x50; for
// other codes it is compared with parameter 1.
template <class Error> void ExpectError(uint32_t code, const char* text, const std::function<void()>& run)
{
    try
    {
        run();
        ADD_FAILURE() << "no error";
    }
    catch (const Error& error)
    {
        EXPECT_EQ(code, error.get_ErrorCode());
        EXPECT_EQ(text,
                  test::Narrow(error.get_ErrorCode() >> 12 == 0x50 ? error.get_ErrorString() : error.get_Param(1)));
    }
}

// WHEN 50000 matches that exact code and not the codes that share its leading digits. The raised
// 50001 therefore leaves the block unhandled, with an empty message, and no row is inserted.
TEST_F(HandlerTest, AClassCodeDoesNotCatchTheErrorsOfItsClass)
{
    ExpectError<xUserError>(0x50001, "",
                            [&] { Run("BEGIN RAISE 50001; EXCEPTION WHEN 50000 THEN INSERT INTO t VALUES (1); END"); });
    EXPECT_TRUE(Values().empty());
}

// An EXCEPTION section does not guard its own branches: the 50002 raised inside the handler goes
// straight to the caller, with its own message in place of 'first'.
TEST_F(HandlerTest, AnErrorInTheHandlerTakesThePlaceOfTheOneCaught)
{
    ExpectError<xUserError>(
        0x50002, "second",
        [&] { Run("BEGIN RAISE 50001, 'first'; EXCEPTION WHEN 50001 THEN RAISE 50002, 'second'; END"); });
}

TEST_F(HandlerTest, RaiseGivesItsCodeAndExactlyItsMessage)
{
    // Neighbouring string literals are joined before the message is stored, so 'disk' ' full'
    // gives "disk full". RAISEERROR and RAISE are two spellings of the same statement.
    ExpectError<xUserError>(0x50FFF, "disk full", [&] { Run("BEGIN RAISEERROR 50FFF, 'disk' ' full'; END"); });
    ExpectError<xUserError>(0x50FFF, "", [&] { Run("BEGIN RAISE 50FFF; END"); });
    ExpectError<xUserError>(0x50000, "", [&] { Run("BEGIN RAISE Err_User_Exception; END"); });
}

// Every block begins with an INSERT, or has one guarded by the bad WHEN, so an empty table
// afterwards proves that the code was refused before the first statement ran. Codes such as 51000
// that are well formed but may not be raised give 0x92504; texts that name no error, such as 5000
// with four digits or 500000 with six, give 0x62507. Parameter 1 repeats the text as it was
// written.
TEST_F(HandlerTest, BadCodesFailWhenTheBlockIsPreparedBeforeAnythingRuns)
{
    struct Case
    {
        const char* text;
        uint32_t code;
        const char* parameter;
    } cases[] = {
        {"BEGIN INSERT INTO t VALUES (1); RAISE 51000; END", 0x92504, "51000"},
        {"BEGIN INSERT INTO t VALUES (1); RAISE ERR_CURSOR_WRONG_POSITION; END", 0x92504, "ERR_CURSOR_WRONG_POSITION"},
        {"BEGIN INSERT INTO t VALUES (1); RAISE 5000; END", 0x62507, "5000"},
        {"BEGIN INSERT INTO t VALUES (1); RAISE 500000; END", 0x62507, "500000"},
        {"BEGIN INSERT INTO t VALUES (1); RAISE 00000; END", 0x62507, "00000"},
        {"BEGIN INSERT INTO t VALUES (1); RAISE no_such_error; END", 0x62507, "no_such_error"},
        {"BEGIN INSERT INTO t VALUES (1); EXCEPTION WHEN 123 THEN END", 0x62507, "123"},
        {"BEGIN INSERT INTO t VALUES (1); EXCEPTION WHEN 50001, nothing THEN END", 0x62507, "nothing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        try
        {
            Run(c.text);
            ADD_FAILURE() << "ran";
        }
        catch (const xException& error)
        {
            EXPECT_EQ(c.code, error.get_ErrorCode());
            EXPECT_EQ(c.parameter, test::Narrow(error.get_Param(1)));
            // The exception class goes with the code, so callers can tell the two kinds of refusal
            // apart by type as well.
            if (c.code == 0x92504)
                EXPECT_NE(nullptr, dynamic_cast<const xStoredProcedureError*>(&error));
            else
                EXPECT_NE(nullptr, dynamic_cast<const xValueError*>(&error));
        }
        EXPECT_TRUE(Values().empty());
    }
}

// The block is built but not prepared: the name b in the WHEN list is no known code and
// preparation would refuse it. The dump is compared character for character, so any change in its
// wording or indentation has to be repeated here. OR separates codes in a WHEN list just as a
// comma does.
TEST_F(HandlerTest, TheDumpsShowTheBranchesAndTheRaise)
{
    const smart_ptr<Node_Block> block =
        Build("BEGIN RAISE 50001, 'm'; EXCEPTION WHEN 50001 OR b THEN WHEN OTHERS THEN LEAVE END");
    EXPECT_EQ("Begin .. END Block\n"
              "  no upper block\n"
              "  RaiseError\n"
              "    50001\n"
              "    m\n"
              "  Ecxeptons Catch Block\n"
              "    when\n"
              "      ErrorCode_List\n"
              "        50001\n"
              "        b\n"
              "    then\n"
              "      Begin .. END Block\n"
              "        not real begin end block\n"
              "        no upper block\n"
              "    OTHERS\n"
              "    Begin .. END Block\n"
              "      not real begin end block\n"
              "      no upper block\n"
              "      Procedure: Leave\n",
              DumpOf(*block));
}

} // namespace
} // namespace zsql
} // namespace qmx
