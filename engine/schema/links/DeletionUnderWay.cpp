/*
 * Keeps a stack of table and record pairs, pushed by the constructor and popped by the destructor,
 * from which RemoveFrom learns what to leave out.
 */
#include "engine/schema/links/DeletionUnderWay.h"

#include <utility>
#include <vector>

#include "base/sets/BitSet.h"

namespace qmx
{

namespace
{

std::vector<std::pair<const I_TableEx*, uint32_t>> gDeletionsUnderWay;

} // namespace

DeletionUnderWay::DeletionUnderWay(const I_TableEx* table, uint32_t recID)
{
    gDeletionsUnderWay.emplace_back(table, recID);
}

DeletionUnderWay::~DeletionUnderWay()
{
    // Drops the last entry, whichever it is, so the objects must end in the reverse order of their
    // construction.
    gDeletionsUnderWay.pop_back();
}

void DeletionUnderWay::RemoveFrom(BitSet& records, const I_TableEx* table)
{
    for (const auto& underWay : gDeletionsUnderWay)
        if (underWay.first == table)
            records.Remove(underWay.second);
}

} // namespace qmx
