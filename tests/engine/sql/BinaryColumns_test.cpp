// Fixed Binary and VarBinary columns end to end: a disk database made with CREATE TABLE
// b (k INTEGER, f FIXEDBINARY(8), v VARBINARY(100)), hexadecimal literals of two bytes
// and of none and NULL inserted through SQL, read back through a cursor, searched by
// value with and without an index on either column, and the same after the database
// is closed and opened again.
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
#include "tests/engine/storage/VolumeTestKit.h"

namespace qmx
{
namespace
{

constexpr auto kLocation = static_cast<zsql::ECursorLocation>(2);
constexpr auto kLock = static_cast<zsql::ELockType>(1);
constexpr auto kDirection = static_cast<zsql::ECursorDirection>(1);

// A value's bytes, or "NULL".
std::string Bytes(const I_Value& value)
{
    if (value.get_IsNull())
        return "NULL";
    return std::string(reinterpret_cast<const char*>(value.begin()), value.get_Length());
}

std::string Ascii(const char16_t* text)
{
    std::string ascii;
    for (; *text; ++text)
        ascii += static_cast<char>(*text);
    return ascii;
}

class BinaryColumnsTest : public test::VolumeFixture
{
protected:
    void SetUp() override
    {
        VolumeFixture::SetUp();
        test::InstallIcuServices();
        internal::RegisterStandardValues();
        SetDefaultExtentions();
    }

    void TearDown() override
    {
        VolumeFixture::TearDown();
        test::InstallTestServices();
    }

    smart_ptr<zsql::SqlDatabase> OpenDatabase(bool create)
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        smart_ptr<zsql::SqlDatabase> database(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("binary.db").c_str())));
        if (create)
            database->Create();
        else
            database->Open();
        return database;
    }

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

} // namespace
} // namespace qmx
