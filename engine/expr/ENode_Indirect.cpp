#include "engine/expr/ENode_Indirect.h"

#include "base/io/I_Stream.h"
#include "base/object/I_Table.h"
#include "base/sets/Range.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

ENode_Indirect::ENode_Indirect() : ENode(kNode_Other), mTarget(new ENode_Null)
{
}

void ENode_Indirect::Bind(const smart_ptr<I_ENode>& node)
{
    mTarget = node;
    mAssigned = true;
}

void ENode_Indirect::IndirectAssign(const smart_ptr<I_ENode>& node)
{
    if (!mAssigned)
        Bind(node);
    else
        mTarget->Assign(node);
}

void ENode_Indirect::Assign(const smart_ptr<I_ENode>& node)
{
    if (!mAssigned)
    {
        Bind(node);
        return;
    }
    const bool writeInto = dynamic_cast<ENode_ParameterDef*>(mTarget.get()) != nullptr ||
                           (node && node->get_ResultType() == mTarget->get_ResultType()) ||
                           (node && node->FindChild(smart_ptr<I_ENode>(this)) != 0);
    if (writeInto)
        mTarget->Assign(node);
    else
        mTarget = node;
}

smart_ptr<I_ENode> ENode_Indirect::Preprocess(Environment* environment)
{
    smart_ptr<I_ENode> replacement = mTarget->Preprocess(environment);
    if (replacement)
        mTarget = replacement;
    return replacement;
}

void ENode_Indirect::Dump(I_OStream& stream)
{
    print(stream, "ENode_Indirect");
}

I_ENode::Type ENode_Indirect::get_Type() const
{
    return mTarget->get_Type();
}

I_ENode::ResultType ENode_Indirect::get_ResultType() const
{
    return mTarget->get_ResultType();
}

I_ENode::FuncKind ENode_Indirect::get_FuncType() const
{
    return mTarget->get_FuncType();
}

bool ENode_Indirect::is_const() const
{
    return mTarget->is_const();
}

bool ENode_Indirect::is_null() const
{
    return mTarget->is_null();
}

bool ENode_Indirect::get_IsLeaf() const
{
    return mTarget->get_IsLeaf();
}

uint32_t ENode_Indirect::get_ChildCount() const
{
    return mTarget->get_ChildCount();
}

smart_ptr<I_ENode> ENode_Indirect::get_Child(uint32_t index) const
{
    return mTarget->get_Child(index);
}

bool ENode_Indirect::get_IsAggregative() const
{
    return mTarget->get_IsAggregative();
}

uint32_t ENode_Indirect::get_JoinColumnIndex() const
{
    return mTarget->get_JoinColumnIndex();
}

smart_ptr<I_Table> ENode_Indirect::get_BaseTable() const
{
    return mTarget->get_BaseTable();
}

void ENode_Indirect::UsePrevValues(bool usePrevious)
{
    mTarget->UsePrevValues(usePrevious);
}

void ENode_Indirect::SetGroup(uint32_t first, uint32_t last)
{
    mTarget->SetGroup(first, last);
}

void ENode_Indirect::SetSelection(const smart_ptr<ArraySet>& selection)
{
    mTarget->SetSelection(selection);
}

void ENode_Indirect::SetSelection2(const smart_ptr<ArraySet>& selection)
{
    mTarget->SetSelection2(selection);
}

void ENode_Indirect::Set_JoinMixedFields_Values(const uint32_t* recIds)
{
    mTarget->Set_JoinMixedFields_Values(recIds);
}

int32_t ENode_Indirect::long_val(uint32_t recId)
{
    return mTarget->long_val(recId);
}

int64_t ENode_Indirect::llong_val(uint32_t recId)
{
    return mTarget->llong_val(recId);
}

double ENode_Indirect::double_val(uint32_t recId)
{
    return mTarget->double_val(recId);
}

UChar* ENode_Indirect::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    return mTarget->str_val(recId, buffer, limit);
}

String* ENode_Indirect::str_val(uint32_t recId, int32_t limit)
{
    return mTarget->str_val(recId, limit);
}

I_ENode::LengthType ENode_Indirect::GetLengthType()
{
    return mTarget->GetLengthType();
}

int32_t ENode_Indirect::max_length(uint32_t recId)
{
    return mTarget->max_length(recId);
}

int32_t ENode_Indirect::GetBytes(uint32_t recId)
{
    return mTarget->GetBytes(recId);
}

int32_t ENode_Indirect::define_length(uint32_t recId)
{
    return mTarget->define_length(recId);
}

void ENode_Indirect::setup_length_type()
{
    mTarget->setup_length_type();
}

bool ENode_Indirect::get_IsDirty() const
{
    return mTarget->get_IsDirty();
}

bool ENode_Indirect::DependOn(const smart_ptr<const I_Field>& field) const
{
    return mTarget->DependOn(field);
}

uint32_t ENode_Indirect::DefineFieldParameters(uint16_t& flags, int32_t& length)
{
    return mTarget->DefineFieldParameters(flags, length);
}

I_FieldEx* ENode_Indirect::DefineUsedField()
{
    return mTarget->DefineUsedField();
}

I_Collator* ENode_Indirect::DefineUsedCollator()
{
    return mTarget->DefineUsedCollator();
}

I_Field* ENode_Indirect::GetSingleField()
{
    return mTarget->GetSingleField();
}

LockConflict* ENode_Indirect::Lock_PointedTable(const smart_ptr<Set>& records, uint8_t lockKind, uint16_t ownerId)
{
    return mTarget->Lock_PointedTable(records, lockKind, ownerId);
}

bool ENode_Indirect::Unlock_PointedSet(const smart_ptr<Set>& records, uint16_t ownerId)
{
    return mTarget->Unlock_PointedSet(records, ownerId);
}

smart_ptr<I_ENode> ENode_Indirect::OptimiseSelf()
{
    return mTarget->OptimiseSelf();
}

bool ENode_Indirect::DependOnAny(const smart_ptr<FieldArray>& fields) const
{
    return mTarget->DependOnAny(fields);
}

void ENode_Indirect::AddParticipatedFields(const smart_ptr<FieldExArray>& fields)
{
    mTarget->AddParticipatedFields(fields);
}

uint32_t ENode_Indirect::FindChild(const smart_ptr<I_ENode>& child) const
{
    return mTarget->FindChild(child);
}

void ENode_Indirect::RemoveChild(uint32_t index)
{
    mTarget->RemoveChild(index);
}

void ENode_Indirect::RemoveChild(const smart_ptr<I_ENode>& child)
{
    mTarget->RemoveChild(child);
}

void ENode_Indirect::ReplaceChild(uint32_t index, const smart_ptr<I_ENode>& child)
{
    mTarget->ReplaceChild(index, child);
}

bool ENode_Indirect::CompareTree(const smart_ptr<const I_ENode>& other) const
{
    return mTarget->CompareTree(other);
}

smart_ptr<I_ENode::RangeArray> ENode_Indirect::toRange()
{
    return mTarget->toRange();
}

smart_ptr<I_Value> ENode_Indirect::toValue()
{
    return mTarget->toValue();
}

} // namespace qmx
