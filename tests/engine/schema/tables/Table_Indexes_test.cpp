/*
 * Checks that a table keeps its field indexes in step with its records: when they are built, fed,
 * thrown out and rebuilt, and what a failing index does to the record change that caused it. Some
 * tests use real long fields and look at the index contents. The others use stub fields that write
 * each call into the shared mLog, so they can compare the exact order of calls, and whose hooks
 * throw on demand. Tests that read the warnings log text set gWarningsMode to 1 before the
 * failure.
 */
#include <gtest/gtest.h>

#include "base/sets/BitSet.h"
#include "engine/index/I_Index.h"
#include "engine/index/xIndexError.h"
#include "engine/interfaces/I_FldStorage.h"
#include "tests/engine/schema/tables/TableFixture.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace test
{
namespace
{

class TableIndexesTest : public TableFixture
{
protected:
    // Gives null when the field has no index at the moment, which is how the tests tell a
    // thrown-out index from an empty one.
    static smart_ptr<I_Index> IndexOf(const I_FieldEx& field) { return field.get_Storage()->get_IndexFile(false); }

    // A missing index and an empty one both count 0, so a test that must know which it is asks
    // IndexOf() instead.
    static uint32_t IndexCount(const I_FieldEx& field)
    {
        const smart_ptr<I_Index> index = IndexOf(field);
        return index ? index->get_RecordCount() : 0;
    }

    // Fields are numbered from 1 in the order they are added, and both the expected call logs and
    // the field sets rely on that order.
    smart_ptr<IndexStubField> AddStub(Table& table, const char* name, bool indexed, bool unique = false)
    {
        const smart_ptr<IndexStubField> field(new IndexStubField(name, mLog, indexed, unique));
        table.get_Record()->AddField(field);
        return field;
    }

    // The expected text comes from the error class itself, so the tests hold no copy of the
    // wording.
    static std::string Message(uint32_t code) { return Narrow(xIndexError(code).get_ErrorString()); }

    // A warnings log opened here is this process's own, whatever other test programs
    // running at the same second do.
    ScratchFolder mFolder{"zk_table_indexes_"};
};

TEST_F(TableIndexesTest, WithIndexChangesOffOnlyUniqueIndexesAreKeptUntilTheyAreOnAgain)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> unique = AddLong(*table, u"u", kUnique);
    const smart_ptr<I_FieldEx> plain = AddLong(*table, u"p", kIndexed);
    AddRecords(*table, *unique, {1});
    ASSERT_EQ(1u, IndexCount(*plain));

    table->put_IndexChanges(false);
    EXPECT_FALSE(table->get_IndexChanges());
    EXPECT_FALSE(IndexOf(*plain)) << "thrown out";
    AddRecords(*table, *unique, {2, 3});
    EXPECT_EQ(3u, IndexCount(*unique));
    EXPECT_FALSE(IndexOf(*plain)) << "not kept";
    // The field p has no index now, and a missing index does not count as a mismatch.
    EXPECT_TRUE(table->CheckTableIndexRecCount());

    // Records 2 and 3 were added while p had no index, so a count of 3 shows that the rebuild
    // reads the table and does not just resume.
    table->put_IndexChanges(true);
    EXPECT_EQ(3u, IndexCount(*plain)) << "rebuilt with every record";
    EXPECT_EQ(3u, IndexCount(*unique));
    EXPECT_EQ(2u, table->get_IndexCount());
    EXPECT_TRUE(table->CheckTableIndexRecCount());

    // After the rebuild the index follows single changes again: the fourth record makes 4 entries,
    // and deleting record 2 leaves 3.
    Set(*unique, 4);
    Set(*plain, 40);
    table->AddRecord();
    EXPECT_EQ(4u, IndexCount(*plain));
    table->DeleteRecord(2);
    EXPECT_EQ(3u, IndexCount(*plain));
    EXPECT_EQ(3u, IndexCount(*unique));
}

TEST_F(TableIndexesTest, AnUpdateMovesTheRecordsEntryFromItsOldValueToItsNewOne)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> field = AddLong(*table, u"f", kIndexed);
    AddRecords(*table, *field, {10, 20});
    ASSERT_TRUE(table->put_RecID(1));
    // The value is set for update, so that the index entry under the old value 10 can still be
    // found when 11 is written. The 0 passed to UpdateRecord() means the current record, here 1.
    Set(*field, 11, kForUpdate);
    table->UpdateRecord(0);

    // The probe is a clone, so trying 10 and 11 leaves the field's own value alone.
    const smart_ptr<I_Value> probe = field->get_Value()->Clone(false);
    probe->put_Long(10);
    EXPECT_FALSE(IndexOf(*field)->ValueExists(probe, nullptr));
    probe->put_Long(11);
    EXPECT_TRUE(IndexOf(*field)->ValueExists(probe, nullptr));
    EXPECT_EQ(2u, IndexCount(*field));
}

