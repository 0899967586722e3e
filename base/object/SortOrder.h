// qmx::SortOrder: the keys by which records are sorted, major key first. The items
// belong to the order; the fields they name do not (a table owns its fields).
#pragma once

#include <cstdint>

#include "base/object/Array.h"

namespace qmx
{

class I_Field;

// The direction of a sort key: 1 is ascending, every other value descending.
enum EOrder : int32_t
{
    kOrderDescending = 0,
    kOrderAscending = 1
};

struct SortItem
{
    SortItem(I_Field* itemField, uint16_t index, EOrder itemDirection)
        : field(itemField), fieldIndex(index), direction(itemDirection)
    {
    }

    // Not counted; may be null, and is then looked up by fieldIndex.
    I_Field* field;
    // The 1-based position of the field in its table (with a field: the join
    // column of the table it belongs to, 0 when none is needed).
    uint16_t fieldIndex;
    EOrder direction;
};

class SortOrder : public ArrayOfPtrs<SortItem*>
{
public:
    explicit SortOrder(uint32_t capacity = 2) : ArrayOfPtrs<SortItem*>(capacity, true) {}
};

} // namespace qmx
