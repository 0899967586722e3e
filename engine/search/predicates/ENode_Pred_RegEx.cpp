/*
 * Evaluates a regular-expression condition for one record at a time and folds it into an integer
 * constant when its operands allow it. long_val reads the pattern before the text and leaves with
 * 0 at the first obstacle, so the NOT flag counts only once a match has been tried.
 */
#include "engine/search/predicates/ENode_Pred_RegEx.h"

#include <memory>

#include "base/text/String.h"
#include "engine/expr/ENode_Int.h"
#include "engine/schema/fields/RegEx.h"

namespace qmx
{

ENode_Pred_RegEx::ENode_Pred_RegEx(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& pattern, bool isNot)
    : ENode_Pred_CmpOp(text, pattern), mIsNot(isNot)
{
    InitInfo("REGEX", 2, 2);
}

ENode_Pred_RegEx::~ENode_Pred_RegEx() = default;

int32_t ENode_Pred_RegEx::long_val(uint32_t recId)
{
    mIsNull = false;
    I_ENode& pattern = *ChildAt(2);
    const std::unique_ptr<String> p(pattern.str_val(recId, -1));
    if (pattern.is_null() || !p)
        return 0;
    I_ENode& text = *ChildAt(1);
    const std::unique_ptr<String> t(text.str_val(recId, -1));
    if (text.is_null())
        return 0;
    RegEx regex;
    if (!regex.put_Pattern(*p, kRegex_None))
        return 0;
    // Comparing with mIsNot inverts the answer: a match under NOT is true != true, hence 0.
    return regex.Is_Match(t ? *t : String()) != mIsNot ? 1 : 0;
}

smart_ptr<I_ENode> ENode_Pred_RegEx::OptimiseSelf()
{
    // The operands are replaced first, so is_const() already sees their optimised forms.
    OptimiseOperands();
    if (!is_const())
        return nullptr;
    return smart_ptr<I_ENode>(new ENode_Int(long_val(0)));
}

const char* ENode_Pred_RegEx::get_NodeName() const
{
    return mIsNot ? "NOT REGEX" : "REGEX";
}

} // namespace qmx
