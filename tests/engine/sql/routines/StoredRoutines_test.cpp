// Stored procedures and SQL functions from SQL text on a database on disk: CREATE
// PROCEDURE with its checks and OR REPLACE, CALL with its arguments and what the
// body yields, DROP PROCEDURE, CREATE FUNCTION used in a select list and a WHERE,
// DROP FUNCTION, and routines read back from the file and compiled again.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/expr/FuncFactory.h"
#include "engine/interfaces/I_StoredProcedure.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

using test::ErrorOf;
using test::Utf8;

class StoredRoutineTest : public test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        register_standart_funcs();
        Open(true);
        Execute("CREATE TABLE t (a LONG, b VARCHAR(10))");
        Execute("INSERT INTO t (a, b) VALUES (1, 'one'); INSERT INTO t (a, b) VALUES (2, 'two')");
    }
    void TearDown() override
    {
        mDatabase->Close();
        mDatabase = nullptr;
        CatalogueFixture::TearDown();
    }

    void Open(bool create)
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        mDatabase = smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("routines").c_str())));
        if (create)
            mDatabase->Create();
        else
            mDatabase->Open();
    }
    void Reopen()
    {
        mDatabase->Close();
        Open(false);
    }

    uint32_t Execute(const char* text) { return mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); }
    test::ThrownError Error(const char* text)
    {
        return ErrorOf([&] { Execute(text); });
    }
    // The rows of the text's cursor, the columns of each joined by ','.
    std::vector<std::string> Rows(const char* text)
    {
        std::vector<std::string> out;
        const smart_ptr<zsql::I_Cursor> cursor =
            mDatabase->SqlSelect(String(text), zsql::kCursorLocation_Server, zsql::kLockType_None,
                                 zsql::kCursorDirection_Forward, nullptr);
        for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            std::string row;
            for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
            {
                const smart_ptr<I_Value> value = cursor->get_Field(i)->get_Value();
                row += (i > 1 ? "," : "") + (value->get_IsNull() ? std::string("NULL") : Utf8(value->get_String(-1)));
            }
            out.push_back(row);
        }
        return out;
    }
    smart_ptr<I_StoredProcedure> Routine(const char* name) const
    {
        return mDatabase->get_StoredProcedure(String(name));
    }

    smart_ptr<zsql::SqlDatabase> mDatabase;
};


TEST_F(StoredRoutineTest, AProcedureChangesRowsWithItsArgumentsAndYieldsWhatItsStatementsYield)
{
    Execute("CREATE PROCEDURE addrow (IN n LONG, IN s VARCHAR(10)) BEGIN INSERT INTO t (a, b) VALUES (n, s); END");
    EXPECT_EQ(1u, Execute("CALL addrow(3, 'three')")) << "the body's count is the call's";
    Execute("CALL AddRow(2 + 2, 'fo' || 'ur')");
    Execute("CREATE PROCEDURE bump (d LONG) BEGIN UPDATE t SET a = a + d WHERE a > 2; END");
    EXPECT_EQ(2u, Execute("CALL bump(10)"));
    EXPECT_EQ((std::vector<std::string>{"1,one", "2,two", "13,three", "14,four"}), Rows("SELECT a, b FROM t"));

    // A body that ends with a SELECT yields its cursor to the caller; RETURN ends the
    // call at once and without error.
    Execute("CREATE PROCEDURE pick (lo LONG) BEGIN SELECT b FROM t WHERE a > lo; END");
    EXPECT_EQ((std::vector<std::string>{"three", "four"}), Rows("CALL pick(10)"));
    Execute("CREATE PROCEDURE early () BEGIN INSERT INTO t (a) VALUES (20); RETURN; INSERT INTO t (a) VALUES (21); END");
    Execute("CALL early()");
    EXPECT_EQ((std::vector<std::string>{"20"}), Rows("SELECT a FROM t WHERE a >= 20"));

    // CREATE OR REPLACE of a new name stores it; of an existing one replaces it.
    Execute("CREATE OR REPLACE PROCEDURE pick (lo LONG) BEGIN SELECT a FROM t WHERE a < lo; END");
    EXPECT_EQ((std::vector<std::string>{"1"}), Rows("CALL pick(2)"));
    EXPECT_EQ(4u, mDatabase->get_StoredProcedureCount());

    Execute("DROP PROCEDURE early; DROP PROCEDURE IF EXISTS early");
    EXPECT_FALSE(Routine("early"));
}

