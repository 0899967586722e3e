// qmx::TableStorage_Join_Array: the record storage of a join result, held in memory.
// Each row holds one RecID per joined table (0: the row has no record of that
// table, the missing side of an outer join); the rows lie in one flat array in the
// order they were written, row r (1-based) at entries (r - 1)·n .. r·n - 1 for n
// columns. Row numbers are the join table's RecIDs.
//
// The row cursor designates the current row (0: none). Writing rows, cutting them
// (put_RecordCount) or keeping some (RemoveNotDistinctRecords) leaves the current
// row number as it is; the readers then check it against the rows held, so a
// cursor that was not positioned again never reads outside them.
//
// Nothing here throws: rows and columns passed in are the caller's to keep in
// range; without rows the operations answer 0, false or null.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/schema/tables/TableStorage_Join.h"

namespace qmx
{

class TableStorage_Join_Array : public TableStorage_Join
{
public:
    // An empty storage of `columnCount` RecIDs a row for `table` (may be null), with
    // an empty list of joined tables.
    TableStorage_Join_Array(const smart_ptr<I_TableEx>& table, uint32_t columnCount);
    // An empty storage one column wider than `narrower`, for a join that adds a
    // table: the same join table, and the very list of joined tables of `narrower`
    // (shared, so that a table appended to one shows in both). No row is copied.
    explicit TableStorage_Join_Array(const TableStorage_Join_Array& narrower);
    ~TableStorage_Join_Array() override;

    // A new set holding column `column` (1-based) of every row, in row order, zeros
    // and repeats included.
    smart_ptr<ArraySet> GetColumn(uint32_t column) const;
    // Keeps the rows a set of row numbers holds, in ascending order (null: none),
    // then makes the first row current.
    void SetSelection(const smart_ptr<BitSet>& rows);
    // Keeps the listed rows in the order of the list (an empty list: none), then
    // makes the first row current.
    void SetSelection(const smart_ptr<ArraySet>& rows);

    // TableStorage_Join
    smart_ptr<ArraySet> ConvertSelection(const smart_ptr<ArraySet>& rows, uint32_t column) const override;
    // The set of the column's table (its SelectNoneRecords) holding every non-zero
    // RecID of the column; null when the column names no table.
    smart_ptr<BitSet> ConvertSelection(uint32_t column) const override;
    // Nothing without rows; an empty list drops every row. The current row number
    // stays.
    void ReduceSelection(const smart_ptr<ArraySet>& rows) override;

    // I_TableStorage_Join
    void AddPair(uint32_t first, uint32_t second) override;
    // The row under the cursor; nothing without a current row or when the current
    // row number lies past the rows (reductions keep it).
    void Read(uint32_t* row) const override;
    void Write(const uint32_t* row) override;
    // Nothing for a row number past the rows.
    void Update(uint32_t rowNumber, const uint32_t* row) override;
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
    // Keeps the first `count` rows, with room for exactly those.
    void put_RecordCount(uint32_t count) override;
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
    bool AllocateRecord(uint32_t) override { return false; }
    // Every row; null without rows.
    smart_ptr<BitSet> SelectAllRecords() const override;
    // Keeps rows `first` to `last` (rows past the end are not taken); `first` 0
    // drops every row. The current row number stays.
    void ReduceSelection(uint32_t first, uint32_t last) override;
    // Keeps the rows whose numbers the set holds, in ascending order; an empty or
    // null set drops every row.
    void RemoveNotDistinctRecords(smart_ptr<BitSet> rows) override;

private:
    // The rows listed, in the order of the list; row numbers past the rows are
    // skipped.
    std::vector<uint32_t> RowsOf(const ArraySet& rows) const;
    const uint32_t* RowAt(uint32_t row) const;

    std::vector<uint32_t> mRows;
    uint32_t mCurrentRow = 0; // 1-based; 0: none
};

} // namespace qmx
