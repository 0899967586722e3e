/*
 * Gives all predicate constructors the same setup through InitPredicate and derives the 64-bit
 * value from the virtual long_val, so a subclass that overrides long_val gets a matching
 * llong_val.
 */
#include "engine/expr/ENode_Pred.h"

namespace qmx
{

namespace
{

constexpr const char* kDisplayName = "PREDICATE";

} // namespace

ENode_Pred::ENode_Pred()
{
    InitPredicate();
}

ENode_Pred::ENode_Pred(const smart_ptr<I_ENode>& arg1) : ENode_Func_Int(arg1)
{
    InitPredicate();
}

ENode_Pred::ENode_Pred(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2) : ENode_Func_Int(arg1, arg2)
{
    InitPredicate();
}

ENode_Pred::ENode_Pred(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, const smart_ptr<I_ENode>& arg3)
    : ENode_Func_Int(arg1, arg2, arg3)
{
    InitPredicate();
}

ENode_Pred::ENode_Pred(const smart_ptr<ArgArray>& args) : ENode_Func_Int(args)
{
    InitPredicate();
}

ENode_Pred::~ENode_Pred() = default;

void ENode_Pred::InitPredicate()
{
    InitInfo(kDisplayName, 0, -1);
    // PredicateOf casts on this mark alone, so each constructor has to reach this line. A subclass
    // may call InitInfo again with its own name and limits, as ENode_Pred_Expr does.
    mFamily = Family::kPredicate;
}

int64_t ENode_Pred::llong_val(uint32_t recId)
{
    return long_val(recId);
}

smart_ptr<I_ENode> ENode_Pred::OptimiseSelf()
{
    return nullptr;
}

bool ENode_Pred::is_CompareToNull() const
{
    const uint32_t count = get_ChildCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        // Children are numbered from 1; a null child is skipped.
        const I_ENode* child = ChildAt(i);
        if (child && child->get_FuncType() == kFunc_Null)
            return true;
    }
    return false;
}

} // namespace qmx
