// qmx::ENode_Pred_In: e [NOT] IN (item, item, ...) over a list of value
// expressions. The items are the children in list order; the tested expression is
// held beside them, not as a child.
//
// The comparison domain is the first item's result type: doubles, texts (equal
// by CollatedOrder, DomainOrder.h) or 64-bit integers; any other type matches
// nothing. Numbers compare by value: an integer domain is doubles when the tested
// expression or any item is a double (NumericDomain: -1.5 is not IN (-1, 2)). The
// answer is UNKNOWN (0 with the null flag set) for IN and NOT IN alike when the
// tested value is NULL, or when no item equals it and an item is NULL.
//
// Display name "IN", one item or more.
#pragma once

#include "engine/search/predicates/ENode_Pred_CmpOp.h"

namespace qmx
{

class ENode_Pred_In : public ENode_Pred_CmpOp
{
public:
    ENode_Pred_In(const smart_ptr<I_ENode>& tested, const smart_ptr<ArgArray>& items, bool isNot);
    ~ENode_Pred_In() override;

    // The tested expression counts with the items: an aggregate in it makes the
    // predicate aggregative, and the group and the selections of the aggregate query
    // reach it.
    bool get_IsAggregative() const override;
    void SetGroup(uint32_t first, uint32_t last) override;
    void SetSelection(const smart_ptr<ArraySet>& selection) override;
    void SetSelection2(const smart_ptr<ArraySet>& selection) override;

    int32_t long_val(uint32_t recId) override;
    // The comparison domain for the present result types of the tested expression
    // and the items (at least one item, and the tested expression, are there).
    ResultType get_Domain() const;
    // The base's preparation (at least one item), then the tested expression's,
    // which takes its place when it answers a replacement. No replacement.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    bool is_const() const override;
    // The constant that FoldFound answers; otherwise RemoveDuplicates and none.
    smart_ptr<I_ENode> OptimiseSelf() override;
    // A new integer constant (1 for IN, 0 for NOT IN) when an item is known to
    // equal the tested expression: both constant and equal for RecID 0 in the item's
    // domain (doubles when either is one), or both leaves of one field; none
    // otherwise.
    smart_ptr<I_ENode> FoldFound();
    // Removes every item that repeats an earlier one (constants equal in the earlier
    // item's domain, doubles when either is one, or leaves of one field); first
    // occurrences keep their places.
    void RemoveDuplicates();
    // The tested expression's.
    uint32_t get_JoinColumnIndex() const override;
    // The items', then the tested expression's, which is not a child.
    void Set_JoinMixedFields_Values(const uint32_t* recIds) override;
    bool DependOn(const smart_ptr<const I_Field>& field) const override;
    void AddParticipatedFields(const smart_ptr<FieldExArray>& fields) override;
    // The tested expression's field, none when an item is not constant; kept for
    // GetSingleField.
    I_FieldEx* DefineUsedField() override;
    I_Field* GetSingleField() override;
    // The tested expression's collator, none when an item is not constant; kept
    // once found.
    I_Collator* DefineUsedCollator() override;
    // The base's line, then one level deeper "mIsNot = 0|1" and "[Left Expression]",
    // and one more level deeper the tested expression's dump ("NUL" without one).
    void DumpSelf(I_OStream& stream) override;
    EPredType get_PredType() const override { return kPred_In; }
    // The tested expression (outside the children) read over the join table: the
    // fields inside a function rebound, a field leaf replaced by its join table's
    // leaf; then the used field is defined again. Any other expression stays.
    void PrepareLeftExpressionAfterJoin(const smart_ptr<I_TableEx>& joinTable) override;

    const smart_ptr<I_ENode>& get_Tested() const { return mTested; }
    bool get_NotFlag() const { return mIsNot; }

private:
    smart_ptr<I_ENode> mTested;
    const bool mIsNot;
    I_FieldEx* mUsedField = nullptr; // not counted: the table owns its fields
    I_Collator* mUsedCollator = nullptr; // not owned
};

} // namespace qmx
