// The rules a table's columns hold its records to, run from SQL text on a disk
// database with the real catalogue: CHECK constraints refuse added and updated
// records and are rebuilt when the file is opened again, NOT NULL refuses a NULL
// written or left in a column, the clock defaults give the date and time of the
// moment, CAST of a date, time or date-time to a text gives the database's text
// of it, and a VarChar column is never declared longer than its field can hold.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/I_Location.h"
#include "base/object/I_Field.h"
#include "base/text/DateTimeHelpers.h"
#include "base/values/DateTimeEncoding.h"
#include "base/values/I_Value.h"
#include "engine/sql/frontend/Cursor.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/engine/sql/SqlDiskTestKit.h"

namespace qmx
{
namespace
{

using test::ErrorOf;

constexpr uint32_t kCheckViolation = 0x23504;
constexpr uint32_t kNotNullViolation = 0x23501;
constexpr uint32_t kMaxLengthTooBig = 0x80511;

class ColumnRulesTest : public test::SqlDiskTest
{
protected:
    void Run(const std::string& text) { mDatabase->SqlExecute(String(text.c_str()), smart_ptr<zsql::ValueList>()); }
    // A statement that is to succeed; a failure names it.
    void Execute(const std::string& text)
    {
        const test::ThrownError error = ErrorOf([&] { Run(text); });
        if (error.code != 0)
            ADD_FAILURE() << text << ": 0x" << std::hex << error.code << " " << error.param;
    }
    uint32_t Code(const std::string& text) { return ErrorOf([&] { Run(text); }).code; }

    // The first column of the query's rows, as texts ("NULL" for NULL).
    std::vector<std::string> Column(const std::string& text)
    {
        const smart_ptr<zsql::I_Cursor> cursor =
            mDatabase->SqlSelect(String(text.c_str()), zsql::kCursorLocation_Server,
                                 zsql::kLockType_None, zsql::kCursorDirection_Forward, nullptr);
        std::vector<std::string> texts;
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            const smart_ptr<I_Value> value = cursor->get_Field(1)->get_Value();
            texts.push_back(value->get_IsNull() ? "NULL" : test::Utf8(value->get_String(-1)));
        }
        return texts;
    }

