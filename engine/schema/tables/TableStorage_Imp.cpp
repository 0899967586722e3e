/*
 * Gives record storages that own files a shared base: it decides where a table's file lives and
 * drives the lifecycle of the table's own file together with its field storages. Asked for a file,
 * MakeNewFile settles the storage type, then hands out a RAM file or an embedded file in the
 * volume picked by ChooseVolume. Lifecycle calls pair a hook of the derived class with a walk over
 * the fields. The database storage is looked up through the table on each request, so a missing
 * database shows up as a null volume and a null file.
 */
#include "engine/schema/tables/TableStorage_Imp.h"

#include "base/io/File_RAM.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/storage/locks/Lock_File.h"
#include "engine/storage/volumes/FilesTableEmb.h"
#include "engine/storage/volumes/I_Volume.h"

namespace qmx
{

namespace
{

// Volume slots of the database storage.
constexpr uint16_t kSlotDescription = 0;
constexpr uint16_t kSlotData = 1;
constexpr uint16_t kSlotBlob = 2;
constexpr uint16_t kSlotIndex = 3;
constexpr uint16_t kSlotTemporary = 4;

// Null when the table, its database or the storage is absent, so callers test one result instead
// of each link of the chain.
smart_ptr<I_DatabaseStorage> DatabaseStorageOf(const I_TableEx* table)
{
    const smart_ptr<I_DatabaseEx> database = table ? table->get_DatabaseEx() : smart_ptr<I_DatabaseEx>();
    return database ? database->get_Storage() : smart_ptr<I_DatabaseStorage>();
}

bool IsIndexKind(EEmbeddedFileKind kind)
{
    return kind == kEmbFile_Index || kind == kEmbFile_Index2;
}

} // namespace

TableStorage_Imp::TableStorage_Imp(I_TableEx* table, ETableKind kind, EStorageType storage)
    : mTable(table), mKind(kind), mStorageType(storage)
{
    // Without a database storage the type stays kStorage_Default, and get_StorageType looks it up
    // again on later calls.
    if (mStorageType == kStorage_Default)
        if (const smart_ptr<I_DatabaseStorage> dbStorage = DatabaseStorageOf(mTable))
            mStorageType = dbStorage->get_StorageType();
    ClearHeader();
}

const INTERFACE_ITEM* TableStorage_Imp::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_TableStorage, OffsetOf<I_TableStorage>(this)}, {0, 0}};
    return table;
}

void TableStorage_Imp::ClearHeader()
{
    mRecordCount = 0;
    mPhysicalCount = 0;
    mReserved = 0;
}

EStorageType TableStorage_Imp::get_StorageType() const
{
    if (mStorageType != kStorage_Default)
        return mStorageType;
    const smart_ptr<I_DatabaseStorage> dbStorage = DatabaseStorageOf(mTable);
    return dbStorage ? dbStorage->get_StorageType() : kStorage_Default;
}

smart_ptr<I_TableEx> TableStorage_Imp::get_Table() const
{
    return smart_ptr<I_TableEx>(mTable);
}

uint64_t TableStorage_Imp::EmbeddedName(int32_t tableId, EEmbeddedFileKind kind, uint16_t subId)
{
    // Casting the ID to uint32_t before widening keeps a negative ID within bits 0-31: ID -2, kind
    // 7 and sub-id 3 give 0x00030007FFFFFFFE. Widening it directly would sign-extend and fill the
    // kind and sub-id bits with ones.
    return uint64_t(static_cast<uint32_t>(tableId)) | uint64_t(static_cast<uint16_t>(kind)) << 32 |
           uint64_t(subId) << 48;
}

smart_ptr<I_File> TableStorage_Imp::MakeNewFile(EEmbeddedFileKind kind, uint16_t subId, EStorageType storage,
                                                bool inTemporaryVolume, bool forceTemporary)
{
    if (storage == kStorage_Default)
        storage = get_StorageType();
    if (storage == kStorage_RAM)
    {
        // Counted as a File_RAM and handed over without a second count: GCC 12 at -O2
        // turns AddRef through I_File of an object it knows to be a File_RAM into a
        // call of a pure function.
        smart_ptr<File_RAM> file(new File_RAM);
        return smart_ptr<I_File>(file.detach(), false);
    }
    const smart_ptr<I_Volume> volume = ChooseVolume(kind, inTemporaryVolume, forceTemporary);
    if (!volume)
        return smart_ptr<I_File>();
    // mTable is not null here: ChooseVolume finds no volume without a table.
    return volume->MakeEmbeddedFile(EmbeddedName(mTable->get_ID(), kind, subId));
}

smart_ptr<I_Volume> TableStorage_Imp::ChooseVolume(EEmbeddedFileKind kind, bool inTemporaryVolume,
                                                   bool forceTemporary) const
{
    const smart_ptr<I_DatabaseStorage> dbStorage = DatabaseStorageOf(mTable);
    if (!dbStorage)
        return smart_ptr<I_Volume>();
    // The order of the tests matters. Lock files leave first, so a system table's locks go to the
    // temporary volume too; system tables leave next, so forceTemporary has no effect on them.
    if (kind == kEmbFile_Locks)
        return dbStorage->get_Volume(kSlotTemporary, false);
    if (mKind == kTblSystem)
        return IsIndexKind(kind) ? dbStorage->get_Volume(kSlotIndex, inTemporaryVolume)
                                 : dbStorage->get_Volume(kSlotDescription, false);
    if (mTable->get_IsTemporary() || forceTemporary)
        return dbStorage->get_Volume(kSlotTemporary, false);
    // Relies on the numeric order of EEmbeddedFileKind: a kind added below kEmbFile_Index lands in
    // the data volume.
    if (kind < kEmbFile_Index)
        return dbStorage->get_Volume(kSlotData, false);
    if (IsIndexKind(kind))
        return dbStorage->get_Volume(kSlotIndex, inTemporaryVolume);
    if (kind == kEmbFile_Blob)
        return dbStorage->get_Volume(kSlotBlob, false);
    return dbStorage->get_Volume(kSlotData, false);
}

void TableStorage_Imp::Create()
{
    // If the hook throws, no field storage has been touched yet.
    OnCreate();
    ForEachFieldStorage([](I_FldStorage& storage) { storage.Create(); });
}

void TableStorage_Imp::Open()
{
    OnOpen();
    ForEachFieldStorage([](I_FldStorage& storage) { storage.Open(); });
}

void TableStorage_Imp::Flush()
{
    OnFlush();
    ForEachFieldStorage([](I_FldStorage& storage) { storage.Flush(); });
}

void TableStorage_Imp::Close()
{
    ForEachFieldStorage([](I_FldStorage& storage) { storage.Close(); });
    // ClearHeader runs after this hook, so OnClose still sees the record counts.
    OnClose();
    ClearHeader();
    if (const smart_ptr<Lock_File> lockFile = get_LockFile(false))
    {
        // The state is read before closing, because a lock file that was open is thrown out
        // whatever get_Exists answers afterwards.
        const bool open = lockFile->get_IsOpen();
        if (open)
            lockFile->Close();
        if (open || lockFile->get_Exists())
            lockFile->ThrowOut();
    }
}

void TableStorage_Imp::ThrowOut()
{
    ForEachFieldStorage([](I_FldStorage& storage) { storage.ThrowOut(); });
    OnThrowOut();
}

} // namespace qmx
