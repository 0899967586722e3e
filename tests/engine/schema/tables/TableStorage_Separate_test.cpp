/*
 * Drives a table's storage through creating, adding, deleting, cutting and reopening, and checks
 * the raw bytes of the delete-map file, the counts and navigation answers, and the calls that stub
 * field storages log. The fixture owns the database, its five volume slots, the tables and the
 * shared log. A test that needs disk files calls MakeVolumes before MakeTable, because a disk
 * table in a database without volumes gets no delete map; AddFields comes before Create, so that
 * the field storages see it. Further tests pin the volume chosen for each kind of file, the RAM
 * tables and what the factory functions build.
 */
#include "engine/schema/tables/TableStorage_Separate.h"

#include <gtest/gtest.h>

#include "base/io/File_RAM.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/schema/tables/Table.h"
#include "engine/schema/tables/TableFactories.h"
#include "engine/schema/tables/TableStorage_Solid.h"
#include "engine/storage/locks/Lock_File.h"
#include "tests/engine/schema/tables/TableTestKit.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/FakeDatabaseStorage.h"

namespace qmx
{
namespace test
{
namespace
{

// A disk table in a database whose five slots are volumes of their own, or a RAM
// table; its user fields are StubFields whose storages log the calls.
class TableStorageTest : public VolumeFixture
{
protected:
    // The standard values are registered before a test can make a StubField, whose constructor
    // already calls CreateValue.
    void SetUp() override
    {
        VolumeFixture::SetUp();
        internal::RegisterStandardValues();
        mDatabase = new FakeDatabaseEx();
        mDbStorage = new FakeDatabaseStorage();
        mDatabase->put_Storage(mDbStorage);
    }

    // Tables go before volumes because their storages hold files inside them: open storages are
    // closed first, then the references are dropped, and then each volume is closed and released.
    void TearDown() override
    {
        for (const smart_ptr<Table>& table : mTables)
            if (table->get_Storage()->get_IsOpen())
                table->get_Storage()->Close();
        mTables.clear();
        for (smart_ptr<I_Volume>& volume : mDbStorage->volumes)
        {
            // A slot is null in the tests that never call MakeVolumes.
            if (volume)
                volume->Close();
            // A volume's files give their cached pages back to the caches as they
            // go, so they go before the caches.
            volume = nullptr;
        }
        VolumeFixture::TearDown();
    }

    // Fills slots 0 to 4 with the files v0 to v4. The tests below expect system tables in slot 0,
    // table data in 1, BLOB segments in 2, indexes in 3 and temporary files in 4.
    void MakeVolumes(bool bigEndian = false)
    {
        for (int slot = 0; slot < 5; ++slot)
            mDbStorage->volumes[slot] = NewVolume(PathOf(("v" + std::to_string(slot)).c_str()), 0x8000, bigEndian);
    }

    // The returned reference stays good while mTables grows, since the vector moves its smart
    // pointers and not the tables. The id becomes part of the embedded file name, so tables
    // created in the same volumes need different ids; a negative id makes the table's files
    // temporary.
    Table& MakeTable(int32_t id = 7, ETableKind kind = kTblPermanent, EStorageType storage = kStorage_Disk,
                     uint32_t storageKind = 1)
    {
        mTables.emplace_back(new Table(mDatabase.get(), String(u"T"), id, kind, storage, storageKind));
        return *mTables.back();
    }

    // Adds user fields logging into mLog over storages of their own.
    void AddFields(Table& table, int count)
    {
        // Counting from 1 gives the names f1, f2 and so on, which the expected log entries end
        // with.
        for (int i = 1; i <= count; ++i)
        {
            smart_ptr<StubField> field(new StubField(("f" + std::to_string(i)).c_str(), 8, mLog));
            // The storage keeps an uncounted pointer to the table storage and asks it for its
            // state on each logged call, so the table storage must outlive those calls.
            field->storage = new RecordingFldStorage(mLog, table.get_Storage().get());
            table.get_Record()->AddField(field);
        }
    }

