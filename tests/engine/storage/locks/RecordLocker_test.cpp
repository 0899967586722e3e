/*
 * Checks the locks on table records at two levels. A RecordLocker keeps a 4-byte word for each
 * record in a lock file, and the tests read these words back to see what a call really changed. A
 * LockManager applies a command, a list of record sets of one owner over several tables, and
 * undoes it when one item is refused. The rule behind most cases is that an undo or unlock gives
 * back what that call or command took and leaves earlier holds alone.
 */
#include "engine/storage/locks/RecordLocker.h"

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/ArraySet.h"
#include "engine/storage/locks/LockManager.h"
#include "tests/engine/storage/LockingTable.h"
#include "tests/engine/storage/StorageTestKit.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// The kinds equal the low two bits of a lock word: a word ending in binary 01 is shared, one
// ending in 10 is exclusive.
constexpr uint8_t kShared = 1;
constexpr uint8_t kExclusive = 2;

// The ids are appended in the order given, and some tests rely on the walk meeting them in that
// order. Building a second smart_ptr from the raw pointer relies on the object carrying its own
// reference count.
smart_ptr<Set> Records(std::initializer_list<uint32_t> ids)
{
    smart_ptr<ArraySet> set(new ArraySet(4));
    for (uint32_t id : ids)
        set->Append(id);
    return smart_ptr<Set>(set.get());
}

class RecordLockerTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }

    // The locker is a reference into the table, so the table must be declared, and thus built,
    // before it. The table has 10 records, which makes 11 the first id out of range.
    RecordLockerTest() : table(new test::LockingTable(10)), locker(table->get_Locker()) {}

    // LockRecord returns the conflict, or null when the lock is granted, so the result is turned
    // round to read as success.
    bool Lock(uint32_t recID, uint8_t kind, uint16_t owner) { return !locker.LockRecord(recID, kind, owner); }

    smart_ptr<test::LockingTable> table;
    RecordLocker& locker;
};

