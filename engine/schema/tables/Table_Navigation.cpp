// Record locks, navigation, sorting, record sets and flushing of a qmx::Table: the
// operations on records that change no record.
//
// Lock file: one 32-bit lock word per record slot, the word of RecID n at byte
// 4 × (n − 1), made zero-filled (every record free) by the first lock operation in
// the temporary volume (in RAM for a RAM table); it lives until the storage closes.
#include "engine/schema/tables/Table.h"

#include <algorithm>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "engine/expr/I_ENode.h"
#include "engine/index/sorting/I_TableSorter.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/index/sorting/TableSorter.h"
#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/interfaces/I_DatabaseVolumes.h"
#include "engine/schema/fields/Method_SQL.h"
#include "engine/storage/locks/Lock_File.h"

namespace qmx
{

namespace
{

// What FillBy writes at once: its count is 32-bit while a lock file of 2^32 − 1
// record slots is 16 GiB long.
constexpr uint64_t kLockFillStep = 0x40000000;

// Calls step(tree, set) with the compiled SQL expression of each calculated field
// in turn, a null set first made every record of the table; a field whose method
// is not SQL is passed over. The walk ends when a step answers false, or at an SQL
// method that is not compiled.
template <class Step>
void ForEachPointingTree(const FieldExArray& methods, const Table& table, smart_ptr<Set> set, Step step)
{
    for (uint32_t i = 1; i <= methods.get_Count(); ++i)
    {
        const smart_ptr<I_Method> method = methods.get_ItemAt(i)->get_Method();
        const Method_SQL* sql = dynamic_cast<const Method_SQL*>(method.get());
        if (!sql)
            continue;
        if (!sql->get_Tree())
            return;
        if (!set)
            set = table.SelectAllRecords();
        if (!step(*sql->get_Tree(), set))
            return;
    }
}

} // namespace

// ---- The lock file ----

void Table::MakeCreateLock()
{
    if (!mStorage)
        return;
    const smart_ptr<Lock_File> file = mStorage->get_LockFile(true);
    if (!file)
        return;
    file->Create();
    const uint64_t length = uint64_t(4) * get_PhysicalRecordCount();
    file->put_Length(length, true);
    for (uint64_t at = 0; at < length; at += kLockFillStep)
        file->FillBy(at, static_cast<uint32_t>(std::min(kLockFillStep, length - at)), 0);
    mLocker.put_LockFile(file);
    mLocker.put_Table(this);
}

// ---- Single records ----

uint8_t Table::get_LockType(uint32_t recId) const
{
    if (!mLocker.get_LockFile())
        return 0;
    return static_cast<uint8_t>(mLocker.get_LockType(recId));
}

std::unique_ptr<LockConflict> Table::LockRecord(uint32_t recId, uint8_t kind, uint16_t owner)
{
    if (!mLocker.get_LockFile())
        MakeCreateLock();
    mStatistics.Increment(Table_Statistics::kLockRecord);
    return mLocker.LockRecord(recId, kind, owner);
}

bool Table::UnlockRecord(uint32_t recId, uint16_t owner)
{
    if (!mLocker.get_LockFile())
        MakeCreateLock();
    mStatistics.Increment(Table_Statistics::kUnlockRecord);
    return mLocker.UnlockRecord(recId, owner);
}

bool Table::CanModifyRecord(uint32_t recId)
{
    if (!mLocker.get_LockFile())
        MakeCreateLock();
    return mLocker.CanModifyRecord(recId);
}

// ---- Record sets ----

smart_ptr<Set> Table::get_Locked_Set(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner)
{
    if (!mLocker.get_LockFile())
        return smart_ptr<Set>();
    return mLocker.get_Locked_Set(records ? records : smart_ptr<Set>(SelectAllRecords()), kind, owner);
}

std::unique_ptr<LockConflict> Table::LockSet(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner, bool pointed)
{
    if (!mLocker.get_LockFile())
        MakeCreateLock();
    const smart_ptr<Set> set = records ? records : smart_ptr<Set>(SelectAllRecords());
    std::unique_ptr<LockConflict> conflict;
    if (pointed)
        conflict = Lock_PointedSet(set, kind, owner);
    mStatistics.Increment(Table_Statistics::kLockSet);
    if (conflict)
        return conflict;
    return mLocker.LockSet(set, kind, owner);
}

bool Table::UnlockSet(const smart_ptr<Set>& records, uint16_t owner, bool pointed)
{
    if (!mLocker.get_LockFile())
        MakeCreateLock();
    const smart_ptr<Set> set = records ? records : smart_ptr<Set>(SelectAllRecords());
    const bool pointedUnlocked = !pointed || Unlock_PointedSet(set, owner);
    mStatistics.Increment(Table_Statistics::kUnlockSet);
    return pointedUnlocked && mLocker.UnlockSet(set, owner);
}

std::unique_ptr<LockConflict> Table::Lock_PointedSet(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner)
{
    std::unique_ptr<LockConflict> conflict;
    ForEachPointingTree(*mMethodFields, *this, records,
                        [&](I_ENode& tree, const smart_ptr<Set>& set)
                        {
                            conflict.reset(tree.Lock_PointedTable(set, kind, owner));
                            return !conflict;
                        });
    return conflict;
}

bool Table::Unlock_PointedSet(const smart_ptr<Set>& records, uint16_t owner)
{
    bool unlocked = true;
    ForEachPointingTree(*mMethodFields, *this, records,
                        [&](I_ENode& tree, const smart_ptr<Set>& set)
                        {
                            unlocked = tree.Unlock_PointedSet(set, owner);
                            return unlocked;
                        });
    return unlocked;
}

// ---- Navigation ----

bool Table::FirstRecord()
{
    return _FirstRecord(smart_ptr<FieldExArray>());
}
bool Table::LastRecord()
{
    return _LastRecord(smart_ptr<FieldExArray>());
}
bool Table::NextRecord()
{
    return _NextRecord(smart_ptr<FieldExArray>());
}
bool Table::PrevRecord()
{
    return _PrevRecord(smart_ptr<FieldExArray>());
}

bool Table::_FirstRecord(const smart_ptr<FieldExArray>& fields)
{
    if (!mStorage || !mRecord)
        return false;
    if (get_RecordCount() == 0)
    {
        mRecord->put_RecID(0);
        return false;
    }
    const uint32_t recId = mStorage->First();
    if (recId == 0)
        return false;
    mRecord->put_RecID(recId);
    ReadRecord(fields);
    return true;
}

bool Table::_LastRecord(const smart_ptr<FieldExArray>& fields)
{
    if (!mStorage || !mRecord)
        return false;
    if (get_RecordCount() == 0)
    {
        mRecord->put_RecID(0);
        return false;
    }
    const uint32_t recId = mStorage->Last();
    if (recId == 0)
        return false;
    mRecord->put_RecID(recId);
    ReadRecord(fields);
    return true;
}

bool Table::_NextRecord(const smart_ptr<FieldExArray>& fields)
{
    if (!mStorage || !mRecord)
        return false;
    const uint32_t current = mRecord->get_RecID();
    if (current == 0 || current == get_PhysicalRecordCount())
        return false;
    const uint32_t recId = mStorage->Next();
    if (recId == 0)
        return false;
    mRecord->put_RecID(recId);
    ReadRecord(fields);
    return true;
}

bool Table::_PrevRecord(const smart_ptr<FieldExArray>& fields)
{
    if (!mStorage || !mRecord)
        return false;
    const uint32_t current = mRecord->get_RecID();
    if (current <= 1)
        return false;
    const uint32_t recId = mStorage->Prev();
    if (recId == 0)
        return false;
    mRecord->put_RecID(recId);
    ReadRecord(fields);
    return true;
}

// ---- Record sets, sorting ----

smart_ptr<BitSet> Table::AdoptSet(const smart_ptr<Set>& records) const
{
    if (BitSet* bits = dynamic_cast<BitSet*>(records.get()))
        return smart_ptr<BitSet>(bits);
    if (const ArraySet* ids = dynamic_cast<const ArraySet*>(records.get()))
        return smart_ptr<BitSet>(new BitSet(get_PhysicalRecordCount(), smart_ptr<const ArraySet>(ids)));
    if (!records)
        return SelectAllRecords();
    // Another kind of set still names only its own records: taking every record of
    // the table for it would delete or change records the caller did not name.
    const uint32_t count = get_PhysicalRecordCount();
    const smart_ptr<BitSet> bits(new BitSet(count));
    const smart_ptr<SetIterator> ids = records->get_Iterator();
    for (uint32_t recId = ids->FirstItem(); recId != 0; recId = ids->NextItem())
        if (recId <= count)
            bits->Append(recId);
    return bits;
}

smart_ptr<ArraySet> Table::Sort(smart_ptr<Set> records, smart_ptr<SortOrder> order)
{
    if (!records)
        records = SelectAllRecords();
    const smart_ptr<I_TableSorter> sorter(CreateSorter(smart_ptr<I_Table>(this), records, order, false));
    sorter->Sort();
    smart_ptr<ArraySet> result = sorter->MakeResult();
    mStatistics.Increment(Table_Statistics::kSort);
    return result;
}

smart_ptr<ArraySet> Table::Sort(smart_ptr<Set> records, smart_ptr<I_Field> field, bool ascending)
{
    const smart_ptr<SortOrder> order(new SortOrder(1));
    order->AddItem(new SortItem(field.get(), 0, ascending ? kOrderAscending : kOrderDescending));
    return Sort(records, order);
}

// ---- Flushing ----

void Table::Flush()
{
    if (mStorage)
        mStorage->Flush();
    const smart_ptr<I_DatabaseStorage> storage = mDatabase ? mDatabase->get_Storage() : smart_ptr<I_DatabaseStorage>();
    if (I_DatabaseVolumes* volumes = dynamic_cast<I_DatabaseVolumes*>(storage.get()))
        volumes->FlushVolumes();
    mStatistics.Increment(Table_Statistics::kFlush);
}

} // namespace qmx
