/*
 * Resolves a column reference to one field and serves SET, GET and SHOW from it. Preparation looks
 * the field up, keeps it in the node, registers it as the target of the shared property code and
 * turns each written name into an id. Execution then works from those stored ids and pointers, so
 * PreprocessSql has to run before ExecuteSql or MakeRow. GET and SHOW read through the same name
 * table and the same value function, while SET uses the table only to recognise names it must
 * refuse.
 */
#include "engine/sql/properties/Node_Property_Field.h"

#include "base/io/I_Stream.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/properties/Node_PropertyNames.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrFieldNotFound = 0x8050B; // ERR_FIELD_NOT_FOUND

// These values meet kPropID and kPropSize in the switch of FieldValue, so a new id must differ
// from those shared ids as well as from its neighbours here.
enum : int
{
    kType = 43,
    kIndexByWords = 53,
    kCompressed = 54,
    kSegmentSize = 55,
    kNullable = 56,
    kIndexed = 57,
    kUnique = 58,
    kIdentity = 59,
    kMethodText = 60,
    kMaxLength = 61,
    kLinkName = 62,
};

// One table serves three purposes: SET refuses a name found here, GET translates it to its id, and
// SHOW prints its rows in this order. Adding an entry therefore changes all three statements.
constexpr PropertyName kFieldNames[] = {
    {"ID", kPropID},
    {"Type", kType},
    {"IndexByWords", kIndexByWords},
    {"MaxLength", kMaxLength},
    {"Compressed", kCompressed},
    {"SegmentSize", kSegmentSize},
    {"Nullable", kNullable},
    {"Indexed", kIndexed},
    {"Unique", kUnique},
    {"Identity", kIdentity},
    {"MethodText", kMethodText},
    {"Size", kPropSize},
    {"LinkName", kLinkName},
    {"PropertyCount", kPropPropertyCount},
};

// The value of the field's own property `id`, as GET PROPERTY reads it; `blob` and
// `text` are the field's BLOB and string aspects, present for the ids that need them.
smart_ptr<ENode> FieldValue(I_Field& field, I_FldBlob* blob, I_FldString* text, int id, int64_t customCount)
{
    // No pointer is checked in here. GET refuses the ids whose aspect is missing while preparing,
    // and SHOW skips their rows, so blob and text are set whenever their cases are reached.
    switch (id)
    {
    case kPropID:
        return PropertyInt(field.get_ID());
    case kType:
        return PropertyText(field.get_TypeString("en_US"));
    case kIndexByWords:
        return PropertyInt(text->get_IndexByWords() ? 1 : 0);
    case kMaxLength:
        return PropertyInt(field.get_MaxLength());
    case kCompressed:
        return PropertyInt(blob->get_Compressed() ? 1 : 0);
    case kSegmentSize:
        return PropertyInt(blob->get_SegmentSize());
    case kNullable:
        return PropertyInt(field.get_Nullable() ? 1 : 0);
    case kIndexed:
        return PropertyInt(field.get_Indexed() ? 1 : 0);
    case kUnique:
        return PropertyInt(field.get_Unique() ? 1 : 0);
    case kIdentity:
        return PropertyInt(field.get_Identity() ? 1 : 0);
    case kMethodText:
        return PropertyText(field.get_MethodText());
    case kPropSize:
        return PropertyInt(static_cast<int64_t>(field.get_Size()));
    case kLinkName:
    {
        // A field that is no link gives an empty text here, so GET of LinkName succeeds on it,
        // whereas SHOW leaves the row out.
        const I_Link* link = static_cast<const I_Link*>(field.QueryInterface(IID_I_Link));
        return PropertyText(link ? link->get_LinkName() : String());
    }
    // Meant for kPropPropertyCount. An id added to the table without a case of its own would also
    // end here and report the number of custom properties as its value.
    default:
        return PropertyInt(customCount);
    }
}

} // namespace

smart_ptr<I_Field> ResolvePropertyField(SqlEnvironment& environment, const smart_ptr<ENode_Field_Desc>& column)
{
    // The name is copied before Preprocess runs, so both errors below can quote it. A null column
    // gives an empty name and ends in the same not-found error.
    const String written = column ? toString(column->get_FieldName()) : String();
    smart_ptr<I_ENode> resolved;
    if (column)
    {
        // A column that names no table, no field or something else than a field is
        // one and the same failure here.
        try
        {
            resolved = column->Preprocess(&environment);
        }
        catch (const xException&)
        {
            throw xFieldError(kErrFieldNotFound, written.c_str());
        }
    }
    // Resolving without an exception is not enough: the expression may turn out to be something
    // other than a field, which leaves field null and is refused below.
    const ENode_Field* leaf = FieldLeafOf(resolved.get());
    I_FieldEx* field = leaf ? leaf->get_Field() : nullptr;
    if (!field)
        throw xFieldError(kErrFieldNotFound, written.c_str());
    return smart_ptr<I_Field>(field);
}

Node_SetProperty_Field::Node_SetProperty_Field(smart_ptr<ENode_Field_Desc> column) : mColumn(std::move(column)) {}

