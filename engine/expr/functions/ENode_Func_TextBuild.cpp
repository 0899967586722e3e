/*
 * Builds new texts out of argument texts and counts. The BuildValue methods fetch most arguments
 * through ReadInt and ReadText, which report NULL as false, and return false in turn, so the order
 * of the reads decides which NULLs count. Where the leading characters can be known early, the
 * limit stops the work; the text may still come out longer, and the base class cuts it. The length
 * methods work on maximum lengths, with -1 for unbounded, and go through the same small helpers,
 * which also answer for a missing argument.
 */
#include "engine/expr/functions/ENode_Func_TextBuild.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "engine/expr/functions/ArgumentLengths.h"
#include "engine/expr/functions/ArgumentTexts.h"

namespace qmx
{

namespace
{

// The integer argument at the index into `value`; false when it is NULL or missing.
bool ReadInt(const ENode_Func& node, uint32_t index, uint32_t recId, int32_t& value)
{
    const smart_ptr<I_ENode> argument = node.get_Child(index);
    // The value is read before is_null is asked, because the null state belongs to the latest
    // evaluation.
    value = argument ? argument->long_val(recId) : 0;
    return argument && !argument->is_null();
}

// The text argument at the index, at most `limit` characters (-1: whole); false for NULL.
bool ReadText(const ENode_Func& node, uint32_t index, uint32_t recId, int32_t limit, std::u16string& text)
{
    const smart_ptr<I_ENode> argument = node.get_Child(index);
    return argument && ReadArgumentText(*argument, recId, limit, text);
}

// A maximum length in the 32 bits that lengths have; -1 (unbounded) beyond them.
int32_t LengthOf(int64_t length)
{
    // Callers add or multiply in 64 bits and narrow only here: 2000000000 + 500000000 becomes -1
    // and not a wrapped negative number.
    return length > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(length);
}

// The maximum length of the argument for the record; 0 without it.
int32_t MaximumOf(const ENode_Func& node, uint32_t index, uint32_t recId)
{
    const smart_ptr<I_ENode> argument = node.get_Child(index);
    return argument ? argument->max_length(recId) : 0;
}

bool IsVariable(const ENode_Func& node, uint32_t index)
{
    const smart_ptr<I_ENode> argument = node.get_Child(index);
    // A missing argument counts as not variable, just as IsConstant counts it as not constant.
    return argument && argument->GetLengthType() == I_ENode::kLength_Variable;
}

bool IsConstant(const ENode_Func& node, uint32_t index)
{
    const smart_ptr<I_ENode> argument = node.get_Child(index);
    return argument && argument->is_const();
}

// An integer argument that a maximum length depends on: for record 0 when it is
// constant, else for the record; 0 when NULL.
int32_t CountFor(const ENode_Func& node, uint32_t index, uint32_t recId)
{
    int32_t count = 0;
    // The NULL case needs the explicit 0, since ReadInt leaves whatever long_val returned in
    // count.
    return ReadInt(node, index, IsConstant(node, index) ? 0 : recId, count) ? count : 0;
}

// LPAD and RPAD: text (argument 1) filled to the target length (argument 2) with
// copies of the pad (argument 3), the fill before or after the text. Only the
// fill that the leading `limit` characters need is built.
bool PaddedText(const ENode_Func& node, uint32_t recId, int32_t limit, bool fillBefore, std::u16string& value)
{
    value.clear();
    int32_t target = 0;
    if (!ReadInt(node, 2, recId, target))
        return false;
    if (target < 1)
        return true;
    std::u16string pad;
    // Both texts are read before any length is compared, so a NULL pad gives NULL even when the
    // text is already long enough.
    if (!ReadText(node, 1, recId, -1, value) || !ReadText(node, 3, recId, -1, pad))
        return false;
    // The test for an empty pad also protects the loop below, which would never end if each append
    // added nothing.
    if (value.size() >= static_cast<size_t>(target) || pad.empty())
        return true;
    size_t fill = static_cast<size_t>(target) - value.size();
    // No more than limit units of fill can be seen. LPAD('abc', 8, 'xy') with limit 2 builds 'xy'
    // in place of 'xyxyx', and the base cuts 'xyabc' to 'xy'.
    if (limit >= 0)
        fill = std::min(fill, static_cast<size_t>(limit));
    std::u16string filler;
    filler.reserve(fill);
    // append takes at most the length of the pad, so whole copies are added until the last one is
    // cut: a fill of 5 from 'xy' gives 'xyxyx'.
    while (filler.size() < fill)
        filler.append(pad, 0, fill - filler.size());
    if (fillBefore)
        value.insert(0, filler);
    else
        value.append(filler);
    return true;
}

// LPAD and RPAD: the larger of the text's maximum and the target length.
int32_t PaddedLength(const ENode_Func& node, uint32_t recId)
{
    const int32_t text = MaximumOf(node, 1, recId);
    // The text is never shortened to the target, so the larger bound holds: a maximum of 10 with
    // target 25 gives 25, and with target 4 stays 10.
    return text < 0 ? -1 : std::max(text, CountFor(node, 2, recId));
}

// LPAD and RPAD: the text's length type for a constant target, else variable.
I_ENode::LengthType PaddedLengthType(const ENode_Func& node)
{
    // Both conditions are needed, since the result is as long as the target or, when that is
    // longer, as the text.
    return IsConstant(node, 2) && !IsVariable(node, 1) ? I_ENode::kLength_Fixed : I_ENode::kLength_Variable;
}

} // namespace

ENode_Func_Insert::ENode_Func_Insert()
{
    InitInfo();
}

ENode_Func_Insert::ENode_Func_Insert(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& position,
                                     const smart_ptr<I_ENode>& count, const smart_ptr<I_ENode>& newText)
    : ENode_Func_String(text, position, count, newText)
{
    InitInfo();
}

void ENode_Func_Insert::InitInfo()
{
    ENode_Func::InitInfo("Insert", 4, 4);
}

bool ENode_Func_Insert::BuildValue(uint32_t recId, int32_t, std::u16string& value)
{
    int32_t position = 0;
    if (!ReadText(*this, 1, recId, -1, value) || !ReadInt(*this, 2, recId, position))
        return false;
    const int64_t length = static_cast<int64_t>(value.size());
    // A position just past the end is also outside, so nothing can be appended this way, and an
    // empty text stays empty. The count and the new text are not read in this case, so their NULLs
    // have no effect.
    if (position < 1 || position > length)
        return true;
    int32_t count = 0;
    if (!ReadInt(*this, 3, recId, count))
        return false;
    if (count < 0)
        return true;
    // INSERT('abcd', 3, 5, 'xyz') cuts the count to 4 - 3 + 1 = 2, inserts 'xy' at index 2 and
    // gives 'abxycd'. The 64-bit minimum fits 32 bits again, as it is never above count.
    count = static_cast<int32_t>(std::min<int64_t>(count, length - position + 1));
    std::u16string inserted;
    if (!ReadText(*this, 4, recId, count, inserted))
        return false;
    // A new text shorter than count goes in whole, because insert stops at its end.
    value.insert(static_cast<size_t>(position - 1), inserted, 0, static_cast<size_t>(count));
    return true;
}

int32_t ENode_Func_Insert::define_length(uint32_t recId)
{
    const int32_t text = MaximumOf(*this, 1, recId);
    // A constant count bounds what is added, whatever the new text's length: a text maximum of 10
    // and a count of 3 give 13. Otherwise the maximum of the whole new text is added.
    const int32_t added = IsConstant(*this, 3) ? std::max(CountFor(*this, 3, recId), 0) : MaximumOf(*this, 4, recId);
    return text < 0 || added < 0 ? -1 : LengthOf(static_cast<int64_t>(text) + added);
}

void ENode_Func_Insert::setup_length_type()
{
    mLengthType = IsVariable(*this, 1) || IsVariable(*this, 4) ? kLength_Variable : kLength_Fixed;
}

ENode_Func_Replace::ENode_Func_Replace()
{
    InitInfo();
}

ENode_Func_Replace::ENode_Func_Replace(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& searched,
                                       const smart_ptr<I_ENode>& replacement)
    : ENode_Func_String(text, searched, replacement)
{
    InitInfo();
}

void ENode_Func_Replace::InitInfo()
{
    ENode_Func::InitInfo("REPLACE", 3, 3);
}

bool ENode_Func_Replace::BuildValue(uint32_t recId, int32_t limit, std::u16string& value)
{
    std::u16string searched;
    if (!ReadText(*this, 1, recId, -1, value) || !ReadText(*this, 2, recId, -1, searched))
        return false;
    // An empty searched text must be stopped here: find would match it at once and the loop would
    // never move forward.
    size_t found = searched.empty() ? std::u16string::npos : value.find(searched);
    if (found == std::u16string::npos)
        return true;
    std::u16string replacement;
    if (!ReadText(*this, 3, recId, -1, replacement))
        return false;
    std::u16string replaced;
    size_t from = 0;
    for (; found != std::u16string::npos; found = value.find(searched, from))
    {
        replaced.append(value, from, found - from);
        replaced += replacement;
        // The search goes on behind the match in the original text, so inserted replacements are
        // not searched again, and 'aaa' holds 'aa' only once.
        from = found + searched.size();
        // REPLACE('aXbX', 'X', 'yy') with limit 3 stops at 'ayy'. The rest, 'bX', is then appended
        // unreplaced, which does no harm because it lies beyond the limit.
        if (limit >= 0 && replaced.size() >= static_cast<size_t>(limit))
            break;
    }
    replaced.append(value, from, std::u16string::npos);
    value.swap(replaced);
    return true;
}

int32_t ENode_Func_Replace::define_length(uint32_t recId)
{
    const int64_t text = MaximumOf(*this, 1, recId);
    const int64_t searched = MaximumOf(*this, 2, recId);
    const int64_t replacement = MaximumOf(*this, 3, recId);
    if (text < 0 || searched < 0 || replacement < 0)
        return -1;
    // Leaving here for a searched maximum of 0 also keeps the division below from dividing by
    // zero.
    if (replacement <= searched || searched == 0)
        return static_cast<int32_t>(text);
    return LengthOf(text + (text / searched) * (replacement - searched));
}

void ENode_Func_Replace::setup_length_type()
{
    // The length depends on how often the searched text occurs, even when all three arguments are
    // fixed.
    mLengthType = kLength_Variable;
}

ENode_Func_Reverse::ENode_Func_Reverse()
{
    InitInfo();
}

ENode_Func_Reverse::ENode_Func_Reverse(const smart_ptr<I_ENode>& text) : ENode_Func_String(text)
{
    InitInfo();
}

void ENode_Func_Reverse::InitInfo()
{
    ENode_Func::InitInfo("REVERSE", 1, 1);
}

bool ENode_Func_Reverse::BuildValue(uint32_t recId, int32_t limit, std::u16string& value)
{
    std::u16string text;
    // Read whole despite the limit, since the value starts with the end of the text.
    if (!ReadText(*this, 1, recId, -1, text))
        return false;
    value.clear();
    value.reserve(text.size());
    // The count is in units, so a pair taken last may pass it by one; the base cuts that unit off.
    const size_t wanted = limit < 0 ? text.size() : std::min(text.size(), static_cast<size_t>(limit));
    for (size_t end = text.size(); end > 0 && value.size() < wanted;)
    {
        // A surrogate pair moves as one character, its two units in their order.
        const size_t units = end >= 2 && U16_IS_TRAIL(text[end - 1]) && U16_IS_LEAD(text[end - 2]) ? 2 : 1;
        value.append(text, end - units, units);
        end -= units;
    }
    return true;
}

ENode_Func_Space::ENode_Func_Space()
{
    InitInfo();
}

ENode_Func_Space::ENode_Func_Space(const smart_ptr<I_ENode>& count) : ENode_Func_String(count)
{
    InitInfo();
}

void ENode_Func_Space::InitInfo()
{
    ENode_Func::InitInfo("SPACE", 1, 1);
}

bool ENode_Func_Space::BuildValue(uint32_t recId, int32_t limit, std::u16string& value)
{
    int32_t count = 0;
    if (!ReadInt(*this, 1, recId, count))
        return false;
    // Raised to 0 before the conversion to size_t, where a negative count would become a huge
    // length. SPACE(1000) with limit 29 then builds only 29 blanks.
    count = std::max(count, 0);
    value.assign(static_cast<size_t>(limit < 0 ? count : std::min(count, limit)), u' ');
    return true;
}

int32_t ENode_Func_Space::define_length(uint32_t recId)
{
    // A count that is not constant is read for this record, so the answer may differ from record
    // to record.
    return std::max(CountFor(*this, 1, recId), 0);
}

void ENode_Func_Space::setup_length_type()
{
    mLengthType = IsConstant(*this, 1) ? kLength_Fixed : kLength_Variable;
}

ENode_Func_Repeat::ENode_Func_Repeat()
{
    InitInfo();
}

ENode_Func_Repeat::ENode_Func_Repeat(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& count)
    : ENode_Func_String(text, count)
{
    InitInfo();
}

void ENode_Func_Repeat::InitInfo()
{
    ENode_Func::InitInfo("REPEAT", 2, 2);
}

bool ENode_Func_Repeat::BuildValue(uint32_t recId, int32_t limit, std::u16string& value)
{
    value.clear();
    int32_t count = 0;
    if (!ReadInt(*this, 2, recId, count))
        return false;
    if (count < 1)
        return true;
    std::u16string text;
    // The limit can go to the text as well: if it cuts the text, the first copy alone fills the
    // room.
    if (!ReadText(*this, 1, recId, limit, text))
        return false;
    // Without this exit an empty text would run the loop count times for nothing, as its size
    // never reaches a positive limit.
    if (text.empty())
        return true;
    for (int32_t copy = 0; copy < count; ++copy)
    {
        value += text;
        // REPEAT('abc', 4) with limit 5 stops after two copies, at 6 units, and leaves the cut to
        // the base.
        if (limit >= 0 && value.size() >= static_cast<size_t>(limit))
            break;
    }
    return true;
}

int32_t ENode_Func_Repeat::define_length(uint32_t recId)
{
    if (!IsConstant(*this, 2))
        return 0;
    const int64_t text = MaximumOf(*this, 1, recId);
    // The product is formed in 64 bits because text is: a count of 4 and a maximum of 6 give 24,
    // and a product beyond 32 bits gives -1.
    return text < 0 ? -1 : LengthOf(std::max(CountFor(*this, 2, recId), 0) * text);
}

ENode_Func_LPad::ENode_Func_LPad()
{
    InitInfo();
}

ENode_Func_LPad::ENode_Func_LPad(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& target,
                                 const smart_ptr<I_ENode>& pad)
    : ENode_Func_String(text, target, pad)
{
    InitInfo();
}

void ENode_Func_LPad::InitInfo()
{
    ENode_Func::InitInfo("LPAD", 3, 3);
}

bool ENode_Func_LPad::BuildValue(uint32_t recId, int32_t limit, std::u16string& value)
{
    // Shares PaddedText with RPAD; the flag alone decides on which side the fill goes.
    return PaddedText(*this, recId, limit, true, value);
}

int32_t ENode_Func_LPad::define_length(uint32_t recId)
{
    return PaddedLength(*this, recId);
}

void ENode_Func_LPad::setup_length_type()
{
    mLengthType = PaddedLengthType(*this);
}

ENode_Func_RPad::ENode_Func_RPad()
{
    InitInfo();
}

ENode_Func_RPad::ENode_Func_RPad(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& target,
                                 const smart_ptr<I_ENode>& pad)
    : ENode_Func_String(text, target, pad)
{
    InitInfo();
}

void ENode_Func_RPad::InitInfo()
{
    ENode_Func::InitInfo("RPAD", 3, 3);
}

bool ENode_Func_RPad::BuildValue(uint32_t recId, int32_t limit, std::u16string& value)
{
    return PaddedText(*this, recId, limit, false, value);
}

int32_t ENode_Func_RPad::define_length(uint32_t recId)
{
    return PaddedLength(*this, recId);
}

void ENode_Func_RPad::setup_length_type()
{
    mLengthType = PaddedLengthType(*this);
}

ENode_Func_CHR::ENode_Func_CHR()
{
    InitInfo();
}

ENode_Func_CHR::ENode_Func_CHR(const smart_ptr<I_ENode>& code) : ENode_Func_String(code)
{
    InitInfo();
}

void ENode_Func_CHR::InitInfo()
{
    ENode_Func::InitInfo("CHR", 1, 1);
}

bool ENode_Func_CHR::BuildValue(uint32_t recId, int32_t, std::u16string& value)
{
    int32_t code = 0;
    if (!ReadInt(*this, 1, recId, code))
        return false;
    // The low byte as a signed byte, widened with its sign to a unit.
    const auto low = static_cast<int8_t>(static_cast<uint8_t>(code & 0xFF));
    // Only the low byte counts, so CHR(321) equals CHR(65) and gives 'A', while codes whose low
    // byte is 128 or more land in U+FF80 to U+FFFF.
    value.assign(1, static_cast<UChar>(static_cast<int16_t>(low)));
    return true;
}

int32_t ENode_Func_CHR::define_length(uint32_t)
{
    return 2;
}

void ENode_Func_CHR::setup_length_type()
{
    mLengthType = kLength_Variable;
}

ENode_Func_GREATEST::ENode_Func_GREATEST()
{
    InitInfo();
}

ENode_Func_GREATEST::ENode_Func_GREATEST(const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second)
    : ENode_Func_String(first, second)
{
    InitInfo();
}

ENode_Func_GREATEST::ENode_Func_GREATEST(const smart_ptr<ArgArray>& texts) : ENode_Func_String(texts)
{
    InitInfo();
}

void ENode_Func_GREATEST::InitInfo()
{
    ENode_Func::InitInfo("GREATEST", 1, kNoMaxArgs);
}

bool ENode_Func_GREATEST::BuildValue(uint32_t recId, int32_t, std::u16string& value)
{
    value.clear();
    std::u16string text;
    for (uint32_t i = 1; i <= get_ChildCount(); ++i)
    {
        // Each text is read whole, since the first difference between two of them may lie beyond
        // the caller's limit.
        if (!ReadText(*this, i, recId, -1, text))
            return false;
        // A later text replaces the choice only when it is strictly greater.
        if (i == 1 || u_strCompare(text.data(), static_cast<int32_t>(text.size()), value.data(),
                                   static_cast<int32_t>(value.size()), true) > 0)
            value.swap(text);
    }
    // Without arguments there is nothing to choose from, and the value is NULL.
    return get_ChildCount() > 0;
}

int32_t ENode_Func_GREATEST::define_length(uint32_t recId)
{
    // The value is one of the arguments unchanged, so its length rules come from all of them and
    // not from the first alone, as in the base.
    return LargestArgumentLength(*this, recId);
}

void ENode_Func_GREATEST::setup_length_type()
{
    mLengthType = AnyArgumentIsVariable(*this) ? kLength_Variable : kLength_Fixed;
}

ENode_Func_Format::ENode_Func_Format()
{
    InitInfo();
}

ENode_Func_Format::ENode_Func_Format(const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second)
    : ENode_Func_String(first, second)
{
    InitInfo();
}

void ENode_Func_Format::InitInfo()
{
    ENode_Func::InitInfo("FORMAT", 2, 2);
}

bool ENode_Func_Format::BuildValue(uint32_t, int32_t, std::u16string& value)
{
    value.clear();
    return true;
}

void ENode_Func_Format::setup_length_type()
{
    mLengthType = kLength_Variable;
}

} // namespace qmx
