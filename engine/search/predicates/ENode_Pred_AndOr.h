// qmx::ENode_Pred_And and qmx::ENode_Pred_Or: the conjunction and the disjunction
// of any number of conditions (their children, any expressions read through
// long_val and is_null).
//
// Evaluation is three-valued (a child's null flag is UNKNOWN, otherwise a value
// other than 0 is true) and stops at the first child of the deciding value:
//   AND  0, flag clear, at the first false child; else 0 with the flag set when
//        some child was UNKNOWN; else 1 (also without children);
//   OR   1, flag clear, at the first true child; else 0 with the flag set when
//        some child was UNKNOWN; else 0 (also without children).
// Evaluation allocates nothing and changes only the null flag.
//
// OptimiseSelf simplifies the node in place and answers the node that takes its
// place (never null): optimised children take their positions, constant children
// fold (a deciding constant makes the whole node that constant, a neutral one is
// dropped, an UNKNOWN constant stays), a node left with no child becomes its
// neutral constant and one left with one child becomes that child; nested nodes of
// the same kind are flattened into this one, their children appended at the end.
// The AND then merges its comparisons of one field with constants into the
// comparisons of the range of values they leave (TryBuildRange). Exceptions of the
// children and of the node factories pass through, leaving the changes made so far.
//
// Display names "AND" and "Or", at least 2 children (checked by Preprocess).
//
// Slot order: those of ENode_Pred; both override long_val, OptimiseSelf and
// get_PredType only.
#pragma once

#include <cstdint>

#include "engine/expr/ENode_Pred.h"

namespace qmx
{

// What the twins share (no fields, no virtual operations of its own); a node of
// this class itself is never made.
class ENode_Pred_Connective : public ENode_Pred
{
public:
    // Replaces every child by its OptimiseSelf answer, when it gives one.
    void OptimiseChilds();

protected:
    // The display name and the bounds of both: at least 2 children, no limit.
    explicit ENode_Pred_Connective(const char* displayName);
    ENode_Pred_Connective(const char* displayName, const smart_ptr<ArgArray>& children);

    // The evaluation told above; `decisive` is the truth value that stops it
    // (false for AND, true for OR).
    int32_t Evaluate(uint32_t recId, bool decisive);
    // Drops the constant children of the neutral value; true, and stops, at a
    // constant child of the deciding value. An UNKNOWN constant is kept: folding it
    // to either value would change the node's answer.
    bool FoldConstants(bool decisive);
    // What replaces a node left with no child (the constant `neutral`) or with
    // one (that child); null while it keeps more.
    smart_ptr<I_ENode> Remainder(bool neutral) const;
    // Removes every child of class Same (or derived from it) and appends its
    // children in order; appended ones are examined in the same pass.
    template <class Same> void MoveUp();
};

class ENode_Pred_And : public ENode_Pred_Connective
{
public:
    // No children yet: they come through AddChild or the argument assignment.
    ENode_Pred_And();
    // The conditions in array order.
    explicit ENode_Pred_And(const smart_ptr<ArgArray>& children);

    int32_t long_val(uint32_t recId) override;
    smart_ptr<I_ENode> OptimiseSelf() override;
    EPredType get_PredType() const override { return kPred_And; }

    // False when a constant child is false (the AND is constant false).
    bool ProceedChildConsts();
    void MoveUpAndNodes();
    // Merges, for each field, the children that compare a plain leaf of that field
    // (operand 1) with a constant that is not the NULL literal (operand 2) and whose
    // ranges hold values of one type: they are removed and the comparisons of the
    // intersection of their ranges (MakeCmpOpByRange over a new leaf of the field)
    // are appended at the end. An intersection of several ranges can only differ
    // from its hull by single excluded values (from <>): it becomes the hull's
    // comparisons and one <> per excluded value; any other shape is left unmerged.
    // Answers the AND itself, or a new constant 0 when the ranges of one field have
    // no value in common. Only the GetSingleField answers of a tree on which
    // DefineUsedField has run name a field, so nothing merges before it.
    smart_ptr<I_ENode> TryBuildRange();
};

class ENode_Pred_Or : public ENode_Pred_Connective
{
public:
    ENode_Pred_Or();
    explicit ENode_Pred_Or(const smart_ptr<ArgArray>& children);

    int32_t long_val(uint32_t recId) override;
    smart_ptr<I_ENode> OptimiseSelf() override;
    EPredType get_PredType() const override { return kPred_Or; }

    // True when a constant child is true (the OR is constant true).
    bool ProceedChildConsts();
    void MoveUpOrNodes();
};

} // namespace qmx
