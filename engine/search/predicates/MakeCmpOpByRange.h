// Ranges of values back into comparisons: after AND or OR have merged the
// comparisons on one field into ranges, each range becomes the one or two
// comparisons of `expr` with constants of its bounds that accept exactly its
// values. Every comparison is made by ENode_Pred_CmpOp::New_Pred_CmpOp.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_ENode;
class Range;

using CmpOpArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
using ConstRangeArray = ArrayOfSmartPtrs<smart_ptr<Range>>;

// None for an empty range (no values). A bound becomes the constant of its value
// (make_enode_const: a Long Long an ENode_Int, a Double an ENode_Double, a text,
// date or time the constant of that type). Two different bounds give
// [expr >= or > low, expr <= or < high]; one bound, or two equal ones, give one
// comparison chosen by which ends are closed (an end without a bound counts as
// open): neither: expr > left bound, or expr < right bound without a left one;
// left: expr >= left; right: expr <= right; both: expr = left. A range without
// bounds (every value) gives an empty array: it restricts nothing.
// Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513)
// "MakeCmpOpByRange" for a bound whose type has no constant node.
smart_ptr<CmpOpArray> MakeCmpOpByRange(const smart_ptr<const Range>& range, const smart_ptr<I_ENode>& expr);

// The comparisons of every range in order (an empty range adds none); a new
// array, never null.
smart_ptr<CmpOpArray> MakeCmpOpByRange(const smart_ptr<const ConstRangeArray>& ranges, const smart_ptr<I_ENode>& expr);

} // namespace qmx
