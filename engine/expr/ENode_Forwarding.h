// qmx::ENode_Forwarding: a node that stands for another. Each operation below goes
// to the node that get_Forward names at the moment of the call, and is the plain
// node's (ENode) while it names none. The indirect node forwards to its target,
// a declared parameter to its current client's data node.
#pragma once

#include "engine/expr/ENode.h"

namespace qmx
{

class ENode_Forwarding : public ENode
{
public:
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
    void put_CurrentRecID(uint32_t recId) override;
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

protected:
    using ENode::ENode;

    // The node the operations go to now, or null.
    virtual I_ENode* get_Forward() const = 0;
};

} // namespace qmx
