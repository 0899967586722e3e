/*
 * Applies a list of record locks on tables as one unit. A command is filled through Append and
 * handed to LockManager::Lock, which enters it in the list of kept commands and takes its items in
 * order. A refusal or an exception releases the items already taken, last one first, and removes
 * the entry. Unlock finds the command in that list by its address, not by its content.
 */
#include "engine/storage/LockManager.h"

#include "base/errors/xException.h"
#include "base/sets/Set.h"
#include "engine/schema/I_TableEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

} // namespace

Locking_Command::Locking_Command(uint16_t ownerID) : mOwnerID(ownerID), mItems(2, true) {}

const INTERFACE_ITEM* Locking_Command::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

const LockingItem* Locking_Command::get_Item(uint32_t index) const
{
    return index == 0 || index > mItems.get_Count() ? nullptr : mItems.get_ItemAt(index);
}

uint32_t Locking_Command::Append(uint8_t kind, I_TableEx* table, const smart_ptr<Set>& records)
{
    if (!table)
        throw xInternalError(kErrInvalidParameter);
    mItems.AddItem(new LockingItem{table, records, kind});
    return mItems.get_Count();
}

// Only the tables are compared: commands that lock different records of one table still depend on
// each other.
bool Locking_Command::get_DependOn(const Locking_Command& other) const
{
    for (uint32_t i = 1; i <= get_Count(); ++i)
    {
        for (uint32_t j = 1; j <= other.get_Count(); ++j)
        {
            if (get_Item(i)->table == other.get_Item(j)->table)
                return true;
        }
    }
    return false;
}

LockManager::LockManager() : mCommands(10, true) {}

LockManager::~LockManager() = default;

uint32_t LockManager::Find(const Locking_Command* command) const
{
    for (uint32_t i = 1; i <= mCommands.get_Count(); ++i)
    {
        if (mCommands.get_ItemAt(i)->command.get() == command)
            return i;
    }
    return 0;
}

void LockManager::UnlockItems(const Locking_Command& command, uint32_t count)
{
    // Counts down to 1 because items are 1-based; a count of 0 skips the loop, so nothing is
    // released when the first item was refused.
    for (uint32_t i = count; i >= 1; --i)
    {
        const LockingItem* item = command.get_Item(i);
        item->table->UnlockSet(item->records, command.get_OwnerID(), true);
    }
}

std::unique_ptr<LockConflict> LockManager::Lock(const smart_ptr<Locking_Command>& command)
{
    // Entered before any lock is taken, so a failure to add the entry leaves no lock behind.
    mCommands.AddItem(new CommandInfo{command});
    const uint32_t position = mCommands.get_Count();
    // Counts the items fully locked. When item 3 is refused it is 2, and items 2 and 1 are
    // released.
    uint32_t locked = 0;
    try
    {
        for (; locked < command->get_Count(); ++locked)
        {
            const LockingItem* item = command->get_Item(locked + 1);
            std::unique_ptr<LockConflict> conflict =
                item->table->LockSet(item->records, item->kind, command->get_OwnerID(), true);
            if (conflict)
            {
                UnlockItems(*command, locked);
                mCommands.RemoveItemAt(position);
                return conflict;
            }
        }
    }
    catch (...)
    {
        // A table that fails midway must not leave the earlier items locked.
        UnlockItems(*command, locked);
        mCommands.RemoveItemAt(position);
        throw;
    }
    return nullptr;
}

void LockManager::Unlock(const smart_ptr<Locking_Command>& command)
{
    const uint32_t position = Find(command.get());
    if (position == 0)
        return;
    // Uses the command's present count, so a command must not gain items between Lock and Unlock.
    UnlockItems(*command, command->get_Count());
    mCommands.RemoveItemAt(position);
}

} // namespace qmx
