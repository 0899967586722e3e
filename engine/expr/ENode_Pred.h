// qmx::ENode_Pred: the base of the predicates (search conditions), function nodes
// whose value is a truth value. long_val answers 1 for true and 0 for false; the
// null flag marks the third value, UNKNOWN (then the value is 0). llong_val,
// double_val and the text form follow from long_val. The base itself answers
// UNKNOWN for every record: it is also what the comparison factory makes for a
// predicate type it has no class for.
//
// Each predicate class answers its kind through get_PredType; the function-node
// base merges and folds only AND and OR, whose operands commute and associate.
//
// Display name "PREDICATE", any number of operands.
//
// Slot order: those of ENode_Func, then is_CompareToNull, get_PredType.
#pragma once

#include <cstdint>

#include "engine/expr/functions/ENode_Func_Int.h"

namespace qmx
{

// The predicate kinds: 0 for a predicate of no particular kind.
enum EPredType : int32_t
{
    kPred_None = 0,
    kPred_Less = 1,
    kPred_LessEqual = 2,
    kPred_NotEqual = 3,
    kPred_GreaterEqual = 4,
    kPred_Greater = 5,
    kPred_Equal = 6,
    kPred_StarEqual = 7,     // left outer-join comparison "*="
    kPred_EqualStar = 8,     // right outer-join comparison "=*"
    kPred_StarEqualStar = 9, // full outer-join comparison "*=*"
    kPred_And = 10,
    kPred_Or = 11,
    kPred_Not = 12,
    kPred_IsNull = 13,
    kPred_Between = 14,
    kPred_In = 15,
    kPred_Like = 16,
    kPred_RegEx = 17
};

// The three truth values; the SQL keywords "true", "false" and "unknown" map to
// 1, 0 and 2.
enum ETruthValue : int32_t
{
    kTruth_False = 0,
    kTruth_True = 1,
    kTruth_Unknown = 2
};

class ENode_Pred : public ENode_Func_Int
{
public:
    // The operands become the children in order (an absent one a bare ENode).
    ENode_Pred();
    explicit ENode_Pred(const smart_ptr<I_ENode>& arg1);
    ENode_Pred(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2);
    ENode_Pred(const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, const smart_ptr<I_ENode>& arg3);
    explicit ENode_Pred(const smart_ptr<ArgArray>& args);
    ~ENode_Pred() override;

    // long_val widened with its sign; its null flag.
    int64_t llong_val(uint32_t recId) override;
    // No replacement: a predicate keeps its place unless its class says otherwise.
    smart_ptr<I_ENode> OptimiseSelf() override;

    // An operand is the NULL literal (function kind 5), not merely NULL at run time.
    virtual bool is_CompareToNull() const;
    virtual EPredType get_PredType() const { return kPred_None; }

private:
    void InitPredicate();
};

// The node as a predicate, or null for a node that is no predicate and for no node:
// what a dynamic_cast to ENode_Pred answers, from the family the node's constructors
// noted (every I_ENode is an ENode).
inline ENode_Pred* PredicateOf(I_ENode* node)
{
    ENode* base = static_cast<ENode*>(node);
    return base && base->get_Family() == ENode::Family::kPredicate ? static_cast<ENode_Pred*>(base) : nullptr;
}

inline const ENode_Pred* PredicateOf(const I_ENode* node)
{
    return PredicateOf(const_cast<I_ENode*>(node));
}

} // namespace qmx
