// qmx::ENode_Func_Int: the base of the function nodes whose value is an integer,
// and so of every predicate. A concrete class computes llong_val (or long_val,
// for the predicates); the double and text forms follow from llong_val.
#pragma once

#include <cstdint>

#include "engine/expr/ENode_Func.h"

namespace qmx
{

class ENode_Func_Int : public ENode_Func
{
public:
    // The constructors of ENode_Func; the text of any 64-bit integer fits in 21
    // characters, so the maximum text length is fixed at 21 from the start.
    template <class... Args> explicit ENode_Func_Int(const Args&... args) : ENode_Func(args...)
    {
        mLengthType = kLength_Fixed;
        mDefinedLength = kTextLength;
    }

    static constexpr int32_t kTextLength = 21;

    // Always integer, whatever the children are.
    void SetResultType() override;
    // llong_val as a double; the null flag is llong_val's.
    double double_val(uint32_t recId) override;
    // The decimal text of llong_val: at most limit - 1 characters when the limit is
    // below the text's length (a negative limit: no limit), then a terminating zero;
    // gives the position of the zero. A null buffer writes nothing and gives null.
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    using ENode_Func::str_val;
};

} // namespace qmx
