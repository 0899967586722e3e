// Queries run again from the same text without bound values: the statements kept
// for the text answer as a fresh parse would, whatever changed between the runs,
// and never hand a result that a host's cursor still holds to another run. The
// locks of a locking cursor, with bound values too, end with the host's cursor.
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/FieldFlags.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;
constexpr uint32_t kTypeLong = 8;

class KeptTextPlansTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("kept.db")));
        mDatabase->Create();
        Execute("CREATE TABLE t (k LONG)");
        Execute("INSERT INTO t (k) VALUES (1); INSERT INTO t (k) VALUES (2)");
    }

    void Execute(const std::string& text)
    {
        mDatabase->SqlExecute(String(text.c_str()), smart_ptr<zsql::ValueList>());
    }

    smart_ptr<zsql::I_Cursor> Select(const std::string& text, zsql::ELockType lock = kLock)
    {
        return mDatabase->SqlSelect(String(text.c_str()), kLocation, lock, kDirection, nullptr);
    }

    // The first column of every row, as text.
    static std::vector<std::string> Rows(const smart_ptr<zsql::I_Cursor>& cursor)
    {
        std::vector<std::string> rows;
        for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
            rows.push_back(test::Narrow(cursor->get_Field(1)->get_Value()->get_String(-1)));
        return rows;
    }

    std::vector<std::string> Rows(const std::string& text) { return Rows(Select(text)); }

    // The error code of the text's run; 0 when it runs.
    uint32_t ErrorOf(const std::string& text)
    {
        try
        {
            Select(text);
        }
        catch (const xException& error)
        {
            return error.get_ErrorCode();
        }
        return 0;
    }

    uint32_t KeptTexts() { return mDatabase->get_PlansPool()->get_TextPlanCount(); }

    test::ScratchFolder mFolder{"kepttext"};
};

// The table, changed by SQL and through its own interface between runs; a
// variable that the text reads; neither a kept plan nor its hit shows in the
// pool's counter of statements with bound values.
TEST_F(KeptTextPlansTest, AKeptQueryReadsTheTableAndTheVariablesAsTheyAreAtEachRun)
{
    const std::string text = "SELECT k FROM t WHERE k > 1";
    const int64_t hits = test::Counter(*mDatabase, Db_Statistics::kPoolUsage);
    EXPECT_EQ((std::vector<std::string>{"2"}), Rows(text));
    EXPECT_EQ(1u, KeptTexts());
    EXPECT_EQ(0u, mDatabase->get_PlansPool()->get_Count());
    Execute("INSERT INTO t (k) VALUES (5)");
    EXPECT_EQ((std::vector<std::string>{"2", "5"}), Rows(text));
    Execute("UPDATE t SET k = 7 WHERE k = 2");
    EXPECT_EQ((std::vector<std::string>{"7", "5"}), Rows(text));
    const smart_ptr<I_Table> table = mDatabase->get_Table(String("t"));
    ASSERT_TRUE(table);
    const smart_ptr<I_Field> k = table->get_Field(String("k"));
    table->SetBlank(kValueAccess_Completion);
    k->get_Value(kValueAccess_Completion)->put_Long(9);
    table->AddRecord();
    EXPECT_EQ((std::vector<std::string>{"7", "5", "9"}), Rows(text));
    Execute("DELETE FROM t WHERE k = 5");
    EXPECT_EQ((std::vector<std::string>{"7", "9"}), Rows(text));
    EXPECT_EQ(1u, KeptTexts());
    EXPECT_EQ(hits, test::Counter(*mDatabase, Db_Statistics::kPoolUsage));

    const std::string byVariable = "SELECT k FROM t WHERE k = @v";
    Execute("SET @v = 7");
    EXPECT_EQ((std::vector<std::string>{"7"}), Rows(byVariable));
    Execute("SET @v = 9");
    EXPECT_EQ((std::vector<std::string>{"9"}), Rows(byVariable));
    for (const auto& [value, shown] : {std::pair<const char*, const char*>{"3", "3"}, {"'x'", "x"}})
    {
        Execute(std::string("SET @v = ") + value);
        EXPECT_EQ((std::vector<std::string>{shown}), Rows("SELECT @v")) << value;
    }
    EXPECT_EQ(3u, KeptTexts());
}

// A table dropped and made again under the same name, by SQL and through the
// database's interface: the text errs while there is no table, as its first run
// would, and then reads the new table.
TEST_F(KeptTextPlansTest, AKeptQueryReadsTheTableThatBearsItsNameAndErrsWhileThereIsNone)
{
    const std::string text = "SELECT k FROM t";
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), Rows(text));
    Execute("DROP TABLE t");
    const uint32_t missing = ErrorOf(text);
    EXPECT_NE(0u, missing);
    EXPECT_EQ(missing, ErrorOf(text));
    Execute("CREATE TABLE t (k LONG, n LONG)");
    Execute("INSERT INTO t (k, n) VALUES (3, 0)");
    EXPECT_EQ((std::vector<std::string>{"3"}), Rows(text));
    EXPECT_EQ((std::vector<std::string>{"3"}), Rows(text));

    mDatabase->DropTable(mDatabase->get_Table(String("t")));
    EXPECT_EQ(missing, ErrorOf(text));
    const smart_ptr<I_TableEx> made = mDatabase->CreateTableEx(String("t"), kTblPermanent, kStorage_Default, 1);
    ASSERT_TRUE(made);
    made->CreateField(String("k"), kTypeLong, kFldNullable, nullptr);
    Execute("INSERT INTO t (k) VALUES (4)");
    EXPECT_EQ((std::vector<std::string>{"4"}), Rows(text));
}

