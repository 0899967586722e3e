// Shared set-up of the tests that run variables, assignments and procedure cursors
// from SQL text: a disk database with one table t(a LONG, b VARCHAR(20)) of three
// rows, statements run through the SQL database, and readers of a cursor's rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace test
{

class VariablesRunTest : public SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        mSchema = new MemorySchema(mDatabase.get());
        mDatabase->put_Location(
            smart_ptr<I_Location>(CreateDiskLocation((mFolder.get_Path() + "/routines.db").c_str())));
        mDatabase->Create();
        Execute("CREATE TABLE t (a LONG, b VARCHAR(20))");
        Execute("INSERT INTO t (a, b) VALUES (1, 'one')");
        Execute("INSERT INTO t (a, b) VALUES (2, 'two')");
        Execute("INSERT INTO t (a, b) VALUES (3, 'three')");
        Execute("CREATE TABLE log (n LONG, s VARCHAR(40))");
    }

    void TearDown() override
    {
        mDatabase = nullptr;
        mSchema = nullptr;
        SqlRunTest::TearDown();
    }

    void Execute(const std::string& text) { mDatabase->SqlExecute(String(text.c_str()), smart_ptr<zsql::ValueList>()); }

    smart_ptr<zsql::I_Cursor> Select(const std::string& text)
    {
        return mDatabase->SqlSelect(String(text.c_str()), zsql::kCursorLocation_Server,
                                    zsql::kLockType_None, zsql::kCursorDirection_Forward,
                                    nullptr);
    }

    // Every row of the query, its fields as texts joined by ',' ("NULL" for NULL).
    std::vector<std::string> Rows(const std::string& text)
    {
        std::vector<std::string> rows;
        const smart_ptr<zsql::I_Cursor> cursor = Select(text);
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            std::string row;
            for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
            {
                const smart_ptr<I_Value> value = cursor->get_Field(i)->get_Value();
                row += (i > 1 ? "," : "") + (value->get_IsNull() ? std::string("NULL") : Narrow(value->get_String(-1)));
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The code of the xException that running `run` throws; 0 when none.
    static uint32_t CodeOf(const std::function<void()>& run)
    {
        try
        {
            run();
        }
        catch (const xException& error)
        {
            return error.get_ErrorCode();
        }
        return 0;
    }

    ScratchFolder mFolder{"routines"};
    smart_ptr<MemorySchema> mSchema;
};

} // namespace test
} // namespace qmx
