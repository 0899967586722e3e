#include "engine/expr/ENode_Field.h"

#include <memory>

#include "base/object/I_Table.h"
#include "base/object/InterfaceTypes.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/expr/ENode_StringField.h"
#include "engine/expr/ENode_TypeField.h"
#include "engine/expr/Environment.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_Trigger.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFeatureNotSupported = 0xA000; // ERR_FEATURE_NOT_SUPPORTED
constexpr uint32_t kErrTriggerTime = 0x91504;        // ERR_TRIGGER_TIME
constexpr uint32_t kErrTriggerAlias = 0x91507;       // ERR_TRIGGER_ALIAS_ERROR

// The access under which a field hands its value out for change, keeping the value
// from before the change as its previous value.
constexpr EValueAccess kAccessForChange = static_cast<EValueAccess>(2);

constexpr uint16_t kNullable = 1;

// Trigger times and events (I_Trigger).
constexpr uint32_t kTimeBefore = 1;
constexpr uint32_t kTimeAfter = 2;
constexpr uint32_t kTimeInsteadOf = 3;
constexpr uint32_t kEventDelete = 2;

I_ENode::ResultType ResultTypeOf(uint32_t type)
{
    if ((type >= kTypeEnum && type <= kTypeULLong) || (type >= kTypeRecID && type <= kTypeObjectPtr))
        return I_ENode::kResult_Int;
    switch (type)
    {
    case kTypeFloat:
    case kTypeDouble:
        return I_ENode::kResult_Double;
    case kTypeDate:
        return I_ENode::kResult_Date;
    case kTypeTime:
        return I_ENode::kResult_Time;
    case kTypeDateTime:
        return I_ENode::kResult_DateTime;
    case kTypeString:
    case kTypeVarChar:
    case kTypeText:
        return I_ENode::kResult_String;
    default:
        return I_ENode::kResult_Unknown;
    }
}

// Characters that the buffer form of str_val may write for a limit: the limit less
// one. The room the callers give is limit + 1 units at most 65536, so a negative
// limit or one above 65535 counts as 65535; limit 0 gives -1, nothing at all.
int32_t CharsForLimit(int32_t limit)
{
    if (limit < 0 || limit > 0xFFFF)
        return 0xFFFE;
    return limit - 1;
}

// Writes at most n characters of the value's text and a terminator; gives the end.
UChar* WriteText(const I_Value& value, UChar* out, int32_t n)
{
    if (n == 0)
    {
        *out = 0;
        return out;
    }
    const VALUE_CATEGORY category = value.get_Category();
    // Text and binary values stop at the limit themselves; the other classes write
    // their whole text form, which only fits when it is never longer than n.
    if (category == kCategoryString || category == kCategoryBinary || value.get_MaxChars() <= uint32_t(n))
    {
        UChar* end = value.get_String(out, n);
        return end ? end : out;
    }
    const String text = value.get_String(n);
    const int32_t count = text.length() < n ? text.length() : n;
    for (int32_t i = 0; i < count; ++i)
        out[i] = text.charAt(i);
    out[count] = 0;
    return out + count;
}

} // namespace

ENode_Field::ENode_Field(const smart_ptr<ENode_Field>& columnRef, const smart_ptr<I_FieldEx>& field,
                         ETriggerReferencing referencing)
    : ENode_Field(columnRef, field, kNode_Field, String(), referencing)
{
}

ENode_Field::ENode_Field(const smart_ptr<ENode_Field>& columnRef, const smart_ptr<I_FieldEx>& field, const String& name,
                         ETriggerReferencing referencing)
    : ENode_Field(columnRef, field, kNode_Other, name, referencing)
{
}

ENode_Field::ENode_Field(const smart_ptr<ENode_Field>& columnRef, const smart_ptr<I_FieldEx>& field, Type nodeType,
                         const String& name, ETriggerReferencing referencing)
    : ENode(nodeType), mField(field.get()), mColumnRef(columnRef), mName(name), mReferencing(referencing)
{
    mFamily = Family::kFieldLeaf;
    if (!mField)
        return;
    SetResultType();
    mLengthType = kLength_Fixed;
    if (const smart_ptr<I_Value> value = mField->get_Value())
    {
        mDefinedLength = static_cast<int32_t>(value->get_MaxChars());
        mBuffer = value->Clone(false);
    }
}

ENode_Field::~ENode_Field() = default;