TEST_F(StoredRoutineTest, OutAndInOutParametersReachTheVariablesOfTheirOwnCall)
{
    Execute("CREATE PROCEDURE outs (IN a LONG, OUT o LONG, INOUT io LONG) "
            "BEGIN SET o = a * 10; SET io = io + a; SET a = 0; INSERT INTO t (a) VALUES (o); END");
    Execute("SET @in = 5; SET @o = 0; SET @io = 1");
    Execute("CALL outs(@in, @o, @io)");
    EXPECT_EQ((std::vector<std::string>{"5,50,6"}), Rows("SELECT @in, @o, @io FROM t WHERE a = 1"))
        << "an IN parameter's assignment stays inside";
    EXPECT_EQ((std::vector<std::string>{"50"}), Rows("SELECT a FROM t WHERE a = 50"));

    // Another call with other variables: its values reach these, not the first
    // caller's.
    Execute("SET @p = 0; SET @q = 100");
    Execute("CALL outs(2, @p, @q)");
    EXPECT_EQ((std::vector<std::string>{"50,6,20,102"}), Rows("SELECT @o, @io, @p, @q FROM t WHERE a = 1"));
}

TEST_F(StoredRoutineTest, EndlessRecursionEndsWithAnErrorInsteadOfExhaustingTheStack)
{
    Execute("CREATE PROCEDURE again (n LONG) BEGIN INSERT INTO t (a) VALUES (n); CALL again(n); END");
    EXPECT_EQ(0x55502u, Error("CALL again(7)").code);
    EXPECT_EQ(64u, Rows("SELECT a FROM t WHERE a = 7").size()) << "every level ran until the limit";

    // A function whose value calls it again: registered first, then replaced by a
    // body that names itself.
    Execute("CREATE FUNCTION deeper (n LONG) RETURNS LONG BEGIN RETURN n; END");
    Execute("CREATE OR REPLACE FUNCTION deeper (n LONG) RETURNS LONG BEGIN RETURN deeper(n + 1); END");
    EXPECT_EQ(0x55502u, Error("SELECT deeper(1) FROM t WHERE a = 1").code);
}

TEST_F(StoredRoutineTest, ARoutineThatNoLongerCompilesIsLoggedAtOpeningAndKept)
{
    Execute("CREATE PROCEDURE showb () BEGIN SELECT b FROM t; END");
    Execute("CREATE PROCEDURE showa () BEGIN SELECT a FROM t; END");
    {
        const smart_ptr<I_TableEx> table = mDatabase->get_TableEx(String("t"));
        table->DropField(table->get_Field(String("b")));
    }
    Reopen();
    ASSERT_TRUE(Routine("showb")) << "still stored";
    EXPECT_FALSE(Routine("showb")->get_Query());
    EXPECT_TRUE(Routine("showa")->get_Query()) << "the next routine was compiled";
    EXPECT_EQ(0x51500u, Error("CALL showb()").code);
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), Rows("CALL showa()"));
}

