// qmx::ENode_Pred_Like: text [NOT] LIKE pattern [ESCAPE e]. In the pattern '%'
// matches any run of characters, '_' exactly one, and the escape character (the
// first unit of e's text; the backslash without ESCAPE) makes the next pattern
// character literal. Over a text with a collator (a string field's) characters are
// compared through it, otherwise exactly.
//
// A NULL text is UNKNOWN (the null flag set, the value the NOT flag); a NULL pattern
// gives the same null flag and the value of a failed match.
//
// Children: 1 the text, 2 the pattern, 3 the escape when there is one. Display name
// "LIKE" (node name "NOT LIKE" with the NOT flag), 2 to 3 operands.
#pragma once

#include "engine/search/predicates/ENode_Pred_Primary.h"

namespace qmx
{

class I_Collator;

class ENode_Pred_Like : public ENode_Pred_Primary
{
public:
    // An absent escape leaves the node with two children.
    ENode_Pred_Like(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& pattern, const smart_ptr<I_ENode>& escape,
                    bool isNot);
    ~ENode_Pred_Like() override;

    // Throws xFieldError ERR_FIELD_BAD_NAME (0x80502) without parameters, before
    // anything is prepared, when the text is the VALUE keyword. Then the base's
    // preparation, and the text's collator is kept. No replacement.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    int32_t long_val(uint32_t recId) override;
    // The operands optimised in order; then a new integer constant of the value for
    // RecID 0 when the node is constant.
    smart_ptr<I_ENode> OptimiseSelf() override;
    const char* get_NodeName() const override;
    EPredType get_PredType() const override { return kPred_Like; }

    bool get_NotFlag() const { return mIsNot; }
    // The escape expression; none without ESCAPE.
    smart_ptr<I_ENode> get_Escape() const { return get_Child(3); }

private:
    const bool mIsNot;
    const I_Collator* mCollator = nullptr; // the text's, not owned
};

} // namespace qmx
