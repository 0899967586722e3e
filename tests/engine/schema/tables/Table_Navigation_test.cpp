// Record locks of a table (single records, sets, the records its calculated fields
// point to), navigation over the existing records, sorting, the adoption of record
// sets and the flush counter.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/expr/ENode.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/schema/fields/Method_SQL.h"
#include "engine/storage/locks/Lock_File.h"
#include "engine/storage/locks/RecordLocker.h"
#include "tests/engine/schema/tables/OtherKindOfSet.h"
#include "tests/engine/schema/tables/TableFixture.h"
#include "tests/support/SetIds.h"

namespace qmx
{
namespace test
{
namespace
{

// The values match what get_LockType reports for a locked record. A record without a lock reads 0,
// so the tests compare against 0 for "free".
constexpr uint8_t kShared = 1;
constexpr uint8_t kExclusive = 2;

// An expression that reaches records of another table: it notes the sets it is asked
// to lock or unlock and refuses as the test sets.
class PointingTree : public ENode
{
public:
    // The log is taken by reference and shared with the stub fields of the fixture, so calls of
    // several trees end up in one list in the order they were made. It must outlive the tree.
    PointingTree(const char* label, std::vector<std::string>& log) : ENode(kNode_Other), mLabel(label), mLog(log) {}

    // Refuses every lock with this RecID (0: grants).
    uint32_t refusedRecID = 0;
    bool unlockResult = true;
    // Not owned. It is read only when a lock is refused, and then names the table in the conflict,
    // so a test that expects to see the refusal sets it first.
    I_TableEx* pointedTable = nullptr;

    // The call is noted before the decision, so a refused request shows in the log as well. A
    // refusal hands out a new LockConflict that the receiver has to free; null means granted.
    LockConflict* Lock_PointedTable(const smart_ptr<qmx::Set>& records, uint8_t, uint16_t) override
    {
        mLog.push_back(mLabel + " lock " + Listed(records));
        return refusedRecID != 0 ? new LockConflict(pointedTable, refusedRecID) : nullptr;
    }
    bool Unlock_PointedSet(const smart_ptr<qmx::Set>& records, uint16_t) override
    {
        mLog.push_back(mLabel + " unlock " + Listed(records));
        return unlockResult;
    }

private:
    static std::string Listed(const smart_ptr<qmx::Set>& records)
    {
        std::string text;
        // The ids are joined without a separator: records 2 and 3 give "23". This stays
        // unambiguous only while the tests use ids below 10.
        for (const uint32_t id : IdsOf(records))
            text += std::to_string(id);
        return text;
    }

    std::string mLabel;
    std::vector<std::string>& mLog;
};

class TableNavigationTest : public TableFixture
{
protected:
    // A table of one Long field "a" with records of the values 10, 20, ... .
    smart_ptr<Table> TableOf(uint32_t records)
    {
        // Record i gets RecID i and the value 10 * i, so a test can tell from the value which
        // record was read. Each call also points mA at the field of the newest table; a test that
        // makes a second table loses the field of the first.
        smart_ptr<Table> table = MakeTable();
        mA = AddLong(*table, u"a");
        for (uint32_t i = 1; i <= records; ++i)
            AddRecords(*table, *mA, {int32_t(10 * i)});
        return table;
    }

    // A calculated field of the table whose method is an SQL method over `tree`
    // (uncompiled without one).
    void AddPointingMethod(Table& table, const smart_ptr<I_ENode>& tree)
    {
        // The field is entered only in the table's list of method fields, not in its record. That
        // is enough for the walk over pointed records, which follows the order of these calls.
        smart_ptr<StubField> field(new StubField("m", 8, mLog));
        field->isMethod = true;
        field->method = tree ? new Method_SQL(tree, u"") : new Method_SQL();
        table.AddMethodField(field);
    }

    smart_ptr<PointingTree> Tree(const char* label) { return smart_ptr<PointingTree>(new PointingTree(label, mLog)); }

