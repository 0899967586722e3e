#include "engine/expr/ENode_ParameterDef.h"

#include "base/io/I_Stream.h"
#include "base/object/I_Table.h"
#include "base/sets/Range.h"
#include "base/values/I_Value.h"
#include "engine/expr/ENode_Indirect.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/NodeFactory.h"
#include "engine/expr/NodePrint.h"
#include "engine/startup/ClientID.h"

namespace qmx
{

namespace
{

bool StartsWithAt(const String& name)
{
    return !name.isEmpty() && name.charAt(0) == u'@';
}

// Undoes the dump's indentation step, also when a write throws.
class IndentStep
{
public:
    explicit IndentStep(I_OStream& stream) : mStream(stream) { mStream.IndentRight(); }
    ~IndentStep() { mStream.IndentLeft(); }
    IndentStep(const IndentStep&) = delete;
    IndentStep& operator=(const IndentStep&) = delete;

private:
    I_OStream& mStream;
};

} // namespace

ENode_ParameterDef::ENode_ParameterDef(const String& name, const smart_ptr<ENode_TypeDef>& type,
                                       EProcedureParamInOut mode)
    : ENode(kNode_Other), mName(name), mTypeDef(type), mMode(mode), mPerClient(StartsWithAt(name))
{
}

ENode_ParameterDef::ENode_ParameterDef(const char* name, const smart_ptr<ENode_TypeDef>& type,
                                       EProcedureParamInOut mode)
    : ENode_ParameterDef(String(name, -1, "UTF-8"), type, mode)
{
}

ENode_ParameterDef::~ENode_ParameterDef() = default;

void ENode_ParameterDef::MakeNewData()
{
    if (mMode == kParam_In)
    {
        mData = make_enode_const(mTypeDef);
        return;
    }
    mIndirect = new ENode_Indirect;
    mData = smart_ptr<I_ENode>(mIndirect.get());
}

void ENode_ParameterDef::SetCurrentClientData()
{
    if (gClientID == 0 || !mPerClient || gClientID == mCurrentClient)
        return;
    mCurrentClient = gClientID;
    const auto found = mClientData.find(mCurrentClient);
    if (found == mClientData.end())
    {
        MakeNewData();
        mClientData.emplace(mCurrentClient, mData);
        return;
    }
    mData = found->second;
    mIndirect = dynamic_cast<ENode_Indirect*>(mData.get());
}

smart_ptr<I_ENode> ENode_ParameterDef::get_Param()
{
    SetCurrentClientData();
    if (mPerClient)
        return smart_ptr<I_ENode>(this);
    return mData;
}

void ENode_ParameterDef::OnClientDestroy(uint32_t clientId)
{
    mClientData.erase(clientId);
    if (clientId != 0 && clientId == mCurrentClient)
    {
        MakeNewData();
        mCurrentClient = 0;
    }
}

ENode_ParameterDef* ENode_ParameterDef::Switched() const
{
    ENode_ParameterDef* self = const_cast<ENode_ParameterDef*>(this);
    self->SetCurrentClientData();
    return self;
}

bool ENode_ParameterDef::ReadsData()
{
    SetCurrentClientData();
    return mData && FindChild(smart_ptr<I_ENode>(this)) == 0;
}

void ENode_ParameterDef::Assign(const smart_ptr<I_ENode>& value)
{
    SetCurrentClientData();
    if (mIndirect && value && value->FindChild(smart_ptr<I_ENode>(this)) != 0)
        mIndirect->IndirectAssign(value);
    else if (mData)
        mData->Assign(value);
}

smart_ptr<I_ENode> ENode_ParameterDef::Preprocess(Environment*)
{
    MakeNewData();
    return nullptr;
}

void ENode_ParameterDef::Dump(I_OStream& stream)
{
    print(stream, "ParameterDef");
    IndentStep step(stream);
    print(stream, &mName);
    if (mTypeDef)
        mTypeDef->Dump(stream);
    print(stream, static_cast<int>(mMode));
}

smart_ptr<Range> ENode_ParameterDef::toSingleRange()
{
    SetCurrentClientData();
    if (mData)
    {
        const smart_ptr<RangeArray> ranges = mData->toRange();
        return ranges && ranges->get_Count() > 0 ? ranges->get_ItemAt(1) : smart_ptr<Range>();
    }
    return ENode::toSingleRange();
}

int32_t ENode_ParameterDef::long_val(uint32_t recId)
{
    return ReadsData() ? mData->long_val(recId) : ENode::long_val(recId);
}

int64_t ENode_ParameterDef::llong_val(uint32_t recId)
{
    return ReadsData() ? mData->llong_val(recId) : ENode::llong_val(recId);
}

double ENode_ParameterDef::double_val(uint32_t recId)
{
    return ReadsData() ? mData->double_val(recId) : ENode::double_val(recId);
}

UChar* ENode_ParameterDef::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    return ReadsData() ? mData->str_val(recId, buffer, limit) : ENode::str_val(recId, buffer, limit);
}

String* ENode_ParameterDef::str_val(uint32_t recId, int32_t limit)
{
    return ReadsData() ? mData->str_val(recId, limit) : ENode::str_val(recId, limit);
}

I_ENode::Type ENode_ParameterDef::get_Type() const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->get_Type();
    return ENode::get_Type();
}

I_ENode::ResultType ENode_ParameterDef::get_ResultType() const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->get_ResultType();
    return ENode::get_ResultType();
}

I_ENode::FuncKind ENode_ParameterDef::get_FuncType() const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->get_FuncType();
    return ENode::get_FuncType();
}

bool ENode_ParameterDef::is_const() const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->is_const();
    return ENode::is_const();
}

bool ENode_ParameterDef::is_null() const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->is_null();
    return ENode::is_null();
}

