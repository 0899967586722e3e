// Deleting and updating many records of a table: the road the triggers choose, the
// check pass before any bulk change, the order of the row-by-row roads, the index
// entries and the links' share.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/index/I_Index.h"
#include "engine/schema/tables/TableStorage_Separate.h"
#include "tests/engine/schema/tables/OtherKindOfSet.h"
#include "tests/engine/schema/tables/TableFixture.h"
#include "tests/support/FakeLink.h"
#include "tests/support/SetIds.h"
#include "tests/support/TableStorageStubs.h"

namespace qmx
{
namespace test
{
namespace
{

// The same code is expected whether a link refuses a deletion or an update.
constexpr uint32_t kErrLinkRestrict = 0x81521;

// A link from the table to another that refuses the deletion or the update of one
// record and logs what it is asked and told: "may delete 2", "delete 2",
// "delete all", "may update 1", "update 1".
class RefusingLink : public FakeLink
{
public:
    // The owner is branch 1 and the other table branch 2. Both are plain pointers: the test keeps
    // the owner alive and the fixture keeps the other table.
    RefusingLink(I_Table* owner, I_Table* other, CallLog& log)
        : FakeLink(u"L", kLinkKind_Binary), mOwner(owner), mOther(other), mLog(log)
    {
    }

    // 0: none is refused.
    uint32_t refusedDeletion = 0;
    // RecIDs start at 1, so 0 names no record here either. It is separate from refusedDeletion so
    // that a test refuses one kind of change only.
    uint32_t refusedUpdate = 0;

    smart_ptr<I_Table> get_Table(uint32_t branch) const override
    {
        return smart_ptr<I_Table>(branch == 1 ? mOwner : branch == 2 ? mOther : nullptr);
    }
    // Logs first and decides afterwards, so the refused record is the last one a check pass leaves
    // in the log.
    bool IsDeletionAllowedFor(smart_ptr<const I_Table>, uint32_t recId, ERecursionDirection) const override
    {
        Note("may delete", recId);
        return refusedDeletion == 0 || recId != refusedDeletion;
    }
    bool IsUpdateAllowedFor(smart_ptr<const I_Table>, uint32_t recId, ERecursionDirection) const override
    {
        Note("may update", recId);
        return refusedUpdate == 0 || recId != refusedUpdate;
    }
    void DeleteLinkedRecords(uint32_t recId, smart_ptr<const I_Table>, bool, ERecursionDirection) override
    {
        Note("delete", recId);
    }
    // Compares the table with the owner, so that a call made on behalf of the wrong table shows up
    // as a different entry.
    void DeleteAllLinkedRecords(smart_ptr<const I_Table> table, bool, ERecursionDirection) override
    {
        mLog.push_back(table.get() == mOwner ? "delete all" : "delete all of another table");
    }
    void UpdateLinkedRecords(uint32_t recId, smart_ptr<I_Table>, bool, ERecursionDirection) override
    {
        Note("update", recId);
    }

private:
    // Const because the permission questions are const; the log it writes to lies outside the
    // object.
    void Note(const char* call, uint32_t recId) const
    {
        mLog.push_back(std::string(call) + " " + std::to_string(recId));
    }

    I_Table* mOwner;
    I_Table* mOther;
    CallLog& mLog;
};

// Refuses every change as a read-only storage.
class ReadOnlyStorage : public TableStorageStubs<I_TableStorage>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Pairs the interface's id with its offset inside the object and closes the list with a zero
    // entry. One static table can serve all objects because the offset is the same in each.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_TableStorage, OffsetOf<I_TableStorage>(this)}, {0, 0}};
        return table;
    }
    // The storage refuses through this answer, not by failing a write, so the table has to ask
    // before it starts.
    bool get_IsReadOnly() const override { return true; }
};

// The members describe the table that TableOf built last. A test that calls it again finds mA, mB
// and mLink pointing at the new table's parts.
class TableManyRecordsTest : public TableFixture
{
protected:
    // A table with an indexed Long field "a" of the values, a plain Long field "b"
    // of 1, 2, 3, ... and the link.
    smart_ptr<Table> TableOf(std::initializer_list<int32_t> values)
    {
        smart_ptr<Table> table = MakeTable();
        mA = AddLong(*table, u"a", kIndexed);
        mB = AddLong(*table, u"b");
        int32_t b = 0;
        for (const int32_t value : values)
        {
            // The values wait in the fields until AddRecord stores them as a new record.
            // TableOf({10, 20}) thus gives record 1 with a = 10 and b = 1, and record 2 with a =
            // 20 and b = 2.
            Set(*mA, value);
            Set(*mB, ++b);
            table->AddRecord();
        }
        mOther = MakeTable(u"U");
        // Joins the table only after the records are in, so adding them cannot put link entries
        // into the log.
        mLink = new RefusingLink(table.get(), mOther.get(), mLog);
        table->AddLink(mLink);
        return table;
    }