Node_SetProperty_Field::~Node_SetProperty_Field() = default;

void Node_SetProperty_Field::PreprocessSql(SqlEnvironment& environment)
{
    mField = ResolvePropertyField(environment, mColumn);
    SetTargetsOf(mField.get());
    Node_SetProperty::PreprocessSql(environment);
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        // True means the shared code has dealt with the name, so it must not be appended a second
        // time as a custom one.
        if (PreprocessLocalizable(i) || PreprocessEncryptable(i))
            continue;
        // With "Nullable" the lookup gives 56 and the statement is refused; a name missing from
        // the table gives a negative id and goes on as a custom property.
        if (FindPropertyId(NameAt(i), kFieldNames) >= 0)
            RefuseAssignment();
        Append(kPropCustom, 0);
    }
}

void Node_SetProperty_Field::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    ExecuteShared(environment);
}

void Node_SetProperty_Field::DumpOn(I_OStream& stream)
{
    print(stream, "Field");
}

Node_GetProperty_Field::Node_GetProperty_Field(smart_ptr<ENode_Field_Desc> column) : mColumn(std::move(column)) {}

Node_GetProperty_Field::~Node_GetProperty_Field() = default;

void Node_GetProperty_Field::PreprocessSql(SqlEnvironment& environment)
{
    mField = ResolvePropertyField(environment, mColumn);
    SetTargetsOf(mField.get());
    // Either pointer is null when the field lacks that aspect. The checks in the loop depend on
    // this, and so does GetOwnProperty later.
    mBlob = dynamic_cast<I_FldBlob*>(mField.get());
    mString = dynamic_cast<I_FldString*>(mField.get());
    Node_GetProperty::PreprocessSql(environment);
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        if (PreprocessLocalizable(i) || PreprocessEncryptable(i))
            continue;
        const int id = FindPropertyId(NameAt(i), kFieldNames);
        // This test and the next keep FieldValue from using a null aspect: "SegmentSize" on a
        // field that is no BLOB has id 55 and a null mBlob, so it is refused here. An unknown name
        // has a negative id, passes all the tests and becomes custom.
        if ((id == kCompressed || id == kSegmentSize) && !mBlob)
            Refuse(id == kCompressed ? "Compressed" : "SegmentSize");
        if (id == kIndexByWords && !mString)
            Refuse("IndexByWords");
        // A rule of the statement rather than a null guard, since FieldValue reads MaxLength from
        // the field itself.
        if (id == kMaxLength && mBlob)
            Refuse("MaxLength");
        Append(id < 0 ? kPropCustom : id);
    }
}

void Node_GetProperty_Field::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    ExecuteRow(environment);
}

smart_ptr<ENode> Node_GetProperty_Field::GetOwnProperty(int id)
{
    return FieldValue(*mField, mBlob.get(), mString.get(), id, CustomPropertyCount());
}

void Node_GetProperty_Field::DumpOn(I_OStream& stream)
{
    print(stream, "Field");
}

Node_ShowProperty_Field::Node_ShowProperty_Field(smart_ptr<ENode_Field_Desc> column) : mColumn(std::move(column)) {}

Node_ShowProperty_Field::~Node_ShowProperty_Field() = default;

void Node_ShowProperty_Field::Dump(I_OStream& stream)
{
    print(stream, "Show_Property_Field");
    stream.IndentRight();
    // The column may be null, a case ResolvePropertyField allows for too.
    if (mColumn)
        mColumn->Dump(stream);
    stream.IndentLeft();
}

void Node_ShowProperty_Field::PreprocessSql(SqlEnvironment& environment)
{
    mField = ResolvePropertyField(environment, mColumn);
    SetTargetsOf(mField.get());
    mBlob = dynamic_cast<I_FldBlob*>(mField.get());
    mString = dynamic_cast<I_FldString*>(mField.get());
    // Kept only to decide whether MakeRow shows LinkName; FieldValue asks the field for the
    // interface again.
    mLink = static_cast<I_Link*>(mField->QueryInterface(IID_I_Link));
}

void Node_ShowProperty_Field::MakeRow()
{
    for (const PropertyName& row : kFieldNames)
    {
        // A string field that is no BLOB, method or link gets 9 of the 14 rows: Compressed,
        // SegmentSize, MethodText, LinkName and PropertyCount drop out. Because PropertyCount is
        // excluded for every field, the 0 passed as its count below is never printed.
        const bool shown = row.id == kIndexByWords                           ? mString != nullptr
                           : row.id == kMaxLength                            ? mBlob == nullptr
                           : row.id == kCompressed || row.id == kSegmentSize ? mBlob != nullptr
                           : row.id == kMethodText                           ? mField->get_IsMethod()
                           : row.id == kLinkName                             ? mLink != nullptr
                                                                             : row.id != kPropPropertyCount;
        if (shown)
            MakeRow_Value(row.name, FieldValue(*mField, mBlob.get(), mString.get(), row.id, 0), true);
    }
}

} // namespace zsql
} // namespace qmx