    // The cast is to a reference, so a table with another kind of storage throws std::bad_cast
    // here instead of going on with a wrong object.
    static TableStorage_Separate& Storage(Table& table)
    {
        return dynamic_cast<TableStorage_Separate&>(*table.get_Storage());
    }

    // Adding takes two steps: AllocateFreeRecord only picks an id, and OnAddRecord makes the
    // record exist. Holes are picked first, so with 3 deleted out of 1 to 5 the next record added
    // is 3 again, not 6.
    static void AddRecords(Table& table, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t id = table.get_Storage()->AllocateFreeRecord();
            table.get_Storage()->OnAddRecord(id);
        }
    }

    // The delete-map file's bytes, after a flush of the cached pages.
    static std::string DeleteMapBytes(Table& table)
    {
        table.get_Storage()->Flush();
        return ReadAll(Storage(table).get_DeleteMap()->get_FileStorage());
    }

    smart_ptr<FakeDatabaseEx> mDatabase;
    smart_ptr<FakeDatabaseStorage> mDbStorage;
    std::vector<smart_ptr<Table>> mTables;
    CallLog mLog;
};

// Takes ints so that values above 0x7F, such as 0xE8, need no cast at the call, and keeps zero
// bytes, at which a plain string literal would end when turned into a std::string.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string text;
    for (int byte : bytes)
        text += static_cast<char>(byte);
    return text;
}

// The header of an empty table: the count of existing records in four bytes, the count of physical
// slots in four, and a reserved value in eight.
const std::string kZeroHeader(16, '\0');

// One run: add records 1 to `added`, delete those in `deleted` in that order, then compare the
// file, the last answer, the id picked next and the calls on the fields.
struct DeleteMapCase
{
    const char* name;
    uint32_t added;
    std::vector<uint32_t> deleted;
    std::string header;
    // Record n has bit n-1, and a set bit means that it exists. Records 1 to 5 without 3 give
    // binary 11011, which is 0x1B.
    std::string bits;
    // What the last OnDeleteRecord returned: the next existing record, or the previous one if none
    // follows, or 0 if the table is now empty. Deleting 3 of 1-5 gives 4, and deleting 5 also
    // gives 4.
    uint32_t lastResult;
    // The lowest hole, or the slot after the last record when there is none.
    uint32_t nextRecID;
    CallLog fieldCalls;
};

// Deleting inside the table leaves a hole and keeps the physical count; deleting the last record
// cuts the table back to the last one that still exists. After 4 and then 5 are deleted, slot 4
// goes as well and three slots remain.
TEST_F(TableStorageTest, DeleteMapBytesFollowTheRecords)
{
    // A cut is logged once for each of the two fields. "SetRecordCount 4 of 5" still names the old
    // count, which shows that the fields are cut before the table lowers its own count.
    const std::vector<DeleteMapCase> cases = {
        {"created", 0, {}, kZeroHeader, "", 0, 1, {}},
        {"one added", 1, {}, Bytes({1, 0, 0, 0, 1, 0, 0, 0}) + std::string(8, '\0'), "\x01", 0, 2, {}},
        {"3 of 1-5 deleted",
         5,
         {3},
         Bytes({4, 0, 0, 0, 5, 0, 0, 0}) + std::string(8, '\0'),
         "\x1B",
         4,
         3,
         {"OnDeleteRecord 3 f1", "OnDeleteRecord 3 f2"}},
        {"2 of 1-5 deleted",
         5,
         {2},
         Bytes({4, 0, 0, 0, 5, 0, 0, 0}) + std::string(8, '\0'),
         "\x1D",
         3,
         2,
         {"OnDeleteRecord 2 f1", "OnDeleteRecord 2 f2"}},
        {"5 of 1-5 deleted",
         5,
         {5},
         Bytes({4, 0, 0, 0, 4, 0, 0, 0}) + std::string(8, '\0'),
         "\x0F",
         4,
         5,
         {"OnDeleteRecord 5 f1", "OnDeleteRecord 5 f2", "SetRecordCount 4 of 5", "SetRecordCount 4 of 5"}},
        {"5 of 1-5 deleted after 4",
         5,
         {4, 5},
         Bytes({3, 0, 0, 0, 3, 0, 0, 0}) + std::string(8, '\0'),
         "\x07",
         3,
         4,
         {"OnDeleteRecord 4 f1", "OnDeleteRecord 4 f2", "OnDeleteRecord 5 f1", "OnDeleteRecord 5 f2",
          "SetRecordCount 3 of 5", "SetRecordCount 3 of 5"}},
        {"the only record deleted",
         1,
         {1},
         kZeroHeader,
         "",
         0,
         1,
         {"OnDeleteRecord 1 f1", "OnDeleteRecord 1 f2", "SetRecordCount 0 of 1", "SetRecordCount 0 of 1"}},
    };
    MakeVolumes();
    int32_t id = 100;
    for (const DeleteMapCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets an id of its own, 101 and up, because all cases share the same volumes
        // and would otherwise meet in one delete-map file.
        Table& table = MakeTable(++id);
        AddFields(table, 2);
        table.get_Storage()->Create();
        AddRecords(table, c.added);
        // Drops the entries made by Create and by adding, so that the deletes start from an empty
        // log.
        mLog.clear();
        uint32_t result = 0;
        // The answer of the last delete is the one that stays in `result`; without deletes it
        // remains 0.
        for (uint32_t recId : c.deleted)
            result = table.get_Storage()->OnDeleteRecord(recId);

        // Reading the file flushes the storage first, which adds one entry per field to the end of
        // the log. The comparison of calls below relies on exactly those two being there.
        const std::string bytes = DeleteMapBytes(table);
        EXPECT_EQ(Hex(c.header + c.bits), Hex(bytes));
        EXPECT_EQ(c.lastResult, result);
        EXPECT_EQ(c.fieldCalls, CallLog(mLog.begin(), mLog.end() - 2)); // less the two Flush calls
        const uint32_t physical = table.get_PhysicalRecordCount();
        EXPECT_EQ(c.nextRecID, table.get_Storage()->AllocateFreeRecord());
        EXPECT_EQ(physical, table.get_PhysicalRecordCount()) << "allocation changes no count";
    }
}

// Slot 3 is used again, so both counts return to 5 instead of the physical count growing to 6.
TEST_F(TableStorageTest, AHoleIsFilledByTheNextRecord)
{
    MakeVolumes();
    Table& table = MakeTable();
    table.get_Storage()->Create();
    AddRecords(table, 5);
    table.get_Storage()->OnDeleteRecord(3);
    AddRecords(table, 1);
    EXPECT_EQ(5u, table.get_RecordCount());
    EXPECT_EQ(5u, table.get_PhysicalRecordCount());
    // Five set bits, binary 11111, are 0x1F: the hole has left no trace in the map.
    EXPECT_EQ(Hex(Bytes({5, 0, 0, 0, 5, 0, 0, 0}) + std::string(8, '\0') + "\x1F"), Hex(DeleteMapBytes(table)));
}

// A record added under an id of the caller's: a hole, or a slot past the last one
// with the slots between left as deleted records, after which the next record the
// storage picks is the one it would pick had those records been added and deleted.
TEST_F(TableStorageTest, ARecordTakesTheIdItIsGivenAndTheSlotsBeforeItAreHoles)
{
    MakeVolumes();
    Table& table = MakeTable();
    AddFields(table, 1);
    I_TableStorage& storage = *table.get_Storage();
    storage.Create();
    AddRecords(table, 1);
    mLog.clear();

    // With one record present, asking for 4 turns slots 2 and 3 into holes at once, so the field
    // is sized for three records while the table still has one. Slot 4 itself is counted only by
    // OnAddRecord.
    ASSERT_TRUE(storage.AllocateRecord(4));
    EXPECT_EQ((CallLog{"SetRecordCount 3 of 1"}), mLog) << "the field's files hold the holes first";
    storage.OnAddRecord(4);
    EXPECT_EQ(2u, table.get_RecordCount());
    EXPECT_EQ(4u, table.get_PhysicalRecordCount());
    // Records 1 and 4 set bits 0 and 3, binary 1001, which is 0x09: two records in four slots.
    EXPECT_EQ(Hex(Bytes({2, 0, 0, 0, 4, 0, 0, 0}) + std::string(8, '\0') + "\x09"), Hex(DeleteMapBytes(table)));
    EXPECT_EQ(2u, storage.AllocateFreeRecord());

    // A hole, and the slot right after the last: nothing grows before the add.
    mLog.clear();
    ASSERT_TRUE(storage.AllocateRecord(3));
    storage.OnAddRecord(3);
    ASSERT_TRUE(storage.AllocateRecord(5));
    storage.OnAddRecord(5);
    EXPECT_TRUE(mLog.empty());
    EXPECT_EQ(4u, table.get_RecordCount());
    EXPECT_EQ(5u, table.get_PhysicalRecordCount());
    EXPECT_EQ(2u, storage.AllocateFreeRecord());

    // Zero is no record id and the other three exist, so the request is refused and the table does
    // not grow.
    for (uint32_t taken : {0u, 1u, 4u, 5u})
        EXPECT_FALSE(storage.AllocateRecord(taken)) << taken;
    EXPECT_EQ(5u, table.get_PhysicalRecordCount());

    // The holes of a record that was not added go again.
    ASSERT_TRUE(storage.AllocateRecord(9));
    // Slots 6 to 8 are holes now, while 9 is not yet part of the table.
    EXPECT_EQ(8u, table.get_PhysicalRecordCount());
    // This is how a caller takes back an add that failed after AllocateRecord: it cuts to the
    // physical count from before, and records 1, 3, 4 and 5 are untouched.
    storage.put_RecordCount(5);
    EXPECT_EQ(5u, table.get_PhysicalRecordCount());
    EXPECT_EQ(4u, table.get_RecordCount());
    EXPECT_EQ(2u, storage.AllocateFreeRecord());
}

// The volume's byte order applies to the two counts; the bits are addressed by byte and look the
// same on both kinds of volume.
TEST_F(TableStorageTest, OnABigEndianVolumeTheCountsAreBigEndian)
{
    MakeVolumes(/*bigEndian*/ true);
    Table& table = MakeTable();
    table.get_Storage()->Create();
    AddRecords(table, 1);
    EXPECT_EQ(Hex(Bytes({0, 0, 0, 1, 0, 0, 0, 1}) + std::string(8, '\0') + "\x01"), Hex(DeleteMapBytes(table)));

    // Reopening checks the reading side too: 00 00 00 01 read in the wrong order would give
    // 16777216 records.
    table.get_Storage()->Close();
    table.get_Storage()->Open();
    EXPECT_EQ(1u, table.get_RecordCount());
    EXPECT_EQ(1u, table.get_PhysicalRecordCount());
}

TEST_F(TableStorageTest, TheReservedHeaderValueIsKeptAcrossOpenAndChanges)
{
    MakeVolumes();
    Table& table = MakeTable();
    table.get_Storage()->Create();
    AddRecords(table, 1);
    // The table lets go of its file before the test changes the bytes behind its back.
    table.get_Storage()->Close();
    // Table 7, kind kEmbFile_Table and number 0 name the delete map, which a permanent table keeps
    // in slot 1.
    const uint64_t name = TableStorage_Imp::EmbeddedName(7, kEmbFile_Table, 0);
    smart_ptr<I_File> file = mDbStorage->volumes[1]->MakeEmbeddedFile(name);
    file->Open();
    // Eight bytes at offset 8, right behind the two counts. Each is nonzero and different, so a
    // lost or swapped byte would show.
    file->Write("\x11\x22\x33\x44\x55\x66\x77\x88", 8, 8);
    file->Close();

    table.get_Storage()->Open();
    // The add rewrites the counts to 2 and 2 and sets the second bit, giving 0x03, and has to
    // leave the eight bytes between them as they were.
    AddRecords(table, 1);
    EXPECT_EQ(Hex(Bytes({2, 0, 0, 0, 2, 0, 0, 0}) + "\x11\x22\x33\x44\x55\x66\x77\x88" + "\x03"),
              Hex(DeleteMapBytes(table)));
}

// When the header claims more slots than there are bits, the counts come from the bits, and one
// warning is raised in place of an error.
TEST_F(TableStorageTest, AHeaderClaimingMoreThanTheBitAreaIsTakenFromTheBits)
{
    MakeVolumes();
    Table& table = MakeTable();
    table.get_Storage()->Create();
    AddRecords(table, 2);
    table.get_Storage()->Close();
    smart_ptr<I_File> file =
        mDbStorage->volumes[1]->MakeEmbeddedFile(TableStorage_Imp::EmbeddedName(7, kEmbFile_Table, 0));
    file->Open();
    // 900 is 0x384 and 1000 is 0x3E8, stored low byte first, while the file has bits for just two
    // records.
    file->Write(Bytes({0x84, 3, 0, 0, 0xE8, 3, 0, 0}).data(), 0, 8); // 900 of 1000
    file->Close();

    // The counter runs on across tests, so the test compares against its value from just before
    // Open.
    const int64_t warnings = gKernelStatistics.Get(Kernel_Statistics::kWarnings);
    table.get_Storage()->Open();
    EXPECT_EQ(warnings + 1, gKernelStatistics.Get(Kernel_Statistics::kWarnings));
    EXPECT_EQ(2u, table.get_RecordCount());
    EXPECT_EQ(2u, table.get_PhysicalRecordCount());
    // 500 lies within the claimed 1000 but past the bits, so this fails if the claimed count is
    // still believed anywhere.
    EXPECT_FALSE(table.get_RecordExists(500));
    EXPECT_EQ(0u, table.get_Storage()->GoTo(500));
    EXPECT_EQ(3u, table.get_Storage()->AllocateFreeRecord());
}

TEST_F(TableStorageTest, GoToAndRecordExistsAnswerForHolesZeroAndIdsPastTheBits)
{
    MakeVolumes();
    Table& table = MakeTable();
    table.get_Storage()->Create();
    AddRecords(table, 5);
    table.get_Storage()->OnDeleteRecord(2);
    I_TableStorage& storage = *table.get_Storage();
    // Zero is no id, 2 is a hole, 9 would need a second byte of bits where five records fill only
    // one, and 100 is far past the end.
    for (uint32_t recId : {0u, 2u, 9u, 100u})
    {
        EXPECT_EQ(0u, storage.GoTo(recId)) << recId;
        EXPECT_FALSE(storage.get_RecordExists(recId)) << recId;
    }
    EXPECT_EQ(3u, storage.GoTo(3));
    EXPECT_EQ(4u, storage.Next()) << "GoTo moves the navigation position";
    EXPECT_TRUE(storage.get_RecordExists(1));
    EXPECT_EQ(5u, storage.Next()) << "get_RecordExists leaves the position alone";
    EXPECT_EQ(1u, storage.First());
    EXPECT_EQ(5u, storage.Last());
    EXPECT_EQ(4u, storage.Prev());
}

TEST_F(TableStorageTest, PutRecordCountCutsTheTableOrDoesNothingAboveIt)
{
    MakeVolumes();
    Table& table = MakeTable();
    AddFields(table, 1);
    table.get_Storage()->Create();
    AddRecords(table, 5);
    table.get_Storage()->OnDeleteRecord(2);
    mLog.clear();

    // A count above the physical one does not grow the table and does not reach the field
    // storages.
    table.get_Storage()->put_RecordCount(6);
    EXPECT_EQ(5u, table.get_PhysicalRecordCount());
    EXPECT_TRUE(mLog.empty());

    // The argument is a physical count, not a number of existing records: slots 1 to 3 stay, and
    // as 2 is a hole only two records are left.
    table.get_Storage()->put_RecordCount(3);
    EXPECT_EQ(2u, table.get_RecordCount());
    EXPECT_EQ(3u, table.get_PhysicalRecordCount());
    // The field storages are cut while records 4 and 5 still exist, so a BLOB
    // storage can free their chains.
    EXPECT_EQ(CallLog{"SetRecordCount 3 of 5"}, mLog);

    table.get_Storage()->put_RecordCount(0);
    EXPECT_EQ(0u, table.get_RecordCount());
    EXPECT_EQ(0u, table.get_PhysicalRecordCount());
    // Cutting to zero removes the bit bytes as well, so the file is the bare header.
    EXPECT_EQ(Hex(kZeroHeader), Hex(DeleteMapBytes(table)));
    EXPECT_FALSE(table.get_Storage()->SelectAllRecords());
}

TEST_F(TableStorageTest, SelectAllRecordsHoldsTheExistingRecords)
{
    MakeVolumes();
    Table& table = MakeTable();
    table.get_Storage()->Create();
    // An empty table answers with a null pointer and not with an empty set, so callers test the
    // pointer first.
    EXPECT_FALSE(table.get_Storage()->SelectAllRecords());
    AddRecords(table, 3);
    table.get_Storage()->OnDeleteRecord(2);
    const smart_ptr<BitSet> all = table.get_Storage()->SelectAllRecords();
    ASSERT_TRUE(all);
    // The set ranges up to the physical count of 3, while its own count leaves out the hole.
    EXPECT_EQ(3u, all->get_MaxValue());
    EXPECT_EQ(2u, all->get_Count());
    EXPECT_TRUE(all->Include(1));
    EXPECT_FALSE(all->Include(2));
    EXPECT_TRUE(all->Include(3));
}

// A "+" means that the table's file was open at the moment of the call. Create and Open open it
// before they turn to the fields, and Close and ThrowOut turn to the fields while it is still
// open.
TEST_F(TableStorageTest, TheTablesOwnFileComesFirstExceptInCloseAndThrowOut)
{
    MakeVolumes();
    Table& table = MakeTable();
    AddFields(table, 1);
    I_TableStorage& storage = *table.get_Storage();
    storage.Create();
    storage.Flush();
    storage.Close();
    EXPECT_EQ(0u, storage.get_RecordCount());
    storage.Open();
    storage.ThrowOut();
    EXPECT_EQ((CallLog{"Create +", "Flush +", "Close +", "Open +", "ThrowOut +"}), mLog);
    EXPECT_FALSE(storage.get_Exists());
}

TEST_F(TableStorageTest, TheLockFileLivesInTheTemporaryVolumeUntilClose)
{
    MakeVolumes();
    Table& table = MakeTable();
    I_TableStorage& storage = *table.get_Storage();
    storage.Create();
    // With false the call only looks and makes nothing; with true it makes the lock file once and
    // then hands out the same object.
    EXPECT_FALSE(storage.get_LockFile(false));
    const uint32_t before = mDbStorage->volumes[4]->get_FileCount();
    smart_ptr<Lock_File> lockFile = storage.get_LockFile(true);
    ASSERT_TRUE(lockFile);
    EXPECT_EQ(lockFile.get(), storage.get_LockFile(true).get());
    lockFile->Create();
    EXPECT_EQ(before + 1, mDbStorage->volumes[4]->get_FileCount());
    // Closing the table storage removes the lock file even though the test still holds a reference
    // to it.
    storage.Close();
    EXPECT_FALSE(lockFile->get_Exists());
}

// The low 32 bits hold the table id, the next 16 the file kind and the top 16 the number.
// Sign-extending -2 would fill the upper half with ones and overwrite the kind and the number.
TEST_F(TableStorageTest, EmbeddedFileNamesZeroExtendTheTableID)
{
    EXPECT_EQ(0x00070003FFFFFFFEull, TableStorage_Imp::EmbeddedName(-2, kEmbFile_Table, 7));
    EXPECT_EQ(0x0000000800000005ull, TableStorage_Imp::EmbeddedName(5, kEmbFile_Locks, 0));
}

struct VolumeCase
{
    const char* name;
    int32_t tableId;
    ETableKind kind;
    EEmbeddedFileKind fileKind;
    bool inTemporaryVolume;
    bool forceTemporary;
    bool readOnly;
    // The index into the five volumes that ChooseVolume is expected to pick.
    int slot;
};

// No file is created here, so the tables may share id 7. The cases also show which rule wins: an
// index of table -3 goes to slot 4 and not to 3, and BLOBs of a system table stay in slot 0.
TEST_F(TableStorageTest, EachFileGoesToTheVolumeOfItsRule)
{
    const std::vector<VolumeCase> cases = {
        {"lock file", 7, kTblPermanent, kEmbFile_Locks, false, false, false, 4},
        {"lock file of a system table", 7, kTblSystem, kEmbFile_Locks, false, false, false, 4},
        {"system table's index", 7, kTblSystem, kEmbFile_Index, false, false, false, 3},
        {"system table's index, read-only", 7, kTblSystem, kEmbFile_Index2, true, false, true, 4},
        {"system table's delete map", 7, kTblSystem, kEmbFile_Table, false, false, false, 0},
        {"system table's BLOBs", 7, kTblSystem, kEmbFile_Blob, false, false, false, 0},
        {"temporary table's delete map", -3, kTblPermanent, kEmbFile_Table, false, false, false, 4},
        {"temporary table's index", -3, kTblPermanent, kEmbFile_Index, false, false, false, 4},
        {"forced temporary", 7, kTblPermanent, kEmbFile_Nulls, false, true, false, 4},
        {"delete map", 7, kTblPermanent, kEmbFile_Table, false, false, false, 1},
        {"index", 7, kTblPermanent, kEmbFile_Index, false, false, false, 3},
        {"index of a read-only database", 7, kTblPermanent, kEmbFile_Index, true, false, true, 4},
        {"BLOB segments", 7, kTblPermanent, kEmbFile_Blob, false, false, false, 2},
        {"null bits", 7, kTblPermanent, kEmbFile_Nulls, false, false, false, 1},
        {"VarChar pages", 7, kTblPermanent, kEmbFile_VarChar, false, false, false, 1},
    };
    MakeVolumes();
    for (const VolumeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set again for each case, so that a read-only case does not carry over into the next one.
        mDbStorage->readOnly = c.readOnly;
        Table& table = MakeTable(c.tableId, c.kind);
        const TableStorage_Separate& storage = Storage(table);
        EXPECT_EQ(mDbStorage->volumes[c.slot].get(),
                  storage.ChooseVolume(c.fileKind, c.inTemporaryVolume, c.forceTemporary).get());
    }
}

TEST_F(TableStorageTest, ATemporaryTablesDeleteMapIsCreatedInTheTemporaryVolume)
{
    MakeVolumes();
    // Both counts are taken before the table is made, so the checks hold whatever files a new
    // volume starts with.
    const uint32_t data = mDbStorage->volumes[1]->get_FileCount();
    const uint32_t temporary = mDbStorage->volumes[4]->get_FileCount();
    Table& table = MakeTable(-3);
    table.get_Storage()->Create();
    EXPECT_EQ(data, mDbStorage->volumes[1]->get_FileCount());
    EXPECT_EQ(temporary + 1, mDbStorage->volumes[4]->get_FileCount());
}

TEST_F(TableStorageTest, ARamTableGetsRamFilesWhateverTheVolumes)
{
    MakeVolumes();
    Table& table = MakeTable(7, kTblPermanent, kStorage_RAM);
    I_TableStorage& storage = *table.get_Storage();
    EXPECT_EQ(kStorage_RAM, storage.get_StorageType());
    // The files are asked for with kStorage_Default, which here follows the table's own type, RAM.
    // Lock files are no exception.
    for (EEmbeddedFileKind kind : {kEmbFile_Table, kEmbFile_Index, kEmbFile_Blob, kEmbFile_Locks})
        EXPECT_TRUE(dynamic_cast<File_RAM*>(storage.MakeNewFile(kind, 3, kStorage_Default, false, false).get()));
    EXPECT_TRUE(dynamic_cast<File_RAM*>(Storage(table).get_DeleteMap()->get_FileStorage().get()));
}

TEST_F(TableStorageTest, ADefaultStorageTypeIsTheDatabaseStoragesType)
{
    // Set before the table is made, since the type is settled by then. No volumes exist in this
    // test, so a table taken for a disk table would have no delete map to look at.
    mDbStorage->storageType = kStorage_RAM;
    Table& table = MakeTable(7, kTblPermanent, kStorage_Default);
    EXPECT_EQ(kStorage_RAM, table.get_Storage()->get_StorageType());
    EXPECT_TRUE(dynamic_cast<File_RAM*>(Storage(table).get_DeleteMap()->get_FileStorage().get()));
}

TEST_F(TableStorageTest, WithoutADeleteMapQueriesAnswerNothingAndChangesThrow)
{
    // A disk table in a database without volumes gets no delete-map file.
    Table& table = MakeTable();
    TableStorage_Separate& storage = Storage(table);
    ASSERT_FALSE(storage.get_DeleteMap());
    EXPECT_FALSE(storage.get_Exists());
    EXPECT_FALSE(storage.get_IsOpen());
    EXPECT_FALSE(storage.get_IsReadOnly());
    EXPECT_FALSE(storage.SelectAllRecords());
    EXPECT_EQ(0u, storage.First());
    EXPECT_EQ(0u, storage.Last());
    EXPECT_EQ(0u, storage.Next());
    EXPECT_EQ(0u, storage.Prev());
    EXPECT_EQ(0u, storage.GoTo(1));
    EXPECT_FALSE(storage.get_RecordExists(1));
    EXPECT_FALSE(storage.get_LockFile(true));
    // The list holds callables so that each change is tried on its own. Even put_RecordCount(0),
    // with nothing to cut, throws.
    for (const std::function<void()>& change :
         std::vector<std::function<void()>>{[&] { storage.AllocateFreeRecord(); }, [&] { storage.OnAddRecord(1); },
                                            [&] { storage.OnDeleteRecord(1); }, [&] { storage.put_RecordCount(0); },
                                            [&] { storage.Create(); }})
        EXPECT_EQ(0x99000u, ErrorOf(change).code);
}

TEST_F(TableStorageTest, TheFactoryBuildsStoragesAndRecordsByKind)
{
    Table& table = MakeTable(7, kTblPermanent, kStorage_RAM);
    // A second counted reference to a table that mTables already owns; the count lives in the
    // object, so both owners share it.
    const smart_ptr<I_TableEx> owner(&table);
    EXPECT_TRUE(dynamic_cast<TableStorage_Separate*>(CreateTableStorage(owner, kTblSystem, kStorage_RAM, 1).get()));
    // Storage kind 2 builds the solid storage, which reports kTblDefault although kTblSystem was
    // passed in.
    const smart_ptr<I_TableStorage> solid = CreateTableStorage(owner, kTblSystem, kStorage_RAM, 2);
    ASSERT_TRUE(dynamic_cast<TableStorage_Solid*>(solid.get()));
    EXPECT_EQ(kTblDefault, solid->get_TableKind());
    EXPECT_EQ(1u, solid->AllocateFreeRecord());
    EXPECT_FALSE(solid->get_Exists());
    EXPECT_FALSE(solid->SelectAllRecords());
    // Storage kinds without a storage give a null pointer and not an error. The two factories
    // differ here: 5 is a record kind but not a storage kind.
    EXPECT_FALSE(CreateTableStorage(owner, kTblPermanent, kStorage_RAM, 5));
    EXPECT_FALSE(CreateTableStorage(owner, kTblPermanent, kStorage_RAM, 9));
    for (uint32_t kind : {1u, 2u, 3u, 4u, 5u})
    {
        smart_ptr<I_Record> record(CreateRecord(kind, &table));
        EXPECT_TRUE(record) << kind;
    }
    EXPECT_EQ(nullptr, CreateRecord(6, &table));
}

} // namespace
} // namespace test
} // namespace qmx
