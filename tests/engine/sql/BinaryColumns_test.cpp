// Fixed Binary and VarBinary columns end to end: a disk database made with CREATE TABLE
// b (k INTEGER, f FIXEDBINARY(8), v VARBINARY(100)), hexadecimal literals of two bytes
// and of none and NULL inserted through SQL, read back through a cursor, searched by
// value with and without an index on either column, and the same after the database
// is closed and opened again; and the order of binary values (length first, then
// the bytes) in comparisons, BETWEEN, ORDER BY and MIN/MAX, on disk and RAM tables,
// with and without an index.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/I_Field.h"
#include "base/text/DbFileNames.h"
#include "base/values/I_Value.h"
#include "engine/sql/frontend/Cursor.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/engine/sql/SqlServicesFixture.h"

namespace qmx
{
namespace
{

constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;

// A value's bytes, or "NULL".
std::string Bytes(const I_Value& value)
{
    if (value.get_IsNull())
        return "NULL";
    return std::string(reinterpret_cast<const char*>(value.begin()), value.get_Length());
}

// A value's bytes in hexadecimal, "NULL" or a number's text.
std::string Text(const I_Value& value)
{
    if (value.get_IsNull())
        return "NULL";
    if (value.get_Category() != kCategoryBinary)
        return std::to_string(value.get_LLong());
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const uint8_t* byte = value.begin(); byte != value.end(); ++byte)
        hex += std::string{kDigits[*byte >> 4], kDigits[*byte & 15]};
    return hex;
}

std::string Ascii(const char16_t* text)
{
    std::string ascii;
    for (; *text; ++text)
        ascii += static_cast<char>(*text);
    return ascii;
}

class BinaryColumnsTest : public test::SqlServicesFixture
{
protected:
    smart_ptr<zsql::SqlDatabase> OpenDatabase(bool create) { return DiskSqlDatabase("binary.db", create); }

    static void Execute(zsql::SqlDatabase& database, const char16_t* text)
    {
        database.SqlExecute(String(text), smart_ptr<zsql::ValueList>());
    }

    // Each row of the query as "k:f:v".
    static std::vector<std::string> Select(zsql::SqlDatabase& database, const char16_t* text)
    {
        const smart_ptr<zsql::I_Cursor> cursor = database.SqlSelect(String(text), kLocation, kLock, kDirection, nullptr);
        std::vector<std::string> rows;
        if (!cursor)
            return rows;
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            std::string row = std::to_string(cursor->get_Field(1)->get_Value()->get_Long());
            for (uint16_t column = 2; column <= cursor->get_FieldCount(); ++column)
                row += ":" + Bytes(*cursor->get_Field(column)->get_Value());
            rows.push_back(row);
        }
        return rows;
    }

    // Each row of the query, its columns' Text joined by ':'; an error as its code.
    static std::vector<std::string> Rows(zsql::SqlDatabase& database, const std::u16string& text)
    {
        smart_ptr<zsql::I_Cursor> cursor;
        try
        {
            cursor = database.SqlSelect(String(text.c_str()), kLocation, kLock, kDirection, nullptr);
        }
        catch (const xException& error)
        {
            return {"error " + std::to_string(error.get_ErrorCode())};
        }
        std::vector<std::string> rows;
        if (!cursor)
            return rows;
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            std::string row;
            for (uint16_t column = 1; column <= cursor->get_FieldCount(); ++column)
                row += (column > 1 ? ":" : "") + Text(*cursor->get_Field(column)->get_Value());
            rows.push_back(row);
        }
        return rows;
    }

    static void ExpectAnswers(zsql::SqlDatabase& database, const char* stage)
    {
        SCOPED_TRACE(stage);
        const std::string two("\x01\x02", 2);
        // A Fixed Binary value keeps its length; the slot's zeros are not data.
        EXPECT_EQ((std::vector<std::string>{"1:" + two + ":" + two, "2::", "3:NULL:NULL"}),
                  Select(database, u"SELECT k, f, v FROM b ORDER BY k"));
        const struct
        {
            const char16_t* query;
            std::vector<std::string> rows;
        } searches[] = {
            {u"SELECT k FROM b WHERE f = X'0102'", {"1"}},
            {u"SELECT k FROM b WHERE v = X'0102'", {"1"}},
            {u"SELECT k FROM b WHERE f = X''", {"2"}},
            {u"SELECT k FROM b WHERE v = X''", {"2"}},
            {u"SELECT k FROM b WHERE f = X'010200'", {}},
            {u"SELECT k FROM b WHERE v = X'01'", {}},
            {u"SELECT k FROM b WHERE v IS NULL", {"3"}},
        };
        for (const auto& search : searches)
            EXPECT_EQ(search.rows, Select(database, search.query)) << Ascii(search.query);
    }
};

