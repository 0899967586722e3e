/*
 * Passes operations on to whatever node get_Forward names and falls back to the plain ENode
 * behaviour while it names none. get_Forward is asked afresh on each call and nothing is cached
 * here, so a change of target takes effect with the next operation. The pointer is raw and not
 * held during the call, so whoever supplies it must keep the node alive until the call returns.
 * The fallbacks name ENode explicitly, which keeps them from dispatching back into this class and
 * recursing. Preprocess and Dump are not forwarded here.
 */
#include "engine/expr/ENode_Forwarding.h"

#include "base/object/I_Table.h"
#include "base/sets/Range.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"

namespace qmx
{

// Code that switches on the type sees the target's type, while a dynamic_cast on this node still
// sees the forwarding class. The two ways of recognising a node can therefore disagree here.
I_ENode::Type ENode_Forwarding::get_Type() const
{
    if (I_ENode* target = get_Forward())
        return target->get_Type();
    return ENode::get_Type();
}

I_ENode::ResultType ENode_Forwarding::get_ResultType() const
{
    if (I_ENode* target = get_Forward())
        return target->get_ResultType();
    return ENode::get_ResultType();
}

I_ENode::FuncKind ENode_Forwarding::get_FuncType() const
{
    if (I_ENode* target = get_Forward())
        return target->get_FuncType();
    return ENode::get_FuncType();
}

// ENode_Func::Optimise_SuppressConstants folds children that answer true here into a fixed value,
// so this answer decides whether later changes of the target can still be seen.
bool ENode_Forwarding::is_const() const
{
    if (I_ENode* target = get_Forward())
        return target->is_const();
    return ENode::is_const();
}

// A forwarded accessor runs on the target, so the null state it leaves behind is there and not in
// this node. The question has to go the same way as the value call before it.
bool ENode_Forwarding::is_null() const
{
    if (I_ENode* target = get_Forward())
        return target->is_null();
    return ENode::is_null();
}

bool ENode_Forwarding::get_IsLeaf() const
{
    if (I_ENode* target = get_Forward())
        return target->get_IsLeaf();
    return ENode::get_IsLeaf();
}

uint32_t ENode_Forwarding::get_ChildCount() const
{
    if (I_ENode* target = get_Forward())
        return target->get_ChildCount();
    return ENode::get_ChildCount();
}

// Uses the target's own numbering, the same that get_ChildCount, FindChild and the child-changing
// calls use. An index stays meaningful only while get_Forward names the same node.
smart_ptr<I_ENode> ENode_Forwarding::get_Child(uint32_t index) const
{
    if (I_ENode* target = get_Forward())
        return target->get_Child(index);
    return ENode::get_Child(index);
}

bool ENode_Forwarding::get_IsAggregative() const
{
    if (I_ENode* target = get_Forward())
        return target->get_IsAggregative();
    return ENode::get_IsAggregative();
}

uint32_t ENode_Forwarding::get_JoinColumnIndex() const
{
    if (I_ENode* target = get_Forward())
        return target->get_JoinColumnIndex();
    return ENode::get_JoinColumnIndex();
}

smart_ptr<I_Table> ENode_Forwarding::get_BaseTable() const
{
    if (I_ENode* target = get_Forward())
        return target->get_BaseTable();
    return ENode::get_BaseTable();
}

// Settings such as this one, SetGroup and the selections reach only the node named at the moment
// of the call. They are not remembered here, so a target that takes its place later does not
// receive them.
void ENode_Forwarding::UsePrevValues(bool usePrevious)
{
    if (I_ENode* target = get_Forward())
        target->UsePrevValues(usePrevious);
    else
        ENode::UsePrevValues(usePrevious);
}

void ENode_Forwarding::SetGroup(uint32_t first, uint32_t last)
{
    if (I_ENode* target = get_Forward())
        target->SetGroup(first, last);
    else
        ENode::SetGroup(first, last);
}

void ENode_Forwarding::SetSelection(const smart_ptr<ArraySet>& selection)
{
    if (I_ENode* target = get_Forward())
        target->SetSelection(selection);
    else
        ENode::SetSelection(selection);
}

void ENode_Forwarding::SetSelection2(const smart_ptr<ArraySet>& selection)
{
    if (I_ENode* target = get_Forward())
        target->SetSelection2(selection);
    else
        ENode::SetSelection2(selection);
}

void ENode_Forwarding::Set_JoinMixedFields_Values(const uint32_t* recIds)
{
    if (I_ENode* target = get_Forward())
        target->Set_JoinMixedFields_Values(recIds);
    else
        ENode::Set_JoinMixedFields_Values(recIds);
}

// The one operation without a fallback: while there is no target the record number is dropped.
void ENode_Forwarding::put_CurrentRecID(uint32_t recId)
{
    if (I_ENode* target = get_Forward())
        target->put_CurrentRecID(recId);
}

int32_t ENode_Forwarding::long_val(uint32_t recId)
{
    if (I_ENode* target = get_Forward())
        return target->long_val(recId);
    return ENode::long_val(recId);
}

int64_t ENode_Forwarding::llong_val(uint32_t recId)
{
    if (I_ENode* target = get_Forward())
        return target->llong_val(recId);
    return ENode::llong_val(recId);
}

double ENode_Forwarding::double_val(uint32_t recId)
{
    if (I_ENode* target = get_Forward())
        return target->double_val(recId);
    return ENode::double_val(recId);
}

// The buffer is handed on untouched, so its size and the limit have to suit the target's text.
UChar* ENode_Forwarding::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    if (I_ENode* target = get_Forward())
        return target->str_val(recId, buffer, limit);
    return ENode::str_val(recId, buffer, limit);
}