smart_ptr<ENode_Field> ENode_Field::Factory(const smart_ptr<ENode_Field>& columnRef, const smart_ptr<I_FieldEx>& field,
                                            ETriggerReferencing referencing)
{
    if (!field)
        return nullptr;
    switch (field->get_Type())
    {
    case kTypeBoolean:
        return new ENode_TypeField<bool>(columnRef, field, referencing);
    case kTypeEnum:
    case kTypeByte:
        return new ENode_TypeField<uint8_t>(columnRef, field, referencing);
    case kTypeShort:
        return new ENode_TypeField<int16_t>(columnRef, field, referencing);
    case kTypeUShort:
        return new ENode_TypeField<uint16_t>(columnRef, field, referencing);
    case kTypeMedium:
    case kTypeLong:
    case kTypeDate:
        return new ENode_TypeField<int32_t>(columnRef, field, referencing);
    case kTypeUMedium:
    case kTypeULong:
    case kTypeTime:
    case kTypeRecID:
    case kTypeObjectPtr:
        return new ENode_TypeField<uint32_t>(columnRef, field, referencing);
    case kTypeLLong:
    case kTypeDateTime:
        return new ENode_TypeField<int64_t>(columnRef, field, referencing);
    case kTypeULLong:
    case kTypeOID:
        return new ENode_ULLongField(columnRef, field, referencing);
    case kTypeFloat:
        return new ENode_TypeField<float>(columnRef, field, referencing);
    case kTypeDouble:
        return new ENode_TypeField<double>(columnRef, field, referencing);
    case kTypeString:
    case kTypeVarChar:
    case kTypeFixedBinary:
    case kTypeVarBinary:
        return new ENode_StringField(columnRef, field, referencing);
    case kTypeText:
        return new ENode_TextField(columnRef, field, referencing);
    default:
        if (referencing == kTriggerRef_Old)
            throw xFeatureError(kErrFeatureNotSupported, "Using OLD alias against BLOB field");
        return new ENode_Field(columnRef, field, referencing);
    }
}

bool ENode_Field::LoadValueFromField(uint32_t recId)
{
    if (mReadsCurrentRecord)
    {
        recId = 0;
        // The enclosing query's row misses the table (the NULL side of an outer
        // join): its table stands on no record, and a column that holds no NULL
        // cannot show that in its value.
        const smart_ptr<I_Table> table = mField ? mField->get_Table() : nullptr;
        mMissingFromJoinRow = table && table->get_RecID() == 0;
    }
    mCurrentRecID = recId;
    // A record of its own ends the reading of a join row's missing record.
    if (recId != 0)
        mMissingFromJoinRow = false;
    if (!mField || !mBuffer || (recId == 0 && mMissingFromJoinRow) || mReadsNull)
    {
        mIsNull = true;
        return true;
    }
    smart_ptr<I_Value> source;
    bool assign = true;
    if (mUsePrevValues || mReferencing == kTriggerRef_Old)
    {
        const uint32_t type = mField->get_Type();
        // The record id of a row that is being made has no previous value.
        if (recId == 0 && mReferencing == kTriggerRef_Old && (type == kTypeRecID || type == kTypeOID))
            source = mField->get_Value();
        else
            source = mField->LoadOldValue(recId);
    }
    else if (recId != 0)
    {
        mField->ReadValue(recId, mBuffer);
        assign = false;
    }
    else if (!mPositioned)
    {
        source = mField->get_Value();
    }
    else
    {
        assign = false;
    }
    if (assign)
    {
        if (source)
            mBuffer->Assign(*source);
        else
            mBuffer->put_IsNull(true);
    }
    mIsNull = mBuffer->get_IsNull();
    return mIsNull;
}

const String& ENode_Field::get_Name() const
{
    return mField ? mField->get_Name() : String::sEmpty();
}

void ENode_Field::SetResultType()
{
    mResultType = mField ? ResultTypeOf(mField->get_Type()) : kResult_Unknown;
}

