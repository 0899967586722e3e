/*
 * Keeps track of which record ids of a table exist, with a bit file and two counts held in memory.
 * Adding takes two steps: AllocateFreeRecord or AllocateRecord settles the id and notes in
 * mAppendPending whether it lies past the last slot, then OnAddRecord raises the counts and sets
 * the bit. Deleting clears the bit and, at the end of the table, cuts the bit area and the field
 * storages back to the last existing record. mHeaderPending carries the changed counts from these
 * calls to OnFlush or OnClose.
 */
#include "engine/schema/tables/TableStorage_Separate.h"

#include <cstring>

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/storage/volumes/FilesTableEmb.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000; // ERR_INTERNAL_ERROR
constexpr uint32_t kReadWriteIterator = 1;
constexpr uint16_t kHeaderSize = 16;

// Moves the lowest byte of value to the low end of result on each pass, so 0x12345678 gives 0x78,
// 0x7856 and finally 0x78563412.
template <class T> T Swapped(T value)
{
    T result = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
    {
        result = static_cast<T>((result << 8) | (value & 0xFF));
        value = static_cast<T>(value >> 8);
    }
    return result;
}

// T comes from the argument, so the type of the member passed decides how many bytes are written;
// the header offsets 4 and 8 count on four-byte counts. The copy through memcpy needs no alignment
// of `at`.
template <class T> void Put(char* at, T value, bool swap)
{
    if (swap)
        value = Swapped(value);
    std::memcpy(at, &value, sizeof(T));
}

template <class T> T Get(const char* at, bool swap)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return swap ? Swapped(value) : value;
}

} // namespace

TableStorage_Separate::TableStorage_Separate(I_TableEx* table, ETableKind kind, EStorageType storage)
    : TableStorage_Imp(table, kind, storage)
{
    MakeNewDeleteMap();
}

TableStorage_Separate::~TableStorage_Separate()
{
    mLockFile = nullptr;
    mHeaderIterator = nullptr;
    mDeleteMap = nullptr;
}

// Does nothing when the object is there, so the hooks can call it freely; after OnClose it makes a
// new one. Without a file both members stay null.
void TableStorage_Separate::MakeNewDeleteMap()
{
    if (mDeleteMap)
        return;
    const smart_ptr<I_File> file = MakeNewFile(kEmbFile_Table, 0, mStorageType, false, false);
    if (!file)
        return;
    mDeleteMap = new FileOfBits(file, kReadWriteIterator, kHeaderSize);
    // Made and dropped together with the map, which is why OnFlush tests the map alone before it
    // uses this iterator.
    mHeaderIterator = mDeleteMap->get_FileIterator()->Clone();
}

FileOfBits& TableStorage_Separate::DeleteMap(const char* operation) const
{
    if (!mDeleteMap)
        throw xInternalError(kErrInternalError, operation);
    return *mDeleteMap;
}

bool TableStorage_Separate::get_Exists() const
{
    // After OnClose the map object is gone. For a static table it is made again here, so that the
    // answer comes from the file and not from the missing object.
    if (mTable->get_IsStatic())
        const_cast<TableStorage_Separate*>(this)->MakeNewDeleteMap();
    return mDeleteMap && mDeleteMap->get_Exists();
}

uint64_t TableStorage_Separate::get_Size() const
{
    uint64_t size = 0;
    const uint16_t count = mTable->get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
        if (const smart_ptr<I_Field> field = mTable->get_Field(i))
            size += field->get_Size();
    return size + (mDeleteMap ? mDeleteMap->get_Size() : 0);
}

// ---- Hooks and header ----

void TableStorage_Separate::OnCreate()
{
    MakeNewDeleteMap();
    DeleteMap("TableStorage_Separate::Create").Create();
    WriteHeader();
}

void TableStorage_Separate::OnOpen()
{
    // Drops the lock file of an earlier opening; the next get_LockFile(true) makes another.
    mLockFile = nullptr;
    MakeNewDeleteMap();
    DeleteMap("TableStorage_Separate::Open").Open();
    ReadHeader();
}

void TableStorage_Separate::OnClose()
{
    if (!mDeleteMap)
        return;
    // Must come before Close: WritePendingHeader skips a map that is not open, and the counts
    // changed since the last write would be lost.
    WritePendingHeader();
    mDeleteMap->Close();
    mHeaderIterator = nullptr;
    mDeleteMap = nullptr;
}

void TableStorage_Separate::OnFlush()
{
    if (!mDeleteMap)
        return;
    WritePendingHeader();
    mHeaderIterator->Flush();
    mDeleteMap->Flush();
}