String* ENode_Forwarding::str_val(uint32_t recId, int32_t limit)
{
    if (I_ENode* target = get_Forward())
        return target->str_val(recId, limit);
    return ENode::str_val(recId, limit);
}

I_ENode::LengthType ENode_Forwarding::GetLengthType()
{
    if (I_ENode* target = get_Forward())
        return target->GetLengthType();
    return ENode::GetLengthType();
}

// The length questions take the same route as str_val, so the answer comes from the node that
// delivers the text.
int32_t ENode_Forwarding::max_length(uint32_t recId)
{
    if (I_ENode* target = get_Forward())
        return target->max_length(recId);
    return ENode::max_length(recId);
}

int32_t ENode_Forwarding::GetBytes(uint32_t recId)
{
    if (I_ENode* target = get_Forward())
        return target->GetBytes(recId);
    return ENode::GetBytes(recId);
}

int32_t ENode_Forwarding::define_length(uint32_t recId)
{
    if (I_ENode* target = get_Forward())
        return target->define_length(recId);
    return ENode::define_length(recId);
}

void ENode_Forwarding::setup_length_type()
{
    if (I_ENode* target = get_Forward())
        target->setup_length_type();
    else
        ENode::setup_length_type();
}

bool ENode_Forwarding::get_IsDirty() const
{
    if (I_ENode* target = get_Forward())
        return target->get_IsDirty();
    return ENode::get_IsDirty();
}

bool ENode_Forwarding::DependOn(const smart_ptr<const I_Field>& field) const
{
    if (I_ENode* target = get_Forward())
        return target->DependOn(field);
    return ENode::DependOn(field);
}

// Both reference parameters are passed straight through; whichever node answers is the one that
// may write to them.
uint32_t ENode_Forwarding::DefineFieldParameters(uint16_t& flags, int32_t& length)
{
    if (I_ENode* target = get_Forward())
        return target->DefineFieldParameters(flags, length);
    return ENode::DefineFieldParameters(flags, length);
}