// Runs each row on its own table: set the word, take the earlier locks, ask, then request. Both
// the answer and the resulting word are checked, because a lock may be granted without changing
// the word.
TEST_F(RecordLockerTest, LockWordsFollowTheRules)
{
    struct Step
    {
        uint8_t kind;
        uint16_t owner;
    };
    struct Row
    {
        const char* what;
        uint32_t wordBefore; // written straight into the lock file
        std::vector<Step> before;
        Step request;
        bool granted;
        uint32_t wordAfter;
    };
    // A shared word is the number of holds times 4 plus 1: one hold gives 5, two give 9, and
    // 0x7FFF, the limit, gives 0x1FFFD. An exclusive word is the owner shifted left by 17 plus 2:
    // owner 5 gives 0x000A0002. That leaves 15 bits for the owner, so 0x7FFF fits and 0x8005 is
    // refused. Owner 0 is granted exclusive locks but leaves the word unchanged.
    const Row rows[] = {
        {"two shared locks", 0, {{kShared, 1}}, {kShared, 2}, true, 0x00000009},
        {"exclusive on a free record", 0, {}, {kExclusive, 5}, true, 0x000A0002},
        {"exclusive over a shared lock", 0, {{kShared, 7}}, {kExclusive, 5}, false, 0x00000005},
        {"shared over another's exclusive", 0, {{kExclusive, 5}}, {kShared, 7}, false, 0x000A0002},
        {"exclusive over another's exclusive", 0, {{kExclusive, 5}}, {kExclusive, 7}, false, 0x000A0002},
        {"shared over the own exclusive", 0, {{kExclusive, 5}}, {kShared, 5}, true, 0x000A0002},
        {"exclusive over the own exclusive", 0, {{kExclusive, 5}}, {kExclusive, 5}, true, 0x000A0002},
        {"owner 0 never writes an exclusive word", 0, {}, {kExclusive, 0}, true, 0},
        {"owner 0 exclusive over a shared lock", 0, {{kShared, 3}}, {kExclusive, 0}, true, 0x00000005},
        {"owner above 15 bits", 0, {}, {kExclusive, 0x8005}, false, 0},
        {"largest owner", 0, {}, {kExclusive, 0x7FFF}, true, 0xFFFE0002},
        {"shared count at its limit", LockEncoded::Shared(0x7FFF), {}, {kShared, 1}, false, 0x0001FFFD},
        {"shared count below its limit", LockEncoded::Shared(0x7FFE), {}, {kShared, 1}, true, 0x0001FFFD},
        {"kind 3", 0, {}, {3, 5}, false, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        smart_ptr<test::LockingTable> fresh(new test::LockingTable(10));
        RecordLocker& subject = fresh->get_Locker();
        subject.get_LockFile()->put_Value(4, row.wordBefore);
        for (const Step& step : row.before)
        {
            ASSERT_FALSE(subject.LockRecord(4, step.kind, step.owner));
        }
        // CanBeLocked must foretell what LockRecord then does. Kind 3 is left out because the two
        // differ there: LockRecord refuses it, while CanBeLocked answers true.
        if (row.request.kind == kShared || row.request.kind == kExclusive)
        {
            EXPECT_EQ(row.granted, subject.CanBeLocked(4, row.request.kind, row.request.owner));
        }
        std::unique_ptr<LockConflict> conflict = subject.LockRecord(4, row.request.kind, row.request.owner);
        EXPECT_EQ(row.granted, conflict == nullptr);
        if (conflict)
        {
            EXPECT_EQ(fresh.get(), conflict->get_Table());
            EXPECT_EQ(4u, conflict->get_RecID());
        }
        EXPECT_EQ(row.wordAfter, fresh->Word(4));
    }
    // Other kinds ask for no lock: nothing stands in their way.
    EXPECT_TRUE(locker.CanBeLocked(1, 3, 5));
}

TEST_F(RecordLockerTest, AnExclusiveWordIsStoredRawAtItsRecordSlot)
{
    ASSERT_TRUE(Lock(3, kExclusive, 5));
    const smart_ptr<Lock_File>& file = locker.get_LockFile();
    std::string bytes(4, '\0');
    // Records count from 1 and words take 4 bytes, so record 3 lies at (3 - 1) * 4 = 8.
    file->Read(&bytes[0], uint64_t(8), 4);
    // 0x000A0002 with its lowest byte first. The length 4 is given because the literal contains
    // zero bytes, at which the string would otherwise end.
    EXPECT_EQ(std::string("\x02\x00\x0A\x00", 4), bytes);
    EXPECT_EQ(LockEncoded::kExclusive, locker.get_LockType(3));
}

TEST_F(RecordLockerTest, UnlockingChecksTheHolder)
{
    ASSERT_TRUE(Lock(1, kExclusive, 5));
    // An exclusive word names its owner, so another owner's unlock is refused and the word stays.
    EXPECT_FALSE(locker.UnlockRecord(1, 7));
    EXPECT_EQ(0x000A0002u, table->Word(1));
    EXPECT_TRUE(locker.UnlockRecord(1, 5));
    EXPECT_EQ(0u, table->Word(1));
    EXPECT_FALSE(locker.UnlockRecord(1, 5));

    // A shared word names no owner: only an owner that holds one may drop one.
    ASSERT_TRUE(Lock(2, kShared, 1));
    ASSERT_TRUE(Lock(2, kShared, 2));
    EXPECT_FALSE(locker.UnlockRecord(2, 3));
    EXPECT_EQ(0x00000009u, table->Word(2));
    EXPECT_TRUE(locker.UnlockRecord(2, 1));
    // The word still counts a hold, but it is owner 2's. The locker must therefore remember who
    // holds shared locks besides counting them in the word.
    EXPECT_FALSE(locker.UnlockRecord(2, 1));
    EXPECT_EQ(0x00000005u, table->Word(2));
    EXPECT_TRUE(locker.UnlockRecord(2, 2));
    EXPECT_EQ(0u, table->Word(2));
}

TEST_F(RecordLockerTest, ARefusedSetLeavesEveryWordAsItWas)
{
    ASSERT_TRUE(Lock(3, kExclusive, 9));
    ASSERT_TRUE(Lock(1, kExclusive, 5)); // held by the requester before the call
    // Record 1 is already the requester's, record 2 is newly taken and record 3 is refused. The
    // undo must free 2 but not 1; 0x00120002 on record 3 is the word of owner 9.
    std::unique_ptr<LockConflict> conflict = locker.LockSet(Records({1, 2, 3}), kExclusive, 5);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(3u, conflict->get_RecID());
    EXPECT_EQ(0x000A0002u, table->Word(1));
    EXPECT_EQ(0u, table->Word(2));
    EXPECT_EQ(0x00120002u, table->Word(3));

    ASSERT_TRUE(Lock(5, kShared, 5)); // a shared hold of the requester before the call
    conflict = locker.LockSet(Records({4, 5, 3}), kShared, 5);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(3u, conflict->get_RecID());
    EXPECT_EQ(0u, table->Word(4));
    EXPECT_EQ(0x00000005u, table->Word(5));
    // The undo has to remove the remembered shared hold as well as the word; a leftover would let
    // this unlock succeed.
    EXPECT_FALSE(locker.UnlockRecord(4, 5));
    EXPECT_TRUE(locker.UnlockRecord(5, 5));
}

TEST_F(RecordLockerTest, SetsThatCannotBeLocked)
{
    // An empty or null set counts as a refusal and not as a trivial success. As no record is to
    // blame, the conflict gives record 0.
    std::unique_ptr<LockConflict> conflict = locker.LockSet(Records({}), kShared, 1);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(0u, conflict->get_RecID());
    conflict = locker.LockSet(nullptr, kShared, 1);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(0u, conflict->get_RecID());

    // Record 9 is free and is taken first; 11 lies beyond the 10 records. The refusal must give 9
    // back.
    conflict = locker.LockSet(Records({9, 11}), kShared, 1);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(11u, conflict->get_RecID());
    EXPECT_EQ(0u, table->Word(9));
    EXPECT_EQ(0u, table->Word(11));
}

TEST_F(RecordLockerTest, SetsLockAndUnlockAsAWhole)
{
    EXPECT_FALSE(locker.LockSet(Records({2, 4, 6}), kShared, 1));
    EXPECT_FALSE(locker.LockSet(Records({4}), kShared, 2));
    EXPECT_EQ(0x00000009u, table->Word(4));

    // Returns the records that stand in the way, and null if there are none. Records 4 and 6 have
    // shared locks of others, 11 does not exist, and 1 is free, which leaves three.
    smart_ptr<Set> refused = locker.get_Locked_Set(Records({1, 4, 6, 11}), kExclusive, 3);
    ASSERT_TRUE(refused);
    EXPECT_EQ(3u, refused->get_Count());
    EXPECT_TRUE(refused->Include(4) && refused->Include(6) && refused->Include(11));
    EXPECT_FALSE(locker.get_Locked_Set(Records({1, 4}), kShared, 3));

    EXPECT_TRUE(locker.UnlockSet(Records({2, 4, 6}), 1));
    // Just owner 2's hold remains. Asking for owner 3 above left no lock behind, or the count
    // would be higher.
    EXPECT_EQ(0x00000005u, table->Word(4));
    EXPECT_EQ(0u, table->Word(2));
    // Record 2 is free now: the walk stops there.
    EXPECT_FALSE(locker.UnlockSet(Records({4, 2}), 2));
    // Unlike a refused LockSet, a failed UnlockSet does not restore what it had already done:
    // record 4 was released before the walk reached record 2.
    EXPECT_EQ(0u, table->Word(4));
    EXPECT_FALSE(locker.UnlockSet(Records({}), 2));
    EXPECT_FALSE(locker.UnlockSet(nullptr, 2));
}

TEST_F(RecordLockerTest, ModifyingNeedsNoSharedLockAndAWritableStorage)
{
    ASSERT_TRUE(Lock(1, kExclusive, 5));
    ASSERT_TRUE(Lock(2, kShared, 5));
    // The call names no owner, so an exclusive lock does not stand in the way whoever holds it. A
    // shared lock does, even with a single holder.
    EXPECT_TRUE(locker.CanModifyRecord(1));
    EXPECT_FALSE(locker.CanModifyRecord(2));
    EXPECT_TRUE(locker.CanModifyRecord(3));
    table->get_FakeStorage().readOnly = true;
    EXPECT_FALSE(locker.CanModifyRecord(1));
    EXPECT_FALSE(locker.CanModifyRecord(3));
}

TEST_F(RecordLockerTest, AddingAndDeletingRecordsKeepTheFileInStep)
{
    locker.OnAddRecord(10);
    // 10 records of 4 bytes each.
    EXPECT_EQ(40u, locker.get_LockFile()->get_Length());
    ASSERT_TRUE(Lock(8, kShared, 4));

    // The file is cut to the physical count, not to the id deleted: 6 * 4 = 24 bytes. With a count
    // of 8 the file would need 32 bytes, but a deletion does not make it longer.
    table->get_FakeStorage().physicalCount = 6;
    locker.OnDeleteRecord(10);
    EXPECT_EQ(24u, locker.get_LockFile()->get_Length());
    table->get_FakeStorage().physicalCount = 8;
    locker.OnDeleteRecord(7);
    EXPECT_EQ(24u, locker.get_LockFile()->get_Length());

    // The word of record 8 went with the file, and so did its hold.
    EXPECT_EQ(0u, table->Word(8));
    ASSERT_TRUE(Lock(8, kShared, 5));
    // Owner 4's hold must be forgotten along with the word. Otherwise this unlock would take away
    // the hold that owner 5 has just got.
    EXPECT_FALSE(locker.UnlockRecord(8, 4));
}

TEST_F(RecordLockerTest, LockingWithoutALockFileIsAnInternalError)
{
    // Has no lock file attached. Taking a lock then throws, whereas an unlock or a query just
    // answers that there is nothing.
    RecordLocker bare;
    EXPECT_EQ(0x99000u, test::ErrorCodeOf([&] { bare.LockRecord(1, kShared, 1); }));
    EXPECT_EQ(0x99000u, test::ErrorCodeOf([&] { bare.LockSet(Records({1}), kShared, 1); }));
    EXPECT_FALSE(bare.UnlockRecord(1, 1));
    EXPECT_FALSE(bare.get_Locked_Set(Records({1}), kShared, 1));
}

class LockManagerTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }

    LockManagerTest() : first(new test::LockingTable(10)), second(new test::LockingTable(10)) {}

    // Shared locks on records 1 and 2 of the first table, then an exclusive lock on record 3 of
    // the second. The order matters to the test where the second item is refused after the first
    // has been applied.
    smart_ptr<Locking_Command> Command(uint16_t owner)
    {
        smart_ptr<Locking_Command> command(new Locking_Command(owner));
        command->Append(kShared, first.get(), Records({1, 2}));
        command->Append(kExclusive, second.get(), Records({3}));
        return command;
    }

    smart_ptr<test::LockingTable> first;
    smart_ptr<test::LockingTable> second;
    LockManager manager;
};

