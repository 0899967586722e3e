// Intersection and union of lists of ranges: the AND and the OR of conditions on
// one field. The lists the engine builds hold ranges that neither overlap nor
// touch, in ascending order; the sweeps below rely on that order.
//
// New lists have room for 10 ranges, own their ranges and grow by Array's rule.
// Nothing here throws by itself; exceptions of the values' Clone and Compare pass
// through.
//
// smart_ptr converts between interface types through QueryInterface, so a call
// with smart_ptr<Range> arguments is ambiguous between the range and the list
// forms: pass smart_ptr<const Range> and smart_ptr<const RangeList>.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/sets/Range.h"

namespace qmx
{

using RangeList = ArrayOfSmartPtrs<smart_ptr<Range>>;

// The intersections of `range` with the list's ranges from *position on (1-based;
// from 1 when position is null), in the list's order; the sweep stops at the first
// range without common values after one with some. *position is set to the last
// range that had common values (and kept when none had), so the next range of an
// ascending sweep starts there. Null when nothing matched or an argument is null.
smart_ptr<RangeList> DoIntersection(smart_ptr<const Range> range, smart_ptr<const RangeList> list, uint32_t* position);

// The same sweep for the union: `range` united with every range of the list that
// joins it (overlaps or touches it, or the union made so far), as a list of that
// one range; *position as above. Null when no range joins it or an argument is
// null.
smart_ptr<RangeList> DoUnion(smart_ptr<const Range> range, smart_ptr<const RangeList> list, uint32_t* position);

// Every non-empty intersection of a range of `a` with a range of `b`, in ascending
// order, in one pass over `b`; null when there is none or either list is null.
smart_ptr<RangeList> DoIntersection(smart_ptr<const RangeList> a, smart_ptr<const RangeList> b);

// All ranges of both lists in ascending order, those that overlap or touch merged
// into one; a range that meets nothing in the other list is kept. A null list
// counts as empty; null only when both are empty.
smart_ptr<RangeList> DoUnion(smart_ptr<const RangeList> a, smart_ptr<const RangeList> b);

} // namespace qmx
