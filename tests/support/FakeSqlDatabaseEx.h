// An engine SQL database double: a FakeDatabaseEx (I_Database, I_DatabaseEx and
// I_Localizable with a collator of its own) that is also an I_SqlDatabaseEx, so that
// statement environments can be made over it. It keeps the contract of the SQL
// database object in what it offers: one reference count and one interface table
// for every side, and its I_DatabaseEx side answered for 451. SQL requests, cursors,
// plans and the base-database views are unexpected calls.
#pragma once

#include <cstdint>

#include "engine/sql/frontend/I_SqlDatabaseEx.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/SqlDatabaseStubs.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

class FakeSqlDatabaseEx : public FakeDatabaseEx, public SqlDatabaseStubs<zsql::I_SqlDatabaseEx>
{
public:
    FakeSqlDatabaseEx() = default;

    int32_t AddRef() const override { return FakeDatabaseEx::AddRef(); }
    int32_t Release() const override { return FakeDatabaseEx::Release(); }
    void* QueryInterface(uint32_t id) const override;
    // 401 I_Database, 451 I_DatabaseEx, 1004 I_Localizable, 1905 I_SqlDatabase,
    // 455 I_SqlDatabaseEx.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint32_t get_CursorCount() const override { UnexpectedCall("FakeSqlDatabaseEx::get_CursorCount"); }
    zsql::I_Cursor* get_Cursor(uint32_t) const override { UnexpectedCall("FakeSqlDatabaseEx::get_Cursor"); }
    void RemoveCursor(zsql::I_Cursor&) override { UnexpectedCall("FakeSqlDatabaseEx::RemoveCursor"); }
    zsql::SqlPlanPool* get_PlansPool() override { UnexpectedCall("FakeSqlDatabaseEx::get_PlansPool"); }
    uint32_t AddCursor(zsql::I_Cursor&) override { UnexpectedCall("FakeSqlDatabaseEx::AddCursor"); }
    uint16_t GetNextCursorID() override { UnexpectedCall("FakeSqlDatabaseEx::GetNextCursorID"); }
    void FreeCursorID(uint16_t) override { UnexpectedCall("FakeSqlDatabaseEx::FreeCursorID"); }
    smart_ptr<I_DatabaseEx> get_BaseDatabaseEx() override { UnexpectedCall("FakeSqlDatabaseEx::get_BaseDatabaseEx"); }
};

} // namespace test
} // namespace qmx