TEST_F(LockManagerTest, ACommandIsItemsOfOneOwner)
{
    smart_ptr<Locking_Command> command = Command(5);
    EXPECT_EQ(5u, command->get_OwnerID());
    EXPECT_EQ(2u, command->get_Count());
    // Items count from 1, so 0 and 3 lie outside a command of two and give null.
    EXPECT_EQ(second.get(), command->get_Item(2)->table);
    EXPECT_EQ(kExclusive, command->get_Item(2)->kind);
    EXPECT_EQ(nullptr, command->get_Item(0));
    EXPECT_EQ(nullptr, command->get_Item(3));
    // Append returns the number of the new item. A null set is accepted and, when locked, stands
    // for all records of the table; a null table throws.
    EXPECT_EQ(3u, command->Append(kShared, first.get(), nullptr));

    smart_ptr<Locking_Command> other(new Locking_Command(6));
    other->Append(kShared, second.get(), Records({9}));
    // Depending on each other means having a table in common: the commands differ in owner and in
    // records, but both use the second table.
    EXPECT_TRUE(command->get_DependOn(*other));
    smart_ptr<Locking_Command> unrelated(new Locking_Command(7));
    smart_ptr<test::LockingTable> third(new test::LockingTable(1));
    unrelated->Append(kShared, third.get(), Records({1}));
    EXPECT_FALSE(command->get_DependOn(*unrelated));
    EXPECT_EQ(0x99513u, test::ErrorCodeOf([&] { command->Append(kShared, nullptr, nullptr); }));
}

