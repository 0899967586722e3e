/*
 * Numbers the existing records of a table once, in Init, and answers get_Position from the
 * resulting array by a single lookup. The array has one slot for each physical record, so gaps
 * left by missing records cost a slot but no position.
 */
#include "engine/database/PositionCalculator.h"

#include <algorithm>

#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"

namespace qmx
{

PositionCalculator::PositionCalculator() = default;

PositionCalculator::PositionCalculator(const smart_ptr<I_Table>& table)
{
    Init(table);
}

PositionCalculator::~PositionCalculator() = default;

void PositionCalculator::Init(const smart_ptr<I_Table>& table)
{
    mPositions = nullptr;
    if (!table)
        return;
    smart_ptr<BitSet> records = table->SelectAllRecords();
    const uint32_t count = table->get_PhysicalRecordCount();
    smart_ptr<ArraySet> positions(new ArraySet(count));
    positions->SetItemsCount(count);
    // Slots that the loop below does not reach keep 0, the answer for a record that does not
    // exist.
    std::fill(positions->get_Begin(), positions->get_End(), 0u);
    if (records)
    {
        uint32_t position = 0;
        smart_ptr<SetIterator> it = records->get_Iterator();
        for (bool more = it && it->First(); more; more = it->Next())
        {
            const uint32_t recID = **it;
            // A set wider than the physical count names no record beyond it.
            if (recID == 0 || recID > count)
                continue;
            // With records 2, 5 and 6 in a table of 6, the slots become 0, 1, 0, 0, 2, 3.
            positions->get_Begin()[recID - 1] = ++position;
        }
    }
    mPositions = positions;
}

uint32_t PositionCalculator::get_Position(uint32_t recID) const
{
    if (!mPositions || recID == 0 || recID > mPositions->get_Count())
        return 0;
    return mPositions->get_Begin()[recID - 1];
}

} // namespace qmx
