// qmx::ENode_Pred_CmpOp_Str: the two text buffers of the string comparisons of
// fixed length, sized from the operands so that evaluating a record allocates
// nothing. A class without virtual operations, the second base of the _Str
// comparisons.
//
// Each buffer holds the operand's GetBytes for RecID 0 units (its longest text
// plus 2); a length below 1 counts as 1, so a buffer always has room for its
// terminating zero. A buffer grows when its operand announces more before a read:
// a bound value's fixed length is that of the value it holds, and a pooled plan
// runs again with other values.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_ENode;

class ENode_Pred_CmpOp_Str
{
public:
    // The left buffer only; the right length is 0 and there is no right buffer.
    explicit ENode_Pred_CmpOp_Str(const smart_ptr<I_ENode>& left);
    ENode_Pred_CmpOp_Str(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right);

    int32_t get_LeftLength() const { return mLeftLength; }
    int32_t get_RightLength() const { return mRightLength; }

protected:
    // The operand's text for the record, zero-terminated inside the buffer and cut
    // to length - 1 units; gives the buffer. The buffer first grows to the
    // operand's GetBytes when that is more than its length. The operand is asked
    // with the limit length - 1, so that one that writes at most limit + 1 units
    // (every node of the engine) stays inside; the zero is put where the operand
    // says its text ends, or in the last unit.
    static const UChar* ReadText(I_ENode& operand, uint32_t recId, std::unique_ptr<UChar[]>& buffer,
                                 int32_t& length);

    int32_t mLeftLength;
    int32_t mRightLength;
    std::unique_ptr<UChar[]> mLeftBuffer;
    std::unique_ptr<UChar[]> mRightBuffer;
};

} // namespace qmx
