/*
 * Finds the 1-based position of a needle in a text. long_val and llong_val differ only in how they
 * read the optional start, then both leave the search to Position. Position uses the collator that
 * Preprocess put into mUsedCollator, or compares units when there is none.
 */
#include "engine/expr/functions/ENode_Func_Locate.h"

#include <string>

#include <unicode/ustring.h>

#include "base/text/I_Localizable.h"
#include "engine/expr/Environment.h"
#include "engine/expr/functions/ArgumentTexts.h"

namespace qmx
{

ENode_Func_Locate::ENode_Func_Locate()
{
    InitInfo();
}

ENode_Func_Locate::ENode_Func_Locate(const smart_ptr<I_ENode>& needle, const smart_ptr<I_ENode>& text)
    : ENode_Func_Int(needle, text)
{
    InitInfo();
}

ENode_Func_Locate::ENode_Func_Locate(const smart_ptr<I_ENode>& needle, const smart_ptr<I_ENode>& text,
                                     const smart_ptr<I_ENode>& start)
    : ENode_Func_Int(needle, text, start)
{
    InitInfo();
}

void ENode_Func_Locate::InitInfo()
{
    ENode_Func::InitInfo("Locate", 2, 3);
}

int32_t ENode_Func_Locate::long_val(uint32_t recId)
{
    int32_t start = 1;
    if (get_ChildCount() >= 3)
    {
        start = ChildAt(3)->long_val(recId);
        if (ChildAt(3)->is_null())
        {
            mIsNull = true;
            return 0;
        }
    }
    return Position(recId, start);
}

int64_t ENode_Func_Locate::llong_val(uint32_t recId)
{
    int32_t start = 1;
    if (get_ChildCount() >= 3)
    {
        // Going through uint32_t keeps the low 32 bits: a start of 2^32 + 1 counts as 1.
        start = static_cast<int32_t>(static_cast<uint32_t>(ChildAt(3)->llong_val(recId)));
        if (ChildAt(3)->is_null())
        {
            mIsNull = true;
            return 0;
        }
    }
    return Position(recId, start);
}

int32_t ENode_Func_Locate::Position(uint32_t recId, int32_t start)
{
    mIsNull = false;
    // Returns before the needle and the text are read, so a start below 1 gives 0 even when one of
    // them is NULL.
    if (start < 1 || get_ChildCount() < 2)
        return 0;
    std::u16string needle, text;
    if (!ReadArgumentText(*ChildAt(1), recId, -1, needle) || !ReadArgumentText(*ChildAt(2), recId, -1, text))
    {
        mIsNull = true;
        return 0;
    }
    // Signed 64-bit arithmetic lets a needle longer than the text give a value below 1, which any
    // valid start exceeds. A text of 5 and a needle of 2 give 4.
    const int64_t lastStart = static_cast<int64_t>(text.size()) - static_cast<int64_t>(needle.size()) + 1;
    if (start > lastStart)
        return 0;
    const UChar* from = text.data() + (start - 1);
    const UChar* found = nullptr;
    if (mUsedCollator)
    {
        int32_t status = 0;
        found = mUsedCollator->strstr(from, static_cast<int32_t>(text.size()) - (start - 1), needle.data(),
                                      static_cast<int32_t>(needle.size()), status);
    }
    else
    {
        found = u_strstr(from, needle.data());
    }
    // Measured from the beginning of the text, not from the start: lo in hello with start 2 is
    // found at offset 3 and gives 4.
    return found ? static_cast<int32_t>(found - text.data()) + 1 : 0;
}

smart_ptr<I_ENode> ENode_Func_Locate::Preprocess(Environment* environment)
{
    ENode_Func::Preprocess(environment);
    // Cleared first, so a repeated preparation does not keep the collator of the one before.
    mUsedCollator = nullptr;
    if (!DefineUsedCollator() && environment)
        mUsedCollator = environment->mCollator;
    return nullptr;
}

} // namespace qmx