    // maxValue is the highest id the set can hold; the tests pass the record count of their table,
    // so the set covers exactly its record slots.
    static smart_ptr<qmx::Set> Ids(uint32_t maxValue, std::initializer_list<uint32_t> ids)
    {
        smart_ptr<BitSet> set(new BitSet(maxValue));
        for (const uint32_t id : ids)
            set->Append(id);
        return set;
    }

    static int64_t Counter(Table& table, Table_Statistics::ECounter counter)
    {
        return table.get_Statistics()->Get(counter);
    }

    // The field "a" of the table made last. AddRecords writes through it and ValueOf reads the
    // current record through it.
    smart_ptr<I_FieldEx> mA;
};

TEST_F(TableNavigationTest, TheLockFileIsMadeByTheFirstLockOperationOnly)
{
    // The read-only questions come first, because a single lock operation makes the file and would
    // hide whether asking makes it too. The locker and the storage must then hand out the same
    // file object.
    const smart_ptr<Table> table = TableOf(3);
    EXPECT_EQ(0u, table->get_LockType(2));
    EXPECT_FALSE(table->get_Locked_Set(smart_ptr<qmx::Set>(), kShared, 1));
    EXPECT_FALSE(table->get_Locker()->get_LockFile()) << "asking makes no lock file";
    EXPECT_FALSE(table->get_Storage()->get_LockFile(false));

    EXPECT_FALSE(table->LockRecord(2, kExclusive, 5));
    const smart_ptr<Lock_File> file = table->get_Locker()->get_LockFile();
    ASSERT_TRUE(file);
    EXPECT_EQ(file.get(), table->get_Storage()->get_LockFile(false).get());
    // Three record slots of four bytes each: 3 * 4 = 12. The length follows the slots of the
    // table, not the number of locks held.
    EXPECT_EQ(12u, file->get_Length()) << "one word per record slot";
    EXPECT_EQ(0u, file->get_Value(1));
    EXPECT_EQ(0u, file->get_Value(3));
    EXPECT_EQ(kExclusive, table->get_LockType(2));
    EXPECT_EQ(0u, table->get_LockType(1));

    for (const auto& make :
         std::vector<std::function<void(Table&)>>{
             [](Table& t) { t.UnlockRecord(1, 1); },
             [](Table& t) { t.CanModifyRecord(1); },
             [](Table& t) { t.LockSet(smart_ptr<qmx::Set>(), kShared, 1, false); },
             [](Table& t) { t.UnlockSet(smart_ptr<qmx::Set>(), 1, false); },
         })
    {
        // Every operation needs a table of its own, since the file made by one would hide that
        // another makes none. The unlock calls count too, although nothing is locked, and so does
        // the mere question whether a record can be modified.
        const smart_ptr<Table> fresh = TableOf(2);
        make(*fresh);
        EXPECT_TRUE(fresh->get_Locker()->get_LockFile());
    }
}

TEST_F(TableNavigationTest, SingleRecordLocksAreGrantedRefusedAndCounted)
{
    const smart_ptr<Table> table = TableOf(3);
    EXPECT_FALSE(table->LockRecord(1, kExclusive, 5));
    // The last argument tells the holders apart: 5 has the record exclusively, so even a shared
    // lock for 6 is refused. Null would mean granted; a conflict is owned by the caller, hence the
    // unique_ptr.
    const std::unique_ptr<LockConflict> refused = table->LockRecord(1, kShared, 6);
    ASSERT_TRUE(refused);
    EXPECT_EQ(static_cast<I_TableEx*>(table.get()), refused->get_Table());
    EXPECT_EQ(1u, refused->get_RecID());
    EXPECT_TRUE(table->CanModifyRecord(1)) << "an exclusive lock does not stop its own writer";
    // Only the holder can release the lock. The attempt of 6 returns false and leaves the lock of
    // 5 in place, which the next line proves by releasing it.
    EXPECT_FALSE(table->UnlockRecord(1, 6));
    EXPECT_TRUE(table->UnlockRecord(1, 5));
    EXPECT_EQ(0u, table->get_LockType(1));

    EXPECT_FALSE(table->LockRecord(3, kShared, 6));
    // A shared lock does stop a writer, unlike the exclusive one above. Record 2 has no lock and
    // stays writable.
    EXPECT_FALSE(table->CanModifyRecord(3));
    EXPECT_TRUE(table->CanModifyRecord(2));
    // Calls are counted, not successes: the three include the refused lock of holder 6, and the
    // two unlocks below include its failed one.
    EXPECT_EQ(3, Counter(*table, Table_Statistics::kLockRecord));
    EXPECT_EQ(2, Counter(*table, Table_Statistics::kUnlockRecord));
}

TEST_F(TableNavigationTest, ASetIsLockedWhollyOrNotAtAll)
{
    const smart_ptr<Table> table = TableOf(4);
    // Holder 9 blocks a record in the middle of the set, so that there are records on both sides
    // of the refusal. Whichever of them were locked before record 3 refused, all must read 0
    // afterwards.
    EXPECT_FALSE(table->LockRecord(3, kExclusive, 9));

    const std::unique_ptr<LockConflict> refused = table->LockSet(Ids(4, {1, 2, 3, 4}), kShared, 5, false);
    ASSERT_TRUE(refused);
    EXPECT_EQ(3u, refused->get_RecID());
    for (const uint32_t id : {1u, 2u, 4u})
        EXPECT_EQ(0u, table->get_LockType(id)) << "record " << id << " is put back";
    EXPECT_EQ((std::vector<uint32_t>{3}), IdsOf(table->get_Locked_Set(smart_ptr<qmx::Set>(), kShared, 5)))
        << "a null set asks about every record";

    EXPECT_TRUE(table->UnlockRecord(3, 9));
    EXPECT_FALSE(table->LockSet(smart_ptr<qmx::Set>(), kShared, 5, false)) << "null locks every record";
    for (const uint32_t id : {1u, 2u, 3u, 4u})
        EXPECT_EQ(kShared, table->get_LockType(id));
    // get_Locked_Set answers which records would refuse the given lock to the given holder. Holder
    // 5 has all four shared, so an exclusive lock for 6 fails on each of them. When no record
    // stands in the way the result is a null set, not an empty one.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), IdsOf(table->get_Locked_Set(smart_ptr<qmx::Set>(), kExclusive, 6)));
    EXPECT_TRUE(table->UnlockSet(smart_ptr<qmx::Set>(), 5, false));
    EXPECT_FALSE(table->get_Locked_Set(smart_ptr<qmx::Set>(), kExclusive, 6));
    EXPECT_FALSE(table->UnlockSet(Ids(4, {2}), 5, false)) << "nothing held any more";
    // One refused and one granted LockSet. The unlocks below are likewise one that released locks
    // and one that found none; get_Locked_Set adds to neither counter.
    EXPECT_EQ(2, Counter(*table, Table_Statistics::kLockSet));
    EXPECT_EQ(2, Counter(*table, Table_Statistics::kUnlockSet));
}

TEST_F(TableNavigationTest, PointedRecordsAreLockedFirstAndTheirRefusalLocksNothingHere)
{
    const smart_ptr<Table> table = TableOf(3);
    // The last argument asks for the pointed records as well. Without method fields there is
    // nothing to walk, and the call behaves as it does with false.
    EXPECT_FALSE(table->LockSet(Ids(3, {1}), kShared, 5, true)) << "no calculated field: the set alone";
    EXPECT_EQ(kShared, table->get_LockType(1));
    ASSERT_TRUE(table->UnlockSet(Ids(3, {1}), 5, true));

    const smart_ptr<Table> other = MakeTable(u"Other");
    const smart_ptr<PointingTree> first = Tree("P1"), second = Tree("P2");
    second->pointedTable = other.get();
    AddPointingMethod(*table, first);
    // A calculated field whose method is not SQL points nowhere.
    smart_ptr<StubField> plainMethod(new StubField("plain", 8, mLog));
    // This field sits between the two SQL methods on purpose: the walk has to pass over it and
    // still reach P2, as the log below shows.
    plainMethod->method = new StubMethod();
    table->AddMethodField(plainMethod);
    AddPointingMethod(*table, second);

    second->refusedRecID = 7;
    // P1 grants and P2 refuses, so the conflict names the other table and its record 7, not a
    // record of this table. Records 2 and 3 stay unlocked because the table's own locks are taken
    // only after all trees have granted.
    const std::unique_ptr<LockConflict> refused = table->LockSet(Ids(3, {2, 3}), kExclusive, 5, true);
    ASSERT_TRUE(refused);
    EXPECT_EQ(static_cast<I_TableEx*>(other.get()), refused->get_Table());
    EXPECT_EQ(7u, refused->get_RecID());
    EXPECT_EQ(0u, table->get_LockType(2));
    EXPECT_EQ(0u, table->get_LockType(3));
    EXPECT_EQ((CallLog{"P1 lock 23", "P2 lock 23"}), mLog);

    second->refusedRecID = 0;
    mLog.clear();
    EXPECT_FALSE(table->LockSet(smart_ptr<qmx::Set>(), kExclusive, 5, true));
    EXPECT_EQ((CallLog{"P1 lock 123", "P2 lock 123"}), mLog) << "null stands for every record";
    EXPECT_EQ(kExclusive, table->get_LockType(3));
    // The pointed records can also be locked on their own, without the table's records. Both trees
    // grant here and add to the log, which is why it is cleared again before the unlock.
    EXPECT_FALSE(table->Lock_PointedSet(smart_ptr<qmx::Set>(), kShared, 5));

    first->unlockResult = false;
    mLog.clear();
    // Unlocking keeps the same order, pointed records first. P1 fails, so P2 is not asked and the
    // table's own lock on record 3 is not touched.
    EXPECT_FALSE(table->UnlockSet(Ids(3, {3}), 5, true));
    EXPECT_EQ((CallLog{"P1 unlock 3"}), mLog) << "the first failure ends the walk";
    EXPECT_EQ(kExclusive, table->get_LockType(3)) << "the set itself stays locked";
}

TEST_F(TableNavigationTest, AnUncompiledSqlMethodEndsThePointedWalk)
{
    const smart_ptr<Table> table = TableOf(2);
    const smart_ptr<PointingTree> before = Tree("P1"), after = Tree("P2");
    before->refusedRecID = 0;
    // P2 would refuse if it were asked. A granted lock therefore proves that the walk ended at the
    // uncompiled method in front of it, and that this end counts as success for locking and
    // unlocking alike.
    after->refusedRecID = 1;
    AddPointingMethod(*table, before);
    AddPointingMethod(*table, smart_ptr<I_ENode>());
    AddPointingMethod(*table, after);

    EXPECT_FALSE(table->LockSet(Ids(2, {1}), kShared, 5, true));
    EXPECT_TRUE(table->Unlock_PointedSet(Ids(2, {1}), 5));
    EXPECT_EQ((CallLog{"P1 lock 1", "P1 unlock 1"}), mLog);
}

TEST_F(TableNavigationTest, NavigationVisitsTheExistingRecordsAndStopsAtTheEnds)
{
    const smart_ptr<Table> table = TableOf(5);
    // The deletions leave holes at 2 and 4 while the physical count stays at 5, so a move that
    // simply added one to the RecID would land on a missing record.
    table->DeleteRecord(2);
    table->DeleteRecord(4);
    ASSERT_EQ(5u, table->get_PhysicalRecordCount());

    ASSERT_TRUE(table->FirstRecord());
    EXPECT_EQ(1u, table->get_RecID());
    // A move also loads the fields: the value is 10 times the RecID, so the value shows that the
    // record arrived at was really read.
    EXPECT_EQ(10, ValueOf(*mA));
    ASSERT_TRUE(table->NextRecord());
    EXPECT_EQ(3u, table->get_RecID());
    EXPECT_EQ(30, ValueOf(*mA));
    ASSERT_TRUE(table->NextRecord());
    EXPECT_EQ(5u, table->get_RecID());
    EXPECT_FALSE(table->NextRecord()) << "the highest RecID is the end";
    // A move that fails changes nothing: the RecID and the values loaded before stay those of
    // record 5.
    EXPECT_EQ(5u, table->get_RecID());
    EXPECT_EQ(50, ValueOf(*mA));

    ASSERT_TRUE(table->PrevRecord());
    EXPECT_EQ(3u, table->get_RecID());
    ASSERT_TRUE(table->PrevRecord());
    EXPECT_EQ(1u, table->get_RecID());
    EXPECT_FALSE(table->PrevRecord()) << "RecID 1 is the start";
    EXPECT_EQ(1u, table->get_RecID());
    ASSERT_TRUE(table->LastRecord());
    EXPECT_EQ(5u, table->get_RecID());
    EXPECT_EQ(50, ValueOf(*mA));

    // Past the last existing record, below the last slot: the storage finds no next one.
    table->DeleteRecord(5);
    // The deletion picks a new current record by itself, so the starting point is set explicitly.
    ASSERT_TRUE(table->put_RecID(3));
    EXPECT_FALSE(table->NextRecord());
    EXPECT_EQ(3u, table->get_RecID());
}

TEST_F(TableNavigationTest, TheFieldFormsReadOnlyTheFieldsGiven)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a"), b = AddLong(*table, u"b");
    for (const int32_t i : {1, 2, 3})
    {
        Set(*a, i);
        Set(*b, 100 * i);
        table->AddRecord();
    }
    // The _ex forms take the list of fields to load. Only b is in it, so a has to keep whatever it
    // held before the move.
    smart_ptr<FieldExArray> onlyB(new FieldExArray(1, true));
    onlyB->AddItem(b);
    struct Step
    {
        const char* what;
        std::function<bool(Table&)> move;
        uint32_t recId;
    };
    // The steps build on each other and must run in this order: 1, on to 2, to the end at 3, back
    // to 2. "last" starts from record 2, so its result cannot come from standing still.
    const Step steps[] = {
        {"first", [&](Table& t) { return t.FirstRecord_ex(onlyB); }, 1},
        {"next", [&](Table& t) { return t.NextRecord_ex(onlyB); }, 2},
        {"last", [&](Table& t) { return t.LastRecord_ex(onlyB); }, 3},
        {"prev", [&](Table& t) { return t.PrevRecord_ex(onlyB); }, 2},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // No record holds -1 in a, so reading the field by mistake would replace it, for example
        // with 2 at the second step.
        Set(*a, -1);
        ASSERT_TRUE(step.move(*table));
        EXPECT_EQ(step.recId, table->get_RecID());
        EXPECT_EQ(int64_t(100 * step.recId), ValueOf(*b));
        EXPECT_EQ(-1, ValueOf(*a)) << "not read";
    }
}

TEST_F(TableNavigationTest, AnEmptyTableLeavesNoCurrentRecord)
{
    const smart_ptr<Table> table = TableOf(0);
    for (const auto& move : std::vector<std::function<bool(Table&)>>{[](Table& t) { return t.FirstRecord(); },
                                                                     [](Table& t) { return t.LastRecord(); }})
    {
        // Put straight into the record, so the table has a stale current id before the move. The
        // failed move must reset it to 0 rather than leave it as a move at the end of a filled
        // table does.
        table->get_Record()->put_RecID(4);
        EXPECT_FALSE(move(*table));
        EXPECT_EQ(0u, table->get_RecID());
    }
    // The current RecID is 0 here, left by the loop above, and neither direction finds a record
    // from it.
    EXPECT_FALSE(table->NextRecord());
    EXPECT_FALSE(table->PrevRecord());
}

TEST_F(TableNavigationTest, SortOrdersTheSetByTheField)
{
    const smart_ptr<Table> table = MakeTable();
    mA = AddLong(*table, u"a");
    // RecIDs 1 to 4 get these values in order, so ascending by value is 10 (record 2), 20 (4), 30
    // (1), 40 (3). The result lists record ids, not values.
    AddRecords(*table, *mA, {30, 10, 40, 20});
    EXPECT_EQ((std::vector<uint32_t>{2, 4, 1, 3}), IdsOf(table->Sort(smart_ptr<qmx::Set>(), mA, true)))
        << "null sorts every record";
    EXPECT_EQ((std::vector<uint32_t>{3, 1, 4, 2}), IdsOf(table->Sort(smart_ptr<qmx::Set>(), mA, false)));
    EXPECT_EQ((std::vector<uint32_t>{3, 1}), IdsOf(table->Sort(Ids(4, {1, 3}), mA, false)));

    smart_ptr<SortOrder> order(new SortOrder());
    // The item takes a plain pointer to the field; mA keeps the field alive for the length of the
    // test. Records 4 and 1 hold 20 and 30, hence the order 4, 1.
    order->AddItem(new SortItem(mA.get(), 0, kOrderAscending));
    EXPECT_EQ((std::vector<uint32_t>{4, 1}), IdsOf(table->Sort(Ids(4, {1, 4}), order)));
    // Three sorts by a field and one by a SortOrder: both forms count, and each call counts once.
    EXPECT_EQ(4, Counter(*table, Table_Statistics::kSort));
}

TEST_F(TableNavigationTest, AdoptSetGivesTheBitSetOfTheRecordsNamed)
{
    const smart_ptr<Table> table = TableOf(5);
    const smart_ptr<qmx::Set> bits = Ids(5, {2, 4});
    // Same object, no copy: a later change to the adopted set is a change to the caller's set too.
    // The cast brings both pointers to the same type for the comparison.
    EXPECT_EQ(bits.get(), static_cast<qmx::Set*>(table->AdoptSet(bits).get())) << "a bit set is shared";

    smart_ptr<ArraySet> array(new ArraySet(3));
    // Appended out of order to show that the order is lost: a bit set lists its ids ascending. Its
    // maximum is 5 because the table has five records.
    for (const uint32_t id : {5u, 1u, 3u})
        array->Append(id);
    const smart_ptr<BitSet> fromArray = table->AdoptSet(array);
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 5}), IdsOf(fromArray));
    EXPECT_EQ(5u, fromArray->get_MaxValue());

    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5}), IdsOf(table->AdoptSet(smart_ptr<qmx::Set>())));
    // The set holds 5, 2 and 9. The table ends at record 5, so 9 is dropped without an error.
    EXPECT_EQ((std::vector<uint32_t>{2, 5}), IdsOf(table->AdoptSet(OtherKindOfSet::Of({5, 2, 9}))))
        << "another kind of set names its own records, none beyond the table";
    // With no records there is nothing that null could stand for, and the result is a null set
    // instead of an empty one. Callers have to test for it.
    EXPECT_FALSE(TableOf(0)->AdoptSet(smart_ptr<qmx::Set>()));
}

TEST_F(TableNavigationTest, FlushIsCounted)
{
    const smart_ptr<Table> table = TableOf(2);
    // Two calls without a change in between still count as two. Reading record 2 afterwards shows
    // that a flush leaves the data readable.
    table->Flush();
    table->Flush();
    EXPECT_EQ(2, Counter(*table, Table_Statistics::kFlush));
    ASSERT_TRUE(table->put_RecID(2));
    EXPECT_EQ(20, ValueOf(*mA));
}

} // namespace
} // namespace test
} // namespace qmx