TEST_F(LockManagerTest, ARefusedItemUndoesTheCommand)
{
    // Another owner blocks the second item, so the manager has already locked records 1 and 2 of
    // the first table when it meets the conflict.
    ASSERT_FALSE(second->get_Locker().LockRecord(3, kExclusive, 9));
    smart_ptr<Locking_Command> command = Command(5);
    std::unique_ptr<LockConflict> conflict = manager.Lock(command);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(second.get(), conflict->get_Table());
    EXPECT_EQ(3u, conflict->get_RecID());
    EXPECT_EQ(0u, first->Word(1));
    EXPECT_EQ(0u, first->Word(2));
    EXPECT_FALSE(manager.IsListed(command.get()));
    EXPECT_EQ(0u, manager.get_CommandCount());
}

TEST_F(LockManagerTest, UnlockReleasesOnlyWhatTheCommandLocked)
{
    smart_ptr<Locking_Command> command = Command(5);
    ASSERT_FALSE(manager.Lock(command));
    EXPECT_TRUE(manager.IsListed(command.get()));
    EXPECT_EQ(0x00000005u, first->Word(1));
    EXPECT_EQ(0x000A0002u, second->Word(3));

    manager.Unlock(command);
    EXPECT_FALSE(manager.IsListed(command.get()));
    EXPECT_EQ(0u, first->Word(1));
    EXPECT_EQ(0u, second->Word(3));

    // The same owner locks again outside the command: neither a second Unlock nor
    // the Unlock of a command that was never applied may release that.
    ASSERT_FALSE(first->get_Locker().LockRecord(1, kShared, 5));
    ASSERT_FALSE(second->get_Locker().LockRecord(3, kExclusive, 5));
    // The command is no longer listed, so the manager has no record of words it changed and must
    // leave the words alone, although the owner matches.
    manager.Unlock(command);
    manager.Unlock(Command(5));
    EXPECT_EQ(0x00000005u, first->Word(1));
    EXPECT_EQ(0x000A0002u, second->Word(3));
}

