/*
 * Answers interface queries for both sides of the database double from one table, and serves its
 * list of cursor pointers by 1-based position.
 */
#include "tests/support/FakeSqlDatabase.h"

#include <algorithm>

namespace qmx
{
namespace test
{

void* FakeSqlDatabase::QueryInterface(uint32_t id) const
{
    return InterfaceTableQueryInterface(this, GetInterfaceTable(), id);
}

const INTERFACE_ITEM* FakeSqlDatabase::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_Database, OffsetOf<I_Database>(this)}, {IID_I_SqlDatabase, OffsetOf<zsql::I_SqlDatabase>(this)}, {0, 0}};
    return table;
}

zsql::I_Cursor* FakeSqlDatabase::get_Cursor(uint32_t position) const
{
    if (position == 0 || position > mCursors.size())
        return nullptr;
    return mCursors[position - 1];
}

void FakeSqlDatabase::RemoveCursor(zsql::I_Cursor& cursor)
{
    // Every entry with this address goes, and a cursor not on the list changes nothing. Only the
    // pointer is dropped; the cursor itself is left alone.
    mCursors.erase(std::remove(mCursors.begin(), mCursors.end(), &cursor), mCursors.end());
}

} // namespace test
} // namespace qmx
