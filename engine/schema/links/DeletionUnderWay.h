// qmx::DeletionUnderWay: the records whose deletion a cascading link has begun, kept
// while the cascade runs, innermost last. A cycle of cascading links (A to B to A,
// whatever their kinds) comes back to a record whose deletion has begun further up;
// the links leave it to that deletion instead of deleting it inside it again, which
// would never end. The engine runs on one thread at a time.
#pragma once

#include <cstdint>

namespace qmx
{

class BitSet;
class I_TableEx;

class DeletionUnderWay
{
public:
    // The record of the table is under way for the lifetime of the object.
    DeletionUnderWay(const I_TableEx* table, uint32_t recID);
    ~DeletionUnderWay();
    DeletionUnderWay(const DeletionUnderWay&) = delete;
    DeletionUnderWay& operator=(const DeletionUnderWay&) = delete;

    // Takes out of `records` (a set over `table`) every record of the table that is
    // under way.
    static void RemoveFrom(BitSet& records, const I_TableEx* table);
};

} // namespace qmx
