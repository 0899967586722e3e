// qmx::ENode_Indirect: stands in for another node, its target, and passes nearly
// every I_ENode operation on to it. It holds the value of every parameter and
// variable that is not an IN parameter: made unbound (the target is a NULL
// constant), bound by its first assignment, then either assigning into the bound
// node or rebinding (see Assign). Trees hold the indirect node, never the target,
// so a binding changes what they evaluate without changing them.
//
// Not forwarded: the object's own count and interfaces, put_CurrentRecID and
// AddChild (ENode's), and Dump (the line "ENode_Indirect").
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/expr/ENode.h"

namespace qmx
{

class ENode_Indirect : public ENode
{
public:
    // Node type 0, bound to nothing: the target is a new NULL constant.
    ENode_Indirect();

    // Unbound: the node becomes the target. Bound: the value is written into the
    // target (its Assign); never rebinds.
    void IndirectAssign(const smart_ptr<I_ENode>& node);
    // Unbound: as IndirectAssign. Bound: the value is written into the target when
    // the target is a parameter, when the node's result type equals the target's,
    // or when the node refers to this indirect node (binding would make it refer to
    // itself); otherwise the node becomes the new target.
    void Assign(const smart_ptr<I_ENode>& node) override;
    // The target's replacement, if any, becomes the target and is returned.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void Dump(I_OStream& stream) override;

    const smart_ptr<I_ENode>& get_Target() const { return mTarget; }
    bool get_IsAssigned() const { return mAssigned; }

    Type get_Type() const override;
    ResultType get_ResultType() const override;
    FuncKind get_FuncType() const override;
    bool is_const() const override;
    bool is_null() const override;
    bool get_IsLeaf() const override;
    uint32_t get_ChildCount() const override;
    smart_ptr<I_ENode> get_Child(uint32_t index) const override;
    bool get_IsAggregative() const override;
    uint32_t get_JoinColumnIndex() const override;
    smart_ptr<I_Table> get_BaseTable() const override;
    void UsePrevValues(bool usePrevious) override;
    void SetGroup(uint32_t first, uint32_t last) override;
    void SetSelection(const smart_ptr<ArraySet>& selection) override;
    void SetSelection2(const smart_ptr<ArraySet>& selection) override;
    void Set_JoinMixedFields_Values(const uint32_t* recIds) override;
    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;
    LengthType GetLengthType() override;
    int32_t max_length(uint32_t recId) override;
    int32_t GetBytes(uint32_t recId) override;
    int32_t define_length(uint32_t recId) override;
    void setup_length_type() override;
    bool get_IsDirty() const override;
    bool DependOn(const smart_ptr<const I_Field>& field) const override;
    uint32_t DefineFieldParameters(uint16_t& flags, int32_t& length) override;
    I_FieldEx* DefineUsedField() override;
    I_Collator* DefineUsedCollator() override;
    I_Field* GetSingleField() override;
    LockConflict* Lock_PointedTable(const smart_ptr<Set>& records, uint8_t lockKind, uint16_t ownerId) override;
    bool Unlock_PointedSet(const smart_ptr<Set>& records, uint16_t ownerId) override;
    smart_ptr<I_ENode> OptimiseSelf() override;
    bool DependOnAny(const smart_ptr<FieldArray>& fields) const override;
    void AddParticipatedFields(const smart_ptr<FieldExArray>& fields) override;
    uint32_t FindChild(const smart_ptr<I_ENode>& child) const override;
    void RemoveChild(uint32_t index) override;
    void RemoveChild(const smart_ptr<I_ENode>& child) override;
    void ReplaceChild(uint32_t index, const smart_ptr<I_ENode>& child) override;
    bool CompareTree(const smart_ptr<const I_ENode>& other) const override;
    smart_ptr<RangeArray> toRange() override;
    smart_ptr<I_Value> toValue() override;

private:
    void Bind(const smart_ptr<I_ENode>& node);

    smart_ptr<I_ENode> mTarget;
    bool mAssigned = false;
};

} // namespace qmx
