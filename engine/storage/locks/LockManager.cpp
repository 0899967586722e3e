/*
 * Locks table records for the commands of an owner and keeps, for each item, the part that the
 * command itself took. Lock asks a table only for records the owner does not already hold
 * exclusively, and gives back the earlier items when one conflicts or throws. Unlock releases just
 * the command's own part, then lets the owner's remaining commands take the records they had
 * relied on it for.
 */
#include "engine/storage/locks/LockManager.h"

#include "base/errors/xException.h"
#include "base/sets/BitSet.h"
#include "base/sets/Set.h"
#include "base/sets/SetIterator.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint8_t kExclusiveLock = 2;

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

// Compares tables only: two commands on separate records of one table depend on each other,
// whatever their kinds of lock.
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

// Matches the command object itself; 0 means it has no entry, as positions count from 1.
uint32_t LockManager::Find(const Locking_Command* command) const
{
    for (uint32_t i = 1; i <= mCommands.get_Count(); ++i)
    {
        if (mCommands.get_ItemAt(i)->command.get() == command)
            return i;
    }
    return 0;
}

// With any set, null records mean the whole table; without it, nothing was taken.
bool LockManager::Taken::Includes(uint32_t recID) const
{
    return any && (!records || records->Include(recID));
}

bool LockManager::HeldExclusively(uint16_t owner, const I_TableEx* table, uint32_t recID) const
{
    for (uint32_t i = 1; i <= mCommands.get_Count(); ++i)
    {
        const CommandInfo& info = *mCommands.get_ItemAt(i);
        if (info.command->get_OwnerID() != owner)
            continue;
        // The bound is taken, not the command's item count: while Lock works through a command,
        // its later items have no entry yet.
        for (uint32_t j = 1; j <= info.taken.size(); ++j)
        {
            const LockingItem* item = info.command->get_Item(j);
            if (item->table == table && item->kind == kExclusiveLock && info.taken[j - 1].Includes(recID))
                return true;
        }
    }
    return false;
}

// Gives the part of the item still to be locked, leaving out already and what the owner holds
// exclusively. If command A of an owner holds records 3 and 4 exclusively and its command B asks
// for 4 and 5, B gets only 5. Shared holdings are not left out, so the table is asked for those
// again.
LockManager::Taken LockManager::Untaken(uint16_t owner, const LockingItem& item, const Taken& already) const
{
    bool anyExcluded = already.any;
    for (uint32_t i = 1; i <= mCommands.get_Count() && !anyExcluded; ++i)
    {
        const CommandInfo& info = *mCommands.get_ItemAt(i);
        for (uint32_t j = 1; j <= info.taken.size() && info.command->get_OwnerID() == owner; ++j)
        {
            const LockingItem* other = info.command->get_Item(j);
            anyExcluded = anyExcluded || (other->table == item.table && other->kind == kExclusiveLock &&
                                          info.taken[j - 1].any);
        }
    }
    // The usual case: nobody of this owner holds anything of the table.
    if (!anyExcluded)
        return Taken{true, item.records};

    smart_ptr<Set> asked = item.records;
    if (!asked)
    {
        // A whole-table request carries no set to subtract from, so its records are listed first.
        smart_ptr<BitSet> all(new BitSet(item.table->get_PhysicalRecordCount()));
        all->SetAll();
        asked = all;
    }
    smart_ptr<Set> rest(asked->Clone(false));
    const smart_ptr<SetIterator> iterator = asked->get_Iterator();
    for (uint32_t recID = iterator->FirstItem(); recID != 0; recID = iterator->NextItem())
    {
        if (!already.Includes(recID) && !HeldExclusively(owner, item.table, recID))
            rest->Append(recID);
    }
    if (rest->get_IsEmpty())
        return Taken{};
    return Taken{true, rest};
}

void LockManager::UnlockTaken(const CommandInfo& info)
{
    // Goes from the last item to the first and stops at 0, before the unsigned index could wrap.
    for (size_t i = info.taken.size(); i >= 1; --i)
    {
        if (info.taken[i - 1].any)
            info.command->get_Item(uint32_t(i))->table->UnlockSet(info.taken[i - 1].records,
                                                                  info.command->get_OwnerID(), true);
    }
}

// In the example of Untaken, once A is unlocked, B has taken 5 and still lacks 4, so 4 is locked
// and taken becomes 4 and 5.
void LockManager::HandOver(uint16_t owner)
{
    for (uint32_t i = 1; i <= mCommands.get_Count(); ++i)
    {
        CommandInfo& info = *mCommands.get_ItemAt(i);
        for (uint32_t j = 1; j <= info.taken.size() && info.command->get_OwnerID() == owner; ++j)
        {
            const LockingItem* item = info.command->get_Item(j);
            Taken& taken = info.taken[j - 1];
            if (taken.any && !taken.records)
                continue;
            const Taken missing = Untaken(owner, *item, taken);
            // The records were held through the unlocked command: they are free now.
            if (!missing.any || item->table->LockSet(missing.records, item->kind, owner, true))
                continue;
            // Both sets exist for the union: whole-table entries were skipped above, and Untaken
            // lists the records whenever already holds some.
            taken.records = taken.any ? taken.records->Union(missing.records) : missing.records;
            taken.any = true;
        }
    }
}

std::unique_ptr<LockConflict> LockManager::Lock(const smart_ptr<Locking_Command>& command)
{
    mCommands.AddItem(new CommandInfo{command, {}});
    const uint32_t position = mCommands.get_Count();
    CommandInfo& info = *mCommands.get_ItemAt(position);
    try
    {
        for (uint32_t i = 1; i <= command->get_Count(); ++i)
        {
            const LockingItem* item = command->get_Item(i);
            const Taken taken = Untaken(command->get_OwnerID(), *item, Taken{});
            if (taken.any)
            {
                std::unique_ptr<LockConflict> conflict =
                    item->table->LockSet(taken.records, item->kind, command->get_OwnerID(), true);
                if (conflict)
                {
                    // The refused item has no entry in taken yet, so only the items before it are
                    // given back.
                    UnlockTaken(info);
                    mCommands.RemoveItemAt(position);
                    return conflict;
                }
            }
            // Stored even when nothing was taken, so that taken[i - 1] keeps matching item i.
            info.taken.push_back(taken);
        }
    }
    catch (...)
    {
        // A table that fails midway must not leave the earlier items locked.
        UnlockTaken(info);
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
    UnlockTaken(*mCommands.get_ItemAt(position));
    mCommands.RemoveItemAt(position);
    // The entry has to be gone by now, or Untaken would still count its records as held.
    HandOver(command->get_OwnerID());
}

} // namespace qmx
