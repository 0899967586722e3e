// The SQL requests of I_SqlDatabase and its base-database view as unexpected calls,
// for SQL database doubles to derive from: `Base` is I_SqlDatabase or the engine's
// I_SqlDatabaseEx, and a double overrides only what its tests use.
#pragma once

#include <cstdint>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/I_Database.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

template <class Base> class SqlDatabaseStubs : public Base
{
public:
    smart_ptr<zsql::I_Cursor> SqlSelect(const String&, zsql::ECursorLocation, zsql::ELockType, zsql::ECursorDirection,
                                        smart_ptr<zsql::ValueList>) override
    {
        UnexpectedCall("I_SqlDatabase::SqlSelect");
    }
    uint32_t SqlExecute(const String&, smart_ptr<zsql::ValueList>) override
    {
        UnexpectedCall("I_SqlDatabase::SqlExecute");
    }
    uint32_t SqlExecute(const String&, smart_ptr<zsql::ValueLists>) override
    {
        UnexpectedCall("I_SqlDatabase::SqlExecute");
    }
    smart_ptr<zsql::QueryResult> SqlQuery(const String&, zsql::ECursorLocation, zsql::ELockType, zsql::ECursorDirection,
                                          smart_ptr<zsql::ValueList>) override
    {
        UnexpectedCall("I_SqlDatabase::SqlQuery");
    }
    smart_ptr<I_Database> get_BaseDatabase() override { UnexpectedCall("I_SqlDatabase::get_BaseDatabase"); }
};

} // namespace test
} // namespace qmx