void ENode_Field::PreprocessForAssign(Environment* environment)
{
    I_Trigger* trigger = environment ? environment->mTrigger : nullptr;
    if (!trigger)
        throw xFeatureError(kErrFeatureNotSupported, "Assign expression to field outside trigger body");
    const UChar* name = trigger->get_Name().c_str();
    const uint32_t time = trigger->get_TriggerTime();
    if (time != kTimeBefore)
    {
        const UChar* label = time == kTimeAfter ? u"AFTER" : time == kTimeInsteadOf ? u"INSTEAD OF" : u"NONE";
        throw xTriggerError(kErrTriggerTime, name, label);
    }
    if (mReferencing != kTriggerRef_New)
        throw xTriggerError(kErrTriggerAlias, name, u"OLD", u"assignment");
    if (trigger->get_TriggerEvents() & kEventDelete)
        throw xTriggerError(kErrTriggerAlias, name, u"NEW", u"on delete");
}

smart_ptr<I_Table> ENode_Field::get_BaseTable() const
{
    return mField ? mField->get_Table() : nullptr;
}

void ENode_Field::Set_JoinMixedFields_Values(const uint32_t* recIds)
{
    // Column 0 follows no join column: there is no slot of the row to read.
    if (!recIds || mJoinColumnIndex == 0 || !mField)
        return;
    const uint32_t recId = recIds[mJoinColumnIndex - 1];
    mCurrentRecID = recId;
    // The leaf itself notes the missing record: a field that is not nullable cannot
    // hold NULL in its value.
    mMissingFromJoinRow = recId == 0;
    if (recId != 0)
        mField->ReadValue(recId);
    else
        mField->put_IsNull(true, kAccessForChange);
}

UChar* ENode_Field::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    const bool isNull = LoadValueFromField(recId);
    const int32_t n = CharsForLimit(limit);
    if (!buffer || n < 0)
        return buffer;
    if (isNull)
    {
        *buffer = 0;
        return buffer;
    }
    return WriteText(*mBuffer, buffer, n);
}

String* ENode_Field::str_val(uint32_t recId, int32_t limit)
{
    if (LoadValueFromField(recId))
        return nullptr;
    std::unique_ptr<String> text(new String(mBuffer->get_String(limit)));
    // Numbers and dates give their whole text whatever the limit.
    if (limit >= 0 && text->length() > limit)
        text->truncate(limit);
    return text.release();
}

void ENode_Field::Assign(const smart_ptr<I_ENode>& source)
{
    if (!mField)
        return;
    const smart_ptr<I_Value> target = mPositioned ? mBuffer : mField->get_Value(kAccessForChange);
    if (!target)
        return;
    const smart_ptr<I_Value> value = source ? source->toValue() : nullptr;
    if (value)
        target->Assign(*value);
    else
        target->put_IsNull(true);
}

void ENode_Field::put_CurrentRecID(uint32_t recId)
{
    mPositioned = true;
    LoadValueFromField(recId);
}

bool ENode_Field::get_IsDirty() const
{
    return mField && mField->get_IsDirty();
}

bool ENode_Field::DependOn(const smart_ptr<const I_Field>& field) const
{
    return mField && field.get() == static_cast<const I_Field*>(mField);
}

uint32_t ENode_Field::DefineFieldParameters(uint16_t& flags, int32_t& length)
{
    flags = kNullable;
    if (!mField)
        return kTypeEmpty;
    length = static_cast<int32_t>(mField->get_MaxLength());
    return mField->get_Type();
}

I_Field* ENode_Field::GetSingleField()
{
    return mField;
}

smart_ptr<I_ENode> ENode_Field::Preprocess(Environment* environment)
{
    return mColumnRef ? mColumnRef->Preprocess(environment) : nullptr;
}

bool ENode_Field::DependOnAny(const smart_ptr<FieldArray>& fields) const
{
    if (!fields || !mField)
        return false;
    const I_Field* mine = mField;
    for (uint32_t i = 1; i <= fields->get_Count(); ++i)
    {
        if (fields->get_ItemAt(i).get() == mine)
            return true;
    }
    return false;
}

void ENode_Field::AddParticipatedFields(const smart_ptr<FieldExArray>& fields)
{
    if (!fields || !mField)
        return;
    const smart_ptr<I_FieldEx> field(mField);
    if (fields->FindIndex(field) == 0)
        fields->AddItem(field);
}

smart_ptr<I_Value> ENode_Field::toValue()
{
    return ReadValue(mCurrentRecID);
}

void ENode_Field::Dump(I_OStream& stream)
{
    String line("ENode_Field( ");
    line += get_Name();
    line += " )";
    print(stream, line);
}

smart_ptr<I_ENode> ENode_Field::PreprocessLite(const smart_ptr<I_Table>&)
{
    return nullptr;
}

} // namespace qmx
