/*
 * Decides each lock request from the one word that a record has in the lock file. The
 * single-record and set calls share Grant for the decision and Apply for the write; a grant that
 * leaves the word as it was is neither written nor counted. Shared holds live beside the words in
 * a map, and the two must change together, because a shared release is checked against the map
 * before the word is lowered.
 */
#include "engine/storage/locks/RecordLocker.h"

#include <utility>
#include <vector>

#include "base/errors/xException.h"
#include "base/sets/Set.h"
#include "base/sets/SetIterator.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternal = 0x99000; // ERR_INTERNAL_ERROR
constexpr uint8_t kSharedLock = LockEncoded::kShared;
constexpr uint8_t kExclusiveLock = LockEncoded::kExclusive;

} // namespace

void RecordLocker::put_LockFile(const smart_ptr<Lock_File>& file)
{
    mLockFile = file;
    // Holds counted against the words of the earlier file would let an owner release shared locks
    // in the new file that it never took there.
    mSharedHolds.clear();
}

void RecordLocker::RequireLockFile() const
{
    if (!mLockFile)
        throw xInternalError(kErrInternal);
}

uint32_t RecordLocker::get_PhysicalRecordCount() const
{
    return mTable ? mTable->get_PhysicalRecordCount() : 0;
}

bool RecordLocker::Grant(uint32_t word, uint8_t kind, uint16_t owner, uint32_t& granted)
{
    // Starts as the unchanged word, so a caller tells a grant that needs no write by comparing the
    // two.
    granted = word;
    if (kind == kSharedLock)
    {
        if (word == LockEncoded::kFree)
        {
            granted = LockEncoded::Shared(1);
            return true;
        }
        if (LockEncoded::Kind(word) == LockEncoded::kShared)
        {
            const uint32_t count = LockEncoded::Count(word);
            if (count >= LockEncoded::kMaxCount)
                return false;
            // Raises the count field alone: word 5 (shared, count 1) becomes 9 (shared, count 2).
            // The limit check above keeps a carry out of the owner bits.
            granted = word + (1u << LockEncoded::kCountShift);
            return true;
        }
        // The owner's exclusive lock already covers a shared request. The word stays exclusive and
        // no shared hold is counted, so a single unlock still frees the record.
        return LockEncoded::Kind(word) == LockEncoded::kExclusive && LockEncoded::Owner(word) == owner;
    }
    if (kind == kExclusiveLock)
    {
        if (owner > LockEncoded::kMaxOwner)
            return false;
        if (LockEncoded::Owner(word) == owner)
            return true;
        // A bit above the kind means shared holders or another owner, so one test refuses both.
        if ((word & ~LockEncoded::kKindMask) != 0)
            return false;
        // Owner 3 gives 2 + 3 · 131072 = 393218.
        granted = LockEncoded::Exclusive(owner);
        return true;
    }
    return false;
}

// Called only for a word that changes, so each hold counted here matches one step of the word's
// shared count.
void RecordLocker::Apply(uint32_t recID, uint8_t kind, uint16_t owner, uint32_t word)
{
    mLockFile->put_Value(recID, word);
    if (kind == kSharedLock)
        ++mSharedHolds[HoldKey(recID, owner)];
}

// An entry is erased when its count reaches 0, so that the mere presence of a key proves a hold;
// UnlockRecord tests no more than that.
void RecordLocker::DropHold(uint32_t recID, uint16_t owner)
{
    const auto hold = mSharedHolds.find(HoldKey(recID, owner));
    if (hold != mSharedHolds.end() && --hold->second == 0)
        mSharedHolds.erase(hold);
}

void RecordLocker::ForgetHolds(uint64_t from, uint64_t to)
{
    // A record id shifted by 16 is the lowest key of that record. From 5 to 6 the range is 0x50000
    // up to, but not including, 0x60000: record 5 with all its owners.
    mSharedHolds.erase(mSharedHolds.lower_bound(from << 16), mSharedHolds.lower_bound(to << 16));
}

uint32_t RecordLocker::get_LockType(uint32_t recID)
{
    return mLockFile && recID != 0 ? LockEncoded::Kind(mLockFile->get_Value(recID)) : LockEncoded::kFree;
}

bool RecordLocker::CanBeLocked(uint32_t recID, uint8_t kind, uint16_t owner)
{
    if (kind != kSharedLock && kind != kExclusiveLock)
        return true;
    if (recID == 0)
        return false;
    uint32_t granted;
    // A dry run: the resulting word is dropped, and a missing lock file is judged as a free word.
    return Grant(mLockFile ? mLockFile->get_Value(recID) : LockEncoded::kFree, kind, owner, granted);
}

std::unique_ptr<LockConflict> RecordLocker::LockRecord(uint32_t recID, uint8_t kind, uint16_t owner)
{
    RequireLockFile();
    // Record 0 must not reach get_Value, because its word offset would wrap to the top of the
    // 64-bit range.
    const uint32_t word = recID != 0 ? mLockFile->get_Value(recID) : LockEncoded::kFree;
    uint32_t granted;
    if (recID == 0 || !Grant(word, kind, owner, granted))
        return std::make_unique<LockConflict>(mTable, recID);
    if (granted != word)
        Apply(recID, kind, owner, granted);
    return nullptr;
}