    // The values of a field by record, 0 for a deleted record.
    std::vector<int64_t> Values(Table& table, const I_Field& field)
    {
        // Reading moves the table's current record, so a test that checks get_RecID does so before
        // calling this. Deleted records inside the physical range give 0, while those beyond its
        // end are not listed at all.
        std::vector<int64_t> values;
        for (uint32_t recId = 1; recId <= table.get_PhysicalRecordCount(); ++recId)
            values.push_back(table.put_RecID(recId) ? ValueOf(field) : 0);
        return values;
    }

    // A missing index counts as 0 entries, the same as an empty one.
    uint32_t IndexCount() const
    {
        const smart_ptr<I_Index> index = mA->get_Storage()->get_IndexFile(false);
        return index ? index->get_RecordCount() : 0;
    }

    bool Indexed(int32_t value) const
    {
        // The probe is a clone, so the search value does not overwrite the field's own value or
        // mark it as changed. The index must exist here, since its pointer is used without a test.
        const smart_ptr<I_Value> probe = mA->get_Value()->Clone(false);
        probe->put_Long(value);
        return mA->get_Storage()->get_IndexFile(false)->ValueExists(probe, nullptr);
    }

    // The type is written qmx::Set because inside the fixture plain Set is the method that fills a
    // field.
    static smart_ptr<qmx::Set> Bits(uint32_t maxValue, std::initializer_list<uint32_t> ids)
    {
        smart_ptr<BitSet> set(new BitSet(maxValue));
        for (const uint32_t id : ids)
            set->Append(id);
        return set;
    }

    // The second kind of set. Tests hand it ids out of order, such as {4, 2}, to show that the
    // order of the calls does not follow the order of the list.
    static smart_ptr<qmx::Set> Array(std::initializer_list<uint32_t> ids)
    {
        smart_ptr<ArraySet> set(new ArraySet(4));
        for (const uint32_t id : ids)
            set->Append(id);
        return set;
    }

