/*
 * Walks a function node's arguments, numbered from 1, to derive its maximum length or length type.
 * A missing argument counts as length 0 and as not variable. Nothing is kept between calls.
 */
#include "engine/expr/functions/ArgumentLengths.h"

#include <algorithm>

#include "engine/expr/ENode_Func.h"

namespace qmx
{

int32_t SumOfArgumentLengths(const ENode_Func& node, uint32_t recId)
{
    int32_t sum = 0;
    for (uint32_t i = 1; i <= node.get_ChildCount(); ++i)
    {
        const smart_ptr<I_ENode> argument = node.get_Child(i);
        const int32_t length = argument ? argument->max_length(recId) : 0;
        // Checked before adding, so -1 never enters the sum: lengths 3 and 5 give 8, but 3, -1, 5
        // give -1 with the third argument unread.
        if (length < 0)
            return -1;
        sum += length;
    }
    return sum;
}

int32_t LargestArgumentLength(const ENode_Func& node, uint32_t recId)
{
    int32_t largest = 0;
    for (uint32_t i = 1; i <= node.get_ChildCount(); ++i)
    {
        const smart_ptr<I_ENode> argument = node.get_Child(i);
        const int32_t length = argument ? argument->max_length(recId) : 0;
        // Needed because std::max would drop the -1 in favour of any length already found.
        if (length < 0)
            return -1;
        largest = std::max(largest, length);
    }
    return largest;
}

bool AnyArgumentIsVariable(const ENode_Func& node)
{
    for (uint32_t i = 1; i <= node.get_ChildCount(); ++i)
    {
        const smart_ptr<I_ENode> argument = node.get_Child(i);
        if (argument && argument->GetLengthType() == I_ENode::kLength_Variable)
            return true;
    }
    return false;
}

} // namespace qmx
