// Maximum-length rules that several function families share.
#pragma once

#include <cstdint>

namespace qmx
{

class ENode_Func;

// The sum of the arguments' maximum lengths for the record, in argument order;
// -1 (unbounded) as soon as one of them is unbounded.
int32_t SumOfArgumentLengths(const ENode_Func& node, uint32_t recId);

} // namespace qmx