TEST_F(TableIndexesTest, SettingIndexChangesToTheirValueAgainDoesNothing)
{
    const smart_ptr<Table> table = MakeTable();
    AddStub(*table, "p", true);
    AddStub(*table, "u", true, true);
    AddStub(*table, "none", false);
    // Index changes are on from the start, so this first call must already do nothing.
    table->put_IndexChanges(true);
    EXPECT_TRUE(mLog.empty());
    table->put_IndexChanges(false);
    // The unique field keeps its index and "none" has nothing to throw out, which leaves p alone
    // in the log, here and in the rebuild below.
    EXPECT_EQ((CallLog{"ThrowOutIndexFile p"}), mLog);
    mLog.clear();
    table->put_IndexChanges(false);
    EXPECT_TRUE(mLog.empty());
    table->put_IndexChanges(true);
    EXPECT_EQ((CallLog{"Reindex 0 p"}), mLog);
}

TEST_F(TableIndexesTest, AFailingRebuildIsLoggedAndTheOtherFieldsGoOn)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<IndexStubField> first = AddStub(*table, "first", true);
    AddStub(*table, "second", true);
    table->put_IndexChanges(false);
    first->onReindex = [] { throw xIndexError(0x83500); };
    gWarningsMode = 1;
    // Switching index changes off has logged the throw-outs, which are not part of what is checked
    // here.
    mLog.clear();
    table->put_IndexChanges(true);
    EXPECT_EQ((CallLog{"Reindex 0 first", "Reindex 0 second"}), mLog);
    EXPECT_NE(std::string::npos,
              WarningsLogText().find("Eat throw from put_IndexChanges() : .first. Msg: " + Message(0x83500) + "\n"));
}

TEST_F(TableIndexesTest, AFailingIndexNeverFailsTheRecordChangeAndIsThrownOut)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<IndexStubField> bad = AddStub(*table, "bad", true);
    AddStub(*table, "good", true);
    bad->onAddToIndex = [] { throw xIndexError(0x83504); };
    gWarningsMode = 1;

    EXPECT_EQ(1u, table->AddRecord());
    EXPECT_TRUE(table->get_RecordExists(1));
    // All values are written before the first index is touched. The failure of "bad" is handled on
    // the spot, so "good" still gets its entry.
    EXPECT_EQ((CallLog{"WriteValue 1 bad", "WriteValue 1 good", "AddToIndex 1 bad", "ThrowOutIndexFile bad",
                       "AddToIndex 1 good"}),
              mLog);
    EXPECT_NE(std::string::npos, WarningsLogText().find("Eat throw from AddRecordToIndex() : .bad. RecID: 1. Msg: " +
                                                        Message(0x83504) + "\n"));

    mLog.clear();
    // An int is not one of the engine's errors, so it takes the other handler, whose log line has
    // no message text. The stub is asked again although its index was thrown out before.
    bad->onAddToIndex = [] { throw 7; };
    EXPECT_EQ(2u, table->AddRecord());
    EXPECT_NE(std::string::npos,
              WarningsLogText().find("Eat unknown throw from AddRecordToIndex() : .bad. RecID: 2\n"));

    mLog.clear();
    bad->onDeleteFromIndex = [] { throw xIndexError(0x83504); };
    table->DeleteRecord(1);
    EXPECT_FALSE(table->get_RecordExists(1));
    // The values are read first, because the index entries are removed by the current value.
    // Record 2 then becomes the current record and is read in turn.
    EXPECT_EQ((CallLog{"ReadValue 1 bad", "ReadValue 1 good", "DeleteFromIndex current 1 bad", "ThrowOutIndexFile bad",
                       "DeleteFromIndex current 1 good", "OnDeleteRecord 1 bad", "OnDeleteRecord 1 good",
                       "ReadValue 2 bad", "ReadValue 2 good"}),
              mLog);
    EXPECT_NE(std::string::npos, WarningsLogText().find("Eat throw from DeleteRecordFromIndex() : .bad. RecID: 1. Msg: " +
                                                        Message(0x83504) + "\n"));
}

