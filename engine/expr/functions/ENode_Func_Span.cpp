/*
 * Measures how far a text runs from its start before a character breaks the rule set by a second
 * text. Both nodes share one helper and differ only in the flag they pass to it.
 */
#include "engine/expr/functions/ENode_Func_Span.h"

#include <string>

#include <unicode/ustring.h>

#include "engine/expr/functions/ArgumentTexts.h"

namespace qmx
{

namespace
{

// The length of the leading span of the node's text whose characters are all in
// (inSet) or all outside its set; false for NULL.
bool SpanOf(const ENode_Func& node, uint32_t recId, bool inSet, int32_t& span)
{
    span = 0;
    const smart_ptr<I_ENode> textNode = node.get_Child(1);
    const smart_ptr<I_ENode> setNode = node.get_Child(2);
    std::u16string text, set;
    if (!textNode || !ReadArgumentText(*textNode, recId, -1, text) || !setNode ||
        !ReadArgumentText(*setNode, recId, -1, set))
        return false;
    // Both calls stop at the first zero unit. "aabc" gives 3 for the set "ab" when inSet, and 3
    // for the set "c" otherwise. An empty set gives 0 when inSet, else the whole length.
    span = inSet ? u_strspn(text.c_str(), set.c_str()) : u_strcspn(text.c_str(), set.c_str());
    return true;
}

} // namespace

ENode_Func_StrSpn::ENode_Func_StrSpn()
{
    InitInfo();
}

ENode_Func_StrSpn::ENode_Func_StrSpn(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& set)
    : ENode_Func_Int(text, set)
{
    InitInfo();
}

void ENode_Func_StrSpn::InitInfo()
{
    ENode_Func::InitInfo("StrSpn", 2, 2);
}

int32_t ENode_Func_StrSpn::long_val(uint32_t recId)
{
    int32_t span = 0;
    // SpanOf clears the span before it reads anything, so a NULL argument returns 0 with the flag
    // set.
    mIsNull = !SpanOf(*this, recId, true, span);
    return span;
}

int64_t ENode_Func_StrSpn::llong_val(uint32_t recId)
{
    return long_val(recId);
}

ENode_Func_StrcSpn::ENode_Func_StrcSpn()
{
    InitInfo();
}

ENode_Func_StrcSpn::ENode_Func_StrcSpn(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& set)
    : ENode_Func_Int(text, set)
{
    InitInfo();
}

void ENode_Func_StrcSpn::InitInfo()
{
    ENode_Func::InitInfo("StrcSpn", 2, 2);
}

int32_t ENode_Func_StrcSpn::long_val(uint32_t recId)
{
    int32_t span = 0;
    mIsNull = !SpanOf(*this, recId, false, span);
    return span;
}

int64_t ENode_Func_StrcSpn::llong_val(uint32_t recId)
{
    // Widens the 32-bit result, and leaves setting the null flag to long_val.
    return long_val(recId);
}

} // namespace qmx
