// Doubles of the table side of record locking: a table storage that says how many
// record slots there are and whether it is read-only, and a table that keeps a
// record locker over a lock file in memory. The table's LockSet and UnlockSet go to
// its locker (a null set standing for every record; it points to no other records);
// beyond its record count and storage it is a test::FakeTableEx. Its name needs the
// test services.
#pragma once

#include <cstdint>
#include <memory>

#include "base/io/File_RAM.h"
#include "base/sets/BitSet.h"
#include "engine/storage/locks/RecordLocker.h"
#include "engine/interfaces/I_TableStorage.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/TableStorageStubs.h"

namespace qmx
{
namespace test
{

class FakeTableStorage : public TableStorageStubs<I_TableStorage>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_TableStorage, OffsetOf<I_TableStorage>(this)}, {0, 0}};
        return table;
    }

    bool get_Exists() const override { UnexpectedCall("FakeTableStorage::get_Exists"); }
    uint32_t get_PhysicalRecordCount() const override { return physicalCount; }
    bool get_IsReadOnly() const override { return readOnly; }
    EStorageType get_StorageType() const override { UnexpectedCall("FakeTableStorage::get_StorageType"); }
    smart_ptr<I_File> MakeNewFile(EEmbeddedFileKind, uint16_t, EStorageType, bool, bool) override
    {
        UnexpectedCall("FakeTableStorage::MakeNewFile");
    }

    uint32_t physicalCount = 0;
    bool readOnly = false;
};

class LockingTable : public FakeTableEx
{
public:
    explicit LockingTable(uint32_t recordCount)
        : FakeTableEx(u"Locked"), mStorage(new FakeTableStorage), mFile(new File_RAM)
    {
        mStorage->physicalCount = recordCount;
        smart_ptr<Lock_File> lockFile(new Lock_File(smart_ptr<I_File>(mFile.get())));
        lockFile->Create();
        mLocker.put_LockFile(lockFile);
        mLocker.put_Table(this);
    }
    ~LockingTable() override { mLocker.get_LockFile()->Close(); }

    RecordLocker& get_Locker() { return mLocker; }
    FakeTableStorage& get_FakeStorage() { return *mStorage; }
    uint32_t Word(uint32_t recID) { return mLocker.get_LockFile()->get_Value(recID); }

    smart_ptr<I_TableStorage> get_Storage() const override { return smart_ptr<I_TableStorage>(mStorage.get()); }
    uint32_t get_PhysicalRecordCount() const override { return mStorage->physicalCount; }
    std::unique_ptr<LockConflict> LockSet(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner, bool) override
    {
        return mLocker.LockSet(records ? records : AllRecords(), kind, owner);
    }
    bool UnlockSet(const smart_ptr<Set>& records, uint16_t owner, bool) override
    {
        return mLocker.UnlockSet(records ? records : AllRecords(), owner);
    }

private:
    smart_ptr<Set> AllRecords() const
    {
        smart_ptr<BitSet> all(new BitSet(mStorage->physicalCount));
        all->SetAll();
        return smart_ptr<Set>(all.get());
    }

    smart_ptr<FakeTableStorage> mStorage;
    smart_ptr<File_RAM> mFile;
    RecordLocker mLocker;
};

} // namespace test
} // namespace qmx
