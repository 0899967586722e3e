// A cursor's Export and Import end to end through SQL: a SELECT's cursor written as
// delimited text and read back into an empty table, and an import through a
// writable cursor into the table under it.
#include <cstdint>
#include <string>

#include "base/errors/xException.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/sql/frontend/Cursor.h"
#include "tests/engine/exchange/TextExchangeTestKit.h"

namespace qmx
{
namespace
{

using test::Rows;

constexpr auto kServerSide = zsql::kCursorLocation_Server;
constexpr auto kNoLocks = zsql::kLockType_None;
constexpr auto kReadOnly = zsql::kLockType_ReadOnly;
constexpr auto kExclusive = zsql::kLockType_Exclusive;
constexpr auto kForward = zsql::kCursorDirection_Forward;

// Starts each test with table p holding four rows and table q empty with the same columns, so what
// an import puts into q can be compared with p row by row.
class CursorTextExchangeTest : public test::TextExchangeTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: it creates the database that Execute works on and registers
        // the text exchange under kind 0.
        TextExchangeTest::SetUp();
        Execute("CREATE TABLE p (id LONG, name VARCHAR(20), price DOUBLE)");
        Execute("CREATE TABLE q (id LONG, name VARCHAR(20), price DOUBLE)");
        Execute("INSERT INTO p VALUES (1, 'one', 1.5)");
        // The comma and the quotation marks make the exporter quote and escape this name, and the
        // NULL price leaves the last column of its line empty.
        Execute("INSERT INTO p VALUES (2, 'two, \"2\"', NULL)");
        Execute("INSERT INTO p VALUES (3, NULL, 3.25)");
        Execute("INSERT INTO p VALUES (4, 'four', 4)");
    }

    // Opens a forward cursor on the server side without parameters. Only the lock type varies, and
    // it decides whether Import can add records through the cursor.
    smart_ptr<zsql::I_Cursor> Select(const char* text, zsql::ELockType lock)
    {
        return mDatabase->SqlSelect(String(text), kServerSide, lock, kForward, nullptr);
    }
};

TEST_F(CursorTextExchangeTest, SelectedRowsExportAndImportBack)
{
    // The condition leaves out id 1, so three of the four rows must reach the file: the export
    // follows the SELECT and not the table.
    const smart_ptr<zsql::I_Cursor> cursor = Select("SELECT id, name, price FROM p WHERE id > 1", kReadOnly);
    ASSERT_TRUE(cursor);
    const Rows selected = test::RowsOf(*cursor);
    ASSERT_EQ(3u, selected.size());

    // The same settings serve both directions. With the header flag on, the export writes the
    // column names and the import passes over that line instead of taking it as a record.
    const smart_ptr<const I_PropertyContainer> settings = Settings(",", "\r\n", "UTF-8", true);
    EXPECT_EQ(3u, cursor->Export(0, Location("cursor.txt"), settings));
    EXPECT_EQ("\xEF\xBB\xBF\"id\",\"name\",\"price\"\r\n"
              "2,\"two, \\\"2\\\"\",\r\n"
              "3,,3.25\r\n"
              "4,\"four\",4\r\n",
              ReadBytes("cursor.txt"))
        << "header, quoted VarChar, empty NULLs";

    const smart_ptr<I_TableEx> q = Find("q");
    ASSERT_TRUE(q);
    EXPECT_EQ(3u, q->Import(0, Location("cursor.txt"), settings, 0));
    EXPECT_EQ(selected, test::RowsOf(*q));
}

TEST_F(CursorTextExchangeTest, WritableCursorImportsIntoItsTable)
{
    const smart_ptr<zsql::I_Cursor> source = Select("SELECT * FROM p", kNoLocks);
    ASSERT_TRUE(source);
    // Other delimiters, UTF-16 and no header: each of the four lines is data, which the limit
    // below depends on.
    const smart_ptr<const I_PropertyContainer> settings = Settings(";", "\n", "UTF-16", false);
    ASSERT_EQ(4u, source->Export(0, Location("all.txt"), settings));

    const smart_ptr<zsql::I_Cursor> target = Select("SELECT * FROM q", kExclusive);
    ASSERT_TRUE(target);
    // The last argument limits the records added. Of the four in the file the first two are taken,
    // in file order, so q must equal all[0] and all[1].
    EXPECT_EQ(2u, target->Import(0, Location("all.txt"), settings, 2));
    const smart_ptr<I_TableEx> q = Find("q");
    const Rows all = test::RowsOf(*source);
    EXPECT_EQ((Rows{all[0], all[1]}), test::RowsOf(*q));

    // A read-only cursor adds nothing: each refused record is logged and skipped.
    const smart_ptr<zsql::I_Cursor> readOnly = Select("SELECT * FROM p", kReadOnly);
    ASSERT_TRUE(readOnly);
    // A limit of 0 means no limit, so all four records are tried; the count of 0 comes from the
    // cursor's refusals.
    EXPECT_EQ(0u, readOnly->Import(0, Location("all.txt"), settings, 0));
    EXPECT_EQ(4u, Find("p")->get_RecordCount());
    try
    {
        // Kind 1 is registered but yields no exporter, so the call has to throw; reaching the next
        // line is the failure.
        source->Export(1, Location("fixed.txt"), settings);
        ADD_FAILURE() << "kind 1 exported";
    }
    catch (const xFeatureError& error)
    {
        EXPECT_EQ(0xA501u, error.get_ErrorCode());
    }
}

} // namespace
} // namespace qmx