// A function node notes its field during this call and GetSingleField reads the note later. Both
// calls must therefore reach the same target for the second to have an answer.
I_FieldEx* ENode_Forwarding::DefineUsedField()
{
    if (I_ENode* target = get_Forward())
        return target->DefineUsedField();
    return ENode::DefineUsedField();
}

I_Collator* ENode_Forwarding::DefineUsedCollator()
{
    if (I_ENode* target = get_Forward())
        return target->DefineUsedCollator();
    return ENode::DefineUsedCollator();
}

I_Field* ENode_Forwarding::GetSingleField()
{
    if (I_ENode* target = get_Forward())
        return target->GetSingleField();
    return ENode::GetSingleField();
}

// Locking and unlocking each look the target up for themselves, so a pair meets the same node only
// if get_Forward gives the same one both times.
LockConflict* ENode_Forwarding::Lock_PointedTable(const smart_ptr<Set>& records, uint8_t lockKind, uint16_t ownerId)
{
    if (I_ENode* target = get_Forward())
        return target->Lock_PointedTable(records, lockKind, ownerId);
    return ENode::Lock_PointedTable(records, lockKind, ownerId);
}

bool ENode_Forwarding::Unlock_PointedSet(const smart_ptr<Set>& records, uint16_t ownerId)
{
    if (I_ENode* target = get_Forward())
        return target->Unlock_PointedSet(records, ownerId);
    return ENode::Unlock_PointedSet(records, ownerId);
}

// The result is the target's answer about itself. A caller that puts it in this node's slot takes
// the forwarding out of the tree as well.
smart_ptr<I_ENode> ENode_Forwarding::OptimiseSelf()
{
    if (I_ENode* target = get_Forward())
        return target->OptimiseSelf();
    return ENode::OptimiseSelf();
}

bool ENode_Forwarding::DependOnAny(const smart_ptr<FieldArray>& fields) const
{
    if (I_ENode* target = get_Forward())
        return target->DependOnAny(fields);
    return ENode::DependOnAny(fields);
}

void ENode_Forwarding::AddParticipatedFields(const smart_ptr<FieldExArray>& fields)
{
    if (I_ENode* target = get_Forward())
        target->AddParticipatedFields(fields);
    else
        ENode::AddParticipatedFields(fields);
}

uint32_t ENode_Forwarding::FindChild(const smart_ptr<I_ENode>& child) const
{
    if (I_ENode* target = get_Forward())
        return target->FindChild(child);
    return ENode::FindChild(child);
}

// Changes the target's own child list, so everyone else who holds that target sees the change too.
void ENode_Forwarding::RemoveChild(uint32_t index)
{
    if (I_ENode* target = get_Forward())
        target->RemoveChild(index);
    else
        ENode::RemoveChild(index);
}

void ENode_Forwarding::RemoveChild(const smart_ptr<I_ENode>& child)
{
    if (I_ENode* target = get_Forward())
        target->RemoveChild(child);
    else
        ENode::RemoveChild(child);
}

void ENode_Forwarding::ReplaceChild(uint32_t index, const smart_ptr<I_ENode>& child)
{
    if (I_ENode* target = get_Forward())
        target->ReplaceChild(index, child);
    else
        ENode::ReplaceChild(index, child);
}

// Only this side is resolved; `other` is passed as it came, even if it is a forwarding node
// itself.
bool ENode_Forwarding::CompareTree(const smart_ptr<const I_ENode>& other) const
{
    if (I_ENode* target = get_Forward())
        return target->CompareTree(other);
    return ENode::CompareTree(other);
}

smart_ptr<I_ENode::RangeArray> ENode_Forwarding::toRange()
{
    if (I_ENode* target = get_Forward())
        return target->toRange();
    return ENode::toRange();
}

// The value is that of the target at this moment and does not follow a later change of target.
smart_ptr<I_Value> ENode_Forwarding::toValue()
{
    if (I_ENode* target = get_Forward())
        return target->toValue();
    return ENode::toValue();
}

} // namespace qmx
