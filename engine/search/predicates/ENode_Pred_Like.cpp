#include "engine/search/predicates/ENode_Pred_Like.h"

#include <memory>

#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_KeywordConst.h"
#include "engine/index/text/Like.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldBadName = 0x80502; // ERR_FIELD_BAD_NAME
constexpr UChar kDefaultEscape = u'\\';

} // namespace

ENode_Pred_Like::ENode_Pred_Like(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& pattern,
                                 const smart_ptr<I_ENode>& escape, bool isNot)
    : ENode_Pred_Primary(text, pattern), mIsNot(isNot)
{
    InitInfo("LIKE", 2, 3);
    if (escape)
        AddChild(escape);
}

ENode_Pred_Like::~ENode_Pred_Like() = default;

smart_ptr<I_ENode> ENode_Pred_Like::Preprocess(Environment* environment)
{
    if (dynamic_cast<const ENode_Value*>(ChildAt(1)) != nullptr)
        throw xFieldError(kErrFieldBadName);
    ENode_Pred_Primary::Preprocess(environment);
    if (const I_Collator* collator = ChildAt(1)->DefineUsedCollator())
        mCollator = collator;
    return nullptr;
}

int32_t ENode_Pred_Like::long_val(uint32_t recId)
{
    I_ENode& text = *ChildAt(1);
    const std::unique_ptr<String> s(text.str_val(recId, -1));
    // A NULL text or pattern makes LIKE and NOT LIKE unknown: the answer is 0 under a
    // set null flag, so that a reader of the answer alone (a CASE, a join's row test)
    // keeps no record for it.
    mIsNull = text.is_null();
    if (mIsNull)
        return 0;
    I_ENode& pattern = *ChildAt(2);
    const std::unique_ptr<String> p(pattern.str_val(recId, -1));
    mIsNull = pattern.is_null();
    if (mIsNull)
        return 0;
    UChar escape = kDefaultEscape;
    if (get_ChildCount() >= 3 && ChildAt(3)->get_Type() != kNode_Other)
    {
        const std::unique_ptr<String> e(ChildAt(3)->str_val(recId, -1));
        escape = e && e->length() > 0 ? e->c_str()[0] : 0;
    }
    const String empty;
    const String& textRef = s ? *s : empty;
    const String& patternRef = p ? *p : empty;
    const int32_t match =
        DoLike(textRef.c_str(), textRef.length(), patternRef.c_str(), patternRef.length(), escape, mCollator);
    if (match == 1)
        return mIsNot ? 0 : 1;
    return match == 0 || match == -1 ? (mIsNot ? 1 : 0) : 0; // -1: no match either
}

smart_ptr<I_ENode> ENode_Pred_Like::OptimiseSelf()
{
    OptimiseOperands();
    if (!is_const())
        return nullptr;
    const int32_t answer = long_val(0);
    // An unknown answer stays unknown: a 0 in its place would make NOT of it hold.
    if (mIsNull)
        return smart_ptr<I_ENode>(new ENode_Null());
    return smart_ptr<I_ENode>(new ENode_Int(answer));
}

const char* ENode_Pred_Like::get_NodeName() const
{
    return mIsNot ? "NOT LIKE" : "LIKE";
}

} // namespace qmx
