// qmx::RecordLocker: grants and releases the shared and exclusive locks of one
// table's records in its lock file, for single records and, all or nothing, for
// record sets. Locks are logical marks per owner (a cursor): nothing ever waits, a
// refusal is returned at once as a qmx::LockConflict.
//
// Rules for a request by owner x (o is the owner in the word):
//   word before        shared request          exclusive request
//   free               kind 1, count 1         kind 2, owner x (x = 0 writes nothing)
//   shared, count c    count c + 1             refused (granted unchanged for x = 0)
//   exclusive, o = x   granted, no change      granted, no change
//   exclusive, o != x  refused                 refused
// Owner ids are 1 to 32767; owner 0 never writes an exclusive word. Refused as well:
// an exclusive request by an owner above 32767 (the word keeps 15 bits of owner), a
// shared request that would pass 32767 holders, and records above the table's
// physical record count.
//
// A shared word does not say who holds it, so the locker counts each owner's shared
// holds in memory: an owner can only drop a shared lock it holds.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "base/object/smart_ptr.h"
#include "engine/storage/locks/Lock_File.h"

namespace qmx
{

class I_TableEx;
class Set;

// The result of a refused request, owned by the caller: the table and the refused
// record id (0 when the set was empty).
class LockConflict
{
public:
    LockConflict(I_TableEx* table, uint32_t recID) : mTable(table), mRecID(recID) {}

    I_TableEx* get_Table() const { return mTable; }
    uint32_t get_RecID() const { return mRecID; }

private:
    I_TableEx* mTable; // not counted
    uint32_t mRecID;
};

class RecordLocker
{
public:
    RecordLocker() = default;
    RecordLocker(const RecordLocker&) = delete;
    RecordLocker& operator=(const RecordLocker&) = delete;

    const smart_ptr<Lock_File>& get_LockFile() const { return mLockFile; }
    // A new lock file starts with no holds.
    void put_LockFile(const smart_ptr<Lock_File>& file);
    // The table owns the locker, so it is not counted.
    void put_Table(I_TableEx* table) { mTable = table; }

    // The kind bits of the record's word; 0 without a lock file.
    uint32_t get_LockType(uint32_t recID);
    // Whether LockRecord would grant the request now; true for any kind other than 1
    // and 2.
    bool CanBeLocked(uint32_t recID, uint8_t kind, uint16_t owner);
    // Null when granted. Needs the lock file (xInternalError ERR_INTERNAL_ERROR
    // without one); record 0 is refused.
    std::unique_ptr<LockConflict> LockRecord(uint32_t recID, uint8_t kind, uint16_t owner);
    // Drops one shared lock that `owner` holds, or the exclusive lock of `owner`.
    // False, changing nothing, for a free record, another owner's exclusive lock and a
    // shared lock that `owner` does not hold. Never throws for want of a lock file.
    bool UnlockRecord(uint32_t recID, uint16_t owner);

    // Locks every record of `set` in iteration order, or none: on a refusal every
    // word this call changed is put back as it was, so locks held before the call
    // stay. An empty or null set gives the conflict with record id 0.
    std::unique_ptr<LockConflict> LockSet(const smart_ptr<Set>& set, uint8_t kind, uint16_t owner);
    // Unlocks record by record and stops with false at the first record that cannot
    // be unlocked or lies above the physical record count; false without a lock file,
    // for a null or empty set.
    bool UnlockSet(const smart_ptr<Set>& set, uint16_t owner);
    // The records of `set` that LockSet would refuse now (in an empty clone of the
    // set), or null when there is none, no set, an empty set or no lock file.
    smart_ptr<Set> get_Locked_Set(const smart_ptr<Set>& set, uint8_t kind, uint16_t owner);

    // False on a read-only storage; otherwise true for a free or exclusively locked
    // record, whoever holds it, and false for a shared one.
    bool CanModifyRecord(uint32_t recID);
    // The new record starts free.
    void OnAddRecord(uint32_t recID);
    // Cuts the lock file to 4 × the storage's physical record count when it is longer.
    void OnDeleteRecord(uint32_t recID);

private:
    // The word after granting the request on `word`; false when it is refused.
    static bool Grant(uint32_t word, uint8_t kind, uint16_t owner, uint32_t& granted);
    static uint64_t HoldKey(uint32_t recID, uint16_t owner) { return (uint64_t(recID) << 16) | owner; }

    // Throws xInternalError ERR_INTERNAL_ERROR without a lock file.
    void RequireLockFile() const;
    uint32_t get_PhysicalRecordCount() const;
    // Writes the granted word of a changed record and counts a new shared hold.
    void Apply(uint32_t recID, uint8_t kind, uint16_t owner, uint32_t word);
    void DropHold(uint32_t recID, uint16_t owner);
    // Forgets the holds on records `from` to `to` - 1.
    void ForgetHolds(uint64_t from, uint64_t to);

    smart_ptr<Lock_File> mLockFile;
    I_TableEx* mTable = nullptr;
    // Shared holds by record and owner (HoldKey), each with its count.
    std::map<uint64_t, uint32_t> mSharedHolds;
};

} // namespace qmx
