// A double of a database's storage: the volume of each of the five slots (null until
// the test gives one), a storage type and a read-only flag, answering get_Volume as
// a database storage does: slot 3 asked with the temporary flag is slot 4 on a
// read-only storage. Every other operation is an unexpected call.
#pragma once

#include <cstdint>

#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/storage/volumes/I_Volume.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

// A test sets up the double by writing its public members directly; there is no constructor to
// call. As it starts, the storage is writable, of the disk type and has a null pointer in each
// slot.
class FakeDatabaseStorage : public I_DatabaseStorage
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // Built on the first call and shared by all objects of the class, which works because the
        // offset of the interface within the object is the same for each of them. The {0, 0} row
        // closes the table.
        static const INTERFACE_ITEM table[] = {{IID_I_DatabaseStorage, OffsetOf<I_DatabaseStorage>(this)}, {0, 0}};
        return table;
    }

    // Slots run from 0 to 4. The slot is a by-value parameter, so the redirection below changes
    // only this call's copy.
    smart_ptr<I_Volume> get_Volume(uint16_t slot, bool indexInTemporary) const override
    {
        // All three conditions are needed: slot 3 with the flag gives volumes[4] while readOnly is
        // set, but volumes[3] on a writable storage. There is no fallback, so a read-only storage
        // whose volumes[4] was not given answers null even if volumes[3] is set.
        if (slot == 3 && indexInTemporary && readOnly)
            slot = 4;
        // The bound check keeps slot 5 and above from reading past the array; they get null, just
        // as a slot does that the test left unset.
        return slot < 5 ? volumes[slot] : smart_ptr<I_Volume>();
    }
    EStorageType get_StorageType() const override { return storageType; }

    // Like the other operations with a result below, this has no return statement, so it relies on
    // UnexpectedCall not coming back to its caller.
    bool get_Exists() const override { UnexpectedCall("FakeDatabaseStorage::get_Exists"); }
    bool get_IsOpen() const override { UnexpectedCall("FakeDatabaseStorage::get_IsOpen"); }
    bool get_IsReadOnly() const override { return readOnly; }
    uint64_t get_Size() const override { UnexpectedCall("FakeDatabaseStorage::get_Size"); }
    void Create() override { UnexpectedCall("FakeDatabaseStorage::Create"); }
    void Open() override { UnexpectedCall("FakeDatabaseStorage::Open"); }
    void Close() override { UnexpectedCall("FakeDatabaseStorage::Close"); }
    void Flush() override { UnexpectedCall("FakeDatabaseStorage::Flush"); }
    void ThrowOut() override { UnexpectedCall("FakeDatabaseStorage::ThrowOut"); }
    smart_ptr<I_DatabaseEx> get_Database() const override { UnexpectedCall("FakeDatabaseStorage::get_Database"); }
    uint32_t get_SegmentSize() const override { UnexpectedCall("FakeDatabaseStorage::get_SegmentSize"); }
    void put_SegmentSize(uint32_t) override { UnexpectedCall("FakeDatabaseStorage::put_SegmentSize"); }
    DbMode get_Mode() const override { UnexpectedCall("FakeDatabaseStorage::get_Mode"); }
    void put_Mode(DbMode) override { UnexpectedCall("FakeDatabaseStorage::put_Mode"); }
    bool get_BigEndian() const override { UnexpectedCall("FakeDatabaseStorage::get_BigEndian"); }
    void put_BigEndian(bool) override { UnexpectedCall("FakeDatabaseStorage::put_BigEndian"); }
    smart_ptr<I_Location> get_Location() const override { UnexpectedCall("FakeDatabaseStorage::get_Location"); }
    void put_Location(smart_ptr<I_Location>) override { UnexpectedCall("FakeDatabaseStorage::put_Location"); }
    void Compact() override { UnexpectedCall("FakeDatabaseStorage::Compact"); }
    void Defragment() override { UnexpectedCall("FakeDatabaseStorage::Defragment"); }
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override { UnexpectedCall("FakeDatabaseStorage::Diagnose"); }
    void SetMacTypes(uint32_t, uint32_t, uint32_t, uint32_t) override
    {
        UnexpectedCall("FakeDatabaseStorage::SetMacTypes");
    }
    void CloseNonStatic() override { UnexpectedCall("FakeDatabaseStorage::CloseNonStatic"); }
    void DumpEmbeddedFiles(smart_ptr<I_OStream>) override { UnexpectedCall("FakeDatabaseStorage::DumpEmbeddedFiles"); }

    // Indexed by slot number; the bound in get_Volume must change together with this size.
    smart_ptr<I_Volume> volumes[5];
    EStorageType storageType = kStorage_Disk;
    // Read at each call, so a test may switch it midway: it changes both get_IsReadOnly and where
    // slot 3 leads.
    bool readOnly = false;
};

} // namespace test
} // namespace qmx
