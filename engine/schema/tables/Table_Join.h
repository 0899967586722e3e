// qmx::Table_Join: a join of N tables seen as a table. Its records are the rows of
// its join storage: RecID r is row r, and the current record (a Record_Join for
// storage kind 5) reads the field values of row r from the joined tables. The table
// has no storage until the join builder hands it one (put_Storage).
//
// The join table is read-only. Changes of structure are ignored (CreateField gives
// null, DropField and ConvertField change nothing, SetBlank does nothing) and
// AddRecord adds nothing and answers 0. Changes of records that it cannot carry out
// are refused with xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000): "Delete record
// using join-table" for DeleteRecord and both DeleteAllRecords, "Update record
// using join-table" for UpdateRecord and both UpdateAllRecords. Its fields share
// the per-field storages of the joined tables, so a write through them would land
// in the joined tables' records whose RecIDs equal the row numbers.
//
// Locks are taken on the records of the joined tables, row by row: a record that
// consecutive rows share in a column is locked (and unlocked) once. When a record
// cannot be locked, every lock the same call took is given back and the refusal is
// answered. The join table keeps no lock state of its own; the locking operations
// move the join storage's row cursor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/schema/tables/Table.h"

namespace qmx
{

class TableStorage_Join;

class Table_Join : public Table
{
public:
    // Table kind kTblResultTable, storage type kStorage_RAM; no storage yet.
    Table_Join(I_DatabaseEx* database, const String& name, int32_t id, uint32_t storageKind);
    ~Table_Join() override;

    // The storage seen as a join storage; null when the storage is not one.
    const smart_ptr<TableStorage_Join>& get_JoinStorage() const { return mJoinStorage; }

    // ---- Structure: ignored ----
    smart_ptr<I_Field> CreateField(const String&, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>) override
    {
        return nullptr;
    }
    void DropField(smart_ptr<I_Field>) override {}
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, uint32_t, uint16_t,
                                    smart_ptr<const I_PropertyContainer>) override
    {
        return field;
    }

    // ---- Records: read-only ----
    void SetBlank(EValueAccess) override {}
    uint32_t AddRecord() override { return 0; }
    void DeleteRecord(uint32_t recId) override;
    void UpdateRecord(uint32_t recId) override;
    void DeleteAllRecords(smart_ptr<Set> records) override;
    void UpdateAllRecords(smart_ptr<Set> records) override;

    // Every row of the join ordered by `order` (a join sorter over the whole table);
    // the set is not used.
    smart_ptr<ArraySet> Sort(smart_ptr<Set> records, smart_ptr<SortOrder> order) override;
    using Table::Sort;

    // Also keeps the storage as the join storage when it is one, and hands it to a
    // Record_Join current record.
    void put_Storage(smart_ptr<I_TableStorage> storage) override;

    // ---- Locks: on the records of the joined tables ----
    // Nothing is locked and the result is empty when `recId` is no row.
    std::unique_ptr<LockConflict> LockRecord(uint32_t recId, uint8_t kind, uint16_t owner) override;
    // False when `recId` is no row; else the answer of the last unlock made.
    bool UnlockRecord(uint32_t recId, uint16_t owner) override;
    // The lock the first joined table reports for the row's first RecID; 0 for no row.
    uint8_t get_LockType(uint32_t recId) const override;
    bool CanModifyRecord(uint32_t) override { return false; }
    smart_ptr<Set> get_Locked_Set(const smart_ptr<Set>&, uint8_t, uint16_t) override { return nullptr; }
    // The rows of the set in its order (null: every row); RecIDs that are no rows
    // are skipped. The last argument is not used.
    std::unique_ptr<LockConflict> LockSet(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner,
                                          bool pointed) override;
    // The answer for the last RecID of the set (false when it is no row).
    bool UnlockSet(const smart_ptr<Set>& records, uint16_t owner, bool pointed) override;

    // One row of `count` RecIDs: each non-zero RecID that differs from the previous
    // row's in its column (every one without a previous row) is locked in its
    // joined table. On a refusal the locks this call took are given back.
    std::unique_ptr<LockConflict> LockRecords(const uint32_t* row, uint8_t kind, uint16_t owner, uint32_t count,
                                              const uint32_t* previous);
    // The same skipping; the answer of the last unlock made, false when none was.
    bool UnlockRecords(const uint32_t* row, uint16_t owner, uint32_t count, const uint32_t* previous);
    // Every row, first to last; on a refusal the rows before are unlocked again.
    std::unique_ptr<LockConflict> LockAllRecords(uint8_t kind, uint16_t owner);
    // The answer for the last row; false without rows.
    bool UnlockAllRecords(uint16_t owner);
    // Each joined table in turn locks the set of its records in the join (its
    // LockSet with `pointed`); when one refuses, the tables before unlock theirs.
    std::unique_ptr<LockConflict> LockSet_TableByTable(uint8_t kind, uint16_t owner, bool pointed);
    // Joined tables `count` down to 1 unlock their records in the join; the answer
    // of the last unlock, true for a count of 0.
    bool UnlockSet_TableByTable(uint16_t owner, bool pointed, uint32_t count);

private:
    struct TakenLock;
    using TableRow = std::vector<smart_ptr<I_TableEx>>;

    // The joined table of every column, null where the list names none.
    TableRow JoinedTables() const;
    // LockRecords that notes each lock it takes in `taken`.
    std::unique_ptr<LockConflict> LockRow(const TableRow& tables, const uint32_t* row, uint8_t kind, uint16_t owner,
                                          uint32_t count, const uint32_t* previous, std::vector<TakenLock>& taken);
    // Unlocks what `taken` notes, the last lock first.
    static void GiveBack(const TableRow& tables, const std::vector<TakenLock>& taken, uint16_t owner);
    // The rows that `next` names (next(true) the first, then next(false), 0 ends),
    // locked in turn, or none.
    template <class Walk> std::unique_ptr<LockConflict> LockRows(uint8_t kind, uint16_t owner, Walk next);
    template <class Walk> bool UnlockRows(uint16_t owner, Walk next);

    smart_ptr<TableStorage_Join> mJoinStorage;
};

} // namespace qmx