    // The records of the table in RecID order, each its columns' texts joined by ','
    // ("NULL" for NULL).
    std::vector<std::string> Records(const char* table)
    {
        const smart_ptr<I_Table> t = mDatabase->get_Table(String(table));
        std::vector<std::string> records;
        for (bool more = t && t->FirstRecord(); more; more = t->NextRecord())
        {
            std::string record;
            for (uint16_t i = 1; i <= t->get_FieldCount(); ++i)
            {
                const smart_ptr<I_Value> value = t->get_Field(i)->get_Value();
                record += (i > 1 ? "," : "") + (value->get_IsNull() ? std::string("NULL") : test::Utf8(value->get_String(-1)));
            }
            records.push_back(record);
        }
        return records;
    }
};

// Every way of writing a CHECK makes a table whose rule holds for INSERT and for both
// kinds of UPDATE (a constant, and a value read from the record), before and after the
// file is closed and opened again; a refused statement stores nothing.
TEST_F(ColumnRulesTest, ACheckRefusesViolatingRecordsAndOutlivesAReopen)
{
    // A condition longer than a catalogue item's value is stored in its text column.
    std::string longCondition = "qty >= 0";
    while (longCondition.size() <= 600)
        longCondition += " AND (id > -1000000 OR qty >= 0)";
    const struct
    {
        const char* form;
        std::vector<std::string> statements;
    } cases[] = {
        {"table constraint", {"CREATE TABLE t (id INTEGER, qty INTEGER, CHECK (qty >= 0))"}},
        {"column constraint", {"CREATE TABLE t (id INTEGER, qty INTEGER CHECK (qty >= 0))"}},
        {"named table constraint", {"CREATE TABLE t (id INTEGER, qty INTEGER, CONSTRAINT c1 CHECK (qty >= 0))"}},
        {"added to the empty table",
         {"CREATE TABLE t (id INTEGER, qty INTEGER)", "ALTER TABLE t ADD CONSTRAINT c1 CHECK (qty >= 0)"}},
        {"over two columns", {"CREATE TABLE t (id INTEGER, qty INTEGER, CHECK (qty >= 0 AND id < 100))"}},
        {"long condition", {"CREATE TABLE t (id INTEGER, qty INTEGER, CHECK (" + longCondition + "))"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.form);
        for (const std::string& statement : c.statements)
            Execute(statement);
        for (int pass = 1; pass <= 2; ++pass)
        {
            SCOPED_TRACE(pass == 1 ? "as made" : "after reopening");
            Execute("DELETE FROM t");
            Execute("INSERT INTO t (id, qty) VALUES (1, 5)");
            Execute("INSERT INTO t (id, qty) VALUES (2, 0)");
            EXPECT_EQ(kCheckViolation, Code("INSERT INTO t (id, qty) VALUES (3, -1)"));
            EXPECT_EQ(kCheckViolation, Code("INSERT INTO t VALUES (4, -7)"));
            EXPECT_EQ(kCheckViolation, Code("UPDATE t SET qty = -3 WHERE id = 1"));
            EXPECT_EQ(kCheckViolation, Code("UPDATE t SET qty = qty - 6 WHERE id = 1"));
            EXPECT_EQ(std::vector<std::string>({"1,5", "2,0"}), Records("t"));
            Execute("UPDATE t SET qty = qty + 1");
            EXPECT_EQ(std::vector<std::string>({"1,6", "2,1"}), Records("t"));
            Reopen();
        }
        Execute("DROP TABLE t");
    }
}

TEST_F(ColumnRulesTest, AddingACheckTestsTheRecordsThereAndDroppingItEndsTheRule)
{
    Execute("CREATE TABLE t (id INTEGER, qty INTEGER)");
    Execute("INSERT INTO t (id, qty) VALUES (1, -2)");
    EXPECT_EQ(kCheckViolation, Code("ALTER TABLE t ADD CONSTRAINT c1 CHECK (qty >= 0)"));
    Execute("INSERT INTO t (id, qty) VALUES (2, -3)");
    Execute("DELETE FROM t");
    Execute("ALTER TABLE t ADD CONSTRAINT c1 CHECK (qty >= 0)");
    EXPECT_EQ(kCheckViolation, Code("INSERT INTO t (id, qty) VALUES (3, -4)"));
    Reopen();
    Execute("ALTER TABLE t DROP CONSTRAINT c1");
    Execute("INSERT INTO t (id, qty) VALUES (4, -5)");
    Reopen();
    Execute("INSERT INTO t (id, qty) VALUES (5, -6)");
    EXPECT_EQ(std::vector<std::string>({"4,-5", "5,-6"}), Records("t"));
}

// NOT NULL holds however a statement would leave NULL in the column: a NULL written,
// read from a query, or the column left out without a default. A refused statement
// stores nothing; a column with a default may be left out.
TEST_F(ColumnRulesTest, NotNullRefusesEveryWayOfStoringNull)
{
    Execute("CREATE TABLE t_nn (id LONG, name VARCHAR(10) NOT NULL, other VARCHAR(10), k LONG NOT NULL DEFAULT 4)");
    Execute("INSERT INTO t_nn (id, name) VALUES (1, 'a')");
    Execute("CREATE TABLE src (id LONG, name VARCHAR(10))");
    Execute("INSERT INTO src (id) VALUES (7)");
    const std::vector<std::string> before{"1,a,NULL,4"};
    ASSERT_EQ(before, Records("t_nn"));

    const struct
    {
        const char* statement;
        uint32_t code;
    } cases[] = {
        {"INSERT INTO t_nn VALUES (2, NULL, 'x', 5)", kNotNullViolation},
        {"INSERT INTO t_nn (id, name, k) VALUES (2, NULL, 5)", kNotNullViolation},
        {"INSERT INTO t_nn (id, k) VALUES (2, 5)", kNotNullViolation},
        {"INSERT INTO t_nn (id, name) VALUES (2, DEFAULT)", kNotNullViolation},
        {"INSERT INTO t_nn DEFAULT VALUES", kNotNullViolation},
        {"INSERT INTO t_nn (id, name) SELECT id, name FROM src", kNotNullViolation},
        {"INSERT INTO t_nn (id) SELECT id FROM src", kNotNullViolation},
        {"INSERT INTO t_nn (id, name, k) VALUES (2, 'b', NULL)", kNotNullViolation},
        {"UPDATE t_nn SET name = NULL", kNotNullViolation},
        {"UPDATE t_nn SET name = other", kNotNullViolation},
        {"UPDATE t_nn SET other = NULL, name = 'z' WHERE id = 1", 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.code, Code(c.statement)) << c.statement;
        if (c.code != 0)
        {
            EXPECT_EQ(before, Records("t_nn")) << c.statement;
        }
    }
    Reopen();
    EXPECT_EQ(kNotNullViolation, Code("INSERT INTO t_nn (id) VALUES (3)"));
    Execute("INSERT INTO t_nn (id, name) VALUES (3, '')");
    EXPECT_EQ(std::vector<std::string>({"1,z,NULL,4", "3,,NULL,4"}), Records("t_nn"));
}

// A record that leaves out a column with a clock default gets the date, time or
// timestamp of the moment, also after the file is reopened.
TEST_F(ColumnRulesTest, ClockDefaultsGiveTheMoment)
{
    Execute("CREATE TABLE dd (a LONG, d DATE DEFAULT CURRENT_DATE, s DATETIME DEFAULT CURRENT_TIMESTAMP, "
            "t TIME DEFAULT CURRENT_TIME)");
    const DateTimeEncoded now = GetCurrentDateTime();
    Execute("INSERT INTO dd (a) VALUES (1)");
    Reopen();
    Execute("INSERT INTO dd (a) VALUES (2)");
    const smart_ptr<I_Table> dd = mDatabase->get_Table(String("dd"));
    ASSERT_TRUE(dd);
    ASSERT_EQ(2u, dd->get_RecordCount());
    for (bool more = dd->FirstRecord(); more; more = dd->NextRecord())
    {
        const smart_ptr<I_Value> date = dd->get_Field(String("d"))->get_Value();
        const smart_ptr<I_Value> stamp = dd->get_Field(String("s"))->get_Value();
        const smart_ptr<I_Value> time = dd->get_Field(String("t"))->get_Value();
        ASSERT_FALSE(date->get_IsNull());
        ASSERT_FALSE(stamp->get_IsNull());
        ASSERT_FALSE(time->get_IsNull());
        const DateEncoded today = GetCurrentDate();
        EXPECT_TRUE(date->get_Long() == DateOf(now) || date->get_Long() == today) << date->get_Long();
        EXPECT_LE(GetDateTimeDifference(GetCurrentDateTime(), stamp->get_LLong()), 60);
        EXPECT_LE(GetDateTimeDifference(GetCurrentDateTime(), EncodeDateTime(today, time->get_ULong())), 60);
    }
}

// CAST of a date, a date-time or a time to a text gives its text in the database's
// format, whichever format that is (a shorter text is cut); the text casts back to
// the same value.
TEST_F(ColumnRulesTest, CastOfCalendarValuesToTextUsesTheDatabaseFormat)
{
    Execute("CREATE TABLE e (hired DATE, stamp DATETIME, t TIME)");
    mDatabase->put_DateFormat(kYMD);
    mDatabase->put_DateSep(u'-');
    Execute("INSERT INTO e (hired, stamp, t) VALUES ('2015-03-13', '2015-03-13 10:20:30', '10:20:30')");
    const struct
    {
        EDateFormat format;
        uint16_t separator;
        const char* query;
        std::string text;
    } cases[] = {
        {kYMD, u'-', "SELECT CAST(hired AS VARCHAR(10)) FROM e", "2015-03-13"},
        {kDMY, u'/', "SELECT CAST(hired AS VARCHAR(10)) FROM e", "13/03/2015"},
        {kYMD, u'-', "SELECT CAST(stamp AS VARCHAR(30)) FROM e", "2015-03-13 10:20:30:000"},
        {kMDY, u'.', "SELECT CAST(stamp AS VARCHAR(30)) FROM e", "03.13.2015 10:20:30:000"},
        {kYMD, u'-', "SELECT CAST(t AS VARCHAR(12)) FROM e", "10:20:30:000"},
        {kYMD, u'-', "SELECT CAST(t AS VARCHAR(8)) FROM e", "10:20:30"},
        {kDMY, u'/', "SELECT CAST(CAST(hired AS VARCHAR(10)) AS DATE) FROM e", "13/03/2015"},
        {kYMD, u'-', "SELECT CAST(hired AS LONG) FROM e", std::to_string(EncodeDate(2015, 3, 13))},
    };
    for (const auto& c : cases)
    {
        mDatabase->put_DateFormat(c.format);
        mDatabase->put_DateSep(c.separator);
        EXPECT_EQ(std::vector<std::string>({c.text}), Column(c.query)) << c.query;
    }
}

// A VarChar field holds at most 2044 characters: a longer declared length is
// refused, not taken as 2044 with every longer text cut when it is stored.
TEST_F(ColumnRulesTest, AVarCharLongerThanItsFieldCanHoldIsRefused)
{
    const test::ThrownError created = ErrorOf([&] { Run("CREATE TABLE w (id INTEGER, v VARCHAR(3000))"); });
    EXPECT_EQ(kMaxLengthTooBig, created.code);
    EXPECT_EQ("v", created.param);
    EXPECT_FALSE(mDatabase->get_Table(String("w")));

    Execute("CREATE TABLE t (id INTEGER, v VARCHAR(2044))");
    const std::string longest(2044, 'a');
    Execute("INSERT INTO t (id, v) VALUES (1, '" + longest + "')");
    EXPECT_EQ(kMaxLengthTooBig, Code("ALTER TABLE t ADD COLUMN w VARCHAR(2045)"));
    EXPECT_EQ(kMaxLengthTooBig, Code("ALTER TABLE t MODIFY v VARCHAR(3000)"));
    EXPECT_EQ(2044u, mDatabase->get_Table(String("t"))->get_Field(String("v"))->get_MaxLength());
    EXPECT_EQ((std::vector<std::string>{"1," + longest}), Records("t"));
}

} // namespace
} // namespace qmx
