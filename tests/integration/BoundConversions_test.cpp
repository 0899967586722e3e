// A bound value of another class than its column's is converted without an error,
// as the reference's table of bound host values states; a date or a time bound into
// a date-time column keeps its part of it.
#include <functional>
#include <string>

#include "tests/integration/IntegrationKit.h"

namespace zk_host
{
namespace test
{
namespace
{

struct Conversion
{
    const char* column;
    const char* bound;
    std::function<void(Values&)> bind;
    const char* stored;
};

TEST(BoundConversionsTest, EachValueClassIntoEachColumnType)
{
    const auto longValue = [](int32_t v) { return [v](Values& values) { values.Long(v); }; };
    const auto date = [](Values& values) { values.Date(2026, 1, 2); };
    const Conversion cases[] = {
        // The two a host meets first: the date's encoding as a number, the number as an encoding.
        {"LONG", "DATE 2026-01-02", date, "1037346"},
        {"DATE", "LONG 4900000", longValue(4900000), "9570-05-00"},
        {"LONG", "DOUBLE 2.75", [](Values& values) { values.Double(2.75); }, "2"},
        {"LONG", "BOOLEAN true", [](Values& values) { values.Boolean(true); }, "1"},
        {"DOUBLE", "DATE 2026-01-02", date, "0"},
        {"BOOLEAN", "LONG 7", longValue(7), "1"},
        {"BOOLEAN", "LONG 0", longValue(0), "0"},
        {"VARCHAR(20)", "DOUBLE 2.75", [](Values& values) { values.Double(2.75); }, "2.75"},
        {"VARCHAR(20)", "DATE 2026-01-02", date, "01/02/2026"},
        {"DATE", "VARCHAR 2026-01-02", [](Values& values) { values.Text("2026-01-02"); }, "2026-01-02"},
        {"TIME", "DATE 2026-01-02", date, "00:00:00:000"},
        {"TIME", "LONG 7", longValue(7), "00:00:00:007"},
        {"DATETIME", "DATE 2026-01-02", date, "2026-01-02 00:00:00:000"},
    };
    ScratchFolder folder;
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database =
        CreateShopDatabase(qmx::kStorage_RAM, folder.path() + "/bound.db");
    int table = 0;
    for (const Conversion& c : cases)
    {
        SCOPED_TRACE(std::string(c.bound) + " into " + c.column);
        const std::string name = "t" + std::to_string(++table);
        Execute(*database, "CREATE TABLE " + name + " (v " + c.column + ")");
        Values values;
        c.bind(values);
        Execute(*database, "INSERT INTO " + name + " (v) VALUES (?)", &values);
        const Rows rows = Select(*database, "SELECT v FROM " + name);
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(c.stored, rows.text(0, 0));
    }
}

// SqlSelect runs any statement; one that is no query leaves no cursor to hand back.
TEST(BoundConversionsTest, SqlSelectOfAnInsertRunsItAndGivesNoCursor)
{
    ScratchFolder folder;
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database =
        CreateShopDatabase(qmx::kStorage_RAM, folder.path() + "/select.db");
    Execute(*database, "CREATE TABLE t (v LONG)");
    const qmx::smart_ptr<qmx::zsql::I_Cursor> cursor = database->SqlSelect(
        qmx::String("INSERT INTO t (v) VALUES (5)"), qmx::zsql::kCursorLocation_Client, qmx::zsql::kLockType_None,
        qmx::zsql::kCursorDirection_Forward, nullptr);
    EXPECT_FALSE(cursor);
    const Rows rows = Select(*database, "SELECT v FROM t");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("5", rows.text(0, 0));
}

} // namespace
} // namespace test
} // namespace zk_host
