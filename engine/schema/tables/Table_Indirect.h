// qmx::Table_Indirect: the result table of a SELECT or of an internal search. It owns
// no data: it stands over a selection of the records of its original table (storage
// kinds 3 and 4, a selection storage of original RecIDs) or over the rows of a join
// table's join storage (kind 5). Its fields are clones of the original's fields,
// sharing their per-field storages, or calculated fields over expressions.
//
// A result is read by position: position p (1 .. record count) is the p-th record in
// the result's current order. Over one table get_RecID answers the original RecID
// of the current position, while put_RecID and put_Position take a position.
//
// Record changes go to the original table; record locks are held there. The
// original's in-use counter is raised once by the constructor and lowered once, by
// DropOriginalTable or by the destructor.
//
// A result whose original table was dropped answers an empty name, no records and
// false to navigation; its record changes throw xTableError
// ERR_TABLE_RECORD_NOT_FOUND (0x70504).
//
// Over a join the positions are the rows of the join storage, or, after a Sort, the
// entries of the join order (the rows in sort order); the join storage itself takes
// that order at the next LIMIT or DropRecord. DISTINCT leaves the join storage in
// its sort order. Record changes go to the join table, which is read-only: an
// update or a deletion there is refused with xFeatureError
// ERR_FEATURE_NOT_SUPPORTED (0xA000), AddRecord adds nothing and answers 0.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/Array.h"
#include "engine/interfaces/I_TableQuery.h"
#include "engine/schema/tables/Table.h"

namespace qmx
{

class ArraySet;
class ResultColumnCopy;
class Encryptable_Imp;
class I_Index;
class I_ENode;
class Node_Explain;
class I_TableQuery;
class SortOrder;
class TableStorage_Indirect;
class TableStorage_Join_Array;

class Table_Indirect final : public Table
{
public:
    using StringArray = ArrayOfClasses<String>;
    using ENodeArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

    Table_Indirect(smart_ptr<I_TableEx> original, const UChar* name, int32_t id, uint32_t storageKind,
                   smart_ptr<SortOrder> orderBy);
    ~Table_Indirect() override;

    // ---- I_Table / I_TableEx ----
    // The original table's name; empty without one.
    const String& get_Name() const override;
    bool get_IsTemporary() const override;
    uint32_t get_PhysicalRecordCount() const override;
    uint32_t get_RecID() const override;
    bool put_RecID(uint32_t position) override;
    bool put_RecID_ex(uint32_t position, smart_ptr<FieldExArray>) override { return put_RecID(position); }
    // A real field of the original table, whose clone is appended here and returned.
    smart_ptr<I_Field> CreateField(const String& name, uint32_t type, uint16_t flags,
                                   smart_ptr<const I_PropertyContainer> properties) override;
    // Drops, through the original table, the field that owns the clone's storage when
    // it is an original field; the column itself only leaves this table.
    void DropField(smart_ptr<I_Field> field) override;
    // Nothing is converted: the field itself.
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, uint32_t, uint16_t,
                                    smart_ptr<const I_PropertyContainer>) override
    {
        return field;
    }
    void SetBlank(EValueAccess access) override;
    // The new original record joins the selection at its end and becomes current; 0
    // over a join. A failure of the original's AddRecord leaves its fields clean.
    uint32_t AddRecord() override;
    // Position 0: the current record.
    void DeleteRecord(uint32_t position) override;
    void UpdateRecord(uint32_t position) override;
    // With a set: original RecIDs. Without: every selected record.
    void DeleteAllRecords(smart_ptr<Set> records) override;
    // With a set: positions of the result. Without: every selected record.
    void UpdateAllRecords(smart_ptr<Set> records) override;
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;
    // The selection (every selected record for null) ordered by `order`; a null or
    // empty order becomes ascending by every field (and a caller's empty order comes
    // back filled). Over one table the result takes that order.
    smart_ptr<ArraySet> Sort(smart_ptr<Set> records, smart_ptr<SortOrder> order) override;
    using Table::Sort;
    void OnDatabaseDestroy() override;
    // The field arrays are not used: the whole current record is read.
    bool FirstRecord_ex(smart_ptr<FieldExArray>) override { return FirstRecord(); }
    bool LastRecord_ex(smart_ptr<FieldExArray>) override { return LastRecord(); }
    bool NextRecord_ex(smart_ptr<FieldExArray>) override { return NextRecord(); }
    bool PrevRecord_ex(smart_ptr<FieldExArray>) override { return PrevRecord(); }

    // ---- Record locks: held by the original table ----
    // The records the calculated columns reach are locked first, then the records in
    // the original (null: every selected record); the first refusal is answered.
    std::unique_ptr<LockConflict> LockSet(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner,
                                          bool pointed) override;
    bool UnlockSet(const smart_ptr<Set>& records, uint16_t owner, bool pointed) override;
    uint8_t get_LockType(uint32_t recId) const override;
    std::unique_ptr<LockConflict> LockRecord(uint32_t recId, uint8_t kind, uint16_t owner) override;
    bool UnlockRecord(uint32_t recId, uint16_t owner) override;
    bool CanModifyRecord(uint32_t recId) override;
    smart_ptr<Set> get_Locked_Set(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner) override;

