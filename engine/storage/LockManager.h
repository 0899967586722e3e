// The database's record locking above the tables: a qmx::Locking_Command is one
// owner's list of (lock kind, table, record set) items, and the qmx::LockManager
// applies a command as one unit (every item is locked or none is) and keeps the
// commands now applied. Each SQL cursor builds one command: lock type 2 asks for
// shared locks (kind 1), lock type 3 for exclusive locks (kind 2).
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/Array.h"
#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "engine/storage/RecordLocker.h"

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
    // (pointed records included). When an item is refused, the items already locked
    // are unlocked again, the command is not kept and the refusal is returned; on
    // success the command is kept and null is returned.
    std::unique_ptr<LockConflict> Lock(const smart_ptr<Locking_Command>& command);
    // Unlocks every item of a kept command and forgets it once. A command that is not
    // kept (never applied, refused, or already unlocked) changes nothing: the manager
    // releases only what it locked.
    void Unlock(const smart_ptr<Locking_Command>& command);

    uint32_t get_CommandCount() const { return mCommands.get_Count(); }
    // Whether the command is kept.
    bool IsListed(const Locking_Command* command) const { return Find(command) != 0; }

private:
    struct CommandInfo
    {
        smart_ptr<Locking_Command> command;
    };

    // The 1-based position of the command's first entry, 0 when it is not kept.
    uint32_t Find(const Locking_Command* command) const;
    // Unlocks items `count` down to 1.
    static void UnlockItems(const Locking_Command& command, uint32_t count);

    ArrayOfPtrs<CommandInfo*> mCommands;
};

} // namespace qmx
