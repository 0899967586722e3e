/*
 * Carries the steps that the SET PROPERTY nodes share: checking the counts, classifying names and
 * assigning values. An owner's node sets the targets, runs the common PreprocessSql and then adds
 * one id and one integer per name with Append. The names, values, mPropIds and mIntValues are thus
 * parallel lists read by one position that starts at 1. ExecuteShared later walks the positions
 * and picks the localizable or the custom assignment by id alone.
 */
#include "engine/sql/properties/Node_SetProperty.h"

#include <memory>
#include <string>

#include "base/io/I_Stream.h"
#include "base/object/I_Encryptable.h"
#include "base/text/EnumNames.h"
#include "base/text/I_Localizable.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/NodePrint.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/catalogue/StoredProperty.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/xDataSQLError.h"
#include "engine/sql/properties/Node_PropertyNames.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrTooFewValues = 0x21501;          // ERR_TOO_FEW_VALUES
constexpr uint32_t kErrTooMuchValues = 0x21502;         // ERR_TOO_MUCH_VALUES
constexpr uint32_t kErrInvalidParameterValue = 0x22023; // ERR_INVALID_PARAMETER_VALUE
constexpr uint32_t kErrCommandNotAllowed = 0x55502;     // ERR_COMMAND_NOT_ALLOWED
constexpr uint16_t kQueryFlagSchemaChanged = 1;

} // namespace

std::string Narrow(const String& text)
{
    // The result is a copy, so it stays valid after a temporary argument is gone.
    return text.isEmpty() ? std::string() : std::string(text.getBufferA(nullptr));
}

String PropertyValueText(ENode_Const& value)
{
    // The unique_ptr frees the text that str_val hands over. A missing text and an empty one look
    // alike afterwards, so callers that care about NULL ask is_null first.
    const std::unique_ptr<String> text(value.str_val(0, -1));
    return text ? *text : String();
}

Node_SetProperty::Node_SetProperty() = default;

Node_SetProperty::~Node_SetProperty() = default;

void Node_SetProperty::SetPropNames(smart_ptr<PropertyName_List> names)
{
    mPropNames = std::move(names);
}

void Node_SetProperty::SetPropValues(smart_ptr<PropertyValueArray> values)
{
    mPropValues = std::move(values);
}

void Node_SetProperty::Dump(I_OStream& stream)
{
    print(stream, "Set_Property");
    stream.IndentRight();
    DumpOn(stream);
    print(stream, smart_ptr<I_Node>(mPropNames.get()));
    print(stream, "=");
    // Counted from the values themselves, since mNameCount is still 0 before preparation.
    const uint32_t count = mPropValues ? mPropValues->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
        if (const smart_ptr<ENode_Const>& value = mPropValues->get_ItemAt(i))
            value->Dump(stream);
    stream.IndentLeft();
}

void Node_SetProperty::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    environment.mQueryFlags |= kQueryFlagSchemaChanged;
}

void Node_SetProperty::PreprocessSql(SqlEnvironment&)
{
    // A missing list counts as empty. Three names with two values are too few, two names with
    // three values too many.
    mNameCount = mPropNames ? mPropNames->get_Names()->get_Count() : 0;
    const uint32_t values = mPropValues ? mPropValues->get_Count() : 0;
    if (values < mNameCount)
        throw xCardinalitySQLError(kErrTooFewValues);
    if (values > mNameCount)
        throw xCardinalitySQLError(kErrTooMuchValues);
    // New lists for each preparation; with the old ones, a second run would append behind stale
    // ids and position 1 would still read the first run's entry.
    mPropIds = new PropertyIdArray(10, true);
    mIntValues = new PropertyIdArray(10, true);
}

// Called where NULL has no meaning as a value. Custom properties skip it, because there NULL
// removes the property.
void Node_SetProperty::PreprocessIsSystem(uint32_t position)
{
    if (ValueAt(position).is_null())
        throw xDataSQLError(kErrInvalidParameterValue);
}

