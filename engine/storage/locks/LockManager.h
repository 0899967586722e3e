// The database's record locking above the tables: a qmx::Locking_Command is one
// owner's list of (lock kind, table, record set) items, and the qmx::LockManager
// applies a command as one unit (every item is locked or none is) and keeps the
// commands now applied. Each SQL cursor builds one command: lock type 2 asks for
// shared locks (kind 1), lock type 3 for exclusive locks (kind 2).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/object/Array.h"
#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "engine/storage/locks/RecordLocker.h"

namespace qmx
{

class I_TableEx;
class Set;

struct LockingItem
{
    I_TableEx* table; // not counted
    smart_ptr<Set> records;
    uint8_t kind;
};

class Locking_Command : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit Locking_Command(uint16_t ownerID);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint16_t get_OwnerID() const { return mOwnerID; }
    uint32_t get_Count() const { return mItems.get_Count(); }
    // 1-based; null for 0 and past the end.
    const LockingItem* get_Item(uint32_t index) const;
    // The new item count. A null table throws xInternalError
    // ERR_INTERNAL_INVALID_PARAMETER.
    uint32_t Append(uint8_t kind, I_TableEx* table, const smart_ptr<Set>& records);
    // Whether an item of this command and one of `other` name the same table.
    bool get_DependOn(const Locking_Command& other) const;

private:
    uint16_t mOwnerID;
    ArrayOfPtrs<LockingItem*> mItems;
};

class LockManager : public noncopyable
{
public:
    LockManager();
    ~LockManager() override;

    // Applies the command: item by item, the table's LockSet with the command's owner
    // (pointed records included). Records that the owner already holds exclusively
    // through a kept command (or an earlier item of this one) are granted without a
    // change of their word, so the command does not take them: it locks, and later
    // unlocks, only the records whose words it changes. When an item is refused, what
    // the earlier items took is unlocked again, the command is not kept and the
    // refusal is returned; on success the command is kept and null is returned.
    std::unique_ptr<LockConflict> Lock(const smart_ptr<Locking_Command>& command);
    // Unlocks what a kept command took and forgets it once. Records that another kept
    // command of the same owner asked for but did not take (they were held through
    // this one) are locked again for that command, so it keeps them. A command that
    // is not kept (never applied, refused, or already unlocked) changes nothing.
    void Unlock(const smart_ptr<Locking_Command>& command);

    uint32_t get_CommandCount() const { return mCommands.get_Count(); }
    // Whether the command is kept.
    bool IsListed(const Locking_Command* command) const { return Find(command) != 0; }

private:
    // The records that one item of a command took: none, all records of its table
    // (no set), or a set.
    struct Taken
    {
        bool any = false;
        smart_ptr<Set> records;

        bool Includes(uint32_t recID) const;
    };

    struct CommandInfo
    {
        smart_ptr<Locking_Command> command;
        // One per item locked so far, in item order.
        std::vector<Taken> taken;
    };

    // The 1-based position of the command's first entry, 0 when it is not kept.
    uint32_t Find(const Locking_Command* command) const;
    // Whether an exclusive item of `owner` on `table` took the record.
    bool HeldExclusively(uint16_t owner, const I_TableEx* table, uint32_t recID) const;
    // The records of `item` for `owner` that `already` does not hold and no kept
    // exclusive item of the owner holds: what locking the item now would change.
    Taken Untaken(uint16_t owner, const LockingItem& item, const Taken& already) const;
    // Unlocks what the command's items took, last item first.
    static void UnlockTaken(const CommandInfo& info);
    // After an Unlock of `owner`: locks for the kept commands of the owner the
    // records they asked for that are no longer held for them.
    void HandOver(uint16_t owner);

    ArrayOfPtrs<CommandInfo*> mCommands;
};

} // namespace qmx
