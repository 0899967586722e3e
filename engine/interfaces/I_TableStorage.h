// qmx::I_TableStorage: where a table keeps its records and makes its files. It
// decides which record ids exist, hands out the id of a new record, walks the
// existing records in id order (one navigation position), and creates, opens,
// flushes, closes and deletes the table's files as a whole (the I_Storage part).
#pragma once

#include <cstdint>

#include "base/io/I_Storage.h"
#include "base/object/Enumerations.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class BitSet;
class I_File;
class I_TableEx;
class Lock_File;
enum EEmbeddedFileKind : int16_t;

class I_TableStorage : public I_Storage
{
public:
    static constexpr uint32_t kIID = IID_I_TableStorage;

    // The table's files exist.
    bool get_Exists() const override = 0;
    // Existing records.
    virtual uint32_t get_RecordCount() const = 0;
    // Cuts the table to `count` record slots (0: every record goes).
    virtual void put_RecordCount(uint32_t count) = 0;
    // Record slots, deleted ones included.
    virtual uint32_t get_PhysicalRecordCount() const = 0;
    bool get_IsReadOnly() const override = 0;
    // The table kind is kTblSystem.
    virtual bool get_IsSystem() const = 0;
    virtual ETableKind get_TableKind() const = 0;
    // kStorage_Disk or kStorage_RAM (kStorage_Default only before the table knows).
    virtual EStorageType get_StorageType() const = 0;
    // The owning table, with a new reference.
    virtual smart_ptr<I_TableEx> get_Table() const = 0;
    // The table's record-lock file, made first with `create`; null when there is none.
    virtual smart_ptr<Lock_File> get_LockFile(bool create) = 0;
    // The table's embedded file of that kind and number, made when missing, in the
    // volume the storage chooses for the kind; `storage` kStorage_Default means the
    // table's own volume kind, kStorage_RAM a RAM file. `inTemporaryVolume` puts a new
    // index of a read-only database into its temporary volume; `forceTemporary` puts
    // the file into the temporary volume whatever the table is.
    virtual smart_ptr<I_File> MakeNewFile(EEmbeddedFileKind kind, uint16_t number, EStorageType storage,
                                          bool inTemporaryVolume, bool forceTemporary) = 0;
    // The record `recId` has been written.
    virtual void OnAddRecord(uint32_t recId) = 0;
    // Deletes an existing record; the id of the record to make current (0 for none).
    virtual uint32_t OnDeleteRecord(uint32_t recId) = 0;
    // Navigation: an existing record id, 0 when there is none.
    virtual uint32_t First() = 0;
    virtual uint32_t Last() = 0;
    virtual uint32_t Next() = 0;
    virtual uint32_t Prev() = 0;
    // Moves the navigation position to `recId`; `recId` when it exists, else 0.
    virtual uint32_t GoTo(uint32_t recId) = 0;
    virtual bool get_RecordExists(uint32_t recId) const = 0;
    // The id the next new record gets; nothing is marked until OnAddRecord.
    virtual uint32_t AllocateFreeRecord() = 0;
    // Makes `recId` the id of the next new record in place of the one
    // AllocateFreeRecord picks: a deleted slot, or a slot past the last one, in which
    // case the slots between become deleted ones at once (put_RecordCount with the
    // physical record count from before takes them back should the record not be
    // added). False, with nothing changed, for 0, for a record that exists and for a
    // storage that chooses no ids.
    virtual bool AllocateRecord(uint32_t recId) = 0;
    // Every existing record, or null when there is none.
    virtual smart_ptr<BitSet> SelectAllRecords() const = 0;
    virtual void ReduceSelection(uint32_t first, uint32_t second) = 0;
    virtual void RemoveNotDistinctRecords(smart_ptr<BitSet> records) = 0;
};

} // namespace qmx
