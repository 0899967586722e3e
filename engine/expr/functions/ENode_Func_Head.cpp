/*
 * Splits a text at the end of its leading run of characters from a set: HEAD keeps the run, TAIL
 * the rest. Preprocess unwraps a NOT around the set and records it in mIsInverted, which
 * BuildValue hands to SplitText for the record at hand. Both nodes use the same two helpers, so
 * their halves meet at the same place.
 */
#include "engine/expr/functions/ENode_Func_Head.h"

#include <string>

#include <unicode/ustring.h>

#include "engine/expr/ENode_Pred_Not.h"
#include "engine/expr/functions/ArgumentTexts.h"

namespace qmx
{

namespace
{

// Takes a NOT off the set (argument 2): its operand becomes the set. True when
// there was one.
bool TakeOffNot(ENode_Func& node)
{
    // This pointer holds the NOT while its operand takes over its slot in the node.
    const smart_ptr<I_ENode> set = node.get_Child(2);
    if (!set || !dynamic_cast<ENode_Pred_Not*>(set.get()))
        return false;
    node.ReplaceChild(2, set->get_Child(1));
    return true;
}

// The text (argument 1) into `value` and the length of its leading run over the
// set (argument 2); false for NULL.
bool SplitText(const ENode_Func& node, uint32_t recId, bool isInverted, std::u16string& value, size_t& run)
{
    run = 0;
    const smart_ptr<I_ENode> text = node.get_Child(1);
    const smart_ptr<I_ENode> setNode = node.get_Child(2);
    std::u16string set;
    if (!text || !ReadArgumentText(*text, recId, -1, value) || !setNode || !ReadArgumentText(*setNode, recId, -1, set))
        return false;
    // For the text 123abc and the set 0123456789 the run is 3, and 0 when inverted. Both calls
    // stop at a zero unit.
    run =
        static_cast<size_t>(isInverted ? u_strcspn(value.c_str(), set.c_str()) : u_strspn(value.c_str(), set.c_str()));
    return true;
}

} // namespace

ENode_Func_Head::ENode_Func_Head()
{
    InitInfo();
}

ENode_Func_Head::ENode_Func_Head(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& set)
    : ENode_Func_String(text, set)
{
    InitInfo();
}

void ENode_Func_Head::InitInfo()
{
    ENode_Func::InitInfo("HEAD", 2, 2);
}

smart_ptr<I_ENode> ENode_Func_Head::Preprocess(Environment* environment)
{
    ENode_Func_String::Preprocess(environment);
    // The flag is set here and never cleared: a second preparation finds the NOT already gone and
    // must keep the inversion.
    if (TakeOffNot(*this))
        mIsInverted = true;
    return nullptr;
}

bool ENode_Func_Head::BuildValue(uint32_t recId, int32_t, std::u16string& value)
{
    size_t run = 0;
    if (!SplitText(*this, recId, mIsInverted, value, run))
        return false;
    value.erase(run);
    return true;
}

ENode_Func_Tail::ENode_Func_Tail()
{
    InitInfo();
}

ENode_Func_Tail::ENode_Func_Tail(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& set)
    : ENode_Func_String(text, set)
{
    InitInfo();
}

void ENode_Func_Tail::InitInfo()
{
    ENode_Func::InitInfo("TAIL", 2, 2);
}

smart_ptr<I_ENode> ENode_Func_Tail::Preprocess(Environment* environment)
{
    ENode_Func_String::Preprocess(environment);
    if (TakeOffNot(*this))
        mIsInverted = true;
    return nullptr;
}

bool ENode_Func_Tail::BuildValue(uint32_t recId, int32_t, std::u16string& value)
{
    size_t run = 0;
    if (!SplitText(*this, recId, mIsInverted, value, run))
        return false;
    // The run cannot exceed the text's length, so erase stays in range; 123abc with a run of 3
    // leaves abc.
    value.erase(0, run);
    return true;
}

} // namespace qmx
