/*
 * Keeps the ordered list of joined tables behind one shared pointer and leaves the rows to derived
 * storages. The constructors either make that list or adopt a given one, and a null list is
 * refused both there and when the order is replaced. The pointer is therefore never null, and the
 * accessors use it unchecked.
 */
#include "engine/schema/tables/TableStorage_Join.h"

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

TableStorage_Join::TableStorage_Join(I_TableEx* table, uint32_t columnCount)
    : mTable(table), mColumnCount(columnCount), mOriginalTables(new TableList(columnCount, true))
{
}

TableStorage_Join::TableStorage_Join(I_TableEx* table, uint32_t columnCount, const smart_ptr<TableList>& tables)
    : mTable(table), mColumnCount(columnCount),
      mOriginalTables(tables ? tables : smart_ptr<TableList>(new TableList(columnCount, true)))
{
}

TableStorage_Join::~TableStorage_Join() = default;

const INTERFACE_ITEM* TableStorage_Join::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_TableStorage_Join, OffsetOf<I_TableStorage_Join>(this)}, {0, 0}};
    return table;
}

uint32_t TableStorage_Join::get_OriginalTablesCount() const
{
    return mOriginalTables->get_Count();
}

smart_ptr<TableOrAlias> TableStorage_Join::get_OriginalTable(uint32_t position) const
{
    // With two entries, positions 1 and 2 are answered, while 0 and 3 give null.
    if (position == 0 || position > mOriginalTables->get_Count())
        return nullptr;
    return mOriginalTables->get_ItemAt(position);
}

void TableStorage_Join::AppendOriginalTable(const smart_ptr<TableOrAlias>& entry)
{
    mOriginalTables->AddItem(entry);
}

void TableStorage_Join::put_OriginalTablesOrder(const smart_ptr<TableList>& tables)
{
    // Replacing the pointer detaches this storage from others sharing the old list, whereas
    // AppendOriginalTable changes the list that all its holders see.
    if (tables)
        mOriginalTables = tables;
}

uint32_t TableStorage_Join::FindIndex(const smart_ptr<TableOrAlias>& entry) const
{
    return mOriginalTables->FindIndex(entry);
}

smart_ptr<I_TableEx> TableStorage_Join::get_Table() const
{
    return smart_ptr<I_TableEx>(mTable);
}

smart_ptr<ArraySet> TableStorage_Join::ConvertSelection(const smart_ptr<ArraySet>&, uint32_t) const
{
    return nullptr;
}

smart_ptr<BitSet> TableStorage_Join::ConvertSelection(uint32_t) const
{
    return nullptr;
}

void TableStorage_Join::ReduceSelection(const smart_ptr<ArraySet>&) {}

} // namespace qmx
