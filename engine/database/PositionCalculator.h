// qmx::PositionCalculator: the positions of a table's records in ascending record-id
// order, as they were when the calculator was initialised (later inserts and
// deletes are not seen). The SQL dump writes references to records as positions.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"

namespace qmx
{

class ArraySet;
class I_Table;

class PositionCalculator
{
public:
    PositionCalculator();
    explicit PositionCalculator(const smart_ptr<I_Table>& table);
    ~PositionCalculator();

    PositionCalculator(const PositionCalculator&) = delete;
    PositionCalculator& operator=(const PositionCalculator&) = delete;

    // Rebuilds the table of positions from the table's existing records; a null
    // table leaves the calculator empty.
    void Init(const smart_ptr<I_Table>& table);

    // The 1-based position of the record among the existing ones; 0 for a record
    // that does not exist, for 0, for an id beyond the table's physical record count
    // and while the calculator is empty.
    uint32_t get_Position(uint32_t recID) const;

private:
    // Indexed by record id - 1: the position, or 0.
    smart_ptr<ArraySet> mPositions;
};

} // namespace qmx
