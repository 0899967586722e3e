// qmx::I_TableStorage_Join: the storage of a join table, whose rows hold one record id
// per joined table.
#pragma once

#include <cstdint>

#include "engine/interfaces/I_TableStorage.h"

namespace qmx
{

class TableOrAlias;

class I_TableStorage_Join : public I_TableStorage
{
public:
    static constexpr uint32_t kIID = IID_I_TableStorage_Join;

    // Record ids per row: the number of joined tables.
    virtual uint32_t get_ColumnCount() const = 0;
    // Appends a row of a two-table join.
    virtual void AddPair(uint32_t first, uint32_t second) = 0;
    // The 1-based column of a joined table or alias (the same object), 0 when it is
    // not one of the storage's tables.
    virtual uint32_t FindIndex(const smart_ptr<TableOrAlias>& entry) const = 0;
    // Copies the get_ColumnCount record ids of the current row into `row`.
    virtual void Read(uint32_t* row) const = 0;
    // Appends a row of get_ColumnCount record ids.
    virtual void Write(const uint32_t* row) = 0;
    // Overwrites row `rowNumber` (1-based) with get_ColumnCount record ids.
    virtual void Update(uint32_t rowNumber, const uint32_t* row) = 0;
    // The record id that row `row` holds for the joined table at `column` (both
    // 0-based); 0 where an outer join found no record of that table.
    virtual uint32_t GetRowColumn(uint32_t row, uint32_t column) const = 0;
};

} // namespace qmx
