// An SQL database double: a FakeDatabase that is also an I_SqlDatabase, with a
// list of open cursors that the test fills. Like the SQL engine's database it
// holds no reference to its cursors; RemoveCursor takes one off the list. The SQL
// requests are unexpected calls.
#pragma once

#include <cstdint>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/SqlDatabaseStubs.h"

namespace qmx
{
namespace test
{

class FakeSqlDatabase : public FakeDatabase, public SqlDatabaseStubs<zsql::I_SqlDatabase>
{
public:
    explicit FakeSqlDatabase(const UChar* name, bool remote = false) : FakeDatabase(name, remote) {}

    // One count and one interface table for both sides of the object.
    int32_t AddRef() const override { return FakeDatabase::AddRef(); }
    int32_t Release() const override { return FakeDatabase::Release(); }
    void* QueryInterface(uint32_t id) const override;
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The cursor must outlive its place on the list.
    void AddCursor(zsql::I_Cursor* cursor) { mCursors.push_back(cursor); }

    uint32_t get_CursorCount() const override { return static_cast<uint32_t>(mCursors.size()); }
    // Null for 0 or beyond the count.
    zsql::I_Cursor* get_Cursor(uint32_t position) const override;
    void RemoveCursor(zsql::I_Cursor& cursor) override;

private:
    std::vector<zsql::I_Cursor*> mCursors;
};

} // namespace test
} // namespace qmx