bool ENode_ParameterDef::get_IsLeaf() const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->get_IsLeaf();
    return ENode::get_IsLeaf();
}

uint32_t ENode_ParameterDef::get_ChildCount() const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->get_ChildCount();
    return ENode::get_ChildCount();
}

smart_ptr<I_ENode> ENode_ParameterDef::get_Child(uint32_t index) const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->get_Child(index);
    return ENode::get_Child(index);
}

bool ENode_ParameterDef::get_IsAggregative() const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->get_IsAggregative();
    return ENode::get_IsAggregative();
}

uint32_t ENode_ParameterDef::get_JoinColumnIndex() const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->get_JoinColumnIndex();
    return ENode::get_JoinColumnIndex();
}

smart_ptr<I_Table> ENode_ParameterDef::get_BaseTable() const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->get_BaseTable();
    return ENode::get_BaseTable();
}

void ENode_ParameterDef::UsePrevValues(bool usePrevious)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        self->mData->UsePrevValues(usePrevious);
    else
        ENode::UsePrevValues(usePrevious);
}

void ENode_ParameterDef::SetGroup(uint32_t first, uint32_t last)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        self->mData->SetGroup(first, last);
}

void ENode_ParameterDef::SetSelection(const smart_ptr<ArraySet>& selection)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        self->mData->SetSelection(selection);
}

void ENode_ParameterDef::SetSelection2(const smart_ptr<ArraySet>& selection)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        self->mData->SetSelection2(selection);
}

void ENode_ParameterDef::Set_JoinMixedFields_Values(const uint32_t* recIds)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        self->mData->Set_JoinMixedFields_Values(recIds);
    else
        ENode::Set_JoinMixedFields_Values(recIds);
}

void ENode_ParameterDef::put_CurrentRecID(uint32_t recId)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        self->mData->put_CurrentRecID(recId);
}

I_ENode::LengthType ENode_ParameterDef::GetLengthType()
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->GetLengthType();
    return ENode::GetLengthType();
}

int32_t ENode_ParameterDef::max_length(uint32_t recId)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->max_length(recId);
    return ENode::max_length(recId);
}

int32_t ENode_ParameterDef::GetBytes(uint32_t recId)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->GetBytes(recId);
    return ENode::GetBytes(recId);
}

int32_t ENode_ParameterDef::define_length(uint32_t recId)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->define_length(recId);
    return ENode::define_length(recId);
}

void ENode_ParameterDef::setup_length_type()
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        self->mData->setup_length_type();
    else
        ENode::setup_length_type();
}

bool ENode_ParameterDef::get_IsDirty() const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->get_IsDirty();
    return ENode::get_IsDirty();
}

bool ENode_ParameterDef::DependOn(const smart_ptr<const I_Field>& field) const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->DependOn(field);
    return ENode::DependOn(field);
}

uint32_t ENode_ParameterDef::DefineFieldParameters(uint16_t& flags, int32_t& length)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->DefineFieldParameters(flags, length);
    return ENode::DefineFieldParameters(flags, length);
}

I_FieldEx* ENode_ParameterDef::DefineUsedField()
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->DefineUsedField();
    return ENode::DefineUsedField();
}

I_Collator* ENode_ParameterDef::DefineUsedCollator()
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->DefineUsedCollator();
    return ENode::DefineUsedCollator();
}

I_Field* ENode_ParameterDef::GetSingleField()
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->GetSingleField();
    return ENode::GetSingleField();
}

LockConflict* ENode_ParameterDef::Lock_PointedTable(const smart_ptr<Set>& records, uint8_t lockKind, uint16_t ownerId)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->Lock_PointedTable(records, lockKind, ownerId);
    return ENode::Lock_PointedTable(records, lockKind, ownerId);
}

bool ENode_ParameterDef::Unlock_PointedSet(const smart_ptr<Set>& records, uint16_t ownerId)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->Unlock_PointedSet(records, ownerId);
    return ENode::Unlock_PointedSet(records, ownerId);
}

smart_ptr<I_ENode> ENode_ParameterDef::OptimiseSelf()
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->OptimiseSelf();
    return ENode::OptimiseSelf();
}

bool ENode_ParameterDef::DependOnAny(const smart_ptr<FieldArray>& fields) const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->DependOnAny(fields);
    return ENode::DependOnAny(fields);
}

void ENode_ParameterDef::AddParticipatedFields(const smart_ptr<FieldExArray>& fields)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        self->mData->AddParticipatedFields(fields);
    else
        ENode::AddParticipatedFields(fields);
}

uint32_t ENode_ParameterDef::FindChild(const smart_ptr<I_ENode>& child) const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->FindChild(child);
    return ENode::FindChild(child);
}

void ENode_ParameterDef::RemoveChild(uint32_t index)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        self->mData->RemoveChild(index);
    else
        ENode::RemoveChild(index);
}

void ENode_ParameterDef::RemoveChild(const smart_ptr<I_ENode>& child)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        self->mData->RemoveChild(child);
    else
        ENode::RemoveChild(child);
}

void ENode_ParameterDef::ReplaceChild(uint32_t index, const smart_ptr<I_ENode>& child)
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        self->mData->ReplaceChild(index, child);
    else
        ENode::ReplaceChild(index, child);
}

bool ENode_ParameterDef::CompareTree(const smart_ptr<const I_ENode>& other) const
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->CompareTree(other);
    return ENode::CompareTree(other);
}

smart_ptr<I_ENode::RangeArray> ENode_ParameterDef::toRange()
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->toRange();
    return nullptr;
}

smart_ptr<I_Value> ENode_ParameterDef::toValue()
{
    ENode_ParameterDef* self = Switched();
    if (self->mData)
        return self->mData->toValue();
    return nullptr;
}

} // namespace qmx
