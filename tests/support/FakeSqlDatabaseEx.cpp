/*
 * Answers interface queries for the engine SQL database double: QueryInterface looks the id up in
 * the one table that GetInterfaceTable hands out.
 */
#include "tests/support/FakeSqlDatabaseEx.h"

namespace qmx
{
namespace test
{

void* FakeSqlDatabaseEx::QueryInterface(uint32_t id) const
{
    return InterfaceTableQueryInterface(this, GetInterfaceTable(), id);
}

const INTERFACE_ITEM* FakeSqlDatabaseEx::GetInterfaceTable() const
{
    // Static, so it is built on the first call and shared by all objects. An interface added to
    // the class needs its own row before {0, 0}.
    static const INTERFACE_ITEM table[] = {{IID_I_Database, OffsetOf<I_Database>(this)},
                                           {IID_I_DatabaseEx, OffsetOf<I_DatabaseEx>(this)},
                                           {IID_I_Localizable, OffsetOf<I_Localizable>(this)},
                                           {IID_I_SqlDatabase, OffsetOf<zsql::I_SqlDatabase>(this)},
                                           {IID_I_SqlDatabaseEx, OffsetOf<zsql::I_SqlDatabaseEx>(this)},
                                           {0, 0}};
    return table;
}

} // namespace test
} // namespace qmx
