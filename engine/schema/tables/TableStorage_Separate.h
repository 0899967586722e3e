// qmx::TableStorage_Separate: the record storage of a disk table (storage kind 1): a
// delete map, one bit per record id behind a 16-byte header, in one embedded file of
// kind 3 and sub-id 0.
//
// Delete-map file:
//   offset 0   u32  record count (existing records)
//   offset 4   u32  physical record count (record slots, the highest id not cut away)
//   offset 8   u64  reserved: read when the table opens, written back unchanged
//   offset 16       bit area: record N is bit (N-1) mod 8 of byte 16 + (N-1) div 8,
//                   least significant first; 1 = the record exists
// The three numbers are in the volume's byte order (each reversed as a whole on a
// volume that needs swapping; RAM files in machine order); the bit area has none.
// The counts live in memory while records come and go: a record add or delete only
// notes that the header is behind, and the header bytes are written at the next
// Flush or Close; Create and a cut through put_RecordCount write them at once.
// Deleting the last record cuts the bit area and every field's files, so no hole is
// kept at the end and the next appended record takes last + 1.
//
// Invariants: record count = number of 1 bits <= physical record count; when the
// record count is not 0, the record with id = physical record count exists. A header
// read from the file that breaks them (counts beyond the bit area) is logged and the
// counts are taken from the bit area instead, so a damaged header never drives
// reads, allocation or field files past what the file holds.
//
// Without a delete map (no volume for it, or between Close and Open) the queries
// answer 0, false or null, and the record changes throw xInternalError
// ERR_INTERNAL_ERROR (0x99000).
#pragma once

#include <cstdint>

#include "engine/schema/tables/TableStorage_Imp.h"
#include "engine/storage/files/FileOfBits.h"
#include "engine/storage/files/I_FileIterator.h"
#include "engine/storage/locks/Lock_File.h"

namespace qmx
{

class TableStorage_Separate : public TableStorage_Imp
{
public:
    // Makes the delete-map object; the file itself comes with Create or Open.
    TableStorage_Separate(I_TableEx* table, ETableKind kind, EStorageType storage);
    ~TableStorage_Separate() override;

    bool get_Exists() const override;
    bool get_IsOpen() const override { return mDeleteMap && mDeleteMap->get_IsOpen(); }
    bool get_IsReadOnly() const override { return mDeleteMap && mDeleteMap->get_IsReadOnly(); }
    // The bytes of every field's files and of the delete map.
    uint64_t get_Size() const override;

    void put_RecordCount(uint32_t count) override;
    // Made at the first call with `create`, always in the temporary volume (or RAM).
    smart_ptr<Lock_File> get_LockFile(bool create) override;
    void OnAddRecord(uint32_t recId) override;
    uint32_t OnDeleteRecord(uint32_t recId) override;
    uint32_t First() override { return mDeleteMap ? mDeleteMap->First() : 0; }
    uint32_t Last() override { return mDeleteMap ? mDeleteMap->Last() : 0; }
    uint32_t Next() override { return mDeleteMap ? mDeleteMap->Next() : 0; }
    uint32_t Prev() override { return mDeleteMap ? mDeleteMap->Prev() : 0; }
    uint32_t GoTo(uint32_t recId) override;
    bool get_RecordExists(uint32_t recId) const override;
    // physical + 1 while there are no holes, else the lowest hole.
    uint32_t AllocateFreeRecord() override;
    // Past the last slot, every field's files grow to the slot before `recId`, whose
    // slots then hold deleted records (the bit area grows with the record's bit);
    // until OnAddRecord, or put_RecordCount, the last slot holds no record.
    bool AllocateRecord(uint32_t recId) override;
    smart_ptr<BitSet> SelectAllRecords() const override;

    // The delete map, or null.
    const smart_ptr<FileOfBits>& get_DeleteMap() const { return mDeleteMap; }

protected:
    void OnCreate() override;
    void OnOpen() override;
    void OnClose() override;
    void OnFlush() override;
    void OnThrowOut() override;
    void ReadHeader() override;
    void WriteHeader() override;

private:
    void MakeNewDeleteMap();
    // The delete map, or ERR_INTERNAL_ERROR naming `operation`.
    FileOfBits& DeleteMap(const char* operation) const;
    // Whether `recId` has its bit within the bit area and set.
    bool Exists(uint32_t recId) const;
    // Cuts the table after the existing record before `recId`, the last slot, whose
    // bit was just cleared.
    void Truncate(uint32_t recId);
    // Takes the counts from the bit area when the header read does not fit it.
    void CheckHeaderAgainstBits();
    // WriteHeader when an add or delete left the header bytes behind the counts and
    // the delete map is open.
    void WritePendingHeader();

    smart_ptr<FileOfBits> mDeleteMap;
    smart_ptr<I_FileIterator> mHeaderIterator;
    smart_ptr<Lock_File> mLockFile;
    bool mAppendPending = false;
    // The header bytes are behind the counts in memory.
    bool mHeaderPending = false;
};

} // namespace qmx
