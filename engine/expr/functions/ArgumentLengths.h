// Maximum-length rules that several function families share.
#pragma once

#include <cstdint>

namespace qmx
{

class ENode_Func;

// The sum of the arguments' maximum lengths for the record, in argument order;
// -1 (unbounded) as soon as one of them is unbounded.
int32_t SumOfArgumentLengths(const ENode_Func& node, uint32_t recId);

// The largest of the arguments' maximum lengths for the record; -1 (unbounded) as
// soon as one of them is unbounded; 0 without arguments.
int32_t LargestArgumentLength(const ENode_Func& node, uint32_t recId);

// Whether the length type of some argument is variable.
bool AnyArgumentIsVariable(const ENode_Func& node);

} // namespace qmx
