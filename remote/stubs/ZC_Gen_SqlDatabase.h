// qmx::zsql::ZC_Gen_SqlDatabase: the stub of I_SqlDatabase.
//
//   method                    command     request                   answer after 79
//   SqlSelect                 local       -                         null
//   SqlExecute(values)        0x2F539B1A  string, value array       u32    throws
//   SqlExecute(executions)    0x98671062  string, array of value    u32    throws
//                                         arrays
//   SqlQuery                  0xD1DDC296  string, i16 location,     u32 id -> query
//                                         i16 lock, i16 direction,  result   throws
//                                         value array
//   get_CursorCount           0xEC0C0033  -                         u32    default 0
//   get_Cursor                local       -                         null
//   RemoveCursor              local       -                         nothing
//   get_BaseDatabase          0x915A6BEB  -                         u32 id -> database
//                                                                   throws
//
// No proxy offers QueryResult, so SqlQuery answers null after every exchange (a
// registered proxy under the id is still refreshed). A null value array, outer or
// inner, goes as the count 0. The count of a batch INSERT beyond the rows the batch
// sent is a damaged answer: xConnectionError 0x82515 (CheckBatchCount).
#pragma once

#include <cstdint>

#include "base/errors/QueryResult.h"
#include "base/errors/ZsqlInterfaces.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{
namespace zsql
{

class ZC_Gen_SqlDatabase : public I_SqlDatabase, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kSqlSelect;
        static const StubMethod kSqlExecuteValues;
        static const StubMethod kSqlExecuteBatch;
        static const StubMethod kSqlQuery;
        static const StubMethod kGetCursorCount;
        static const StubMethod kGetCursor;
        static const StubMethod kRemoveCursor;
        static const StubMethod kGetBaseDatabase;
    };

    smart_ptr<I_Cursor> SqlSelect(const String& query, ECursorLocation location, ELockType lock,
                                  ECursorDirection direction, smart_ptr<ValueList> values) override;
    uint32_t SqlExecute(const String& query, smart_ptr<ValueList> values) override;
    uint32_t SqlExecute(const String& query, smart_ptr<ValueLists> executions) override;
    smart_ptr<QueryResult> SqlQuery(const String& query, ECursorLocation location, ELockType lock,
                                    ECursorDirection direction, smart_ptr<ValueList> values) override;
    uint32_t get_CursorCount() const override;
    I_Cursor* get_Cursor(uint32_t position) const override;
    void RemoveCursor(I_Cursor& cursor) override;
    smart_ptr<I_Database> get_BaseDatabase() override;
};

} // namespace zsql
} // namespace qmx