// A text that runs and then errs, by a variable and by a setting of the database,
// then runs again: each run answers or errs as its first run would.
TEST_F(KeptTextPlansTest, AKeptQueryErrsWhenWhatItReadsNowRefusesIt)
{
    const std::string byVariable = "SELECT CAST(@w AS DATE)";
    const std::string bySetting = "SELECT CAST('03/04/2020' AS DATE)";
    Execute("SET @w = '03/04/2020'");
    for (const std::string& text : {byVariable, bySetting})
        EXPECT_EQ((std::vector<std::string>{"03/04/2020"}), Rows(text)) << text;
    EXPECT_EQ(2u, KeptTexts());
    Execute("SET @w = 'abc'");
    const uint32_t refused = ErrorOf(byVariable);
    EXPECT_NE(0u, refused);
    EXPECT_EQ(refused, ErrorOf(byVariable + " "));
    Execute("SET @w = '05/06/2021'");
    EXPECT_EQ((std::vector<std::string>{"05/06/2021"}), Rows(byVariable));

    Execute("SET PROPERTY DateSeparator OF DATABASE TO '.'");
    EXPECT_EQ(refused, ErrorOf(bySetting));
    EXPECT_EQ((std::vector<std::string>{"03.04.2020"}), Rows("SELECT CAST('03.04.2020' AS DATE)"));
    Execute("SET PROPERTY DateSeparator OF DATABASE TO '/'");
    EXPECT_EQ((std::vector<std::string>{"03/04/2020"}), Rows(bySetting));
}

// A result that a host's cursor holds, and may change through its fields, is
// never another run's: each run of the same text gets a result of its own.
TEST_F(KeptTextPlansTest, ARunNeverTakesAResultThatAHostsCursorHolds)
{
    for (const std::string text : {"SELECT 1", "SELECT k FROM t"})
    {
        // Runs enough that a result kept for the text is there to be taken again.
        for (int run = 1; run <= 2; ++run)
            EXPECT_EQ(1u, Select(text)->get_FieldCount()) << text;
        const smart_ptr<zsql::I_Cursor> held = Select(text);
        ASSERT_TRUE(held && held->FirstRecord()) << text;
        const std::string first = test::Narrow(held->get_Field(1)->get_Value()->get_String(-1));
        held->get_Field(1)->put_Name(String("renamed"));
        held->get_Field(1)->get_Value()->put_Long(99);
        const smart_ptr<zsql::I_Cursor> next = Select(text);
        ASSERT_TRUE(next && next->FirstRecord()) << text;
        EXPECT_NE(held.get(), next.get()) << text;
        EXPECT_NE("renamed", test::Narrow(next->get_Field(1)->get_Name())) << text;
        EXPECT_EQ(first, test::Narrow(next->get_Field(1)->get_Value()->get_String(-1))) << text;
        EXPECT_EQ("renamed", test::Narrow(held->get_Field(1)->get_Name())) << text;
    }
    EXPECT_EQ(2u, KeptTexts());
}

// Cursors that lock their records, of texts without and with bound values: the
// locks of a run, those of its subqueries and derived tables too, end with the
// host's cursor, so the next run of any text takes them again.
TEST_F(KeptTextPlansTest, TheLocksOfARunEndWithTheHostsCursor)
{
    const auto exclusive = zsql::kLockType_Exclusive;
    Execute("CREATE TABLE u (k LONG)");
    Execute("INSERT INTO u (k) VALUES (2)");
    const char* const texts[] = {
        "SELECT k FROM t WHERE k >= ?",
        "SELECT k FROM t WHERE k >= ? AND k IN (SELECT k FROM u)",
        "SELECT k FROM t WHERE k >= ? AND EXISTS (SELECT k FROM u WHERE k > 1)",
        "SELECT k FROM t WHERE k >= ? AND EXISTS (SELECT u.k FROM u WHERE u.k = t.k)",
        "SELECT k FROM t WHERE k >= ? AND k = (SELECT k FROM u)",
        "SELECT k FROM (SELECT k FROM u) AS d WHERE k >= ?",
        "SELECT t.k FROM t JOIN u ON t.k = u.k WHERE t.k >= ?",
    };
    // The rows of a locking run, read before its cursor goes, or its error code.
    const auto outcome = [this, exclusive](const std::string& text, const smart_ptr<zsql::ValueList>& values) {
        std::string answer;
        try
        {
            for (const std::string& row :
                 Rows(mDatabase->SqlSelect(String(text.c_str()), kLocation, exclusive, kDirection, values)))
                answer += (answer.empty() ? "" : ",") + row;
        }
        catch (const xException& error)
        {
            std::ostringstream code;
            code << "error " << std::hex << error.get_ErrorCode();
            answer = code.str();
        }
        return answer;
    };
    for (const std::string withValue : texts)
        for (const bool bound : {false, true})
        {
            std::string text = withValue;
            if (!bound)
                text.replace(text.find('?'), 1, "2");
            for (int run = 1; run <= 3; ++run)
            {
                const smart_ptr<zsql::ValueList> values =
                    bound ? test::Longs(*mDatabase, {2}) : smart_ptr<zsql::ValueList>();
                EXPECT_EQ("2", outcome(text, values)) << text << ", run " << run;
                EXPECT_EQ("2", outcome("SELECT k FROM u", nullptr)) << "u after " << text << ", run " << run;
                EXPECT_EQ("1,2", outcome("SELECT k FROM t", nullptr)) << "t after " << text << ", run " << run;
            }
            // Locks that a case leaves behind must not fail the next ones too.
            mDatabase->get_PlansPool()->InvalidateAllPlans();
        }
}

} // namespace
} // namespace qmx
