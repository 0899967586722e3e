// Column values of a disk database from one session to the next: numbers, VarChar and
// Text values and NULLs written in one session are what the first read of the next
// gives, and a write that is the first use of a column after opening lands; the same
// database object closed and opened again, and a new object over the same files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/sql/frontend/Cursor.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/engine/sql/SqlServicesFixture.h"

namespace qmx
{
namespace
{

class ValuesAcrossSessionsTest : public test::SqlServicesFixture
{
protected:
    static void Execute(zsql::SqlDatabase& database, const char16_t* text)
    {
        database.SqlExecute(String(text), smart_ptr<zsql::ValueList>());
    }

    // Each row of the query, its columns' texts ("NULL" for none) joined by ':'.
    static std::vector<std::string> Rows(zsql::SqlDatabase& database, const char16_t* text)
    {
        const smart_ptr<zsql::I_Cursor> cursor = database.SqlSelect(
            String(text), zsql::kCursorLocation_Server, zsql::kLockType_None, zsql::kCursorDirection_Forward, nullptr);
        std::vector<std::string> rows;
        for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            std::string row;
            for (uint16_t column = 1; column <= cursor->get_FieldCount(); ++column)
            {
                const smart_ptr<I_Value> value = cursor->get_Field(column)->get_Value();
                const String shown = value->get_String(-1);
                row += column > 1 ? ":" : "";
                row += value->get_IsNull() ? std::string("NULL") : std::string(shown.begin(), shown.end());
            }
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(ValuesAcrossSessionsTest, TheFirstReadOrWriteOfEachSessionSeesTheStoredValues)
{
    const smart_ptr<zsql::SqlDatabase> database = DiskSqlDatabase("sessions.db", true);
    Execute(*database, u"CREATE TABLE t (k INTEGER, num INTEGER, str VARCHAR(20), txt TEXT)");
    Execute(*database, u"CREATE INDEX ts ON t (str)");
    Execute(*database, u"INSERT INTO t (k, num, str, txt) VALUES (1, NULL, 'a', NULL)");
    Execute(*database, u"INSERT INTO t (k, num, str, txt) VALUES (2, 5, NULL, 'b')");
    database->Close();

    database->Open();
    EXPECT_EQ((std::vector<std::string>{"1:NULL:a:NULL", "2:5:NULL:b"}),
              Rows(*database, u"SELECT k, num, str, txt FROM t ORDER BY k"));
    EXPECT_EQ((std::vector<std::string>{"1"}), Rows(*database, u"SELECT k FROM t WHERE num IS NULL"));
    database->Close();

    database->Open();
    Execute(*database, u"UPDATE t SET num = 6, str = NULL, txt = 'c' WHERE k = 1");
    EXPECT_EQ((std::vector<std::string>{"1:6:NULL:c", "2:5:NULL:b"}),
              Rows(*database, u"SELECT k, num, str, txt FROM t ORDER BY k"));
    database->Close();

    const smart_ptr<zsql::SqlDatabase> again = DiskSqlDatabase("sessions.db", false);
    EXPECT_EQ((std::vector<std::string>{"1:6:NULL:c", "2:5:NULL:b"}),
              Rows(*again, u"SELECT k, num, str, txt FROM t ORDER BY k"));
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), Rows(*again, u"SELECT k FROM t WHERE str IS NULL ORDER BY k"));
    again->Close();
}

} // namespace
} // namespace qmx
