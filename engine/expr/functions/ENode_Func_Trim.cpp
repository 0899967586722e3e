/*
 * Builds the value of three text functions that strip characters from the left end, the right end
 * or both ends of a text. Each class only registers its name and argument bounds and picks the
 * ends. The shared helper TrimmedText reads the arguments, forms the trim set, and shortens the
 * text in place. A false result from it travels unchanged through BuildValue and stands for NULL.
 * The nodes keep no state between evaluations: set and text are read again for each record.
 */
#include "engine/expr/functions/ENode_Func_Trim.h"

#include <string>

#include "engine/expr/functions/ArgumentTexts.h"

namespace qmx
{

namespace
{

enum TrimmedEnds
{
    // The values are separate bits, so they can be combined: 1 | 2 = 3 asks for both ends.
    kTrimLeading = 1,
    kTrimTrailing = 2
};

// The whole text of the node's first argument without the runs of trim-set
// characters at the chosen ends; false when the text is NULL.
bool TrimmedText(const ENode_Func& node, uint32_t recId, int ends, std::u16string& value)
{
    const smart_ptr<I_ENode> text = node.get_Child(1);
    if (!text || !ReadArgumentText(*text, recId, -1, value))
        return false;
    // The set starts with the blank and is only ever appended to, so the blank is trimmed whatever
    // the second argument holds.
    std::u16string set(1, u' ');
    const smart_ptr<I_ENode> characters = node.get_Child(2);
    std::u16string extra;
    if (characters && ReadArgumentText(*characters, recId, -1, extra))
        set += extra;
    const int32_t count = static_cast<int32_t>(set.size());
    // The kept part is the half-open range [first, last). With blanks trimmed at both ends, "  ab
    // " has size 5, first moves to 2 and last to 4, leaving "ab".
    size_t first = 0;
    size_t last = value.size();
    if (ends & kTrimLeading)
        while (first < last && ENode_Func_Trim::IsTrimmedSymbol(set.data(), count, value[first]))
            ++first;
    // The test against first stops the scan when the whole text was trimmed from the left; the
    // result is then empty, not NULL.
    if (ends & kTrimTrailing)
        while (last > first && ENode_Func_Trim::IsTrimmedSymbol(set.data(), count, value[last - 1]))
            --last;
    // The tail goes first: erasing the front earlier would shift the text and make last point to
    // the wrong unit.
    value.erase(last);
    value.erase(0, first);
    return true;
}

} // namespace

ENode_Func_Trim::ENode_Func_Trim()
{
    InitInfo();
}

ENode_Func_Trim::ENode_Func_Trim(const smart_ptr<I_ENode>& text) : ENode_Func_String(text)
{
    InitInfo();
}

ENode_Func_Trim::ENode_Func_Trim(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& characters)
    : ENode_Func_String(text, characters)
{
    InitInfo();
}

void ENode_Func_Trim::InitInfo()
{
    // The qualified name is needed because this class's own InitInfo hides the inherited one.
    ENode_Func::InitInfo("TRIM", 1, 2);
}

bool ENode_Func_Trim::IsTrimmedSymbol(const UChar* set, int32_t count, UChar unit)
{
    for (int32_t i = 0; i < count; ++i)
        if (set[i] == unit)
            return true;
    return false;
}

bool ENode_Func_Trim::BuildValue(uint32_t recId, int32_t, std::u16string& value)
{
    return TrimmedText(*this, recId, kTrimLeading | kTrimTrailing, value);
}

ENode_Func_LTrim::ENode_Func_LTrim()
{
    InitInfo();
}

ENode_Func_LTrim::ENode_Func_LTrim(const smart_ptr<I_ENode>& text) : ENode_Func_String(text)
{
    InitInfo();
}

ENode_Func_LTrim::ENode_Func_LTrim(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& characters)
    : ENode_Func_String(text, characters)
{
    InitInfo();
}

void ENode_Func_LTrim::InitInfo()
{
    ENode_Func::InitInfo("LTRIM", 1, 2);
}

bool ENode_Func_LTrim::BuildValue(uint32_t recId, int32_t, std::u16string& value)
{
    return TrimmedText(*this, recId, kTrimLeading, value);
}

ENode_Func_RTrim::ENode_Func_RTrim()
{
    InitInfo();
}

ENode_Func_RTrim::ENode_Func_RTrim(const smart_ptr<I_ENode>& text) : ENode_Func_String(text)
{
    InitInfo();
}

ENode_Func_RTrim::ENode_Func_RTrim(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& characters)
    : ENode_Func_String(text, characters)
{
    InitInfo();
}

void ENode_Func_RTrim::InitInfo()
{
    ENode_Func::InitInfo("RTRIM", 1, 2);
}

bool ENode_Func_RTrim::BuildValue(uint32_t recId, int32_t, std::u16string& value)
{
    return TrimmedText(*this, recId, kTrimTrailing, value);
}

} // namespace qmx
