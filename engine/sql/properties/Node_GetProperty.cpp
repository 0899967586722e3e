/*
 * Carries the work that GET PROPERTY nodes of different owners share. Preparation counts the names
 * and makes an empty id list, to which the derived node then appends one id for each name, in
 * order. Execution walks names and ids by the same 1-based position and picks a getter by the
 * range the id falls in. The getters read the target through three aspect pointers, so a derived
 * node has to set its targets before the row is built.
 */
#include "engine/sql/properties/Node_GetProperty.h"

#include "base/io/I_Stream.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Encryptable.h"
#include "base/text/I_Localizable.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/NodePrint.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/properties/Node_PropertyNames.h"
#include "engine/sql/properties/Node_PropertyValueNames.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrCommandNotAllowed = 0x55502; // ERR_COMMAND_NOT_ALLOWED

// A cast of a null pointer gives null, so callers make one test for both no target and a target of
// another class.
const I_SchemaStorable_Impl* StoragePart(const smart_ptr<I_SchemaStorable>& storable)
{
    return dynamic_cast<const I_SchemaStorable_Impl*>(storable.get());
}

} // namespace

smart_ptr<ENode> PropertyInt(int64_t value)
{
    return smart_ptr<ENode>(new ENode_Int(value));
}

smart_ptr<ENode> PropertyText(const String& text)
{
    return smart_ptr<ENode>(new ENode_Str(text));
}

// A null text becomes the empty text, so the result of a name lookup can be passed in directly.
smart_ptr<ENode> PropertyText(const char* text)
{
    return PropertyText(String(text ? text : ""));
}

Node_GetProperty::Node_GetProperty() = default;

Node_GetProperty::~Node_GetProperty() = default;

void Node_GetProperty::SetPropNames(smart_ptr<PropertyName_List> names)
{
    mPropNames = std::move(names);
}

void Node_GetProperty::Dump(I_OStream& stream)
{
    print(stream, "Get_Property");
    stream.IndentRight();
    DumpOn(stream);
    print(stream, smart_ptr<I_Node>(mPropNames.get()));
    stream.IndentLeft();
}

void Node_GetProperty::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>) {}

void Node_GetProperty::PreprocessSql(SqlEnvironment&)
{
    // A statement without a name list counts as zero names. The id list is made anew here, so a
    // derived node has to call this before its first Append, and preparing again does not pile up
    // ids.
    mNameCount = mPropNames ? mPropNames->get_Names()->get_Count() : 0;
    mPropIds = new PropertyIdArray(10, true);
}

bool Node_GetProperty::PreprocessLocalizable(uint32_t position)
{
    // A false result leaves the id list untouched, so the caller can try the next kind of name.
    // Once one kind has matched, the caller must append nothing more for this position, or later
    // ids would shift away from their names.
    const int32_t id = FindLocalizableId(NameAt(position));
    if (id < 0)
        return false;
    Append(id);
    return true;
}

bool Node_GetProperty::PreprocessEncryptable(uint32_t position)
{
    const int32_t id = FindEncryptableId(NameAt(position));
    if (id < 0)
        return false;
    Append(id);
    return true;
}

smart_ptr<ENode> Node_GetProperty::GetLocalizableProperty(int id)
{
    if (!mLocalizable)
        return smart_ptr<ENode>(new ENode_Null());
    switch (id)
    {
    case kPropLocaleName:
        return PropertyText(mLocalizable->get_LocaleName());
    case kPropStorageEncoding:
        return PropertyText(mLocalizable->get_StorageEncoding());
    case kPropIOEncoding:
        return PropertyText(mLocalizable->get_IOEncoding());
    default:
        // The collation ids follow the order of the ICU attributes, so a subtraction maps them: id
        // 12, Strength, gives attribute 5. ExecuteRow sends only ids 4 to 14 here, which leaves 7
        // to 14 for this branch.
        return ChooseStrengthAttribute(
            mLocalizable->get_CollationAttribute(static_cast<UColAttribute>(id - kPropFirstCollation)));
    }
}