void TableStorage_Separate::OnThrowOut()
{
    // The counts belong to a file that is being thrown out, so a later flush or close must not
    // write them.
    mHeaderPending = false;
    if (!mDeleteMap)
        return;
    if (mDeleteMap->get_IsOpen())
        mDeleteMap->Close();
    mDeleteMap->ThrowOut();
}

// The header goes through its own iterator, so the delete map's iterator keeps the
// page of the bit cursor.
void TableStorage_Separate::ReadHeader()
{
    // Starts as zeros, so bytes that Read leaves unfilled count as 0.
    char header[kHeaderSize] = {};
    mHeaderIterator->put_Pos(0);
    mHeaderIterator->Read(header, kHeaderSize);
    const bool swap = mDeleteMap->get_NeedByteSwap();
    mRecordCount = Get<uint32_t>(header, swap);
    mPhysicalCount = Get<uint32_t>(header + 4, swap);
    mReserved = Get<uint64_t>(header + 8, swap);
    mHeaderPending = false;
    CheckHeaderAgainstBits();
}

void TableStorage_Separate::WriteHeader()
{
    char header[kHeaderSize];
    const bool swap = mDeleteMap->get_NeedByteSwap();
    Put(header, mRecordCount, swap);
    Put(header + 4, mPhysicalCount, swap);
    Put(header + 8, mReserved, swap);
    mHeaderIterator->put_Pos(0);
    mHeaderIterator->Write(header, kHeaderSize);
    mHeaderPending = false;
}

void TableStorage_Separate::WritePendingHeader()
{
    if (mHeaderPending && mDeleteMap && mDeleteMap->get_IsOpen())
        WriteHeader();
}

void TableStorage_Separate::CheckHeaderAgainstBits()
{
    // Widened before the multiplication, which would overflow 32 bits from 2^29 bytes on. With 2
    // data bytes there are 16 bits: counts of 10 records in 12 slots pass, while 20 slots, or 13
    // records in 12 slots, are refused.
    const uint64_t bits = uint64_t(mDeleteMap->get_DataLength()) * 8;
    if (mPhysicalCount <= bits && mRecordCount <= mPhysicalCount)
        return;
    String text("header counts do not fit the bit area of table ");
    text << mTable->get_Name();
    LogWarning("Delete map", text.c_str(), true);
    mPhysicalCount = mDeleteMap->Last();
    const smart_ptr<BitSet> existing = mDeleteMap->GetBitSet();
    mRecordCount = existing ? existing->get_Bits_1_Count() : 0;
}

// ---- Records ----

uint32_t TableStorage_Separate::AllocateFreeRecord()
{
    FileOfBits& deleteMap = DeleteMap("TableStorage_Separate::AllocateFreeRecord");
    // Equal counts mean there is no hole: 5 records in 5 slots give id 6 as an append. With 4
    // records in 5 slots the id comes from GetFree.
    if (mRecordCount == mPhysicalCount)
    {
        mAppendPending = true;
        return mPhysicalCount + 1;
    }
    return deleteMap.GetFree();
}

bool TableStorage_Separate::AllocateRecord(uint32_t recId)
{
    DeleteMap("TableStorage_Separate::AllocateRecord");
    if (recId == 0 || Exists(recId))
        return false;
    // With 5 slots, id 9 grows the field storages to 8 and sets the physical count to 8, and
    // OnAddRecord then makes it 9. Id 6 needs the flag alone, and a hole such as 3 leaves the
    // physical count as it is. Id 0 was refused above, so recId - 1 cannot wrap.
    mAppendPending = recId > mPhysicalCount;
    if (recId - 1 > mPhysicalCount)
    {
        ForEachFieldStorage([recId](I_FldStorage& storage) { storage.SetRecordCount(recId - 1); });
        mPhysicalCount = recId - 1;
    }
    return true;
}

void TableStorage_Separate::OnAddRecord(uint32_t recId)
{
    FileOfBits& deleteMap = DeleteMap("TableStorage_Separate::OnAddRecord");
    ++mRecordCount;
    if (mAppendPending)
    {
        ++mPhysicalCount;
        mAppendPending = false;
    }
    mHeaderPending = true;
    deleteMap.Set(recId, true);
}

