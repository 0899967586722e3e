// qmx::ENode_Pred_CmpOp: the base of the comparisons (and of IS NULL, IN, BETWEEN
// and REGEX). Child 1 is the left side, child 2 the right side. The base itself
// computes no truth value (UNKNOWN, as every ENode_Pred): only the typed
// comparisons of ENode_Pred_Compare.h do.
//
// Every comparison of the engine is made by New_Pred_CmpOp, which picks the typed
// class from the operands' result types, or the placeholder ENode_Pred_CmpOp_Desc
// while a type is not known.
#pragma once

#include "engine/search/predicates/ENode_Pred_Primary.h"

namespace qmx
{

class ENode_Pred_CmpOp : public ENode_Pred_Primary
{
public:
    using ENode_Pred_Primary::ENode_Pred_Primary;

    // A new node (reference count 0), never null. Two binary operands
    // (IsBinaryOperand, DomainOrder.h) give the comparison of binary values
    // (_Binary) whatever their result types. Otherwise by CmpType of the two result
    // types, an operand over a leaf that has no type yet (a column name or a
    // parameter before preparation; not NULL) counting as unknown: unknown gives
    // the placeholder over left and right with the type,
    // whatever the type; otherwise types 1-6 give the comparison of that type over
    // integers (CmpType 1), doubles (2) or strings (3). Strings are read into fixed
    // buffers (_Str) when both operands have a fixed length whose GetBytes is at
    // least 2, else as Strings (_Text). Types 7-9 give the outer-join comparisons
    // whatever the operand types; any other type gives a bare ENode_Pred without
    // operands (UNKNOWN).
    static ENode_Pred* New_Pred_CmpOp(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right, EPredType type);
    // A bare ENode_Pred without operands; the operand's result type is asked and
    // not used.
    static ENode_Pred* New_Pred_CmpOp(const smart_ptr<I_ENode>& operand, EPredType type);
};

} // namespace qmx
