#include "engine/schema/tables/TableStorage_Join_Array.h"

#include <algorithm>

#include "base/io/I_File.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "engine/schema/I_TableEx.h"
#include "engine/sql/grammar/TableOrAlias.h"
#include "engine/storage/Lock_File.h"

namespace qmx
{

namespace
{

// Room for the first rows, in RecIDs.
constexpr size_t kInitialRoom = 128;

} // namespace

TableStorage_Join_Array::TableStorage_Join_Array(const smart_ptr<I_TableEx>& table, uint32_t columnCount)
    : mTable(table.get()), mColumnCount(columnCount), mOriginalTables(new TableList(columnCount, true))
{
    mRows.reserve(kInitialRoom);
}

TableStorage_Join_Array::~TableStorage_Join_Array() = default;

const INTERFACE_ITEM* TableStorage_Join_Array::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_TableStorage_Join, OffsetOf<I_TableStorage_Join>(this)}, {0, 0}};
    return table;
}

uint32_t TableStorage_Join_Array::get_OriginalTablesCount() const
{
    return mOriginalTables->get_Count();
}

smart_ptr<TableOrAlias> TableStorage_Join_Array::get_OriginalTable(uint32_t position) const
{
    return mOriginalTables->get_ItemAt(position);
}

void TableStorage_Join_Array::AppendOriginalTable(const smart_ptr<TableOrAlias>& entry)
{
    mOriginalTables->AddItem(entry);
}

uint32_t TableStorage_Join_Array::FindIndex(const smart_ptr<TableOrAlias>& entry) const
{
    return mOriginalTables->FindIndex(entry);
}

void TableStorage_Join_Array::AddPair(uint32_t first, uint32_t second)
{
    mRows.push_back(first);
    mRows.push_back(second);
}

void TableStorage_Join_Array::Read(uint32_t* row) const
{
    // Reductions keep the current row number, which may then lie past the rows.
    if (!get_RecordExists(mCurrentRow))
        return;
    const auto start = mRows.begin() + static_cast<ptrdiff_t>(mCurrentRow - 1) * mColumnCount;
    std::copy(start, start + mColumnCount, row);
}

uint32_t TableStorage_Join_Array::GetRowColumn(uint32_t row, uint32_t column) const
{
    return mRows[static_cast<size_t>(row) * mColumnCount + column];
}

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
    return mColumnCount == 0 ? 0 : static_cast<uint32_t>(mRows.size() / mColumnCount);
}

void TableStorage_Join_Array::put_RecordCount(uint32_t count)
{
    if (count < get_RecordCount())
        mRows.resize(static_cast<size_t>(count) * mColumnCount);
    mRows.shrink_to_fit();
}

void TableStorage_Join_Array::OnAddRecord(uint32_t recId)
{
    mRows.push_back(recId);
}

uint32_t TableStorage_Join_Array::OnDeleteRecord(uint32_t recId)
{
    if (!get_RecordExists(recId))
        return 0;
    const bool last = recId == get_RecordCount();
    const auto start = mRows.begin() + static_cast<ptrdiff_t>(recId - 1) * mColumnCount;
    mRows.erase(start, start + mColumnCount);
    return last ? recId - 1 : recId;
}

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
    if (mCurrentRow == 0 || mCurrentRow >= get_RecordCount())
        return 0;
    return ++mCurrentRow;
}

uint32_t TableStorage_Join_Array::Prev()
{
    if (mCurrentRow <= 1)
        return 0;
    return --mCurrentRow;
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
        mRows.clear();
        return;
    }
    const uint32_t end = std::min(last, get_RecordCount());
    std::vector<uint32_t> kept;
    if (first <= end)
        kept.assign(mRows.begin() + static_cast<ptrdiff_t>(first - 1) * mColumnCount,
                    mRows.begin() + static_cast<ptrdiff_t>(end) * mColumnCount);
    mRows.swap(kept);
}

void TableStorage_Join_Array::RemoveNotDistinctRecords(smart_ptr<BitSet> rows)
{
    const uint32_t count = get_RecordCount();
    const uint32_t keep = rows ? rows->get_Count() : 0;
    if (keep == count)
        return;
    std::vector<uint32_t> kept;
    if (keep != 0)
    {
        kept.reserve(static_cast<size_t>(keep) * mColumnCount);
        const smart_ptr<SetIterator> walk = rows->get_Iterator();
        for (uint32_t row = walk->FirstItem(); row != 0 && row <= count; row = walk->NextItem())
        {
            const auto start = mRows.begin() + static_cast<ptrdiff_t>(row - 1) * mColumnCount;
            kept.insert(kept.end(), start, start + mColumnCount);
        }
    }
    mRows.swap(kept);
}

} // namespace qmx
