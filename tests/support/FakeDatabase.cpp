/*
 * Holds the double's look-ups and its dealings with the DatabaseManager. Register puts the object
 * in the manager; Close and the destructor take it out. The look-ups by position go through At,
 * while those by name walk the same lists in order and answer null when nothing matches.
 */
#include "tests/support/FakeDatabase.h"

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/loader/DatabaseManager.h"

namespace qmx
{
namespace test
{

namespace
{

// The item at a 1-based position, null for 0 or beyond the count.
template <class T> smart_ptr<T> At(const std::vector<smart_ptr<T>>& items, uint32_t position)
{
    if (position == 0 || position > items.size())
        return nullptr;
    return items[position - 1];
}

} // namespace

FakeDatabase::~FakeDatabase()
{
    // This runs also for a database that was never registered or is already closed, so
    // UnRegisterDatabase has to accept one it does not hold.
    DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(this);
}

const INTERFACE_ITEM* FakeDatabase::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Database, OffsetOf<I_Database>(this)}, {0, 0}};
    return table;
}

uint32_t FakeDatabase::Register()
{
    return DatabaseManager::get_DatabaseManager()->RegisterDatabase(this);
}

void FakeDatabase::Close()
{
    // Counted before the throw, so a failed close shows in get_CloseCalls although mOpen and the
    // registration are left as they were.
    ++mCloseCalls;
    if (mCloseThrows)
        throw xInternalError(0x99000, "FakeDatabase::Close");
    mOpen = false;
    DatabaseManager::get_DatabaseManager()->UnRegisterDatabase(this);
}

smart_ptr<I_Location> FakeDatabase::get_Location() const
{
    return nullptr;
}

smart_ptr<I_Table> FakeDatabase::get_Table(uint32_t position) const
{
    if (mGetTableThrows)
        throw xInternalError(0x99000, "FakeDatabase::get_Table");
    return At(mTables, position);
}

smart_ptr<I_Link> FakeDatabase::get_Link(uint32_t position) const
{
    return At(mLinks, position);
}

// set_GetTableThrows does not reach this look-up: only the one by position throws.
smart_ptr<I_Table> FakeDatabase::get_Table(const String& name) const
{
    for (const smart_ptr<I_Table>& table : mTables)
        if (table->get_Name().caseCompare(name) == 0)
            return table;
    return smart_ptr<I_Table>();
}

smart_ptr<I_Link> FakeDatabase::get_Link(const String& name) const
{
    for (const smart_ptr<I_Link>& link : mLinks)
        if (link->get_LinkName().caseCompare(name) == 0)
            return link;
    return smart_ptr<I_Link>();
}

smart_ptr<I_IndexStyle> FakeDatabase::get_IndexStyle_ByIndex(uint32_t position) const
{
    return At(mStyles, position);
}

} // namespace test
} // namespace qmx