    // Keeps hold of the indexed field, whose index IndexCount and Indexed inspect.
    smart_ptr<I_FieldEx> mA;
    smart_ptr<I_FieldEx> mB;
    smart_ptr<Table> mOther;
    smart_ptr<RefusingLink> mLink;
};

TEST_F(TableManyRecordsTest, DeletingEveryRecordClearsEachLinkOnceAndRebuildsTheIndex)
{
    const smart_ptr<Table> table = TableOf({10, 20, 30});
    // The lock and the current record are set up so that the bulk deletion has both to clear:
    // afterwards the lock file has length 0 and the current RecID is 0.
    ASSERT_FALSE(table->LockRecord(3, 2, 5));
    ASSERT_TRUE(table->put_RecID(2));
    table->DeleteAllRecords(smart_ptr<qmx::Set>());

    // A null set stands for the whole table. Each record is checked on its own, but the links are
    // then cleared by one call and not by three.
    EXPECT_EQ((CallLog{"may delete 1", "may delete 2", "may delete 3", "delete all"}), mLog);
    EXPECT_EQ(0u, table->get_RecordCount());
    EXPECT_EQ(0u, table->get_RecID());
    EXPECT_EQ(0u, IndexCount());
    EXPECT_EQ(0u, table->get_Locker()->get_LockFile()->get_Length()) << "the locker hears of the deletions";

    // Shows that the index is still attached after the rebuild: it holds just the new entry, with
    // none left over from the three old records.
    AddRecords(*table, *mA, {40});
    EXPECT_EQ(1u, IndexCount()) << "the index is kept again";
    EXPECT_TRUE(Indexed(40));
}

TEST_F(TableManyRecordsTest, DeletingSomeRecordsChecksThemAllBeforeAnyGoes)
{
    const smart_ptr<Table> table = TableOf({10, 20, 30, 40});
    mLink->refusedDeletion = 3;
    // The check pass climbs through 2 and 3 and stops at the refusal, so 4 is never asked about.
    // Record 2 had passed its check, yet it stays, because nothing is deleted until all have
    // passed.
    const Thrown thrown = ThrownBy([&] { table->DeleteAllRecords(Bits(4, {2, 3, 4})); });
    EXPECT_EQ(kErrLinkRestrict, thrown.code);
    EXPECT_EQ((CallLog{"may delete 2", "may delete 3"}), mLog);
    EXPECT_EQ((std::vector<int64_t>{10, 20, 30, 40}), Values(*table, *mA));

    mLink->refusedDeletion = 0;
    mLog.clear();
    table->DeleteAllRecords(Array({4, 2}));
    // Checks run from the lowest RecID up and deletions from the highest down.
    EXPECT_EQ((CallLog{"may delete 2", "may delete 4", "delete 4", "delete 2"}), mLog) << "highest RecID first";
    EXPECT_EQ(0u, table->get_RecID());
    // Record 4 was the last, so its removal shortens the physical range to 3, while record 2
    // leaves a gap that reads as 0.
    EXPECT_EQ((std::vector<int64_t>{10, 0, 30}), Values(*table, *mA));
    EXPECT_EQ(2u, IndexCount());
    EXPECT_FALSE(Indexed(20));
}

TEST_F(TableManyRecordsTest, ASetNamingDeletedRecordsIsNotTakenForTheWholeTable)
{
    const smart_ptr<Table> table = TableOf({10, 20, 30, 40});
    table->DeleteRecord(1);
    mLog.clear();
    // As many members as the table has records, but record 1 is gone and record 4 is
    // not named: clearing the links of the whole table would unlink record 4.
    table->DeleteAllRecords(Bits(4, {1, 2, 3}));
    // Record 1 no longer exists, so no link is asked about it or told of it.
    EXPECT_EQ((CallLog{"may delete 2", "may delete 3", "delete 3", "delete 2"}), mLog);
    // Record 4 survives at the end, so the range keeps its length and the three records before it
    // read as gaps.
    EXPECT_EQ((std::vector<int64_t>{0, 0, 0, 40}), Values(*table, *mA));
    EXPECT_EQ(1u, IndexCount());
}

TEST_F(TableManyRecordsTest, RowTriggersDeleteRecordByRecordFromTheHighestDown)
{
    const smart_ptr<Table> table = TableOf({10, 20, 30});
    // In these tests the first number tells before (1) from after (2), the second tells deletion
    // (2) from update (4), and the flag marks a row trigger. The list lives as long as keep does,
    // which holds on to the triggers until the test ends.
    const auto keep = {Register(*table, "BDS", 1, 2, false), Register(*table, "BDR", 1, 2, true),
                       Register(*table, "ADR", 2, 2, true), Register(*table, "ADS", 2, 2, false)};
    table->DeleteAllRecords(smart_ptr<qmx::Set>());
    // There is no check pass on this road: each record is checked between its BEFORE trigger and
    // its own deletion. The AFTER row trigger logs one less than the record just removed, 2 after
    // record 3 and 0 after record 1.
    EXPECT_EQ((CallLog{"BDS 0", "BDR 3", "may delete 3", "delete 3", "ADR 2", "BDR 2", "may delete 2", "delete 2",
                       "ADR 1", "BDR 1", "may delete 1", "delete 1", "ADR 0", "ADS 0"}),
              mLog);
    EXPECT_EQ(0u, table->get_RecordCount());
    EXPECT_EQ(0u, table->get_RecID());
    EXPECT_EQ(0u, IndexCount());
}

TEST_F(TableManyRecordsTest, ARefusalOnTheRowRoadKeepsTheRecordsNotYetReached)
{
    const smart_ptr<Table> table = TableOf({10, 20, 30});
    const auto keep = {Register(*table, "BDR", 1, 2, true), Register(*table, "ADS", 2, 2, false)};
    // Going down, record 3 is already deleted when record 2 is refused. It is not brought back, so
    // records 1 and 2 and their two index entries remain.
    mLink->refusedDeletion = 2;
    EXPECT_EQ(kErrLinkRestrict, ThrownBy([&] { table->DeleteAllRecords(smart_ptr<qmx::Set>()); }).code);
    EXPECT_EQ((std::vector<int64_t>{10, 20}), Values(*table, *mA));
    EXPECT_EQ(2u, IndexCount());
    EXPECT_EQ("may delete 2", mLog.back()) << "no AFTER statement trigger";
}

TEST_F(TableManyRecordsTest, StatementTriggersAloneKeepTheBulkRoad)
{
    const smart_ptr<Table> table = TableOf({10, 20});
    const auto keep = {Register(*table, "BDS", 1, 2, false), Register(*table, "ADS", 2, 2, false),
                       Register(*table, "BUS", 1, 4, false), Register(*table, "AUS", 2, 4, false)};
    // Statement triggers do not need to see single records, so they only frame the bulk deletion:
    // both checks and the one clearing of the links fall between them.
    table->DeleteAllRecords(smart_ptr<qmx::Set>());
    EXPECT_EQ((CallLog{"BDS 0", "may delete 1", "may delete 2", "delete all", "ADS 0"}), mLog);

    AddRecords(*table, *mA, {1, 2});
    mLog.clear();
    // Setting a value for update marks the field dirty, and UpdateAllRecords writes the dirty
    // fields only.
    Set(*mA, 5, kForUpdate);
    table->UpdateAllRecords(smart_ptr<qmx::Set>());
    EXPECT_EQ((CallLog{"BUS 0", "may update 1", "may update 2", "update 1", "update 2", "AUS 0"}), mLog);
    EXPECT_EQ((std::vector<int64_t>{5, 5}), Values(*table, *mA)) << "an emptied table starts again at RecID 1";
}

TEST_F(TableManyRecordsTest, FieldByFieldUpdateWritesTheDirtyFieldsIntoTheSetOnly)
{
    const smart_ptr<Table> table = TableOf({10, 20, 30});
    Set(*mA, 99, kForUpdate);
    // Updates run upwards in both passes, so 1 comes before 3 although the set was given as {3,
    // 1}. The links are told after all checks have passed.
    table->UpdateAllRecords(Array({3, 1}));
    EXPECT_EQ((CallLog{"may update 1", "may update 3", "update 1", "update 3"}), mLog);
    EXPECT_EQ((std::vector<int64_t>{99, 20, 99}), Values(*table, *mA));
    EXPECT_EQ((std::vector<int64_t>{1, 2, 3}), Values(*table, *mB)) << "b was not dirty";
    // Two records now share the value 99, but the index keeps one entry per record, so the count
    // stays 3.
    EXPECT_EQ(3u, IndexCount());
    EXPECT_TRUE(Indexed(99));
    EXPECT_FALSE(Indexed(10));
    EXPECT_TRUE(Indexed(20));

    mLog.clear();
    Set(*mB, 7, kForUpdate);
    table->UpdateAllRecords(OtherKindOfSet::Of({2}));
    EXPECT_EQ((std::vector<int64_t>{1, 7, 3}), Values(*table, *mB)) << "another kind of set: its records only";
}

TEST_F(TableManyRecordsTest, FieldByFieldUpdateChangesNothingWhenOneRecordIsRefused)
{
    const smart_ptr<Table> table = TableOf({10, 20, 30});
    // Refuses the last record on purpose: the two before it have passed by then, and still neither
    // may be written.
    mLink->refusedUpdate = 3;
    Set(*mA, 99, kForUpdate);
    EXPECT_EQ(kErrLinkRestrict, ThrownBy([&] { table->UpdateAllRecords(smart_ptr<qmx::Set>()); }).code);
    EXPECT_EQ((CallLog{"may update 1", "may update 2", "may update 3"}), mLog);
    EXPECT_EQ((std::vector<int64_t>{10, 20, 30}), Values(*table, *mA));
    // The index must match the untouched records: the old value is still found and the new one was
    // not entered.
    EXPECT_TRUE(Indexed(10));
    EXPECT_FALSE(Indexed(99));
}

// A field the BEFORE UPDATE row trigger sets on the first record is written into that
// record alone: the next record keeps its own value of it.
TEST_F(TableManyRecordsTest, RowByRowUpdateWritesWhatTheTriggerSetsIntoItsOwnRecordOnly)
{
    const smart_ptr<Table> table = TableOf({10, 20, 30});
    const smart_ptr<RecordingTrigger> beforeRow = Register(*table, "BUR", 1, 4, true);
    const auto keep = {Register(*table, "BUS", 1, 4, false), Register(*table, "AUR", 2, 4, true),
                       Register(*table, "AUS", 2, 4, false)};
    // Sets b while record 1 is being updated. This makes b dirty in addition to a, and the table
    // must write both into that record.
    beforeRow->onExecute = [&](uint32_t recId)
    {
        if (recId == 1)
            Set(*mB, 7, kForUpdate);
    };
    Set(*mA, 50, kForUpdate);
    table->UpdateAllRecords(Bits(3, {1, 3}));

    // Each record goes through its whole cycle of trigger, check, write and trigger before the
    // next begins, and the statement triggers enclose them all. Record 2 is not in the set and
    // does not appear.
    EXPECT_EQ((CallLog{"BUS 0", "BUR 1", "may update 1", "update 1", "AUR 1", "BUR 3", "may update 3", "update 3",
                       "AUR 3", "AUS 0"}),
              mLog);
    EXPECT_EQ((std::vector<int64_t>{50, 20, 50}), Values(*table, *mA));
    // Record 3 keeps b = 3: the 7 must be gone from the field before record 3 is written, while a
    // = 50 has to last for every chosen record.
    EXPECT_EQ((std::vector<int64_t>{7, 2, 3}), Values(*table, *mB));
    // Neither the caller's change to a nor the trigger's change to b may stay pending, or a later
    // update would write it again.
    EXPECT_FALSE(mA->get_IsDirty());
    EXPECT_FALSE(mB->get_IsDirty());
    EXPECT_EQ(3u, IndexCount());
    EXPECT_TRUE(Indexed(50));
    EXPECT_FALSE(Indexed(10));
    EXPECT_FALSE(Indexed(30));
    EXPECT_TRUE(table->CheckTableIndexRecCount());
}

TEST_F(TableManyRecordsTest, RowByRowUpdateStopsAtARefusalWithTheEarlierRecordsChanged)
{
    const smart_ptr<Table> table = TableOf({10, 20, 30});
    // A single row trigger is enough to leave the field-by-field road, and with it the check of
    // all records in advance.
    const auto keep = {Register(*table, "BUR", 1, 4, true)};
    mLink->refusedUpdate = 2;
    Set(*mA, 50, kForUpdate);
    EXPECT_EQ(kErrLinkRestrict, ThrownBy([&] { table->UpdateAllRecords(smart_ptr<qmx::Set>()); }).code);
    // Record 1 was already written when record 2 was refused and keeps its new value; record 3 was
    // not reached. On the field-by-field road the same refusal would have left all three as they
    // were.
    EXPECT_EQ((std::vector<int64_t>{50, 20, 30}), Values(*table, *mA));
    EXPECT_TRUE(Indexed(20));
    EXPECT_FALSE(Indexed(10));
}

// Without dirty fields every record still gets its BEFORE UPDATE row trigger, and only
// a record whose trigger set a field is written and gets the AFTER one.
TEST_F(TableManyRecordsTest, RowByRowUpdateWithoutDirtyFieldsWritesOnlyWhatTheTriggerSets)
{
    // In the first case no trigger sets a field, so the links are not asked and no AFTER row
    // trigger runs. In the second only record 2 goes through that part, and record 1 stops after
    // its BEFORE trigger.
    const struct
    {
        uint32_t setOn; // the record whose trigger sets b to 7; 0 for none
        CallLog calls;
        std::vector<int64_t> b;
    } cases[] = {
        {0, {"BUS 0", "BUR 1", "BUR 2", "AUS 0"}, {1, 2}},
        {2, {"BUS 0", "BUR 1", "BUR 2", "may update 2", "update 2", "AUR 2", "AUS 0"}, {1, 7}},
    };
    for (const auto& c : cases)
    {
        // Both cases share the fixture's log, so the entries of the first must go before the
        // second is compared.
        mLog.clear();
        const smart_ptr<Table> table = TableOf({10, 20});
        const smart_ptr<RecordingTrigger> beforeRow = Register(*table, "BUR", 1, 4, true);
        const auto keep = {Register(*table, "BUS", 1, 4, false), Register(*table, "AUR", 2, 4, true),
                           Register(*table, "AUS", 2, 4, false)};
        beforeRow->onExecute = [&](uint32_t recId)
        {
            // With setOn at 0 this never holds, because RecIDs start at 1.
            if (recId == c.setOn)
                Set(*mB, 7, kForUpdate);
        };
        table->UpdateAllRecords(smart_ptr<qmx::Set>());
        EXPECT_EQ(c.calls, mLog) << c.setOn;
        EXPECT_EQ((std::vector<int64_t>{10, 20}), Values(*table, *mA)) << c.setOn;
        EXPECT_EQ(c.b, Values(*table, *mB)) << c.setOn;
        EXPECT_FALSE(mB->get_IsDirty()) << c.setOn;
    }
}

TEST_F(TableManyRecordsTest, AReadOnlyStorageRefusesBothBeforeAnyTrigger)
{
    // Runs the same checks for deletion and for update, each on a fresh table.
    for (const auto& change :
         std::vector<std::function<void(Table&)>>{
             [](Table& t) { t.DeleteAllRecords(smart_ptr<qmx::Set>()); },
             [](Table& t) { t.UpdateAllRecords(smart_ptr<qmx::Set>()); },
         })
    {
        const smart_ptr<Table> table = MakeTable();
        // 7 contains the bits of both 2 and 4, so these triggers would log on either change. An
        // empty log therefore proves that the refusal comes first.
        const auto keep = {Register(*table, "every", 1, 7, false), Register(*table, "row", 1, 7, true)};
        // The table has no records, so the error cannot depend on finding one to change.
        table->put_Storage(smart_ptr<I_TableStorage>(new ReadOnlyStorage()));
        EXPECT_EQ(0x51503u, ThrownBy([&] { change(*table); }).code);
        EXPECT_TRUE(mLog.empty());
    }
}

TEST_F(TableManyRecordsTest, NothingToDoIsNoError)
{
    // The table is empty but has its link, so a needless question to the link would show in the
    // log.
    const smart_ptr<Table> table = TableOf({});
    table->DeleteAllRecords(smart_ptr<qmx::Set>());
    Set(*mA, 5, kForUpdate);
    table->UpdateAllRecords(smart_ptr<qmx::Set>());
    // From here on mA is the field of the new table. The 5 set above went to the field of the
    // empty one, so this table has no pending change.
    const smart_ptr<Table> full = TableOf({1});
    // No field is dirty.
    full->UpdateAllRecords(smart_ptr<qmx::Set>());
    // Covers all three calls: neither an empty table nor a lack of dirty fields leads to a
    // question to the links.
    EXPECT_TRUE(mLog.empty());
    EXPECT_EQ((std::vector<int64_t>{1}), Values(*full, *mA));
}

} // namespace
} // namespace test
} // namespace qmx