TEST_F(StoredRoutineTest, RoutineErrorsCarryTheirCodesAndChangeNothing)
{
    Execute("CREATE PROCEDURE p (a LONG) BEGIN INSERT INTO t (a) VALUES (a); END");
    const struct
    {
        const char* text;
        uint32_t code;
        const char* param;
    } cases[] = {
        {"CREATE PROCEDURE P () BEGIN END", 0x92502, "P"},
        {"DROP PROCEDURE nothing", 0x92501, "nothing"},
        {"CALL nothing()", 0x92501, "nothing"},
        {"CALL p()", 0x21501, ""},
        {"CALL p(1, 2)", 0x21502, ""},
        {"CREATE PROCEDURE q (a LONG, a VARCHAR(10)) BEGIN END", 0x93501, "a"},
        {"CREATE PROCEDURE \"9q\" () BEGIN END", 0x92503, "9q"},
        {"CALL p", 0x71000, nullptr},
        {"CALL p(NULL)", 0x71000, nullptr},
        {"CREATE PROCEDURE q BEGIN END", 0x71000, nullptr},
        {"CREATE OR PROCEDURE q () BEGIN END", 0x71000, nullptr},
        {"CREATE PROCEDURE q (a) BEGIN END", 0x71000, nullptr},
        {"CREATE FUNCTION f (IN a LONG) RETURNS LONG BEGIN RETURN a; END", 0x71000, nullptr},
        {"CREATE FUNCTION f () BEGIN RETURN 1; END", 0x71000, nullptr},
        {"CREATE FUNCTION f () RETURNS LONG BEGIN RETURN END", 0x71000, nullptr},
        {"RETURN 1", 0x71000, nullptr},
        {"DROP PROCEDURE IF p", 0x71000, nullptr},
        {"DROP FUNCTION", 0x71000, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const test::ThrownError error = Error(c.text);
        EXPECT_EQ(c.code, error.code);
        if (c.param)
        {
            EXPECT_EQ(c.param, error.param);
        }
    }
    // A repeated parameter name fails while the tree is built: nothing of the
    // request runs.
    EXPECT_EQ(0x93501u, Error("INSERT INTO t (a) VALUES (9); CREATE PROCEDURE q (a LONG, a LONG) BEGIN END").code);
    EXPECT_TRUE(Rows("SELECT a FROM t WHERE a = 9").empty());
    EXPECT_EQ(1u, mDatabase->get_StoredProcedureCount());
    EXPECT_TRUE(Rows("SELECT a FROM t WHERE a > 2").empty()) << "no failed call inserted anything";
}

// The variables hold no value when CREATE PROCEDURE compiles the body (user
// variables that nothing set yet, a DECLARE without DEFAULT), so no comparison
// type is known then; every test of a condition must still read what the variable
// holds at that moment. The DEFAULT counter g only bounds a loop that would
// otherwise never end.
TEST_F(StoredRoutineTest, ConditionsReadWhatTheirVariablesHoldAtEachTest)
{
    const struct
    {
        const char* name;
        const char* body;
        std::vector<std::string> rows;
    } cases[] = {
        {"loops", "DECLARE g INTEGER DEFAULT 0; SET @unset_loop = 0; "
                  "LOOP SET g = g + 1; IF g > 20 THEN LEAVE END IF "
                  "SET @unset_loop = @unset_loop + 1; IF @unset_loop >= 3 THEN LEAVE END IF END LOOP "
                  "INSERT INTO t (a, b) VALUES (@unset_loop, 'loops');",
         {"3"}},
        {"whiles", "SET @unset_while = 0; WHILE @unset_while < 4 DO SET @unset_while = @unset_while + 1; "
                   "INSERT INTO t (a, b) VALUES (@unset_while, 'whiles'); END WHILE",
         {"1", "2", "3", "4"}},
        {"repeats", "DECLARE g INTEGER DEFAULT 0; SET @unset_repeat = 0; "
                    "REPEAT SET g = g + 1; SET @unset_repeat = @unset_repeat + 2; "
                    "INSERT INTO t (a, b) VALUES (@unset_repeat, 'repeats'); "
                    "UNTIL @unset_repeat >= 6 OR g >= 20 END REPEAT",
         {"2", "4", "6"}},
        {"ifs", "SET @unset_if = 5; IF @unset_if > 3 THEN INSERT INTO t (a, b) VALUES (1, 'ifs'); "
                "ELSE INSERT INTO t (a, b) VALUES (0, 'ifs'); END IF",
         {"1"}},
        {"cases", "SET @unset_case = 2; CASE @unset_case WHEN 1 THEN INSERT INTO t (a, b) VALUES (1, 'cases'); "
                  "WHEN 2 THEN INSERT INTO t (a, b) VALUES (2, 'cases'); END CASE",
         {"2"}},
        {"declared", "DECLARE n INTEGER; SET n = 0; WHILE n < 3 DO SET n = n + 1; "
                     "INSERT INTO t (a, b) VALUES (n, 'declared'); END WHILE",
         {"1", "2", "3"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Execute(("CREATE PROCEDURE " + std::string(c.name) + " () BEGIN " + c.body + " END").c_str());
        Execute(("CALL " + std::string(c.name) + "()").c_str());
        EXPECT_EQ(c.rows, Rows(("SELECT a FROM t WHERE b = '" + std::string(c.name) + "'").c_str()));
    }

    // A value set between calls is the one the next call tests.
    Execute("CREATE PROCEDURE pick () BEGIN IF @unset_pick > 3 THEN INSERT INTO t (a, b) VALUES (1, 'pick'); "
            "ELSE INSERT INTO t (a, b) VALUES (0, 'pick'); END IF END");
    Execute("SET @unset_pick = 5; CALL pick(); SET @unset_pick = 1; CALL pick()");
    EXPECT_EQ((std::vector<std::string>{"1", "0"}), Rows("SELECT a FROM t WHERE b = 'pick'"));
}

TEST_F(StoredRoutineTest, AFunctionIsCalledInSelectListsAndConditionsRecordByRecord)
{
    Execute("CREATE FUNCTION twice (n LONG) RETURNS LONG BEGIN RETURN n * 2; END");
    EXPECT_EQ((std::vector<std::string>{"6"}), Rows("SELECT twice(3) FROM t WHERE a = 1"));
    EXPECT_EQ((std::vector<std::string>{"1,2", "2,4"}), Rows("SELECT a, TWICE(a) FROM t"));
    EXPECT_EQ((std::vector<std::string>{"two"}), Rows("SELECT b FROM t WHERE twice(a) > 3"));
    EXPECT_EQ((std::vector<std::string>{"7"}), Rows("SELECT twice(3) + twice(a) - 1 FROM t WHERE a = 1"));

    // A body that ends without RETURN gives NULL; a RETURN deep inside nested blocks
    // ends the function at once.
    Execute("CREATE FUNCTION nothing (n LONG) RETURNS LONG BEGIN END");
    EXPECT_EQ((std::vector<std::string>{"NULL"}), Rows("SELECT nothing(1) FROM t WHERE a = 1"));
    Execute("CREATE FUNCTION nested (s VARCHAR(10)) RETURNS VARCHAR(20) BEGIN BEGIN RETURN s || '!'; END RETURN 'late'; END");
    EXPECT_EQ((std::vector<std::string>{"hi!"}), Rows("SELECT nested('hi') FROM t WHERE a = 1"));

    // CALL of a function runs its body and drops the value.
    EXPECT_EQ(0u, Execute("CALL twice(1)"));
    EXPECT_EQ(0x21501u, Error("SELECT twice() FROM t").code) << "the count is checked when the body binds";
}

TEST_F(StoredRoutineTest, FunctionNamesAreRegisteredWithTheirRoutines)
{
    Execute("CREATE FUNCTION f (n LONG) RETURNS LONG BEGIN RETURN n + 1; END");
    EXPECT_EQ(0x94503u, Error("CREATE FUNCTION F (n LONG) RETURNS LONG BEGIN RETURN n; END").code);
    Execute("CREATE OR REPLACE FUNCTION f (n LONG) RETURNS DOUBLE BEGIN RETURN n / 4.0; END");
    EXPECT_EQ((std::vector<std::string>{"0.5"}), Rows("SELECT f(2) FROM t WHERE a = 1"));

    // A procedure's name: the stored routine refuses it, and the registration made
    // for it is withdrawn again.
    Execute("CREATE PROCEDURE p () BEGIN END");
    EXPECT_EQ(0x92502u, Error("CREATE FUNCTION p () RETURNS LONG BEGIN RETURN 1; END").code);
    EXPECT_EQ(0u, mDatabase->get_FuncFactory()->count(String("p")));
    EXPECT_EQ(0x94501u, Error("CREATE FUNCTION blobby () RETURNS BLOB BEGIN RETURN 1; END").code);
    EXPECT_FALSE(Routine("blobby"));

    Execute("DROP FUNCTION f");
    EXPECT_EQ(0x9050Eu, Error("SELECT f(1) FROM t").code) << "no longer a function name";
    Execute("CREATE FUNCTION f (n LONG) RETURNS LONG BEGIN RETURN n + 5; END");
    EXPECT_EQ((std::vector<std::string>{"6"}), Rows("SELECT f(1) FROM t WHERE a = 1"));
    Execute("DROP FUNCTION IF EXISTS nothing");
    EXPECT_EQ(0x92501u, Error("DROP FUNCTION nothing").code);

    // A function named like a built-in is stored, but the built-in answers.
    Execute("CREATE FUNCTION abs (n LONG) RETURNS LONG BEGIN RETURN 99; END");
    EXPECT_EQ((std::vector<std::string>{"3"}), Rows("SELECT abs(-3) FROM t WHERE a = 1"));
}

TEST_F(StoredRoutineTest, RoutinesAreStoredWithTheirOwnTextAndCompiledAgainAfterReopening)
{
    Execute("INSERT INTO t (a) VALUES (5); CREATE PROCEDURE addrow (n LONG) BEGIN INSERT INTO t (a) VALUES (n); END");
    EXPECT_EQ("CREATE PROCEDURE addrow (n LONG) BEGIN INSERT INTO t (a) VALUES (n); END",
              Utf8(Routine("addrow")->get_Text()));
    Execute("CREATE FUNCTION twice (n LONG) RETURNS LONG BEGIN RETURN n * 2; END");
    Reopen();

    ASSERT_TRUE(Routine("addrow"));
    EXPECT_TRUE(Routine("addrow")->get_Query()) << "compiled when the database read its schema";
    Execute("CALL addrow(7)");
    EXPECT_EQ((std::vector<std::string>{"14"}), Rows("SELECT twice(a) FROM t WHERE a = 7"));

    // The tables a body uses cannot be dropped under it; a change of one of them
    // makes the routine drop its body and compile its text again at the next call,
    // where a text that no longer prepares fails and leaves the routine without one.
    Execute("CREATE PROCEDURE showb () BEGIN SELECT b FROM t; END");
    const smart_ptr<I_TableEx> table = mDatabase->get_TableEx(String("t"));
    EXPECT_EQ(0x70508u, ErrorOf([&] { mDatabase->DropTable(smart_ptr<I_Table>(table)); }).code);
    table->DropField(table->get_Field(String("b")));
    EXPECT_FALSE(Routine("showb")->get_Query());
    EXPECT_FALSE(Routine("addrow")->get_Query());
    EXPECT_EQ(0x51500u, Error("CALL showb()").code) << "b names nothing any more";
    EXPECT_FALSE(Routine("showb")->get_Query());
    Execute("CALL addrow(8)");
    EXPECT_TRUE(Routine("addrow")->get_Query());
    EXPECT_EQ((std::vector<std::string>{"8"}), Rows("SELECT a FROM t WHERE a = 8"));
}

} // namespace
} // namespace qmx