// An owner's exclusive lock is granted again without a change of its word: a later
// command of the same owner does not take it, so neither its refusal nor its Unlock
// may release what the earlier command still holds.
TEST_F(LockManagerTest, ACommandReleasesOnlyTheWordsItChanged)
{
    smart_ptr<Locking_Command> earlier(new Locking_Command(5));
    earlier->Append(kExclusive, first.get(), Records({1}));
    ASSERT_FALSE(manager.Lock(earlier));
    ASSERT_EQ(0x000A0002u, first->Word(1));

    ASSERT_FALSE(second->get_Locker().LockRecord(3, kExclusive, 9));
    smart_ptr<Locking_Command> refused(new Locking_Command(5));
    // Record 1 is already owner 5's, record 2 is newly taken, and the next item fails on owner 9.
    // The undo may therefore free record 2 alone.
    refused->Append(kExclusive, first.get(), Records({1, 2}));
    refused->Append(kExclusive, second.get(), Records({3}));
    ASSERT_TRUE(manager.Lock(refused));
    EXPECT_EQ(0x000A0002u, first->Word(1)) << "a refused command keeps the earlier command's lock";
    EXPECT_EQ(0u, first->Word(2));

    smart_ptr<Locking_Command> shared(new Locking_Command(5));
    shared->Append(kShared, first.get(), Records({1, 2}));
    smart_ptr<Locking_Command> again(new Locking_Command(5));
    again->Append(kExclusive, first.get(), nullptr);
    ASSERT_FALSE(manager.Lock(again)); // every record of the table but 1
    ASSERT_FALSE(manager.Lock(shared)); // nothing: both records are held exclusively
    EXPECT_EQ(0x000A0002u, first->Word(2));
    manager.Unlock(shared);
    EXPECT_EQ(0x000A0002u, first->Word(2));
    manager.Unlock(again);
    EXPECT_EQ(0x000A0002u, first->Word(1)) << "an Unlock keeps the earlier command's lock";
    EXPECT_EQ(0u, first->Word(2));
    EXPECT_TRUE(manager.IsListed(earlier.get()));
    // LockRecord returns a conflict here, which means that owner 7 is refused.
    EXPECT_TRUE(first->get_Locker().LockRecord(1, kShared, 7)) << "record 1 stays out of reach of others";

    manager.Unlock(earlier);
    EXPECT_EQ(0u, first->Word(1));
}

