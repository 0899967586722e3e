/*
 * Turns one parsed column definition into a field of a table. Preparation resolves the declared
 * type into mTypeCode and validates the name, the type and the length. Execution passes that code
 * to the table's CreateField, with the attributes packed into flags by GetFlags and the type's
 * parameters gathered by GetProperties, and then sets the default on the new field. The owning
 * statement must set mTable, and preparation must run, before ExecuteSql.
 */
#include "engine/sql/schema/Node_FieldDef.h"

#include "base/io/I_Stream.h"
#include "base/io/NamedProperties.h"
#include "base/io/Property.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/AssignToValue.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_DateTimeLiteral.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/SchemaNames.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrFieldBadName = 0x80502;   // ERR_FIELD_BAD_NAME
constexpr uint32_t kErrFieldWrongType = 0x8050A; // ERR_FIELD_WRONG_TYPE
constexpr uint32_t kErrMaxLengthTooBig = 0x80511; // ERR_FIELD_MAX_LENGTH_TOO_BIG

// The longest text a VarChar field holds: its field would take a longer declared
// length as this one and cut every longer text.
constexpr uint32_t kVarCharLongest = 2044;

constexpr uint16_t kFlagNullable = 0x0001;
constexpr uint16_t kFlagByWords = 0x0008;
constexpr uint16_t kFlagCompressed = 0x0010;
constexpr uint16_t kFlagMethod = 0x0020;
constexpr uint16_t kFlagIdentity = 0x0040;

constexpr uint16_t kSchemaChanged = 1;
} // namespace

Node_FieldDef::Node_FieldDef() = default;

Node_FieldDef::~Node_FieldDef() = default;

uint16_t Node_FieldDef::GetFlags() const
{
    // The bits add up independently: a plain column gives 0x0001, while NOT NULL with words and
    // compression gives 0x0008 + 0x0010 = 0x0018.
    uint16_t flags = 0;
    if (!mNotNull)
        flags |= kFlagNullable;
    if (mWords)
        flags |= kFlagByWords;
    if (mCompressed)
        flags |= kFlagCompressed;
    // The method text decides both this bit and the method property in GetProperties, so the two
    // agree.
    if (!mMethodText.isEmpty())
        flags |= kFlagMethod;
    if (mAutoincrement)
        flags |= kFlagIdentity;
    return flags;
}

smart_ptr<I_PropertyContainer> Node_FieldDef::GetProperties() const
{
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    // Without a type the code is 0, which PreprocessSql rejects as unknown. The cases below that
    // read mType directly count on a code that came from it.
    const uint32_t type = mType ? static_cast<uint32_t>(mType->mType) : 0;
    const uint32_t length = mType ? mType->mLength : 0;
    switch (type)
    {
    case kTypeString:
    case kTypeVarChar:
        // A length of 0 means none was declared, and the property is then left out. The binary
        // types below pass their length on even when it is 0.
        if (length != 0)
            properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
        if (mWords)
            properties->Add(smart_ptr<I_Property>(new PropertyBoolean(String("bywords"), true)));
        break;
    case kTypeFixedBinary:
    case kTypeVarBinary:
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
        break;
    case kTypeBLOB:
    case kTypeText:
    case kTypePicture:
    case kTypeSound:
        // For these types the declared length is not a limit on the content but the segment size.
        properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(length)));
        break;
    case kTypeFloat:
    case kTypeDouble:
        // Precision and scale are added independently, each only when it is not 0, so a column may
        // carry one without the other.
        if (mType->mPrecision != 0)
            properties->Add(smart_ptr<I_Property>(new Prop_Precision(mType->mPrecision)));
        if (mType->mScale != 0)
            properties->Add(smart_ptr<I_Property>(new Prop_Scale(mType->mScale)));
        break;
    default:
        break;
    }
    if (!mMethodText.isEmpty())
        properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(mMethodText)));
    return properties;
}

void Node_FieldDef::PreprocessSql(SqlEnvironment& environment)
{
    // The type is preprocessed before its code is read. With no type, mTypeCode keeps its initial
    // 0 and the check below throws.
    if (mType)
    {
        mType->Preprocess(&environment);
        mTypeCode = static_cast<uint32_t>(mType->mType);
    }
    if (!isWellFormedName(mName.c_str()))
        throw xFieldError(kErrFieldBadName, mName.c_str());
    if (mTypeCode == 0)
        throw xFieldError(kErrFieldWrongType, mName.c_str(), String("0").c_str());
    // A length of 2044 passes and 2045 throws. mType can be used here because a nonzero code was
    // taken from it above.
    if (mTypeCode == kTypeVarChar && mType->mLength > kVarCharLongest)
        throw xFieldError(kErrMaxLengthTooBig, mName.c_str());
}

void Node_FieldDef::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    // The field must exist before its default can be set, since SetDefaultValue takes the value
    // type from the field itself.
    const smart_ptr<I_Field> field = mTable->CreateField(mName, mTypeCode, GetFlags(), GetProperties());
    SetDefaultValue(field, environment);
    SetSubElements(environment);
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_FieldDef::SetDefaultValue(const smart_ptr<I_Field>& field, SqlEnvironment& environment)
{
    if (!mDefaultValue || !field)
        return;
    const smart_ptr<I_Value> current = field->get_Value();
    if (!current)
        return;
    // The constant is assigned to a clone, so the field's current value is not overwritten while
    // the clone supplies the type to convert to.
    const smart_ptr<I_Value> value = current->Clone(true);
    // DEFAULT DATE '2005-12-31' is read with the database's format, as in a statement.
    PrepareDateTimeLiteral(*mDefaultValue, &environment);
    AssignToValue(value, smart_ptr<I_ENode>(mDefaultValue.get()), 0);
    field->put_DefaultValue(value);
}

void Node_FieldDef::SetSubElements(SqlEnvironment&) {}

void Node_FieldDef::Dump(I_OStream& stream)
{
    print(stream, "column_definition");
    stream.IndentRight();
    print(stream, mName);
    if (!mMethodText.isEmpty())
        print(stream, "Method");
    print(stream, smart_ptr<I_Node>(mType.get()));
    print(stream, smart_ptr<I_Node>(mDefaultValue.get()));
    printIf(stream, mNotNull, String("mNotNull"));
    printIf(stream, mWords, String("mWords"));
    printIf(stream, mCompressed, String("mCompressed"));
    printIf(stream, mAutoincrement, String("mAutoincrement"));
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
