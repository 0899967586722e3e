/*
 * Cuts a part out of a text argument and derives how long that part can be. Each BuildValue turns
 * the integer arguments and the caller's limit into the number of leading characters it needs, and
 * passes that to ReadArgumentText so that no more of the text is asked for; the tail cut needs the
 * whole text instead. Results may be longer than the limit, because the base class makes the final
 * cut. The define_length methods start from the base's answer for the first argument and narrow
 * it.
 */
#include "engine/expr/functions/ENode_Func_SubStr.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/expr/functions/ArgumentTexts.h"

namespace qmx
{

namespace
{

// The number of leading characters of a text that `keep` characters of a value
// starting at unit `offset` need; -1 (all) when that does not fit 32 bits.
int32_t LeadingNeeded(int64_t offset, int64_t keep)
{
    // Added in 64 bits, so the sum cannot overflow. Offset 2 and keep 1 need 3 characters; offset
    // 2147483646 and keep 10 pass the 32-bit range and ask for the whole text.
    const int64_t needed = offset + keep;
    return needed > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(needed);
}

// The maximum length of LEFT and RIGHT: the text's, narrowed by a constant count.
int32_t CountedLength(const ENode_Func& node, int32_t textMaximum)
{
    const smart_ptr<I_ENode> count = node.get_Child(2);
    if (!count || !count->is_const())
        return textMaximum;
    const int32_t n = count->long_val(0);
    if (n < 1)
        return 0;
    // A negative text maximum means unbounded, so a constant count is then the only bound: 5 gives
    // 5, while a text maximum of 3 gives 3.
    return textMaximum < 0 ? n : std::min(n, textMaximum);
}

} // namespace

ENode_Func_SubStr::ENode_Func_SubStr()
{
    InitInfo();
}

ENode_Func_SubStr::ENode_Func_SubStr(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& position)
    : ENode_Func_String(text, position)
{
    InitInfo();
}

ENode_Func_SubStr::ENode_Func_SubStr(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& position,
                                     const smart_ptr<I_ENode>& count)
    : ENode_Func_String(text, position, count)
{
    InitInfo();
}

void ENode_Func_SubStr::InitInfo()
{
    // The qualification is required: the InitInfo without parameters declared in this class hides
    // the base's.
    ENode_Func::InitInfo("SUBSTR", 2, 3);
}

bool ENode_Func_SubStr::BuildValue(uint32_t recId, int32_t limit, std::u16string& value)
{
    value.clear();
    if (get_ChildCount() < 2)
        return false;
    const int32_t position = ChildAt(2)->long_val(recId);
    if (ChildAt(2)->is_null())
        return false;
    if (position < 1)
        return true;
    int64_t count = -1;
    if (get_ChildCount() >= 3)
    {
        count = ChildAt(3)->long_val(recId);
        if (ChildAt(3)->is_null())
            return false;
        if (count < 1)
            return true;
    }
    // The leading characters of the text that the kept part of the value needs.
    const int64_t keep = limit < 0 ? count : (count < 0 ? limit : std::min<int64_t>(count, limit));
    // For SUBSTR('abcdef', 3, 2) with limit 1, keep is 1 and needed is 2 + 1 = 3, so 'abc' is
    // enough to give 'c'. Without a count or a limit, keep stays -1 and the text is read whole.
    const int32_t needed = keep < 0 ? -1 : LeadingNeeded(position - 1, keep);
    std::u16string text;
    if (!ReadArgumentText(*ChildAt(1), recId, needed, text))
        return false;
    const size_t offset = static_cast<size_t>(position - 1);
    // This test must come before assign, which throws when the offset lies beyond the end of the
    // text.
    if (offset >= text.size())
        return true;
    value.assign(text, offset, count < 0 ? std::u16string::npos : static_cast<size_t>(count));
    return true;
}

int32_t ENode_Func_SubStr::define_length(uint32_t recId)
{
    const int32_t maximum = ENode_Func_String::define_length(recId);
    if (maximum < 0 || !is_const() || get_ChildCount() < 2)
        return maximum;
    // With a maximum of 10, position 4 skips 3 and leaves 7, and a count of 5 narrows that to 5. A
    // constant node may be read for record 0, as its arguments do not depend on the record.
    const int64_t skipped = static_cast<int64_t>(ChildAt(2)->long_val(0)) - 1;
    int64_t length = skipped < 0 || skipped >= maximum ? 0 : maximum - skipped;
    if (get_ChildCount() >= 3)
    {
        const int64_t count = ChildAt(3)->long_val(0);
        length = count < 0 ? 0 : std::min(count, length);
    }
    return static_cast<int32_t>(length);
}

ENode_Func_Left::ENode_Func_Left()
{
    InitInfo();
}

ENode_Func_Left::ENode_Func_Left(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& count)
    : ENode_Func_String(text, count)
{
    InitInfo();
}

void ENode_Func_Left::InitInfo()
{
    ENode_Func::InitInfo("LEFT", 2, 2);
}

bool ENode_Func_Left::BuildValue(uint32_t recId, int32_t limit, std::u16string& value)
{
    value.clear();
    if (get_ChildCount() < 2)
        return false;
    const int32_t count = ChildAt(2)->long_val(recId);
    if (ChildAt(2)->is_null())
        return false;
    if (count < 0)
        return true;
    // A count of 0 still reads the text, so a NULL text gives NULL here and not the empty text.
    return ReadArgumentText(*ChildAt(1), recId, limit < 0 ? count : std::min(count, limit), value);
}

int32_t ENode_Func_Left::define_length(uint32_t recId)
{
    return CountedLength(*this, ENode_Func_String::define_length(recId));
}

ENode_Func_Right::ENode_Func_Right()
{
    InitInfo();
}

ENode_Func_Right::ENode_Func_Right(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& count)
    : ENode_Func_String(text, count)
{
    InitInfo();
}

void ENode_Func_Right::InitInfo()
{
    ENode_Func::InitInfo("RIGHT", 2, 2);
}

bool ENode_Func_Right::BuildValue(uint32_t recId, int32_t, std::u16string& value)
{
    value.clear();
    if (get_ChildCount() < 2 || !ReadArgumentText(*ChildAt(1), recId, -1, value))
        return false;
    const int32_t count = ChildAt(2)->long_val(recId);
    if (ChildAt(2)->is_null())
        return false;
    // RIGHT('abcdef', 2) erases the first 6 - 2 = 4 units and leaves 'ef'. The limit cannot
    // shorten the read, because the start of the value depends on where the text ends.
    if (count < 0)
        value.clear();
    else if (static_cast<size_t>(count) < value.size())
        value.erase(0, value.size() - static_cast<size_t>(count));
    return true;
}

int32_t ENode_Func_Right::define_length(uint32_t recId)
{
    return CountedLength(*this, ENode_Func_String::define_length(recId));
}

} // namespace qmx
