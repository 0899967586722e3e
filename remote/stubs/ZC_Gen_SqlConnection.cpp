/*
 * Supplies fixed empty answers for SQL calls on a connection, without any remote exchange.
 */
#include "remote/stubs/ZC_Gen_SqlConnection.h"

namespace qmx
{
namespace zsql
{

smart_ptr<I_Cursor> ZC_Gen_SqlConnection::SqlSelect(const String&, ECursorLocation, ELockType, ECursorDirection,
                                                    smart_ptr<ValueList>)
{
    return nullptr;
}

uint32_t ZC_Gen_SqlConnection::SqlExecute(const String&, smart_ptr<ValueList>)
{
    return 0;
}

smart_ptr<QueryResult> ZC_Gen_SqlConnection::SqlQuery(const String&, ECursorLocation, ELockType, ECursorDirection,
                                                      smart_ptr<ValueList>)
{
    return nullptr;
}

// The pointer passed in is released on return and not remembered, so get_ActiveDatabase still
// answers null after a put.
void ZC_Gen_SqlConnection::put_ActiveDatabase(smart_ptr<I_SqlDatabase>) {}

smart_ptr<I_SqlDatabase> ZC_Gen_SqlConnection::get_ActiveDatabase()
{
    return nullptr;
}

} // namespace zsql
} // namespace qmx
