// qmx::TableStorage_Join_Array: the record storage of a join result, held in memory.
// Each row holds one RecID per joined table (0: the row has no record of that
// table, the missing side of an outer join); the rows lie in one flat array in the
// order they were written, row r (1-based) at entries (r - 1)·n .. r·n - 1 for n
// columns. Row numbers are the join table's RecIDs.
//
// The storage also keeps the ordered list of the joined tables or aliases: column
// i of every row belongs to list entry i, found by identity with FindIndex.
//
// Nothing here throws: rows and columns passed in are the caller's to keep in
// range; without rows the operations answer 0, false or null.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/Array.h"
#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "engine/schema/I_TableStorage_Join.h"

namespace qmx
{

class TableOrAlias;

class TableStorage_Join_Array : public I_TableStorage_Join, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    using TableList = ArrayOfSmartPtrs<smart_ptr<TableOrAlias>>;

    // An empty storage of `columnCount` RecIDs a row for `table` (may be null), with
    // an empty list of joined tables.
    TableStorage_Join_Array(const smart_ptr<I_TableEx>& table, uint32_t columnCount);
    ~TableStorage_Join_Array() override;

    // Answers only I_TableStorage_Join (2054).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The joined tables or aliases, in column order.
    uint32_t get_OriginalTablesCount() const;
    // 1-based position.
    smart_ptr<TableOrAlias> get_OriginalTable(uint32_t position) const;
    void AppendOriginalTable(const smart_ptr<TableOrAlias>& entry);
    // The 1-based column of the entry (the same object), 0 when it is not listed.
    uint32_t FindIndex(const smart_ptr<TableOrAlias>& entry) const;

    // Appends a row of a two-table join.
    void AddPair(uint32_t first, uint32_t second);

    // I_TableStorage_Join
    uint32_t get_ColumnCount() const override { return mColumnCount; }
    // The row under the cursor; nothing without a current row or when the current
    // row number lies past the rows (reductions keep it).
    void Read(uint32_t* row) const override;
    uint32_t GetRowColumn(uint32_t row, uint32_t column) const override;

    // I_Storage: the rows live only in memory, so there is nothing to create, open or
    // flush. Exists and IsOpen answer true while no row is held.
    bool get_Exists() const override { return mRows.empty(); }
    bool get_IsOpen() const override { return mRows.empty(); }
    bool get_IsReadOnly() const override { return false; }
    // The bytes reserved for the rows.
    uint64_t get_Size() const override;
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}

    // I_TableStorage
    uint32_t get_RecordCount() const override;
    // Keeps the first `count` rows.
    void put_RecordCount(uint32_t count) override;
    uint32_t get_PhysicalRecordCount() const override { return get_RecordCount(); }
    bool get_IsSystem() const override { return false; }
    ETableKind get_TableKind() const override { return kTblResultTable; }
    EStorageType get_StorageType() const override { return kStorage_Default; }
    smart_ptr<I_TableEx> get_Table() const override { return smart_ptr<I_TableEx>(mTable); }
    // Null: a join result has neither a lock file nor files of its own.
    smart_ptr<Lock_File> get_LockFile(bool) override;
    smart_ptr<I_File> MakeNewFile(EEmbeddedFileKind, uint16_t, EStorageType, bool, bool) override;
    // Appends the single value `recId` (rows are written by the join builders).
    void OnAddRecord(uint32_t recId) override;
    // Removes row `recId`; answers the row to make current: `recId`, or the row
    // before it when it was the last one; 0 for row 0.
    uint32_t OnDeleteRecord(uint32_t recId) override;
    uint32_t First() override;
    uint32_t Last() override;
    uint32_t Next() override;
    uint32_t Prev() override;
    // Row 0 clears the current row; a row past the end answers 0 and leaves no
    // current row.
    uint32_t GoTo(uint32_t recId) override;
    bool get_RecordExists(uint32_t recId) const override;
    uint32_t AllocateFreeRecord() override { return 0; }
    // Every row; null without rows.
    smart_ptr<BitSet> SelectAllRecords() const override;
    // Keeps rows `first` to `last` (rows past the end are not taken); `first` 0
    // drops every row. The current row number stays.
    void ReduceSelection(uint32_t first, uint32_t last) override;
    // Keeps the rows whose numbers the set holds, in ascending order; an empty or
    // null set drops every row.
    void RemoveNotDistinctRecords(smart_ptr<BitSet> rows) override;

private:
    // The join table that holds this storage: not counted, as the other table
    // storages keep their table, so that the two do not keep each other alive.
    I_TableEx* mTable;
    const uint32_t mColumnCount;
    smart_ptr<TableList> mOriginalTables;
    std::vector<uint32_t> mRows;
    uint32_t mCurrentRow = 0; // 1-based; 0: none
};

} // namespace qmx
