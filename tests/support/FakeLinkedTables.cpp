/*
 * Records lock requests and answers link searches from a map of source to target records. A lock
 * request is noted first and then granted or refused, so a test can inspect both outcomes
 * afterwards. Both searches check the tables and the direction before they look at the map.
 */
#include "tests/support/FakeLinkedTables.h"

#include <algorithm>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/storage/locks/RecordLocker.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

std::unique_ptr<LockConflict> LockRecordingTable::LockSet(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner,
                                                          bool pointed)
{
    // Noted before the refusal check, so a refused request is in the list too. The entry shares
    // the caller's set rather than copying it, so later changes to that set show here.
    mLocks.push_back({records, kind, owner, pointed});
    // A request without a set is never refused.
    if (mRefusedRecID != 0 && records && records->Include(mRefusedRecID))
        return std::make_unique<LockConflict>(this, mRefusedRecID);
    return nullptr;
}

bool LockRecordingTable::UnlockSet(const smart_ptr<Set>& records, uint16_t owner, bool pointed)
{
    // Unlocking names no kind, so the entry carries 0.
    mUnlocks.push_back({records, 0, owner, pointed});
    return mUnlockResult;
}

MappedLink::MappedLink(const UChar* name, const smart_ptr<I_Table>& target, const smart_ptr<I_Table>& source)
    : FakeLink(name), mTarget(target), mSource(source)
{
}

smart_ptr<I_Table> MappedLink::get_Table(uint32_t branch) const
{
    if (branch == 1)
        return mTarget;
    if (branch == 2)
        return mSource;
    return nullptr;
}

void MappedLink::CheckPointerDirection(const smart_ptr<const I_Table>& fromTable,
                                       const smart_ptr<const I_Table>& toTable, ERecursionDirection direction,
                                       const char* operation) const
{
    // Tables are compared by address, so another object with the same name does not match.
    if (fromTable.get() != mSource.get() || toTable.get() != mTarget.get() || static_cast<int32_t>(direction) != 1)
        UnexpectedCall(operation);
}

smart_ptr<ArraySet> MappedLink::FindLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                           smart_ptr<const I_Table> toTable, ERecursionDirection direction) const
{
    CheckPointerDirection(fromTable, toTable, direction, "MappedLink::FindLinked (other direction)");
    const auto [first, last] = mTargets.equal_range(recID);
    // No link gives null, not an empty set, unlike FindLinkedAsBitSet.
    if (first == last)
        return nullptr;
    smart_ptr<ArraySet> linked(new ArraySet(0));
    // Equal keys keep their insertion order: after Connect(7, 3) and Connect(7, 5), record 7 gives
    // 3, then 5.
    for (auto it = first; it != last; ++it)
        linked->Append(it->second);
    return linked;
}

smart_ptr<BitSet> MappedLink::FindLinkedAsBitSet(smart_ptr<Set> records, smart_ptr<const I_Table> fromTable,
                                                 smart_ptr<const I_Table> toTable, ERecursionDirection direction) const
{
    CheckPointerDirection(fromTable, toTable, direction, "MappedLink::FindLinkedAsBitSet (other direction)");
    // The size comes from all links, not just those of the given records: with 1 to 4 and 2 to 9,
    // asking for record 1 makes a set sized for 9 that holds only 4.
    uint32_t maxTarget = 0;
    for (const auto& [source, target] : mTargets)
        maxTarget = std::max(maxTarget, target);
    smart_ptr<BitSet> linked(new BitSet(maxTarget));
    for (const auto& [source, target] : mTargets)
    {
        // A null set of records selects nothing and leaves the result empty.
        if (records && records->Include(source))
            linked->Append(target);
    }
    return linked;
}

} // namespace test
} // namespace qmx
