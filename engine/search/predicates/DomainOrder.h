// The order of two operands' values in the comparison domain of a result type, as
// the folding of IN and BETWEEN reads their constants.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/expr/I_ENode.h"

namespace qmx
{

// -1, 0 or 1 as a is below, equal to or above b for the record: doubles for a double
// domain, texts in UTF-16 order (no collation) for a string domain, signed 64-bit
// integers for an integer domain, and for any other domain too when
// `integersOtherwise` is set; none otherwise. NULL flags are not looked at.
std::optional<int> OrderInDomain(I_ENode& a, I_ENode& b, uint32_t recId, I_ENode::ResultType domain,
                                 bool integersOtherwise);

// Both are field leaves (node type 5) that read the same field object.
bool SameFieldLeaves(I_ENode* a, I_ENode* b);

} // namespace qmx