// Returns the record to stand on afterwards: the next one after a hole is made, the new last one
// after a cut at the end, or 0 when the table is empty.
uint32_t TableStorage_Separate::OnDeleteRecord(uint32_t recId)
{
    FileOfBits& deleteMap = DeleteMap("TableStorage_Separate::OnDeleteRecord");
    if (mRecordCount == 0)
        return 0;
    {
        const smart_ptr<I_TableEx> holder(mTable);
        const uint16_t count = mTable->get_FieldCount();
        for (uint16_t i = 1; i <= count; ++i)
            if (const smart_ptr<I_FieldEx> field = mTable->get_FieldEx(i))
                field->OnDeleteRecord(recId);
    }
    // Cleared after the fields have been told, so their hooks still find the record marked as
    // existing.
    deleteMap.Set(recId, false);
    --mRecordCount;
    uint32_t result;
    if (mRecordCount == 0)
    {
        Truncate(recId);
        result = 0;
    }
    else if (recId == mPhysicalCount)
    {
        Truncate(recId);
        result = mPhysicalCount;
    }
    else
    {
        result = deleteMap.Next();
    }
    mHeaderPending = true;
    return result;
}

void TableStorage_Separate::Truncate(uint32_t recId)
{
    // Prev takes no id but steps from the bit cursor, so nothing that moves the cursor may come
    // between the Set in OnDeleteRecord and this call. With records 1, 2 and 5, deleting 5 gives
    // last = 2, and the physical count becomes 5 - (5 - 2) = 2.
    const uint32_t last = mDeleteMap->Prev();
    ForEachFieldStorage([last](I_FldStorage& storage) { storage.SetRecordCount(last); });
    mDeleteMap->SetItemsCount(last, false);
    mPhysicalCount -= recId - last;
}

void TableStorage_Separate::put_RecordCount(uint32_t count)
{
    FileOfBits& deleteMap = DeleteMap("TableStorage_Separate::put_RecordCount");
    // This call can shrink the table but not grow it; a larger count is ignored.
    if (mPhysicalCount == 0 || mPhysicalCount < count)
        return;
    // The field storages are cut first, while the records past the count still show
    // in the delete map: a BLOB storage frees their segment chains through it.
    uint32_t last = count;
    // The last slot must hold a record, so the cut moves down to one. For records 1, 3 and 8 and a
    // count of 6, last becomes 3 and the record count 2.
    while (last != 0 && !Exists(last))
        --last;
    ForEachFieldStorage([last](I_FldStorage& storage) { storage.SetRecordCount(last); });
    // For a count of 6 the loop below clears ids 7 and 8 and stops at 9, the first id of the next
    // byte; for a count of 8 it makes no pass.
    deleteMap.SetItemsCount(count, false);
    // The last kept byte keeps its bits past the count: they go too.
    for (uint32_t recId = count + 1; recId % 8 != 1; ++recId)
        deleteMap.Set(recId, false);
    mPhysicalCount = last;
    if (count != 0)
    {
        const smart_ptr<BitSet> existing = deleteMap.GetBitSet();
        mRecordCount = existing ? existing->get_Bits_1_Count() : 0;
    }
    else
    {
        mRecordCount = 0;
    }
    WriteHeader();
}

// ---- Navigation ----

bool TableStorage_Separate::Exists(uint32_t recId) const
{
    if (!mDeleteMap || recId == 0 || uint64_t(mDeleteMap->get_DataLength()) * 8 < recId)
        return false;
    char byte = 0;
    // Record 10 lies in byte 16 + 9 / 8 = 17, under mask 9 % 8 = 1.
    mDeleteMap->Read(&byte, uint64_t(kHeaderSize) + (recId - 1) / 8, 1);
    return (static_cast<uint8_t>(byte) & FileOfBits::sMasks[(recId - 1) % 8]) != 0;
}

uint32_t TableStorage_Separate::GoTo(uint32_t recId)
{
    if (!Exists(recId))
        return 0;
    mDeleteMap->MoveTo(recId);
    return recId;
}

bool TableStorage_Separate::get_RecordExists(uint32_t recId) const
{
    return Exists(recId);
}

smart_ptr<BitSet> TableStorage_Separate::SelectAllRecords() const
{
    if (!mDeleteMap)
        return smart_ptr<BitSet>();
    const smart_ptr<BitSet> all = mDeleteMap->GetBitSet();
    // The bit area ends on a whole byte, so 10 slots have room for 16 bits; the limit holds the
    // set to the slots in use.
    if (all)
        all->put_MaxValue(mPhysicalCount);
    return all;
}

smart_ptr<Lock_File> TableStorage_Separate::get_LockFile(bool create)
{
    if (create && !mLockFile)
        if (const smart_ptr<I_File> file = MakeNewFile(kEmbFile_Locks, 0, kStorage_Default, false, false))
            mLockFile = new Lock_File(file);
    return mLockFile;
}

} // namespace qmx
