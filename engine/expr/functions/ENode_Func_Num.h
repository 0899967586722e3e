// qmx::ENode_Func_Num: the base of the numeric function nodes whose result type
// follows their arguments (ENode_Func::SetResultType: integer, unless an argument
// has another known type, the last such one deciding). The text form follows the
// result type: the decimal text of llong_val for an integer, the "%g" text of
// double_val for a double, nothing for any other type.
//
// Length: fixed, the sum of the arguments' maximum lengths, worked out for record 0
// on first demand (and per record once the node is preprocessed).
//
// Slot order: those of ENode_Func, with str_val (record, buffer, capacity) and
// define_length overridden.
#pragma once

#include <cstdint>

#include "engine/expr/ENode_Func.h"

namespace qmx
{

class ENode_Func_Num : public ENode_Func
{
public:
    ENode_Func_Num();
    explicit ENode_Func_Num(const smart_ptr<I_ENode>& arg);

    // At most limit - 1 units and a zero unit (none at all for a limit of 0; a
    // negative limit does not cut); gives the position of the zero unit. A null
    // buffer gives null; a result type other than integer or double writes nothing
    // and gives the buffer.
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    using ENode_Func::str_val;
    // The sum of the arguments' maximum lengths for the record; -1 (unbounded)
    // when one of them is unbounded.
    int32_t define_length(uint32_t recId) override;
};

} // namespace qmx
