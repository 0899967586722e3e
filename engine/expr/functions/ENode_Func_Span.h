// The span nodes, integer results over (text, set):
// - qmx::ENode_Func_StrSpn: STRSPN, display name "StrSpn": the number of leading
//   UTF-16 units of the text made of characters that occur in the set;
// - qmx::ENode_Func_StrcSpn: STRCSPN, display name "StrcSpn": the number of
//   leading units made of characters that do not occur in the set.
// A surrogate pair is one character. The text is read first; a NULL text gives
// NULL without reading the set, a NULL set gives NULL. Bounds 2 to 2.
//
// Slot order: those of ENode_Func_Int, with long_val and llong_val overridden.
#pragma once

#include "engine/expr/functions/ENode_Func_Int.h"

namespace qmx
{

class ENode_Func_StrSpn final : public ENode_Func_Int
{
public:
    ENode_Func_StrSpn();
    ENode_Func_StrSpn(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& set);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;

private:
    void InitInfo();
};

class ENode_Func_StrcSpn final : public ENode_Func_Int
{
public:
    ENode_Func_StrcSpn();
    ENode_Func_StrcSpn(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& set);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;

private:
    void InitInfo();
};

} // namespace qmx
