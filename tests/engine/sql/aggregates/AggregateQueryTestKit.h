// The fixture of the aggregate-table and derived-table tests: an SQL database on disk
// (so that large temporary tables can leave RAM), tables of Long columns filled from
// rows, queries run from SQL text, and cursors read back as rows of texts ("NULL"
// for a NULL value).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/text/TextRoutines.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace test
{

using TextRow = std::vector<std::string>;
using TextRows = std::vector<TextRow>;

class AggregateQueryTest : public SqlRunTest
{
protected:
    static constexpr uint32_t kTypeLong = 8;

    void SetUp() override
    {
        SqlRunTest::SetUp();
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        mDatabase = smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        mSchema = new MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("aggregates.db")));
        mDatabase->Create();
    }

    // A stored table of Long columns; a row value of kNull stores NULL.
    static constexpr int64_t kNull = INT64_MIN;
    smart_ptr<I_TableEx> MakeTable(const char* name, const std::vector<const char*>& columns,
                                   const std::vector<std::vector<int64_t>>& rows)
    {
        const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx(String(name), kTblPermanent, kStorage_Default, 1);
        std::vector<smart_ptr<I_Field>> fields;
        for (const char* column : columns)
            fields.push_back(table->CreateField(String(column), kTypeLong, 1, nullptr));
        for (const std::vector<int64_t>& row : rows)
        {
            table->SetBlank(kValueAccess_Completion);
            for (size_t i = 0; i < row.size(); ++i)
            {
                const smart_ptr<I_Value> value = fields[i]->get_Value(kValueAccess_Completion);
                if (row[i] == kNull)
                    value->put_IsNull(true);
                else
                    value->put_Long(static_cast<int32_t>(row[i]));
            }
            table->AddRecord();
        }
        return table;
    }

    // A table `name`(a, v) holding a = v = 1 .. count.
    void MakeCountingTable(const char* name, int64_t count)
    {
        std::vector<std::vector<int64_t>> rows;
        for (int64_t a = 1; a <= count; ++a)
            rows.push_back({a, a});
        MakeTable(name, {"a", "v"}, rows);
    }

    // The text is UTF-8.
    smart_ptr<zsql::I_Cursor> Select(const char* text)
    {
        return mDatabase->SqlSelect(String(text, -1, GetConverter_UTF8()), zsql::kCursorLocation_Server,
                                    zsql::kLockType_None, zsql::kCursorDirection_Forward, nullptr);
    }

    // The error code of running the query; 0 when it ran.
    uint32_t SelectError(const char* text)
    {
        try
        {
            Select(text);
        }
        catch (const xException& e)
        {
            return e.get_ErrorCode();
        }
        return 0;
    }

    static TextRows Rows(const smart_ptr<zsql::I_Cursor>& cursor)
    {
        TextRows rows;
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            TextRow row;
            for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
            {
                const smart_ptr<I_Value> value = cursor->get_Field(i)->get_Value();
                row.push_back(value->get_IsNull() ? "NULL" : Narrow(value->get_String(-1)));
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The table the cursor's result stands over (the aggregate table or the copy).
    static smart_ptr<I_TableEx> UnderlyingTable(const smart_ptr<zsql::I_Cursor>& cursor)
    {
        const Table_Indirect* result = dynamic_cast<const Table_Indirect*>(cursor->get_Table().get());
        return result ? result->get_OriginalTable() : smart_ptr<I_TableEx>();
    }

    static EStorageType StorageOf(const smart_ptr<I_TableEx>& table)
    {
        return table && table->get_Storage() ? table->get_Storage()->get_StorageType() : kStorage_Default;
    }

    uint32_t TableCount() const
    {
        const auto tables = mDatabase->get_Tables();
        return tables ? tables->get_Count() : 0;
    }

    ScratchFolder mFolder{"aggregates"};
    smart_ptr<MemorySchema> mSchema;
};

} // namespace test
} // namespace qmx
