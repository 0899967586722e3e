// The record storages of a result table over one original table: a selection of the
// original table's RecIDs kept in memory, owning no files.
//
// qmx::TableStorage_Indirect answers what both selections share (no files, result
// table kind, nothing to allocate; RAM files for the indexes of the result's own
// fields). qmx::TableStorage_BitSet (storage kind 3) keeps the selection as a
// BitSet: it answers membership and counts, but does not navigate.
// qmx::TableStorage_ArraySet (storage kind 4) keeps it as an ArraySet of original
// RecIDs in the result's order: the result's record N is entry N (1-based), the
// storage keeps a current position (0 = none), and an entry may repeat. A selection
// given as a BitSet is held as it is until something asks for entries: counting,
// membership, the first record and SelectAllRecords answer from the bits, so that a
// whole-table or searched result that is only aggregated never builds the array.
//
// Nothing here throws: without a selection the operations do nothing and answer 0,
// false or null.
#pragma once

#include <cstdint>

#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "base/sets/ArraySet.h"
#include "engine/interfaces/I_TableStorage.h"

namespace qmx
{

class BitSet;
class Set;

class TableStorage_Indirect : public I_TableStorage, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The owning result table is a back-pointer: no reference is held.
    explicit TableStorage_Indirect(I_TableEx* table) : mTable(table) {}

    // Answers only I_TableStorage (2053).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // I_Storage
    bool get_IsReadOnly() const override { return false; }
    uint64_t get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}

    // I_TableStorage
    uint32_t get_PhysicalRecordCount() const override { return 0; }
    bool get_IsSystem() const override { return false; }
    ETableKind get_TableKind() const override { return kTblResultTable; }
    EStorageType get_StorageType() const override { return kStorage_Default; }
    smart_ptr<I_TableEx> get_Table() const override;
    smart_ptr<Lock_File> get_LockFile(bool) override;
    // A RAM file for the index kinds (5 and 6): a result's indexes live in memory.
    // Null for every other kind.
    smart_ptr<I_File> MakeNewFile(EEmbeddedFileKind kind, uint16_t, EStorageType, bool, bool) override;
    uint32_t AllocateFreeRecord() override { return 0; }
    bool AllocateRecord(uint32_t) override { return false; }

    // The original RecID at a 1-based position; 0 when there is none.
    virtual uint32_t GetOriginalRecID(uint32_t position) = 0;
    virtual uint32_t GetPosition() const = 0;
    // The original RecIDs of up to `count` positions from `position` on, copied to
    // `to`; how many were copied (0 where positions do not name RecIDs).
    virtual uint32_t CopyOriginalRecIDs(uint32_t position, uint32_t count, uint32_t* to) const = 0;
    // The selection, with a new reference; null without one.
    virtual smart_ptr<Set> GetSelection() const = 0;
    virtual smart_ptr<ArraySet> GetSelectionAsArraySet() const = 0;
    virtual uint32_t SetSelection(const smart_ptr<BitSet>& selection) = 0;
    virtual uint32_t SetSelection(const smart_ptr<ArraySet>& selection) = 0;

protected:
    I_TableEx* get_Owner() const { return mTable; }

private:
    I_TableEx* mTable;
};

class TableStorage_BitSet : public TableStorage_Indirect
{
public:
    explicit TableStorage_BitSet(I_TableEx* table);
    ~TableStorage_BitSet() override;

    bool get_Exists() const override { return mSelection != nullptr; }
    bool get_IsOpen() const override { return mSelection != nullptr; }
    // The bytes of the selection's bit array.
    uint64_t get_Size() const override;
    uint32_t get_RecordCount() const override;
    // Drops every RecID above `count`.
    void put_RecordCount(uint32_t count) override;
    void OnAddRecord(uint32_t recId) override;
    // Removes the RecID and answers it.
    uint32_t OnDeleteRecord(uint32_t recId) override;
    // The BitSet storage does not navigate: 0.
    uint32_t First() override { return 0; }
    uint32_t Last() override { return 0; }
    uint32_t Next() override { return 0; }
    uint32_t Prev() override { return 0; }
    uint32_t GoTo(uint32_t) override { return 0; }
    bool get_RecordExists(uint32_t recId) const override;
    // A copy of the selection.
    smart_ptr<BitSet> SelectAllRecords() const override;
    void ReduceSelection(uint32_t, uint32_t) override {}
    void RemoveNotDistinctRecords(smart_ptr<BitSet>) override {}

