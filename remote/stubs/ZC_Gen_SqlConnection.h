// qmx::zsql::ZC_Gen_SqlConnection: the stub of I_SqlConnection. All five methods
// are local placeholders: they send nothing, ignore their arguments and answer
// null, 0 or nothing. The SQL-connection proxy replaces every one of them.
#pragma once

#include <cstdint>

#include "base/errors/QueryResult.h"
#include "base/errors/ZsqlInterfaces.h"
#include "remote/objects/ZC_Connectable_Imp.h"

namespace qmx
{
namespace zsql
{

class ZC_Gen_SqlConnection : public I_SqlConnection, public ZC_Connectable_Imp
{
public:
    smart_ptr<I_Cursor> SqlSelect(const String& query, ECursorLocation location, ELockType lock,
                                  ECursorDirection direction, smart_ptr<ValueList> values) override;
    uint32_t SqlExecute(const String& query, smart_ptr<ValueList> values) override;
    smart_ptr<QueryResult> SqlQuery(const String& query, ECursorLocation location, ELockType lock,
                                    ECursorDirection direction, smart_ptr<ValueList> values) override;
    void put_ActiveDatabase(smart_ptr<I_SqlDatabase> database) override;
    smart_ptr<I_SqlDatabase> get_ActiveDatabase() override;
};

} // namespace zsql
} // namespace qmx