    // ---- Fields ----
    // ERR_FIELD_NOT_FOUND (0x8050B, the name) when the original has no such field.
    void AppendField(const String& name, const UChar* newName);
    // Over a join every field of the join table that shares the field's storage
    // (and, with a join column index, reads that joined table) is appended.
    void AppendField(smart_ptr<I_Field> field, const UChar* newName, uint32_t joinColumnIndex);
    // A calculated column over the expression; nothing for an expression without a
    // field type. ERR_FIELD_NAME_NOT_UNIQUE (0x80501) for a name the result has.
    void AppendField(smart_ptr<I_ENode> expression, const String& name);
    // Without a list every original field under its own name; the first missing
    // name ends the list, the columns before it stay.
    void AppendFields(smart_ptr<StringArray> names);
    void AppendFields(smart_ptr<ENodeArray> expressions);
    void AppendAllOriginalFields();
    smart_ptr<I_Field> CloneAndAppendField(smart_ptr<I_Field> field, const UChar* newName);
    // Removes the last `count` columns (hidden sort columns); a calculated one stays
    // among the method fields.
    void Remove_N_Last_Fields(uint16_t count);
    // Whether the field that owns the column's storage belongs to the original table
    // (always over a join).
    bool IsOriginalField(const smart_ptr<I_FieldEx>& field) const;
    // Reading a record only copies stored values: no column is calculated (nothing
    // is evaluated, so nothing can fail or act), and the original table is no
    // encryption root (its key check cannot refuse).
    bool get_ReadsOnlyStoredValues() const;

    // ---- Selection ----
    // Whether the result holds every record of its one original table once, in
    // RecID order, and nothing else: no WHERE, no DISTINCT, no other order, no
    // record left out. Only then may a search of the original (its indexes answer
    // original RecIDs) stand for a search of the result; any other result is read
    // through a copy of its rows where it takes a table's place.
    bool get_HoldsOriginalAsIs() const;
    // The result stands over the rows of a join's storage.
    bool get_IsOverJoin() const { return mJoin; }
    void put_Where(smart_ptr<I_ENode> where, smart_ptr<Node_Explain> explain);
    const smart_ptr<I_ENode>& get_Where() const { return mWhere; }
    // The query's records (every original record without a WHERE) in RecID order.
    void Refresh(smart_ptr<Node_Explain> explain);
    // Tells Refresh that a Sort of its whole selection follows before anything
    // changes: Refresh then keeps the selection's order in an index, where one gives
    // it, so that the Sort can take that order instead of sorting.
    // Without, what Refresh kept is forgotten.
    void put_SortFollows(bool follows);
    using Table::Refresh;
    void put_Distinct(bool distinct);
    bool get_Distinct() const { return mDistinct; }
    bool get_SortedByDistinct() const { return mSortedByDistinct; }
    // Keeps one record of each set that agree in every column: the lowest original
    // RecID; the selection is left in the comparison's order.
    void RefreshDistinct();
    smart_ptr<SortOrder> MakeSortOrderForDistinct();
    // ERR_FIELD_NOT_FOUND (0x8050B, the column number) for a column the result lacks.
    void AddOrderByFields(const smart_ptr<SortOrder>& order);
    void AddFieldsToOrderBy(const smart_ptr<SortOrder>& order, bool indexed);
    void put_OrderBy(smart_ptr<SortOrder> order) { mOrderBy = order; }
    const smart_ptr<SortOrder>& get_OrderBy() const { return mOrderBy; }
    // Keeps the positions skip + 1 .. skip + count; count 0, or a skip at or past the
    // end, leaves no record. The first kept record becomes current.
    void ReduceSelection(uint32_t count, uint32_t skip);
    void ReduceSelection_ArraySet(uint32_t first, uint32_t last);
    // Removes the current record from the selection only (unlocking it for a non-zero
    // owner); the record that follows becomes current.
    void DropRecord(uint16_t lockOwner);

    // ---- Positions and conversions ----
    uint32_t get_Position() const;
    bool put_Position(uint32_t position);
    // Over a join the RecIDs that joined table `joinedTable` (1-based) has in the
    // rows, as a set of that table; null over one table.
    smart_ptr<BitSet> ToBitSet(uint32_t joinedTable) const;
    // The selected original RecIDs in result order; null over a join.
    smart_ptr<ArraySet> ToArraySet() const;

    // ---- Original table ----
    // Drops a temporary original table through the database; any other is left.
    void DropOriginalTable();
    const smart_ptr<I_TableEx>& get_OriginalTable() const { return mOriginal; }