bool Node_SetProperty::PreprocessLocalizable(uint32_t position)
{
    const int32_t id = FindLocalizableId(NameAt(position));
    if (id < 0)
        return false;
    PreprocessIsSystem(position);
    int value = 0;
    // Collation values are turned into numbers now; the other localizable ids keep 0 and have
    // their text read again at execution.
    if (id >= kPropFirstCollation)
        value = String2ColAttribValue(Narrow(PropertyValueText(ValueAt(position))).c_str());
    Append(id, value);
    return true;
}

bool Node_SetProperty::PreprocessEncryptable(uint32_t position)
{
    if (FindEncryptableId(NameAt(position)) >= 0)
        RefuseAssignment();
    return false;
}

void Node_SetProperty::SetLocalizableProperty(int id, uint32_t position)
{
    if (!mLocalizable)
        return;
    switch (id)
    {
    case kPropLocaleName:
        mLocalizable->put_LocaleName(PropertyValueText(ValueAt(position)));
        break;
    case kPropStorageEncoding:
        mLocalizable->put_StorageEncoding(PropertyValueText(ValueAt(position)));
        break;
    case kPropIOEncoding:
        mLocalizable->put_IOEncoding(PropertyValueText(ValueAt(position)));
        break;
    default:
        // The collation ids follow the order of UColAttribute, so the distance from the first one
        // is the attribute: id 9 - 7 gives attribute 2.
        mLocalizable->put_CollationAttribute(static_cast<UColAttribute>(id - kPropFirstCollation),
                                             static_cast<UColAttributeValue>(mIntValues->get_ItemAt(position)));
        break;
    }
}

void Node_SetProperty::SetCustomProperty(uint32_t position)
{
    I_SchemaStorable_Impl* owner = dynamic_cast<I_SchemaStorable_Impl*>(mSchemaStorable.get());
    if (!owner)
        return;
    ENode_Const& value = ValueAt(position);
    // Tested before the conversion to text, which could no longer tell NULL from an empty value.
    if (value.is_null())
        DropCustomProperty(*owner, NameAt(position));
    else
        PutCustomProperty(*owner, NameAt(position), PropertyValueText(value));
}

void Node_SetProperty::RefuseAssignment()
{
    throw xZSQL_Semantic(kErrCommandNotAllowed, "Assignment");
}

const String& Node_SetProperty::NameAt(uint32_t position) const
{
    // Valid for positions 1 to mNameCount; the count check in PreprocessSql ensures a value for
    // every name.
    return *mPropNames->get_Names()->get_ItemAt(position);
}

ENode_Const& Node_SetProperty::ValueAt(uint32_t position) const
{
    return *mPropValues->get_ItemAt(position);
}

void Node_SetProperty::Append(int id, int value)
{
    mPropIds->AddItem(id);
    mIntValues->AddItem(value);
}

void Node_SetProperty::ExecuteShared(SqlEnvironment& environment)
{
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        const int id = mPropIds->get_ItemAt(i);
        // Ids 4 to 14 are localizable. Owner ids would fall to the custom branch, so owners must
        // refuse or handle them before this.
        if (id >= kPropLocaleName && id <= kPropLastCollation)
            SetLocalizableProperty(id, i);
        else
            SetCustomProperty(i);
    }
    // The class name is needed: an owner's ExecuteSql override calls ExecuteShared, and a virtual
    // call here would recurse without end. If an assignment throws, this line is not reached and
    // the flag is not added here.
    Node_SetProperty::ExecuteSql(environment, nullptr);
}

void Node_SetProperty::SetTargets(I_Localizable* localizable, I_Encryptable* encryptable, I_SchemaStorable* storable)
{
    mLocalizable = localizable;
    mEncryptable = encryptable;
    mSchemaStorable = storable;
}

void Node_SetProperty::SetTargetsOf(I_Unknown* target)
{
    // A dynamic_cast of a null pointer gives null, so only the QueryInterface call needs the test.
    SetTargets(dynamic_cast<I_Localizable*>(target), dynamic_cast<I_Encryptable*>(target),
               target ? static_cast<I_SchemaStorable*>(target->QueryInterface(IID_I_SchemaStorable)) : nullptr);
}

} // namespace zsql
} // namespace qmx
