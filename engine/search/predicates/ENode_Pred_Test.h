// qmx::ENode_Pred_Test: p IS [NOT] TRUE, FALSE or UNKNOWN. Its two operands are
// fields, not children: the tested predicate and the truth node, an
// ENode_Truth_Value for IS or an ENode_Pred_Not over one for IS NOT.
//
// An IS test is never UNKNOWN: it compares the tested truth value t (true, false
// or UNKNOWN) with the truth node's constant, so p IS UNKNOWN is true exactly
// where p is UNKNOWN and x > 1 IS TRUE is false for a NULL x.
//
// Display name "IS", no children.
#pragma once

#include <cstdint>

#include "engine/expr/ENode_Pred.h"

namespace qmx
{

class ENode_Pred_Test : public ENode_Pred
{
public:
    ENode_Pred_Test(const smart_ptr<ENode_Pred>& tested, const smart_ptr<ENode_Pred>& truth);

    // The base's check (no children), then the tested predicate and the truth node
    // preprocessed in that order, each replaced by what it answers. A constant
    // truth node is then read once, for RecID 0. No replacement.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    // IS: 1 when t equals the truth constant; IS NOT: 1 when it differs; else 0.
    // The null flag is always clear. A missing operand reads as UNKNOWN.
    int32_t long_val(uint32_t recId) override;
    // The truth node was read at Preprocess and the tested predicate is constant.
    bool is_const() const override;
    // The tested predicate counts as a child: an aggregate in it makes the test
    // aggregative, and the group and the selections of the aggregate query reach it
    // (the truth node is a constant).
    bool get_IsAggregative() const override;
    void SetGroup(uint32_t first, uint32_t last) override;
    void SetSelection(const smart_ptr<ArraySet>& selection) override;
    void SetSelection2(const smart_ptr<ArraySet>& selection) override;
    // The tested predicate's, which is not a child.
    void Set_JoinMixedFields_Values(const uint32_t* recIds) override;
    bool DependOn(const smart_ptr<const I_Field>& field) const override;
    void AddParticipatedFields(const smart_ptr<FieldExArray>& fields) override;
    // The base's line, then the tested predicate and the truth node one level deeper.
    void DumpSelf(I_OStream& stream) override;

    // The tested predicate and the truth node, as they were given or prepared.
    const smart_ptr<I_ENode>& get_Tested() const { return mTested; }
    const smart_ptr<I_ENode>& get_Truth() const { return mTruth; }

private:
    // The truth constant of the node the test compares with: for IS NOT the
    // operand of the NOT, for IS the truth node itself.
    I_ENode* ConstantNode() const;
    // Reads the constant node for the record into the two truth fields.
    void ReadTruth(uint32_t recId);

    smart_ptr<I_ENode> mTested;
    smart_ptr<I_ENode> mTruth;
    bool mIsNegated; // the truth node is a NOT: IS NOT
    bool mTruthConst = false;
    int32_t mTruthValue = 0;
    bool mTruthNull = false;
};

} // namespace qmx