smart_ptr<ENode> Node_GetProperty::GetEncryptableProperty(int id)
{
    if (!mEncryptable)
        return smart_ptr<ENode>(new ENode_Null());
    bool on = false;
    if (id == kPropEncrypted)
        on = mEncryptable->get_IsEncrypted();
    else if (id == kPropStructureEncrypted)
        on = mEncryptable->get_IsStructureEncrypted();
    else
        on = mEncryptable->RequiresEncryptionKey();
    return PropertyInt(on ? 1 : 0);
}

smart_ptr<ENode> Node_GetProperty::GetCustomProperty(uint32_t position)
{
    const I_SchemaStorable_Impl* owner = StoragePart(mSchemaStorable);
    if (!owner)
        return smart_ptr<ENode>(new ENode_Null());
    // Looked up by the name as the statement wrote it. A missing property reads as empty text,
    // whereas NULL means that the target has no property storage at all.
    const smart_ptr<I_Property> property = owner->GetProperties()->get_Property(NameAt(position));
    return PropertyText(property ? property->get_String() : String());
}

smart_ptr<ENode> Node_GetProperty::GetOwnProperty(int)
{
    // The base has no ids of its own; a derived node that appends ids above 14 overrides this, or
    // their values read as NULL.
    return smart_ptr<ENode>(new ENode_Null());
}

void Node_GetProperty::ExecuteRow(SqlEnvironment& environment)
{
    // The row is created with a size of at least 1, even for a statement without names.
    const smart_ptr<ValueRow> row(new ValueRow(mNameCount > 0 ? mNameCount : 1, true));
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        const int id = mPropIds->get_ItemAt(i);
        smart_ptr<ENode> value;
        // The tests rely on ascending id ranges: 0, then 1 to 3, then 4 to 14, then the owner's
        // own. Changing their order would send ids to the wrong getter, since each test only
        // checks an upper bound.
        if (id == kPropCustom)
            value = GetCustomProperty(i);
        else if (id <= kPropRequiresEncryptionKey)
            value = mEncryptable ? GetEncryptableProperty(id) : GetCustomProperty(i);
        else if (id <= kPropLastCollation)
            value = GetLocalizableProperty(id);
        else
            value = GetOwnProperty(id);
        row->AddItem(smart_ptr<I_ENode>(value.get()));
    }
    const smart_ptr<ValueRows> rows(new ValueRows(1, true));
    rows->AddItem(row);
    MakeResult(environment, rows);
}

void Node_GetProperty::MakeResult(SqlEnvironment& environment, const smart_ptr<ValueRows>& rows)
{
    environment.mCursor = MakeCursorOnValues(environment, rows);
}

const String& Node_GetProperty::NameAt(uint32_t position) const
{
    // Positions run from 1 to mNameCount. The list is dereferenced unchecked, so this may be
    // called only when names were set.
    return *mPropNames->get_Names()->get_ItemAt(position);
}

void Node_GetProperty::SetTargets(I_Localizable* localizable, I_Encryptable* encryptable, I_SchemaStorable* storable)
{
    mLocalizable = localizable;
    mEncryptable = encryptable;
    mSchemaStorable = storable;
}

void Node_GetProperty::SetTargetsOf(I_Unknown* target)
{
    // A null target clears all three aspects. The casts accept null by themselves, but the
    // QueryInterface call needs the explicit test.
    SetTargets(dynamic_cast<I_Localizable*>(target), dynamic_cast<I_Encryptable*>(target),
               target ? static_cast<I_SchemaStorable*>(target->QueryInterface(IID_I_SchemaStorable)) : nullptr);
}

int64_t Node_GetProperty::CustomPropertyCount() const
{
    const I_SchemaStorable_Impl* owner = StoragePart(mSchemaStorable);
    return owner ? owner->GetProperties()->get_Count() : 0;
}

void Node_GetProperty::Refuse(const char* parameter)
{
    throw xZSQL_Semantic(kErrCommandNotAllowed, parameter);
}

} // namespace zsql
} // namespace qmx
