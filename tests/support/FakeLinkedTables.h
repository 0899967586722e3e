// Doubles of two tables joined by a link, for nodes that follow links:
// - LockRecordingTable: a FakeTableEx that keeps the lock and unlock requests it is
//   given and grants them, or refuses a lock at a chosen record;
// - MappedLink: a FakeLink whose table 1 is the target and table 2 the source, and
//   which links source records to the target records a test names. Its searches
//   answer only from the source to the target in direction 1, the way a pointer is
//   followed; any other question is an unexpected call.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/object/smart_ptr.h"
#include "tests/support/FakeLink.h"
#include "tests/support/FakeTableEx.h"

namespace qmx
{
namespace test
{

class LockRecordingTable : public FakeTableEx
{
public:
    struct Request
    {
        smart_ptr<Set> records;
        uint8_t kind;
        uint16_t owner;
        bool pointed;
    };

    explicit LockRecordingTable(const UChar* name) : FakeTableEx(name) {}

    // A lock asked for a set that holds the record is refused at that record
    // (0: every lock is granted).
    void put_RefusedRecID(uint32_t recId) { mRefusedRecID = recId; }
    // What UnlockSet answers.
    void put_UnlockResult(bool result) { mUnlockResult = result; }

    const std::vector<Request>& get_Locks() const { return mLocks; }
    const std::vector<Request>& get_Unlocks() const { return mUnlocks; }

    std::unique_ptr<LockConflict> LockSet(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner,
                                          bool pointed) override;
    bool UnlockSet(const smart_ptr<Set>& records, uint16_t owner, bool pointed) override;

private:
    uint32_t mRefusedRecID = 0;
    bool mUnlockResult = true;
    std::vector<Request> mLocks;
    std::vector<Request> mUnlocks;
};

class MappedLink : public FakeLink
{
public:
    MappedLink(const UChar* name, const smart_ptr<I_Table>& target, const smart_ptr<I_Table>& source);

    // Links the source record to the target record (a record may get several).
    void Connect(uint32_t sourceRecID, uint32_t targetRecID) { mTargets.emplace(sourceRecID, targetRecID); }

    // 1 the target, 2 the source, none otherwise.
    smart_ptr<I_Table> get_Table(uint32_t branch) const override;
    // The linked target records, or none when there are none.
    smart_ptr<ArraySet> FindLinked(uint32_t recID, smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                                   ERecursionDirection direction) const override;
    // The target records linked to any record of the set; an empty set when none is.
    smart_ptr<BitSet> FindLinkedAsBitSet(smart_ptr<Set> records, smart_ptr<const I_Table> fromTable,
                                         smart_ptr<const I_Table> toTable,
                                         ERecursionDirection direction) const override;

private:
    void CheckPointerDirection(const smart_ptr<const I_Table>& fromTable, const smart_ptr<const I_Table>& toTable,
                               ERecursionDirection direction, const char* operation) const;

    smart_ptr<I_Table> mTarget;
    smart_ptr<I_Table> mSource;
    std::multimap<uint32_t, uint32_t> mTargets;
};

} // namespace test
} // namespace qmx
