/*
 * Provides reusable text buffers for string comparisons. The constructors size them from the
 * operands, and ReadText enlarges one when needed, fills it and terminates the text.
 */
#include "engine/search/predicates/ENode_Pred_CmpOp_Str.h"

#include "engine/expr/I_ENode.h"

namespace qmx
{

namespace
{

int32_t BufferLength(const smart_ptr<I_ENode>& operand)
{
    const int32_t bytes = operand ? operand->GetBytes(0) : 1;
    return bytes < 1 ? 1 : bytes;
}

std::unique_ptr<UChar[]> NewBuffer(int32_t length)
{
    std::unique_ptr<UChar[]> buffer(new UChar[static_cast<size_t>(length)]);
    buffer[0] = 0;
    return buffer;
}

} // namespace

ENode_Pred_CmpOp_Str::ENode_Pred_CmpOp_Str(const smart_ptr<I_ENode>& left)
    : mLeftLength(BufferLength(left)), mRightLength(0), mLeftBuffer(NewBuffer(mLeftLength))
{
}

// Members are initialised in their order of declaration, so the lengths must stay declared before
// the buffers that are sized from them.
ENode_Pred_CmpOp_Str::ENode_Pred_CmpOp_Str(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
    : mLeftLength(BufferLength(left)), mRightLength(BufferLength(right)), mLeftBuffer(NewBuffer(mLeftLength)),
      mRightBuffer(NewBuffer(mRightLength))
{
}

const UChar* ENode_Pred_CmpOp_Str::ReadText(I_ENode& operand, uint32_t recId, std::unique_ptr<UChar[]>& held,
                                            int32_t& length)
{
    const int32_t wanted = operand.GetBytes(recId);
    if (wanted > length)
    {
        // Allocated before the length changes, so a failed allocation leaves length and buffer in
        // step. Growing frees the old buffer, and with it the text an earlier read gave.
        held = NewBuffer(wanted);
        length = wanted;
    }
    UChar* const buffer = held.get();
    UChar* const last = buffer + length - 1;
    UChar* end = operand.str_val(recId, buffer, length - 1);
    // With length 12 the limit is 11 and last is unit 11; a null or outside end falls back to that
    // unit, so the zero stays within the buffer.
    if (!end || end < buffer || end > last)
        end = last;
    *end = 0;
    return buffer;
}

} // namespace qmx
