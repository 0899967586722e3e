/*
 * Stores join rows back to back in one vector and derives the row count from its size, so each
 * append must add up to whole rows. Builders append with AddPair or Write; readers then place the
 * cursor with First or GoTo and copy the current row out with Read. Reductions replace or shorten
 * the vector without moving the cursor, while both SetSelection forms finish by going to the first
 * row.
 */
#include "engine/schema/tables/TableStorage_Join_Array.h"

#include <algorithm>

#include "base/io/I_File.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/storage/locks/Lock_File.h"

namespace qmx
{

namespace
{

// Room for the first rows, in RecIDs.
constexpr size_t kInitialRoom = 128;

} // namespace

TableStorage_Join_Array::TableStorage_Join_Array(const smart_ptr<I_TableEx>& table, uint32_t columnCount)
    : TableStorage_Join(table.get(), columnCount)
{
    // The room counts RecIDs, not rows: at 3 columns, 42 rows fit before the vector grows.
    mRows.reserve(kInitialRoom);
}

// Has the signature of a copy constructor but makes no copy: from a storage of 2 columns comes an
// empty one of 3.
TableStorage_Join_Array::TableStorage_Join_Array(const TableStorage_Join_Array& narrower)
    : TableStorage_Join(narrower.get_Table().get(), narrower.get_ColumnCount() + 1, narrower.get_OriginalTables())
{
    mRows.reserve(kInitialRoom);
}

TableStorage_Join_Array::~TableStorage_Join_Array() = default;

// ---- Rows

const uint32_t* TableStorage_Join_Array::RowAt(uint32_t row) const
{
    // Row 3 at 2 columns starts at entry 4. Row 0 would wrap around in the subtraction, so callers
    // check the row number first.
    return mRows.data() + static_cast<size_t>(row - 1) * get_ColumnCount();
}

void TableStorage_Join_Array::AddPair(uint32_t first, uint32_t second)
{
    // The two values form one row only at two columns; at another width they would shift the start
    // of the rows that follow.
    mRows.push_back(first);
    mRows.push_back(second);
}

void TableStorage_Join_Array::Write(const uint32_t* row)
{
    mRows.insert(mRows.end(), row, row + get_ColumnCount());
}

void TableStorage_Join_Array::Update(uint32_t rowNumber, const uint32_t* row)
{
    if (!get_RecordExists(rowNumber))
        return;
    // RowAt gives a pointer to const, so its distance from the start is applied to a writable
    // iterator.
    std::copy(row, row + get_ColumnCount(), mRows.begin() + static_cast<ptrdiff_t>(RowAt(rowNumber) - mRows.data()));
}

void TableStorage_Join_Array::Read(uint32_t* row) const
{
    // Reductions keep the current row number, which may then lie past the rows.
    if (!get_RecordExists(mCurrentRow))
        return;
    const uint32_t* start = RowAt(mCurrentRow);
    std::copy(start, start + get_ColumnCount(), row);
}

uint32_t TableStorage_Join_Array::GetRowColumn(uint32_t row, uint32_t column) const
{
    // Row and column both count from 0 here, unlike in RowAt: at 2 columns, row 1 and column 0
    // read entry 2. Neither is checked.
    return mRows[static_cast<size_t>(row) * get_ColumnCount() + column];
}

smart_ptr<ArraySet> TableStorage_Join_Array::GetColumn(uint32_t column) const
{
    const uint32_t count = get_RecordCount();
    smart_ptr<ArraySet> ids(new ArraySet(count));
    if (column == 0 || column > get_ColumnCount())
        return ids;
    for (uint32_t row = 1; row <= count; ++row)
        ids->Append(RowAt(row)[column - 1]);
    return ids;
}

smart_ptr<ArraySet> TableStorage_Join_Array::ConvertSelection(const smart_ptr<ArraySet>& rows, uint32_t column) const
{
    const uint32_t listed = rows ? rows->get_Count() : 0;
    smart_ptr<ArraySet> ids(new ArraySet(listed));
    if (column == 0 || column > get_ColumnCount())
        return ids;
    for (uint32_t i = 0; i < listed; ++i)
    {
        const uint32_t row = rows->get_Begin()[i];
        // Skipped rows leave no gap, so answer and list match entry by entry only if all listed
        // rows exist.
        if (get_RecordExists(row))
            ids->Append(RowAt(row)[column - 1]);
    }
    return ids;
}

smart_ptr<BitSet> TableStorage_Join_Array::ConvertSelection(uint32_t column) const
{
    const smart_ptr<TableOrAlias> entry = get_OriginalTable(column);
    const smart_ptr<I_TableEx> table = entry ? entry->get_Table() : smart_ptr<I_TableEx>();
    // Column 0 has already given a null entry. The upper bound is tested separately because the
    // shared list may hold more tables than this storage has columns.
    if (!table || column > get_ColumnCount())
        return nullptr;
    smart_ptr<BitSet> ids = table->SelectNoneRecords();
    if (!ids)
        return nullptr;
    const uint32_t count = get_RecordCount();
    // RecID 0, the missing side of an outer join, names no record.
    for (uint32_t row = 1; row <= count; ++row)
        ids->Append(RowAt(row)[column - 1]);
    return ids;
}

std::vector<uint32_t> TableStorage_Join_Array::RowsOf(const ArraySet& rows) const
{
    // Collected apart from mRows, since a list may repeat or reorder rows: 3, 1, 3 yields three
    // rows.
    std::vector<uint32_t> kept;
    kept.reserve(static_cast<size_t>(rows.get_Count()) * get_ColumnCount());
    for (const uint32_t* row = rows.get_Begin(); row != rows.get_End(); ++row)
    {
        if (!get_RecordExists(*row))
            continue;
        const uint32_t* start = RowAt(*row);
        kept.insert(kept.end(), start, start + get_ColumnCount());
    }
    return kept;
}

// ---- Storage

uint64_t TableStorage_Join_Array::get_Size() const
{
    return static_cast<uint64_t>(mRows.capacity()) * sizeof(uint32_t);
}

smart_ptr<Lock_File> TableStorage_Join_Array::get_LockFile(bool)
{
    return nullptr;
}

smart_ptr<I_File> TableStorage_Join_Array::MakeNewFile(EEmbeddedFileKind, uint16_t, EStorageType, bool, bool)
{
    return nullptr;
}

uint32_t TableStorage_Join_Array::get_RecordCount() const
{
    // Values short of a whole row are not counted: 5 values at 2 columns make 2 rows.
    return get_ColumnCount() == 0 ? 0 : static_cast<uint32_t>(mRows.size() / get_ColumnCount());
}

void TableStorage_Join_Array::put_RecordCount(uint32_t count)
{
    if (count < get_RecordCount())
        mRows.resize(static_cast<size_t>(count) * get_ColumnCount());
    mRows.shrink_to_fit();
}

void TableStorage_Join_Array::OnAddRecord(uint32_t recId)
{
    // At 3 columns it takes three calls before the record count rises by one.
    mRows.push_back(recId);
}

uint32_t TableStorage_Join_Array::OnDeleteRecord(uint32_t recId)
{
    if (!get_RecordExists(recId))
        return 0;
    const bool last = recId == get_RecordCount();
    const auto start = mRows.begin() + static_cast<ptrdiff_t>(recId - 1) * get_ColumnCount();
    mRows.erase(start, start + get_ColumnCount());
    // Later rows have moved up, so the same number now names the next row. Deleting row 2 of 3
    // answers 2, row 3 of 3 also 2, and an only row 0. The cursor itself is not moved.
    return last ? recId - 1 : recId;
}

// ---- Navigation

uint32_t TableStorage_Join_Array::First()
{
    return GoTo(1);
}

uint32_t TableStorage_Join_Array::Last()
{
    return GoTo(get_RecordCount());
}

uint32_t TableStorage_Join_Array::Next()
{
    // At the last row this answers 0 but the cursor stays there. Without a current row it does not
    // start a walk; First does.
    if (mCurrentRow == 0 || mCurrentRow >= get_RecordCount())
        return 0;
    return ++mCurrentRow;
}

// With current row 9 and only 4 rows left, the smaller of 8 and 4 makes row 4 current.
uint32_t TableStorage_Join_Array::Prev()
{
    if (mCurrentRow <= 1)
        return 0;
    // A current row cut away by a reduction steps back onto the rows left.
    mCurrentRow = std::min(mCurrentRow - 1, get_RecordCount());
    return mCurrentRow;
}

uint32_t TableStorage_Join_Array::GoTo(uint32_t recId)
{
    mCurrentRow = get_RecordExists(recId) ? recId : 0;
    return mCurrentRow;
}

bool TableStorage_Join_Array::get_RecordExists(uint32_t recId) const
{
    return recId >= 1 && recId <= get_RecordCount();
}

// ---- Selections

smart_ptr<BitSet> TableStorage_Join_Array::SelectAllRecords() const
{
    const uint32_t count = get_RecordCount();
    if (count == 0)
        return nullptr;
    smart_ptr<BitSet> all(new BitSet(count));
    for (uint32_t row = 1; row <= count; ++row)
        all->Append(row);
    return all;
}

void TableStorage_Join_Array::ReduceSelection(uint32_t first, uint32_t last)
{
    if (mRows.empty())
        return;
    if (first == 0)
    {
        // Clearing keeps the reserved memory, so get_Size does not drop.
        mRows.clear();
        return;
    }
    const uint32_t end = std::min(last, get_RecordCount());
    std::vector<uint32_t> kept;
    // With 5 rows of 2 columns, 2 to 9 is cut to 2 to 5 and copies entries 2 to 9. A start past
    // the end copies nothing, which drops all rows.
    if (first <= end)
        kept.assign(mRows.begin() + static_cast<ptrdiff_t>(first - 1) * get_ColumnCount(),
                    mRows.begin() + static_cast<ptrdiff_t>(end) * get_ColumnCount());
    mRows.swap(kept);
}

void TableStorage_Join_Array::ReduceSelection(const smart_ptr<ArraySet>& rows)
{
    if (mRows.empty())
        return;
    if (!rows || rows->get_IsEmpty())
    {
        mRows = std::vector<uint32_t>();
        return;
    }
    // RowsOf reads the old rows to the end before the assignment replaces them.
    mRows = RowsOf(*rows);
}

void TableStorage_Join_Array::SetSelection(const smart_ptr<ArraySet>& rows)
{
    mRows = rows ? RowsOf(*rows) : std::vector<uint32_t>();
    // Must follow the replacement, because GoTo checks against the rows then held; with none, the
    // cursor becomes 0.
    First();
}

void TableStorage_Join_Array::RemoveNotDistinctRecords(smart_ptr<BitSet> rows)
{
    const uint32_t count = get_RecordCount();
    const uint32_t keep = rows ? rows->get_Count() : 0;
    std::vector<uint32_t> kept;
    if (keep != 0)
    {
        kept.reserve(static_cast<size_t>(keep) * get_ColumnCount());
        const smart_ptr<SetIterator> walk = rows->get_Iterator();
        // Numbers come in ascending order, so the first one past the rows ends the walk: a set of
        // 1, 3 and 8 over 4 rows keeps rows 1 and 3.
        for (uint32_t row = walk->FirstItem(); row != 0 && row <= count; row = walk->NextItem())
        {
            const uint32_t* start = RowAt(row);
            kept.insert(kept.end(), start, start + get_ColumnCount());
        }
    }
    mRows.swap(kept);
}

void TableStorage_Join_Array::SetSelection(const smart_ptr<BitSet>& rows)
{
    if (rows)
        RemoveNotDistinctRecords(rows);
    else
        mRows.clear();
    First();
}

} // namespace qmx
