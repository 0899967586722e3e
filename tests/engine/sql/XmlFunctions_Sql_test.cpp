// The XML value functions in SELECT statements run from SQL text: the columns that
// their values add to the result, and the refusal where a value is needed.
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;
// The type code passed to CreateField below; declared here because the type code header is not
// included.
constexpr uint32_t kTypeLong = 8;

using Rows = std::vector<std::vector<int32_t>>;

// Fixture with a table t (a, b) holding (1, 10) and (2, 20), built through the table interface
// instead of SQL, so the tests depend on SQL text just for the SELECT under test.
class XmlFunctionsSqlTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        mSchema = new test::MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder.get_Path() + "/xml.db").c_str())));
        mDatabase->Create();
        const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx(String("t"), kTblPermanent, kStorage_Default, 1);
        ASSERT_TRUE(table);
        const smart_ptr<I_Field> a = table->CreateField(String("a"), kTypeLong, 0, nullptr);
        const smart_ptr<I_Field> b = table->CreateField(String("b"), kTypeLong, 0, nullptr);
        for (int32_t value : {1, 2})
        {
            // A record is built in the completion buffer: clear it, set both fields, then add it.
            // Clearing first keeps values of the previous round out of the new record.
            table->SetBlank(kValueAccess_Completion);
            a->get_Value(kValueAccess_Completion)->put_Long(value);
            b->get_Value(kValueAccess_Completion)->put_Long(value * 10);
            table->AddRecord();
        }
    }

    void TearDown() override
    {
        // The schema object was built on a raw pointer to the database, so this reference to the
        // database is released first and the one to the schema after it.
        mDatabase = nullptr;
        mSchema = nullptr;
        SqlRunTest::TearDown();
    }

    // Every row of the result as longs, column by column.
    Rows Select(const char* text)
    {
        const smart_ptr<zsql::I_Cursor> cursor =
            mDatabase->SqlSelect(String(text), kLocation, kLock, kDirection, nullptr);
        return RowsOf(*cursor);
    }

    // Select, with a thrown error reported as the failure of the test.
    Rows Result(const char* text)
    {
        try
        {
            return Select(text);
        }
        catch (const xException& error)
        {
            ADD_FAILURE() << text << ": error " << std::hex << error.get_ErrorCode() << " "
                          << test::Narrow(error.get_Param(1));
        }
        // Reached just after an error; the empty result makes the comparison in the caller fail
        // too.
        return Rows();
    }

    static Rows RowsOf(zsql::I_Cursor& cursor)
    {
        Rows rows;
        for (bool more = cursor.FirstRecord(); more; more = cursor.NextRecord())
        {
            std::vector<int32_t> row;
            // Fields are numbered from 1. Values are read as longs, so this suits queries with
            // whole-number columns.
            for (uint16_t i = 1; i <= cursor.get_FieldCount(); ++i)
                row.push_back(cursor.get_Field(i)->get_Value()->get_Long());
            rows.push_back(row);
        }
        return rows;
    }

    test::ScratchFolder mFolder{"xmlsql"};
    smart_ptr<test::MemorySchema> mSchema;
};

TEST_F(XmlFunctionsSqlTest, EachAttributeAndContentValueIsOneMoreColumn)
{
    // For the record (1, 10) the attribute gives 1 * 10 = 10 and the content 10 * 2 = 20; the
    // element itself adds no column of its own.
    EXPECT_EQ((Rows{{10, 20}, {20, 40}}), Result("SELECT XMLELEMENT(name e, XMLATTRIBUTES((a * 10) AS ax), (b * 2)) "
                                                 "FROM t"));
    // Between other columns, with a nested element's values in its place.
    EXPECT_EQ((Rows{{1, 2, 3, 10}, {2, 3, 4, 20}}),
              Result("SELECT a, XMLELEMENT(name e, (a + 1), XMLELEMENT(name f, (a + 2))) AS dropped, b FROM t"));
    // XMLFOREST and XMLAGG add no column here, so a alone is left. There are still two rows:
    // XMLAGG does not fold them into one group.
    EXPECT_EQ((Rows{{1}, {2}}), Result("SELECT a, XMLFOREST(a, b AS y), XMLAGG(b ORDER BY b) FROM t"));
}

// Covers an operand, a WHERE condition and the argument of an aggregate. The test calls Select and
// not Result, because Result would report the expected error as a failure.
TEST_F(XmlFunctionsSqlTest, AnXmlFunctionAsAnOperandOrConditionIsRefused)
{
    for (const char* text : {"SELECT XMLAGG(a) + 1 FROM t", "SELECT a FROM t WHERE XMLAGG(b) = 1",
                             "SELECT SUM(XMLELEMENT(name e, a)) FROM t"})
    {
        SCOPED_TRACE(text);
        try
        {
            Select(text);
            ADD_FAILURE() << "ran";
        }
        catch (const xException& error)
        {
            EXPECT_EQ(0xA000u, error.get_ErrorCode());
        }
    }
}

} // namespace
} // namespace qmx
