// Assignments run from SQL text at the top level of a request: SET of user
// variables (with and without SET, = and :=), a query's row into variables, and
// the refusals of system variables, unknown names and misfitting query rows.
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "tests/engine/sql/routines/VariablesRunTestKit.h"

namespace qmx
{
namespace
{

using Strings = std::vector<std::string>;

class AssignmentsTest : public test::VariablesRunTest
{
protected:
    // The values of the expressions, read once through a one-row query.
    Strings Values(const std::string& expressions) { return Rows("SELECT " + expressions + " FROM t WHERE a = 1"); }
};

TEST_F(AssignmentsTest, SetOfAUserVariableIsSeenByLaterRequests)
{
    struct Case
    {
        const char* assignment;
        const char* expected;
    };
    const Case cases[] = {
        {"SET @av = 7", "7"},
        {"SET @av := 'text'", "text"},
        {"@av = 2.5", "2.5"},
        {"@av := (SELECT MAX(a) FROM t)", "3"},
        {"SET @av = NULL", "NULL"},
        {"SET @av = 40 + 2", "42"},
    };
    for (const Case& c : cases)
    {
        Execute(c.assignment);
        EXPECT_EQ(Strings{c.expected}, Values("@av")) << c.assignment;
    }

    // The value is evaluated before it is assigned: the old value is read.
    Execute("SET @av = 1; SET @av = @av + 10");
    EXPECT_EQ(Strings{"11"}, Values("@av"));
    // A user variable is a value of the expressions of any statement.
    Execute("INSERT INTO log (n, s) VALUES (@av, 'x')");
    EXPECT_EQ(Strings{"11,x"}, Rows("SELECT n, s FROM log"));
    EXPECT_EQ(Strings{"1,one"}, Rows("SELECT a, b FROM t WHERE a = @av - 10"));
}

TEST_F(AssignmentsTest, AQueryRowIsCopiedIntoTheListedVariables)
{
    Execute("SET @q1, @q2 = SELECT a, b FROM t WHERE a = 2");
    EXPECT_EQ(Strings{"2,two"}, Values("@q1, @q2"));

    // One name and a query is the list form too.
    Execute("SET @q1 := SELECT MIN(a) FROM t");
    EXPECT_EQ(Strings{"1"}, Values("@q1"));

    // No row: every variable becomes NULL, without an error.
    Execute("SET @q1, @q2 = SELECT a, b FROM t WHERE a > 10");
    EXPECT_EQ(Strings{"NULL,NULL"}, Values("@q1, @q2"));
}

TEST_F(AssignmentsTest, RefusalsLeaveTheVariablesAsTheyWere)
{
    Execute("SET @r1 = 5; SET @r2 = 6");
    struct Case
    {
        const char* text;
        uint32_t code;
    };
    const Case cases[] = {
        {"SET @@LastErrorNumber = 0", 0x93503},       // a system variable
        {"SET nothing = 1", 0x51500},                 // a name that is no variable
        {"SET @r1, nothing = SELECT a, b FROM t", 0x51500},
        {"SET @r1, @r2 = SELECT a, b FROM t", 0x21502}, // three rows
        {"SET @r1, @r2 = SELECT a FROM t WHERE a = 1", 0x21502}, // fewer columns
        {"SET @r1 = SELECT a, b FROM t WHERE a = 1", 0x21501},   // more columns
        {"SET x = 1", 0x71000},                       // x is a name of the list form only
        {"SET @r1, @r2 = 1", 0x71000},                // the list form needs SELECT
        {"SET @r1, @r2 = (SELECT a, b FROM t)", 0x71000},
        {"SET @r1 = VALUES (1)", 0x71000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, CodeOf([&] { Execute(c.text); })) << c.text;
    EXPECT_EQ(Strings{"5,6"}, Values("@r1, @r2"));
}

} // namespace
} // namespace qmx