    // ---- Helpers of the record changes ----
    // Each column that is not calculated (and, with onlyDirty, is dirty) puts its
    // value into the original field owning its storage; with onlyDirty that field
    // first reads `recId`.
    void CopyValues(bool onlyDirty, uint32_t recId);
    void ClearOriginalDirtyFlags();
    // Columns over a cloned RecID take `recId`; every column becomes clean.
    void AssignRecID(uint32_t recId);
    void ReEvaluateIndirectMethods(uint32_t recId);

private:
    // The original's key check, the current record's read, this table's key check.
    void ReadCurrent();
    // The current record takes the original RecID (or row) and, when not 0, reads it.
    bool TakeRecord(uint32_t recId);
    // Over a selection, the records of the positions ahead are announced to the
    // fields (I_FieldEx::PrefetchValues): a walk in another order than the RecIDs',
    // as an index gives it, then finds their values in the processor's cache.
    // FirstRecord announces positions 2 .. 2 x kPrefetchBatch - 1; then every
    // kPrefetchBatch-th NextRecord the kPrefetchBatch positions from a batch on.
    void PrefetchFirst();
    void PrefetchNext();
    void PrefetchRecords(uint32_t position, uint32_t count);
    static constexpr uint32_t kPrefetchBatch = 8;
    // A walk over a selection that has gone kRowsBeforeCopy steps past FirstRecord
    // copies the columns' values of the records of the current position and those
    // ahead, when at least kMinCopiedRows are left (ResultColumnCopy); the next steps
    // read the copy while it holds, announcing the records ahead to it. One try per walk: a copy that stops holding is dropped, and the walk
    // goes on reading the columns.
    void CopyColumnsAhead();
    // The selection's current record read from the copy; false, reading nothing,
    // where the copy does not hold it.
    bool ReadCurrentFromCopy(uint32_t recId);
    static constexpr uint32_t kRowsBeforeCopy = 256;
    static constexpr uint32_t kMinCopiedRows = 4096;
    // NextRecord over the selection, of its own class or of the class it is known to be.
    template <class Selection> bool NextInSelection(Selection& selection);
    // The original RecID (or row) of a position; 0 when there is none.
    uint32_t RecordAt(uint32_t position) const;
    // The RecID (or row) of a position for a record change (0: the current record);
    // 0 throws ERR_TABLE_RECORD_NOT_FOUND.
    uint32_t ChangedRecord(uint32_t position) const;
    // Over a join: the rows at the positions of the set.
    smart_ptr<BitSet> RowsAt(const smart_ptr<Set>& positions) const;
    // The join storage keeps the rows of the join order, in that order; the join
    // order is dropped.
    void InstallJoinOrder();
    void CheckWritable() const;
    void ClearAllDirtyFlags();
    smart_ptr<BitSet> SelectedRecords() const;
    // The set of a lock operation: null means every selected record (over one table).
    smart_ptr<Set> LockedSet(const smart_ptr<Set>& records) const;
    // The selection that Refresh made, sorted as a sorter would sort it by `order`,
    // taken from the index of the first key's field without a sort; null where that
    // index cannot give the order (Table_Indirect_IndexOrder.cpp).
    smart_ptr<ArraySet> SortedByIndex(const SortOrder& order) const;
    // The selection Refresh made, still current, in the order of the index of `key`
    // (equal values by ascending RecID); null where Refresh did not keep it.
    smart_ptr<ArraySet> RefreshedInIndexOrder(const I_FieldEx& key, I_Index& index) const;
    void ForgetRefreshedSelection();

    smart_ptr<I_TableEx> mOriginal;
    // The original table's encryption part: no reference is held.
    const Encryptable_Imp* mEncryptionView = nullptr;
    smart_ptr<TableStorage_Indirect> mSelection;
    smart_ptr<TableStorage_Join_Array> mJoinStorage;
    smart_ptr<I_ENode> mWhere;
    smart_ptr<I_TableQuery> mQuery;
    bool mDistinct = false;
    bool mSortedByDistinct = false;
    bool mJoin = false;
    smart_ptr<ArraySet> mJoinOrder;
    uint32_t mJoinPosition = 0;
    smart_ptr<SortOrder> mOrderBy;
    // The selection as Refresh set it, while no other replaced it: every record of
    // the original (mSelectsAll), or the answer of one index search, which
    // mIndexOrder then holds in index order.
    smart_ptr<Set> mRefreshedSelection;
    bool mSortFollows = false;
    uint32_t mPrefetchCountdown = 0; // NextRecord calls before the next announcement
    uint32_t mCopyCountdown = 0;     // NextRecord calls before the copy is tried; 0: not in this walk
    std::unique_ptr<ResultColumnCopy> mColumnCopy;
    bool mSelectsAll = false;
    IndexOrderedAnswer mIndexOrder;
};

} // namespace qmx
