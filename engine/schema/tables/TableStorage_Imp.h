// qmx::TableStorage_Imp: the common base of the record storages that own files. It
// is the only place a table's files are made (MakeNewFile: the volume by ChooseVolume,
// the 8-byte embedded-file name), runs the lifecycle of the table's own file and of
// every field storage in a fixed order, and keeps the header numbers in memory.
//
// Embedded-file name: bits 0-31 the table ID's 32-bit pattern (a negative ID of a
// temporary table zero-extended), bits 32-47 the file kind, bits 48-63 the sub-id (0
// for the table's own files, the field ID for a field's files).
//
// Lifecycle order: Create, Open and Flush treat the table's own file first and then
// the fields; Close and ThrowOut treat the fields first and the table's own file last.
#pragma once

#include <cstdint>

#include "base/object/noncopyable.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_TableStorage.h"

namespace qmx
{

class I_Volume;

class TableStorage_Imp : public I_TableStorage, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // `table` is not counted: the table owns its storage. Storage type
    // kStorage_Default takes the database storage's type at once.
    TableStorage_Imp(I_TableEx* table, ETableKind kind, EStorageType storage);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    uint32_t get_RecordCount() const override { return mRecordCount; }
    uint32_t get_PhysicalRecordCount() const override { return mPhysicalCount; }
    bool get_IsSystem() const override { return mKind == kTblSystem; }
    ETableKind get_TableKind() const override { return mKind; }
    // The stored type; while it is kStorage_Default, the database storage's, asked on
    // every call.
    EStorageType get_StorageType() const override;
    smart_ptr<I_TableEx> get_Table() const override;
    // A RAM file for storage type kStorage_RAM (no volume, the name unused); otherwise
    // the embedded file of ChooseVolume's volume, not yet created; null without a
    // volume.
    smart_ptr<I_File> MakeNewFile(EEmbeddedFileKind kind, uint16_t subId, EStorageType storage,
                                  bool inTemporaryVolume, bool forceTemporary) override;
    void ReduceSelection(uint32_t, uint32_t) override {}
    void RemoveNotDistinctRecords(smart_ptr<BitSet>) override {}

    // The volume of the database storage for a file of `kind`: lock files in the
    // temporary volume; a system table's index files in the index volume and its
    // other files in the description volume; a temporary table's (or a forced) file
    // in the temporary volume; kinds below 5 in the data volume, index files (5, 6)
    // in the index volume, BLOB files (7) in the BLOB volume, the rest in the data
    // volume. Null without a database storage or volume.
    smart_ptr<I_Volume> ChooseVolume(EEmbeddedFileKind kind, bool inTemporaryVolume, bool forceTemporary) const;
    // The embedded-file name of a file of the table.
    static uint64_t EmbeddedName(int32_t tableId, EEmbeddedFileKind kind, uint16_t subId);

protected:
    // Hooks of the table's own file.
    virtual void OnCreate() = 0;
    virtual void OnOpen() = 0;
    virtual void OnClose() = 0;
    virtual void OnFlush() = 0;
    virtual void OnThrowOut() = 0;
    virtual void ReadHeader() = 0;
    virtual void WriteHeader() = 0;

    void ClearHeader();
    // `step` on the storage of every user field of the table that has one.
    template <class Step> void ForEachFieldStorage(Step step) const;

    I_TableEx* mTable;
    ETableKind mKind;
    EStorageType mStorageType;
    uint32_t mRecordCount = 0;
    uint32_t mPhysicalCount = 0;
    // Read when the table opens and written back unchanged.
    uint64_t mReserved = 0;
};

} // namespace qmx

#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

template <class Step> void TableStorage_Imp::ForEachFieldStorage(Step step) const
{
    const uint16_t count = mTable->get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> field = mTable->get_FieldEx(i);
        if (!field)
            continue;
        if (const smart_ptr<I_FldStorage> storage = field->get_Storage())
            step(*storage);
    }
}

} // namespace qmx
