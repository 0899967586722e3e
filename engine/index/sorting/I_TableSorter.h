// qmx::I_TableSorter: puts a set of records of a table, or the rows of a join table,
// into the order of a sort order. Sort once, then read the result and group maps.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class ArraySet;
class BitSet;

using ArrayOfBitSets = ArrayOfSmartPtrs<smart_ptr<BitSet>>;

class I_TableSorter : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_TableSorter;

    virtual void Sort() = 0;
    // A new bit set over the sorted positions of the last level sorted: the 1-based
    // position of the first record of every run of equal keys. Null before Sort built
    // anything.
    virtual smart_ptr<BitSet> MakeGroupMap() const = 0;
    // The ids in sorted order (records tied on every key by ascending id); null before
    // Sort built anything.
    virtual smart_ptr<ArraySet> MakeResult() const = 0;
    // The group maps of the levels before each further key, when the sorter was made
    // to keep them; null otherwise.
    virtual smart_ptr<ArrayOfBitSets> GetAllGroups() const = 0;
};

} // namespace qmx
