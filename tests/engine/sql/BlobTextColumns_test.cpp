// BLOB and Text columns end to end: a disk database made with CREATE TABLE t (b BLOB,
// w TEXT), values of 0, 1, segment-size and many-segment lengths and multi-byte texts
// inserted through SQL, read back through the table and through a cursor, NULLs, and
// the same values after the database is closed and opened again.
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/text/DbFileNames.h"
#include "base/object/I_Field.h"
#include "base/object/I_TypedFields.h"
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

// Rows() feeds both sides of the test: each Row becomes an INSERT statement, and ExpectRows later
// walks the stored records against the same list by position. The check runs once on the database
// that took the inserts and again after Close and a second open of the same file, so a value that
// never reached the disk shows up in the second pass. The BLOB column is compared through the
// table alone, the text column through the table and a cursor.
constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;

// The text has a flag of its own because an empty text and a NULL must stay apart. The blob marks
// NULL with that word, so those four bytes cannot serve as test data.
struct Row
{
    std::string blob; // "NULL" for NULL
    std::u16string text;
    bool textNull;
};

// Both read loops index this list by record position, so its order is the insert order and the
// expected read order. The text of 5000 characters takes 10000 bytes in UTF-16.
std::vector<Row> Rows()
{
    return {{"", u"", false},
            {"a", u"€", false},
            {std::string(128, 'b'), u"日本語", false},
            {std::string(9000, 'c'), std::u16string(5000, u'語'), false},
            {"NULL", u"", true}};
}

// A BLOB's bytes (ASCII here) as an SQL literal.
std::u16string Literal(const std::string& bytes)
{
    // Each byte widens to one UTF-16 unit, which is right for ASCII. Quotes are not doubled, so
    // the bytes must hold none.
    const std::u16string text(bytes.begin(), bytes.end());
    return bytes == "NULL" ? text : u"'" + text + u"'";
}

class BlobTextColumnsTest : public test::SqlServicesFixture
{
protected:
    smart_ptr<zsql::SqlDatabase> OpenDatabase(bool create) { return DiskSqlDatabase("columns.db", create); }

    // The statement as UTF-16 text, as a host hands it over.
    static void Execute(zsql::SqlDatabase& database, const std::u16string& text)
    {
        database.SqlExecute(String(text.c_str()), smart_ptr<zsql::ValueList>());
    }

    // Every row through the table and through a cursor.
    static void ExpectRows(zsql::SqlDatabase& database, const char* stage)
    {
        const std::vector<Row> rows = Rows();
        const smart_ptr<I_Table> table = database.get_Table(String("t"));
        ASSERT_TRUE(table) << stage;
        // The count has to match before the loop starts, because the loop uses the record's
        // position as an index into rows.
        ASSERT_EQ(rows.size(), table->get_RecordCount()) << stage;
        uint32_t i = 0;
        for (bool more = table->FirstRecord(); more; more = table->NextRecord(), ++i)
        {
            const smart_ptr<I_Field> b = table->get_Field(String("b"));
            const smart_ptr<I_Field> x = table->get_Field(String("w"));
            const I_FldBlob* blob = static_cast<const I_FldBlob*>(b->QueryInterface(IID_I_FldBlob));
            ASSERT_TRUE(blob);
            if (rows[i].blob == "NULL")
            {
                EXPECT_TRUE(b->get_IsNull()) << stage << " row " << i;
            }
            else
            {
                EXPECT_FALSE(b->get_IsNull()) << stage << " row " << i;
                std::string bytes(blob->get_DataSize(), '\0');
                blob->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
                // Comparing inside EXPECT_TRUE keeps a failure short: it prints the row and the
                // size instead of 9000 bytes.
                EXPECT_TRUE(rows[i].blob == bytes) << stage << " row " << i << " size " << bytes.size();
            }
            EXPECT_EQ(rows[i].textNull, x->get_IsNull()) << stage << " row " << i;
            if (!rows[i].textNull)
            {
                const String text = x->get_Value()->get_String(-1);
                // A null c_str() is replaced by an empty literal, so an empty text compares equal
                // to the u"" of the first row.
                EXPECT_TRUE(rows[i].text == std::u16string(text.c_str() ? text.c_str() : u"", text.length()))
                    << stage << " row " << i << " length " << text.length();
            }
        }
        const smart_ptr<zsql::I_Cursor> cursor =
            database.SqlSelect(String("SELECT w FROM t"), kLocation, kLock, kDirection, nullptr);
        ASSERT_TRUE(cursor) << stage;
        i = 0;
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord(), ++i)
        {
            const smart_ptr<I_Value> value = cursor->get_Field(1)->get_Value();
            EXPECT_EQ(rows[i].textNull, value->get_IsNull()) << stage << " cursor row " << i;
            if (!rows[i].textNull)
            {
                const String text = value->get_String(-1);
                EXPECT_TRUE(rows[i].text == std::u16string(text.c_str() ? text.c_str() : u"", text.length()))
                    << stage << " cursor " << i;
            }
        }
        // A cursor that stops early, or gives no record at all, would pass the loop unnoticed; the
        // final count catches it.
        EXPECT_EQ(rows.size(), i) << stage;
    }
};

TEST_F(BlobTextColumnsTest, ValuesSurviveClosingAndReopening)
{
    {
        // The inner block releases the table and then the database before the file is opened again
        // below.
        const smart_ptr<zsql::SqlDatabase> database = OpenDatabase(true);
        Execute(*database, u"CREATE TABLE t (b BLOB, w TEXT)");
        const smart_ptr<I_Table> table = database->get_Table(String("t"));
        ASSERT_TRUE(table);
        EXPECT_EQ(23u, table->get_Field(String("b"))->get_Type());
        EXPECT_EQ(24u, table->get_Field(String("w"))->get_Type());
        // The second row, for example, gives VALUES ('a', '€') and the last one VALUES (NULL,
        // NULL).
        for (const Row& row : Rows())
            Execute(*database, u"INSERT INTO t (b, w) VALUES (" + Literal(row.blob) + u", " +
                                   (row.textNull ? std::u16string(u"NULL") : u"'" + row.text + u"'") + u")");
        ExpectRows(*database, "created");
        database->Close();
    }
    const smart_ptr<zsql::SqlDatabase> database = OpenDatabase(false);
    ExpectRows(*database, "reopened");
    database->Close();
}

} // namespace
} // namespace qmx