bool RecordLocker::UnlockRecord(uint32_t recID, uint16_t owner)
{
    if (!mLockFile || recID == 0)
        return false;
    const uint32_t word = mLockFile->get_Value(recID);
    switch (LockEncoded::Kind(word))
    {
    case LockEncoded::kShared:
        if (mSharedHolds.find(HoldKey(recID, owner)) == mSharedHolds.end())
            return false;
        // Word 9 (count 2) goes back to 5, while count 1 gives the free word rather than a shared
        // word without holders.
        mLockFile->put_Value(recID, LockEncoded::Count(word) <= 1 ? LockEncoded::kFree
                                                                  : word - (1u << LockEncoded::kCountShift));
        DropHold(recID, owner);
        return true;
    case LockEncoded::kExclusive:
        if (LockEncoded::Owner(word) != owner)
            return false;
        mLockFile->put_Value(recID, LockEncoded::kFree);
        return true;
    default:
        return false;
    }
}

std::unique_ptr<LockConflict> RecordLocker::LockSet(const smart_ptr<Set>& set, uint8_t kind, uint16_t owner)
{
    RequireLockFile();
    if (!set || set->get_IsEmpty())
        return std::make_unique<LockConflict>(mTable, 0);

    const uint32_t limit = get_PhysicalRecordCount();
    // The words this call changed, with their values before, in the order changed.
    std::vector<std::pair<uint32_t, uint32_t>> changed;
    const smart_ptr<SetIterator> iterator = set->get_Iterator();
    for (uint32_t recID = iterator->FirstItem(); recID != 0; recID = iterator->NextItem())
    {
        const uint32_t word = recID <= limit ? mLockFile->get_Value(recID) : LockEncoded::kFree;
        uint32_t granted;
        if (recID > limit || !Grant(word, kind, owner, granted))
        {
            // Newest first, so a word changed more than once would end at its oldest value. Each
            // shared hold is taken back together with its word.
            for (auto undo = changed.rbegin(); undo != changed.rend(); ++undo)
            {
                mLockFile->put_Value(undo->first, undo->second);
                if (kind == kSharedLock)
                    DropHold(undo->first, owner);
            }
            return std::make_unique<LockConflict>(mTable, recID);
        }
        if (granted != word)
        {
            Apply(recID, kind, owner, granted);
            changed.emplace_back(recID, word);
        }
    }
    return nullptr;
}

bool RecordLocker::UnlockSet(const smart_ptr<Set>& set, uint16_t owner)
{
    if (!mLockFile || !set || set->get_IsEmpty())
        return false;
    const uint32_t limit = get_PhysicalRecordCount();
    const smart_ptr<SetIterator> iterator = set->get_Iterator();
    for (uint32_t recID = iterator->FirstItem(); recID != 0; recID = iterator->NextItem())
    {
        // Unlike LockSet there is no undo: records unlocked before the failing one stay unlocked.
        if (recID > limit || !UnlockRecord(recID, owner))
            return false;
    }
    return true;
}

smart_ptr<Set> RecordLocker::get_Locked_Set(const smart_ptr<Set>& set, uint8_t kind, uint16_t owner)
{
    if (!mLockFile || !set || set->get_IsEmpty())
        return nullptr;
    const uint32_t limit = get_PhysicalRecordCount();
    smart_ptr<Set> refused(set->Clone(false));
    const smart_ptr<SetIterator> iterator = set->get_Iterator();
    for (uint32_t recID = iterator->FirstItem(); recID != 0; recID = iterator->NextItem())
    {
        // Each record is judged by itself against the present words, and nothing is written.
        if (recID > limit || !CanBeLocked(recID, kind, owner))
            refused->Append(recID);
    }
    return refused->get_IsEmpty() ? nullptr : refused;
}

bool RecordLocker::CanModifyRecord(uint32_t recID)
{
    const smart_ptr<I_TableStorage> storage = mTable ? mTable->get_Storage() : nullptr;
    if (storage && storage->get_IsReadOnly())
        return false;
    // Without a lock file this is free, so such a table can be modified unless its storage is
    // read-only.
    const uint32_t kind = get_LockType(recID);
    return kind == LockEncoded::kFree || kind == LockEncoded::kExclusive;
}

void RecordLocker::OnAddRecord(uint32_t recID)
{
    if (!mLockFile || recID == 0)
        return;
    // If the id was in use before, neither its old word nor its old holds may pass to the new
    // record.
    mLockFile->put_Value(recID, LockEncoded::kFree);
    ForgetHolds(recID, uint64_t(recID) + 1);
}

void RecordLocker::OnDeleteRecord(uint32_t)
{
    const smart_ptr<I_TableStorage> storage = mTable ? mTable->get_Storage() : nullptr;
    if (!mLockFile || !storage)
        return;
    const uint32_t count = storage->get_PhysicalRecordCount();
    const uint64_t length = uint64_t(count) * 4;
    // With 10 physical records the file keeps 40 bytes. A deletion that leaves the physical count
    // as it was cuts nothing.
    if (mLockFile->get_Length() <= length)
        return;
    mLockFile->put_Length(length, true);
    // Holds go for the same records whose words were cut. The upper bound, one past the largest
    // 32-bit id, needs 64 bits and lies above every key.
    ForgetHolds(uint64_t(count) + 1, uint64_t(UINT32_MAX) + 1);
}

} // namespace qmx