    uint32_t GetOriginalRecID(uint32_t) override { return 0; }
    uint32_t GetPosition() const override { return 0; }
    uint32_t CopyOriginalRecIDs(uint32_t, uint32_t, uint32_t*) const override { return 0; }
    smart_ptr<Set> GetSelection() const override;
    smart_ptr<ArraySet> GetSelectionAsArraySet() const override;
    // Holds the set itself, not a copy; answers First (0).
    uint32_t SetSelection(const smart_ptr<BitSet>& selection) override;
    uint32_t SetSelection(const smart_ptr<ArraySet>&) override { return 0; }

private:
    smart_ptr<BitSet> mSelection;
};

class TableStorage_ArraySet final : public TableStorage_Indirect
{
public:
    explicit TableStorage_ArraySet(I_TableEx* table);
    ~TableStorage_ArraySet() override;

    // True while no selection is held (the BitSet storage answers the opposite).
    bool get_Exists() const override { return mSelection == nullptr && mBits == nullptr; }
    bool get_IsOpen() const override { return get_Exists(); }
    // The bytes reserved by the array: capacity x 4.
    uint64_t get_Size() const override;
    uint32_t get_RecordCount() const override;
    // Keeps the first min(entries, count) entries with room for `count`; 0 frees the
    // array. The position stays.
    void put_RecordCount(uint32_t count) override;
    // Appends the RecID, which becomes current.
    void OnAddRecord(uint32_t recId) override;
    // Removes the entry at `position`; when that was the last entry the position
    // goes back by one. Answers the current position.
    uint32_t OnDeleteRecord(uint32_t position) override;
    // Each answers the original RecID at the new position, or 0. Next at the end and
    // Prev at the first entry leave the position; GoTo past the end leaves it.
    uint32_t First() override;
    uint32_t Last() override;
    uint32_t Next() override
    {
        const ArraySet* entries = Entries();
        if (!entries || mPosition >= entries->get_Count())
            return 0;
        return entries->get_Begin()[mPosition++];
    }
    uint32_t Prev() override;
    uint32_t GoTo(uint32_t position) override;
    // Whether the array holds the RecID (a value test, not a position test).
    bool get_RecordExists(uint32_t recId) const override;
    // The entries as a BitSet sized to the owner's physical record count (entries
    // beyond it skipped); null without a selection.
    smart_ptr<BitSet> SelectAllRecords() const override;
    // Keeps the entries at positions first .. last (those past the end are not
    // taken); first 0 leaves an empty array. The position stays.
    void ReduceSelection(uint32_t first, uint32_t last) override;
    // Keeps the positions the set holds, in ascending order; none kept drops the
    // selection, all kept changes nothing. The position stays.
    void RemoveNotDistinctRecords(smart_ptr<BitSet> positions) override;

    // Inline, as Next: a walk over a column copy steps through the array with them.
    uint32_t GetOriginalRecID(uint32_t position) override
    {
        const ArraySet* entries = Entries();
        if (!entries || position == 0 || position > entries->get_Count())
            return 0;
        return entries->get_Begin()[position - 1];
    }
    uint32_t GetPosition() const override { return mPosition; }
    uint32_t CopyOriginalRecIDs(uint32_t position, uint32_t count, uint32_t* to) const override;
    // The original RecIDs from `position` on where the array keeps them, `count`
    // lowered to those there; null (count 0) where the position names none. Valid
    // until the selection changes.
    const uint32_t* OriginalRecIDsFrom(uint32_t position, uint32_t& count) const;
    smart_ptr<Set> GetSelection() const override;
    smart_ptr<ArraySet> GetSelectionAsArraySet() const override;
    // The set's RecIDs in ascending order (none for null); First. A set is held
    // itself, not a copy, until the entries are first needed.
    uint32_t SetSelection(const smart_ptr<BitSet>& selection) override;
    // Holds the array itself, not a copy; First.
    uint32_t SetSelection(const smart_ptr<ArraySet>& selection) override;

private:
    // The entries, made from the held BitSet first when one is held.
    ArraySet* Entries() const
    {
        if (mBits)
            MakeEntries();
        return mSelection.get();
    }
    void MakeEntries() const;

    // Without mBits: the selection, null for none. With: null, the entries not made.
    mutable smart_ptr<ArraySet> mSelection;
    // A selection given as a BitSet, and its member count once counted.
    mutable smart_ptr<BitSet> mBits;
    mutable uint32_t mBitsCount = 0;
    mutable bool mBitsCounted = false;
    uint32_t mPosition = 0; // 1-based; 0: none
};

// The entries of `rows` at the positions that `keep` holds, in ascending position
// order: none kept empties `rows` itself (capacity 0) and returns it, all kept
// returns `rows` unchanged, otherwise a new array is returned and `rows` stays.
smart_ptr<ArraySet> Remove_FromArraySet_NotDistinctRecords(const smart_ptr<ArraySet>& rows,
                                                           const smart_ptr<BitSet>& keep);

} // namespace qmx