TEST_F(TableIndexesTest, ACorruptedIndexIsThrownOutWhileTheRecordIsStillDeleted)
{
    for (const int32_t mode : {1, 0})
    {
        SCOPED_TRACE(mode);
        const smart_ptr<Table> table = MakeTable();
        const smart_ptr<IndexStubField> field = AddStub(*table, "f", true);
        table->AddRecord();
        table->AddRecord();
        field->onDeleteFromIndex = [] { throw xIndexError(0x83500); };
        gWarningsMode = mode;
        // The counter is global and may already stand above zero, so the test compares the
        // difference.
        const int64_t warnings = gKernelStatistics.Get(Kernel_Statistics::kWarnings);
        mLog.clear();

        table->DeleteRecord(2);
        EXPECT_FALSE(table->get_RecordExists(2));
        EXPECT_EQ(1u, table->get_RecordCount());
        EXPECT_EQ((CallLog{"ReadValue 2 f", "DeleteFromIndex current 2 f", "ThrowOutIndexFile f", "OnDeleteRecord 2 f",
                           "ReadValue 1 f"}),
                  mLog);
        EXPECT_EQ(warnings + 1, gKernelStatistics.Get(Kernel_Statistics::kWarnings)) << "logged in every mode";
        if (mode == 1)
        {
            EXPECT_NE(std::string::npos,
                      WarningsLogText().find("Catched ERR_INDEX_CORRUPTED. Throwing the index file for future "
                                             "rebuild. : .f. RecID: 2. Msg: " +
                                             Message(0x83500) + "\n"));
        }
    }
}

TEST_F(TableIndexesTest, WithIndexChangesOffOnlyUniqueFieldsTakePart)
{
    const smart_ptr<Table> table = MakeTable();
    AddStub(*table, "plain", true);
    AddStub(*table, "unique", true, true);
    AddStub(*table, "none", false);
    table->put_IndexChanges(false);
    mLog.clear();
    // A null set stands for all fields. The table has no record 3, which does not matter to stubs
    // that just log the call.
    table->AddRecordToIndex(3, smart_ptr<BitSet>());
    table->DeleteRecordFromIndex(3, smart_ptr<BitSet>(), true);
    EXPECT_EQ((CallLog{"AddToIndex 3 unique", "DeleteFromIndex previous 3 unique"}), mLog);

    table->put_IndexChanges(true);
    mLog.clear();
    // The set holds field numbers: 1 is "plain" and 3 is "none". "none" is named but has no index,
    // and "unique" is indexed but not named, so one call remains.
    smart_ptr<BitSet> fields(new BitSet(3));
    fields->Append(1);
    fields->Append(3);
    table->AddRecordToIndex(3, fields);
    EXPECT_EQ((CallLog{"AddToIndex 3 plain"}), mLog) << "only the named fields that take part";
}

TEST_F(TableIndexesTest, AFailedUpdateWriteThrowsOutTheIndexesOfTheDirtyFields)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<IndexStubField> field = AddStub(*table, "f", true);
    const smart_ptr<IndexStubField> other = AddStub(*table, "other", true);
    table->AddRecord();
    field->dirty = true;
    // Set after AddRecord(), whose own write has to succeed.
    field->onWriteValue = [] { throw xFieldError(0x80505); };
    mLog.clear();

    EXPECT_EQ(0x80505u, ThrownBy([&] { table->UpdateRecord(1); }).code);
    // The old entry is gone before the write fails, so the index no longer matches the record and
    // is thrown out. Unlike an index error, the field error reaches the caller.
    EXPECT_EQ((CallLog{"DeleteFromIndex previous 1 f", "WriteValue 1 f", "ThrowOutIndexFile f"}), mLog)
        << "the other field's index is untouched";
}

TEST_F(TableIndexesTest, CheckTableIndexRecCountComparesEveryIndexWithTheTable)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> plain = AddLong(*table, u"p");
    AddRecords(*table, *plain, {1, 2});
    EXPECT_TRUE(table->CheckTableIndexRecCount()) << "no index files";
    EXPECT_EQ(0u, table->get_IndexCount());

    const smart_ptr<I_FieldEx> indexed = AddLong(*table, u"i", kIndexed);
    EXPECT_TRUE(table->CheckTableIndexRecCount()) << "built with every record";
    EXPECT_EQ(1u, table->get_IndexCount());
    // DeletePair() needs the value that belongs to record 2, so it is read first. One entry then
    // stands against two records, and the check fails.
    indexed->ReadValue(2);
    IndexOf(*indexed)->DeletePair(indexed->get_Value(), 2);
    EXPECT_FALSE(table->CheckTableIndexRecCount());
}

} // namespace
} // namespace test
} // namespace qmx
