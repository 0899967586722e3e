// qmx::TableStorage_Join: what every join storage shares: the join table, the number
// of record ids a row holds (one per joined table, fixed at construction) and the
// ordered list of the joined tables or aliases, column i of every row belonging to
// list entry i. Entries are found by identity: one table joined under two aliases
// is two entries.
//
// At this level a join storage has no rows: the reductions do nothing and the
// conversions answer null. Nothing here throws; positions passed in are the
// caller's to keep in range.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_TableStorage_Join.h"

namespace qmx
{

class ArraySet;

class TableStorage_Join : public I_TableStorage_Join, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    using TableList = ArrayOfSmartPtrs<smart_ptr<TableOrAlias>>;

    ~TableStorage_Join() override;

    // Answers only I_TableStorage_Join (2054).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The joined tables or aliases, in column order.
    uint32_t get_OriginalTablesCount() const;
    // 1-based position; null beyond the list.
    smart_ptr<TableOrAlias> get_OriginalTable(uint32_t position) const;
    void AppendOriginalTable(const smart_ptr<TableOrAlias>& entry);
    // The list becomes `tables` itself (not a copy); the rows are not touched.
    void put_OriginalTablesOrder(const smart_ptr<TableList>& tables);
    const smart_ptr<TableList>& get_OriginalTables() const { return mOriginalTables; }

    // The record ids of column `column` (1-based) over the listed rows (1-based row
    // numbers), in the order of the list.
    virtual smart_ptr<ArraySet> ConvertSelection(const smart_ptr<ArraySet>& rows, uint32_t column) const;
    // The record ids of column `column` over every row, as a set of that column's
    // table.
    virtual smart_ptr<BitSet> ConvertSelection(uint32_t column) const;
    // Keeps the listed rows (1-based row numbers) in the order of the list.
    virtual void ReduceSelection(const smart_ptr<ArraySet>& rows);
    using I_TableStorage_Join::ReduceSelection;

    // I_TableStorage_Join
    uint32_t get_ColumnCount() const override { return mColumnCount; }
    uint32_t FindIndex(const smart_ptr<TableOrAlias>& entry) const override;

    // I_TableStorage
    uint32_t get_PhysicalRecordCount() const override { return get_RecordCount(); }
    bool get_IsSystem() const override { return false; }
    ETableKind get_TableKind() const override { return kTblResultTable; }
    EStorageType get_StorageType() const override { return kStorage_Default; }
    smart_ptr<I_TableEx> get_Table() const override;
    void ReduceSelection(uint32_t, uint32_t) override {}
    void RemoveNotDistinctRecords(smart_ptr<BitSet>) override {}

protected:
    // An empty list of joined tables with room for `columnCount` entries.
    TableStorage_Join(I_TableEx* table, uint32_t columnCount);
    // The list of joined tables is `tables` itself, shared with its other holders.
    TableStorage_Join(I_TableEx* table, uint32_t columnCount, const smart_ptr<TableList>& tables);

private:
    // The join table that holds this storage: not counted, as the other table
    // storages keep their table, so that the two do not keep each other alive.
    I_TableEx* mTable;
    const uint32_t mColumnCount;
    smart_ptr<TableList> mOriginalTables;
};

} // namespace qmx