// Two items of one command on one record: the second takes nothing, and undoing the
// command releases the record once, so the walk over the first item's set goes on.
TEST_F(LockManagerTest, RepeatedRecordsOfOneCommandAreReleasedOnce)
{
    smart_ptr<Locking_Command> command(new Locking_Command(5));
    command->Append(kExclusive, first.get(), Records({1, 2}));
    command->Append(kExclusive, first.get(), Records({1}));
    ASSERT_FALSE(manager.Lock(command));
    // A second release of record 1 would fail, and a walk that stopped at that failure would leave
    // record 2 locked.
    manager.Unlock(command);
    EXPECT_EQ(0u, first->Word(1));
    EXPECT_EQ(0u, first->Word(2));
}

// When the command that changed a word goes, a kept command of the same owner that
// asked for the record keeps it, in the kind it asked for.
TEST_F(LockManagerTest, AKeptCommandKeepsWhatItAskedForWhenTheHolderGoes)
{
    smart_ptr<Locking_Command> holder(new Locking_Command(5));
    holder->Append(kExclusive, first.get(), Records({1, 2}));
    smart_ptr<Locking_Command> exclusive(new Locking_Command(5));
    exclusive->Append(kExclusive, first.get(), Records({1}));
    smart_ptr<Locking_Command> shared(new Locking_Command(5));
    shared->Append(kShared, first.get(), Records({2}));
    ASSERT_FALSE(manager.Lock(holder));
    ASSERT_FALSE(manager.Lock(exclusive));
    ASSERT_FALSE(manager.Lock(shared));

    // Record 1 stays exclusive for the second command. Record 2 was exclusive for the holder but
    // asked for as shared by the third, so its word goes from 0x000A0002 to 5, one shared hold.
    manager.Unlock(holder);
    EXPECT_EQ(0x000A0002u, first->Word(1));
    EXPECT_EQ(0x00000005u, first->Word(2));
    // Once the commands that inherited the locks go as well, nothing may remain in either word.
    manager.Unlock(exclusive);
    manager.Unlock(shared);
    EXPECT_EQ(0u, first->Word(1));
    EXPECT_EQ(0u, first->Word(2));
}

} // namespace
} // namespace qmx
