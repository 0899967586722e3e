/*
 * Implements table storages that hold a selection of RecIDs instead of records, in two forms. The
 * bit set form works by RecID; the array form keeps an order and a current position counted from
 * 1, and translates positions into original RecIDs. SetSelection installs a selection and moves to
 * its first record. The array form also accepts a bit set: it answers the count, membership and
 * first record from the bits, and MakeEntries turns them into an array when positions are needed.
 * From then on mBits is null and mSelection holds the data.
 */
#include "engine/schema/tables/TableStorage_Indirect.h"

#include <algorithm>

#include "base/io/File_RAM.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/storage/locks/Lock_File.h"
#include "engine/storage/volumes/FilesTableEmb.h"

namespace qmx
{

// ---- What both selections share ----

const INTERFACE_ITEM* TableStorage_Indirect::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_TableStorage, OffsetOf<I_TableStorage>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_TableEx> TableStorage_Indirect::get_Table() const
{
    return smart_ptr<I_TableEx>(mTable);
}

smart_ptr<Lock_File> TableStorage_Indirect::get_LockFile(bool)
{
    return smart_ptr<Lock_File>();
}

smart_ptr<I_File> TableStorage_Indirect::MakeNewFile(EEmbeddedFileKind kind, uint16_t, EStorageType, bool, bool)
{
    // Index files are the one kind served, and they live in RAM whatever storage type or volume is
    // asked for; callers must expect null for other kinds.
    if (kind != kEmbFile_Index && kind != kEmbFile_Index2)
        return smart_ptr<I_File>();
    // Counted as a File_RAM and handed over without a second count, as the table
    // storages do: GCC at -O2 turns AddRef through I_File of an object it knows to
    // be a File_RAM into a call of a pure function.
    smart_ptr<File_RAM> file(new File_RAM);
    return smart_ptr<I_File>(file.detach(), false);
}

// ---- The BitSet selection ----

TableStorage_BitSet::TableStorage_BitSet(I_TableEx* table) : TableStorage_Indirect(table) {}

TableStorage_BitSet::~TableStorage_BitSet() = default;

uint64_t TableStorage_BitSet::get_Size() const
{
    return mSelection ? mSelection->get_BytesInArray() : 0;
}

uint32_t TableStorage_BitSet::get_RecordCount() const
{
    return mSelection ? mSelection->get_Count() : 0;
}

void TableStorage_BitSet::put_RecordCount(uint32_t count)
{
    // The count acts as the highest RecID kept: with a MaxValue of 10 and a count of 3, bits 4 to
    // 10 are cleared.
    if (mSelection && count < mSelection->get_MaxValue())
        mSelection->ClearBits(count + 1, mSelection->get_MaxValue());
}

void TableStorage_BitSet::OnAddRecord(uint32_t recId)
{
    if (!mSelection || recId == 0)
        return;
    // The set must be grown before the append, since its range may end below the new RecID.
    if (recId > mSelection->get_MaxValue())
        mSelection->put_MaxValue(recId);
    mSelection->Append(recId);
}

uint32_t TableStorage_BitSet::OnDeleteRecord(uint32_t recId)
{
    if (mSelection && recId != 0 && recId <= mSelection->get_MaxValue())
        mSelection->Remove(recId);
    return recId;
}

bool TableStorage_BitSet::get_RecordExists(uint32_t recId) const
{
    return mSelection && recId != 0 && recId <= mSelection->get_MaxValue() && mSelection->Include(recId);
}

smart_ptr<BitSet> TableStorage_BitSet::SelectAllRecords() const
{
    // A copy, so the caller can change the result without touching the selection; GetSelection
    // hands out the held set itself.
    return mSelection ? smart_ptr<BitSet>(new BitSet(*mSelection)) : smart_ptr<BitSet>();
}

smart_ptr<Set> TableStorage_BitSet::GetSelection() const
{
    return smart_ptr<Set>(mSelection.get());
}

smart_ptr<ArraySet> TableStorage_BitSet::GetSelectionAsArraySet() const
{
    return smart_ptr<ArraySet>();
}

uint32_t TableStorage_BitSet::SetSelection(const smart_ptr<BitSet>& selection)
{
    // The set is shared, not copied: later OnAddRecord, OnDeleteRecord and put_RecordCount calls
    // change the caller's set as well.
    mSelection = selection;
    return First();
}

// ---- The ArraySet selection ----

TableStorage_ArraySet::TableStorage_ArraySet(I_TableEx* table) : TableStorage_Indirect(table) {}

TableStorage_ArraySet::~TableStorage_ArraySet() = default;

uint64_t TableStorage_ArraySet::get_Size() const
{
    const ArraySet* entries = Entries();
    return entries ? uint64_t(entries->get_Capacity()) * sizeof(uint32_t) : 0;
}

uint32_t TableStorage_ArraySet::get_RecordCount() const
{
    if (mBits)
    {
        // Counting the bits is done once per selection; SetSelection resets mBitsCounted, and
        // without that the count of the previous set would be returned.
        if (!mBitsCounted)
            mBitsCount = mBits->get_Count();
        mBitsCounted = true;
        return mBitsCount;
    }
    return mSelection ? mSelection->get_Count() : 0;
}

void TableStorage_ArraySet::put_RecordCount(uint32_t count)
{
    if (ArraySet* entries = Entries())
        entries->Resize(count);
}

void TableStorage_ArraySet::OnAddRecord(uint32_t recId)
{
    ArraySet* entries = Entries();
    if (!entries)
        return;
    entries->Append(recId);
    mPosition = entries->get_Count();
}

uint32_t TableStorage_ArraySet::OnDeleteRecord(uint32_t position)
{
    ArraySet* entries = Entries();
    if (!entries || position == 0 || position > entries->get_Count())
        return mPosition;
    // Later entries move down by one, so mPosition then names the entry that followed. Removing
    // position 5 of 5 while it is current leaves 4 entries, and mPosition steps back to 4.
    entries->RemoveAt(position, 1);
    if (position > entries->get_Count() && mPosition > 0)
        --mPosition;
    return mPosition;
}

uint32_t TableStorage_ArraySet::CopyOriginalRecIDs(uint32_t position, uint32_t count, uint32_t* to) const
{
    // Passed by reference below and cut to the entries available, so the return value may be less
    // than the count asked for, or 0.
    uint32_t copied = count;
    const uint32_t* from = OriginalRecIDsFrom(position, copied);
    if (from)
        std::copy_n(from, copied, to);
    return copied;
}

const uint32_t* TableStorage_ArraySet::OriginalRecIDsFrom(uint32_t position, uint32_t& count) const
{
    const ArraySet* entries = Entries();
    const uint32_t held = entries ? entries->get_Count() : 0;
    // This test also protects the subtraction below, which would wrap around for a position well
    // past the end.
    if (position == 0 || position > held)
    {
        count = 0;
        return nullptr;
    }
    // With 10 entries held, position 8 and a count of 5 give 3 entries, starting at index 7.
    count = std::min(count, held - position + 1);
    return entries->get_Begin() + (position - 1);
}

uint32_t TableStorage_ArraySet::First()
{
    if (mBits)
    {
        // Finding the first member directly avoids building the array for a caller that reads a
        // single record.
        const uint32_t first = mBits->FindMemberFrom(1);
        mPosition = first == 0 ? 0 : 1;
        return first;
    }
    mPosition = get_RecordCount() == 0 ? 0 : 1;
    return GetOriginalRecID(mPosition);
}

uint32_t TableStorage_ArraySet::Last()
{
    mPosition = get_RecordCount();
    return GetOriginalRecID(mPosition);
}

uint32_t TableStorage_ArraySet::Prev()
{
    // At the first entry the position stays where it is; 0 tells the caller there is nothing
    // before it.
    if (mPosition <= 1)
        return 0;
    return GetOriginalRecID(--mPosition);
}

uint32_t TableStorage_ArraySet::GoTo(uint32_t position)
{
    // The position moves only after the lookup succeeds, so a failed GoTo keeps the current
    // record.
    const uint32_t recId = GetOriginalRecID(position);
    if (recId != 0)
        mPosition = position;
    return recId;
}

bool TableStorage_ArraySet::get_RecordExists(uint32_t recId) const
{
    if (mBits)
        return mBits->Include(recId);
    return mSelection && mSelection->FindIndex(recId, 0, 0) != 0;
}

smart_ptr<BitSet> TableStorage_ArraySet::SelectAllRecords() const
{
    const I_TableEx* owner = get_Owner();
    const uint32_t size = owner ? owner->get_PhysicalRecordCount() : 0;
    // Held bits of the owner's size are the answer as they are; any other size
    // goes through the entries, which drop the RecIDs past it.
    if (mBits && mBits->get_MaxValue() == size)
        return smart_ptr<BitSet>(new BitSet(*mBits));
    const ArraySet* entries = Entries();
    if (!entries)
        return smart_ptr<BitSet>();
    return smart_ptr<BitSet>(new BitSet(size, smart_ptr<const ArraySet>(entries)));
}

void TableStorage_ArraySet::ReduceSelection(uint32_t first, uint32_t last)
{
    const ArraySet* entries = Entries();
    if (!entries)
        return;
    const uint32_t count = entries->get_Count();
    // Both bounds are positions and inclusive. With 4 entries, 3 to 5 becomes 3 to 4 and keeps
    // two; a first of 0 or one past the last leaves an empty selection.
    if (last > count)
        last = count;
    const uint32_t taken = first == 0 || first > last ? 0 : last - first + 1;
    const smart_ptr<ArraySet> reduced(new ArraySet(taken));
    if (taken != 0)
        reduced->AppendItems(entries->get_Begin() + first - 1, taken);
    // Replaced after the copy, because entries points into the old selection until then.
    mSelection = reduced;
}

void TableStorage_ArraySet::RemoveNotDistinctRecords(smart_ptr<BitSet> positions)
{
    const ArraySet* entries = Entries();
    if (!entries)
        return;
    // The set holds positions to keep, not RecIDs. Null or empty drops the selection altogether,
    // and a full count leaves it untouched.
    const uint32_t kept = positions ? positions->get_Count() : 0;
    if (kept == 0)
        mSelection = nullptr;
    else if (kept != entries->get_Count())
        mSelection = Remove_FromArraySet_NotDistinctRecords(mSelection, positions);
}

smart_ptr<Set> TableStorage_ArraySet::GetSelection() const
{
    return smart_ptr<Set>(Entries());
}

smart_ptr<ArraySet> TableStorage_ArraySet::GetSelectionAsArraySet() const
{
    // Called for its effect: held bits must have become mSelection before it is returned.
    Entries();
    return mSelection;
}

uint32_t TableStorage_ArraySet::SetSelection(const smart_ptr<BitSet>& selection)
{
    mBits = nullptr;
    if (selection)
    {
        mSelection = nullptr;
        mBits = selection;
        mBitsCounted = false;
    }
    else
    {
        // A null bit set means an empty selection, not a missing one, so records can still be
        // appended to it.
        mSelection = smart_ptr<ArraySet>(new ArraySet(0));
        mSelection->put_IsSorted(true);
    }
    return First();
}

uint32_t TableStorage_ArraySet::SetSelection(const smart_ptr<ArraySet>& selection)
{
    mBits = nullptr;
    mSelection = selection;
    return First();
}

void TableStorage_ArraySet::MakeEntries() const
{
    // Needs mBits to be set. Entries come out in ascending RecID order, which is why the array can
    // be marked as sorted.
    mSelection = smart_ptr<ArraySet>(new ArraySet(*mBits, 0xFFFFFFFF));
    mSelection->put_IsSorted(true);
    mBits = nullptr;
}

// The result may be the same object as rows: it is emptied in place when nothing is kept and
// returned unchanged when everything is. Otherwise a new array is built and rows stays as it was;
// rows 7, 3, 9 with positions 1 and 3 give 7, 9.
smart_ptr<ArraySet> Remove_FromArraySet_NotDistinctRecords(const smart_ptr<ArraySet>& rows,
                                                           const smart_ptr<BitSet>& keep)
{
    const uint32_t kept = keep ? keep->get_Count() : 0;
    const uint32_t count = rows->get_Count();
    if (kept == 0)
    {
        rows->Resize(0);
        return rows;
    }
    if (kept == count)
        return rows;
    const smart_ptr<ArraySet> result(new ArraySet(kept));
    const smart_ptr<SetIterator> it = keep->get_Iterator();
    for (uint32_t position = it->FirstItem(); position != 0; position = it->NextItem())
    {
        // Positions past the end of rows are skipped, so the result can be shorter than kept.
        if (position <= count)
            result->Append(rows->get_Begin()[position - 1]);
    }
    return result;
}

} // namespace qmx