TEST_F(BinaryColumnsTest, ValuesAndSearchesSurviveReopeningWithAndWithoutIndexes)
{
    {
        const smart_ptr<zsql::SqlDatabase> database = OpenDatabase(true);
        Execute(*database, u"CREATE TABLE b (k INTEGER, f FIXEDBINARY(8), v VARBINARY(100))");
        const smart_ptr<I_Table> table = database->get_Table(String("b"));
        ASSERT_TRUE(table);
        EXPECT_EQ(21u, table->get_Field(String("f"))->get_Type());
        EXPECT_EQ(22u, table->get_Field(String("v"))->get_Type());
        EXPECT_EQ(8u, table->get_Field(String("f"))->get_MaxLength());
        EXPECT_EQ(100u, table->get_Field(String("v"))->get_MaxLength());
        Execute(*database, u"INSERT INTO b (k, f, v) VALUES (1, X'0102', X'0102')");
        Execute(*database, u"INSERT INTO b (k, f, v) VALUES (2, X'', X'')");
        Execute(*database, u"INSERT INTO b (k, f, v) VALUES (3, NULL, NULL)");
        ExpectAnswers(*database, "created, no index");
        Execute(*database, u"CREATE INDEX bf ON b (f)");
        Execute(*database, u"CREATE INDEX bv ON b (v)");
        EXPECT_TRUE(table->get_Field(String("f"))->get_Indexed());
        EXPECT_TRUE(table->get_Field(String("v"))->get_Indexed());
        ExpectAnswers(*database, "created, indexed");
        database->Close();
    }
    const smart_ptr<zsql::SqlDatabase> database = OpenDatabase(false);
    ExpectAnswers(*database, "reopened");
    database->Close();
}

// X'03' and X'0102' tell the order apart: by length first X'' < X'03' < X'0102',
// where the bytes alone would put X'0102' before X'03'. Each case holds a range
// condition, which the planner answers with a field search (by the index when there
// is one) or, where the other side is no constant, by comparing each record's values.
TEST_F(BinaryColumnsTest, RangesSortsAndExtremesFollowTheOrderOfLengthThenBytes)
{
    const smart_ptr<zsql::SqlDatabase> database = OpenDatabase(true);
    const struct
    {
        const char16_t* query;
        std::vector<std::string> rows;
    } cases[] = {
        {u"SELECT k FROM T WHERE v > X'01' ORDER BY k", {"1", "4"}},
        {u"SELECT k FROM T WHERE v < X'01' ORDER BY k", {"2"}},
        {u"SELECT k FROM T WHERE v >= X'03' ORDER BY k", {"1", "4"}},
        {u"SELECT k FROM T WHERE v <= X'03' ORDER BY k", {"2", "4"}},
        {u"SELECT k FROM T WHERE v > X'0101' ORDER BY k", {"1"}},
        {u"SELECT k FROM T WHERE f >= X'0102' ORDER BY k", {"1"}},
        {u"SELECT k FROM T WHERE f < X'0102' ORDER BY k", {"2", "4"}},
        {u"SELECT k FROM T WHERE f > X'' ORDER BY k", {"1", "4"}},
        {u"SELECT k FROM T WHERE f <= X'' ORDER BY k", {"2"}},
        {u"SELECT k FROM T WHERE v > X'' AND v < X'0102' ORDER BY k", {"4"}},
        {u"SELECT k FROM T WHERE f <= v AND f > X'' ORDER BY k", {"1", "4"}},
        {u"SELECT k FROM T WHERE f >= v ORDER BY k", {"1", "2", "4"}},
        {u"SELECT k FROM T WHERE f BETWEEN X'' AND X'03' ORDER BY k", {"2", "4"}},
        {u"SELECT k FROM T WHERE f NOT BETWEEN X'' AND X'03' ORDER BY k", {"1"}},
        {u"SELECT k FROM T WHERE f BETWEEN X'01' AND v ORDER BY k", {"1", "4"}},
        {u"SELECT MIN(v), MAX(v) FROM T WHERE v > X''", {"03:0102"}},
        {u"SELECT MAX(f) FROM T WHERE f < X'0102'", {"03"}},
        // Last: sorting by a field indexes it.
        {u"SELECT k, v FROM T WHERE v >= X'' ORDER BY v", {"2:", "4:03", "1:0102"}},
        {u"SELECT k, f FROM T WHERE f >= X'' ORDER BY f DESC", {"1:0102", "4:03", "2:"}},
    };
    // A statement of the setup; an error fails the test with its code.
    const auto run = [&database](const std::u16string& text)
    {
        try
        {
            Execute(*database, text.c_str());
        }
        catch (const xException& error)
        {
            FAIL() << Ascii(text.c_str()) << ": error " << std::hex << error.get_ErrorCode();
        }
    };
    // Disk and RAM tables, each without and with indexes on both binary columns.
    for (const char16_t* table : {u"b", u"bi", u"r", u"ri"})
    {
        const std::u16string name(table);
        const bool ram = name[0] == u'r';
        const bool indexed = name.size() == 2;
        run(u"CREATE " + std::u16string(ram ? u"RAM " : u"") + u"TABLE " + name +
            u" (k INTEGER, f FIXEDBINARY(8), v VARBINARY(100))");
        if (indexed)
        {
            run(u"CREATE INDEX " + name + u"f ON " + name + u" (f)");
            run(u"CREATE INDEX " + name + u"v ON " + name + u" (v)");
        }
        for (const char16_t* row :
             {u"(1, X'0102', X'0102')", u"(2, X'', X'')", u"(3, NULL, NULL)", u"(4, X'03', X'03')"})
            run(u"INSERT INTO " + name + u" (k, f, v) VALUES " + row);
        for (const auto& c : cases)
        {
            std::u16string query(c.query);
            query.replace(query.find(u" T"), 2, u" " + name);
            SCOPED_TRACE(Ascii(query.c_str()));
            EXPECT_EQ(c.rows, Rows(*database, query));
        }
    }
    database->Close();
}

} // namespace
} // namespace qmx
