// qmx::ENode_Func_Double: the base of the function nodes whose value is a double.
// A concrete class computes double_val; the integer forms truncate it toward zero
// (a value outside the target width, or NaN, gives the smallest value of that
// width, as the processor's truncating conversion does), and the text is the "%g"
// text of double_val.
//
// Slot order: those of ENode_Func, with long_val, llong_val, str_val (record,
// buffer, capacity) and SetResultType overridden.
#pragma once

#include <cstdint>

#include "engine/expr/ENode_Func.h"

namespace qmx
{

class ENode_Func_Double : public ENode_Func
{
public:
    // The constructors of ENode_Func; the result type is double from the start, and
    // since a "%g" text needs at most 13 characters the maximum text length is
    // fixed at 30.
    template <class... Args> explicit ENode_Func_Double(const Args&... args) : ENode_Func(args...)
    {
        mResultType = kResult_Double;
        mLengthType = kLength_Fixed;
        mDefinedLength = kTextLength;
    }

    static constexpr int32_t kTextLength = 30;

    // Always double, whatever the children are.
    void SetResultType() override;
    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    // The "%g" text of double_val, cut to limit - 1 characters (a negative limit:
    // no cut; a limit of 0 writes nothing), then a zero unit; gives its position.
    // A null buffer gives null.
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    using ENode_Func::str_val;
};

} // namespace qmx
