/*
 * Builds the result table of a property listing: CreateResult makes the five columns, then runs
 * the owner kind's MakeRow and the three shared row makers in a fixed order. The shared row makers
 * turn their values into text and end in the String overload of MakeRow_Helper, which fills the
 * column cells and appends one row. The targets have to be set beforehand through SetTargets or
 * SetTargetsOf; a target left null drops its group of rows without an error.
 */
#include "engine/sql/properties/Node_ShowProperty.h"

#include <memory>

#include "base/io/PropertyContainer.h"
#include "base/object/I_Encryptable.h"
#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/expr/ENode.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/sql/properties/Node_PropertyValueNames.h"

namespace qmx
{
namespace zsql
{

namespace
{

struct LocalizableRow
{
    const char* name;
    int attribute; // -1 locale name, -2 I/O encoding, -3 storage encoding
    bool readOnly;
    bool temporary;
};

// The rows come out in table order, which is alphabetical by name. An attribute of 0 or more is
// passed on as ICU's UColAttribute, whose values start at 0, so the negative markers cannot
// collide with one.
constexpr LocalizableRow kLocalizableRows[] = {
    {"AlternateHandling", 1, false, false},
    {"CaseFirst", 2, false, false},
    {"CaseLevel", 3, false, false},
    {"FrenchCollation", 0, false, false},
    {"HiraganaQuaternaryMode", 6, false, false},
    {"IOEncoding", -2, false, true},
    {"LocaleName", -1, false, false},
    {"NormalizationMode", 4, false, false},
    {"NumericCollation", 7, false, false},
    {"StorageEncoding", -3, true, false},
    {"Strength", 5, false, false},
};

} // namespace

Node_ShowProperty::Node_ShowProperty() = default;

Node_ShowProperty::~Node_ShowProperty() = default;

void Node_ShowProperty::CreateResult(SqlEnvironment&)
{
    // The columns come first because MakeRow_Helper writes through these five pointers, and
    // MakeRow may already add rows.
    mName = AddVarCharColumn("name");
    mValue = AddVarCharColumn("prop_value");
    mIsSystem = AddColumn("isSystem", kTypeBoolean);
    mIsReadOnly = AddColumn("isReadOnly", kTypeBoolean);
    mIsTemporary = AddColumn("isTemporary", kTypeBoolean);
    MakeRow();
    MakeRow_LocalizableProperty();
    MakeRow_EncryptableProperty();
    MakeRow_CustomProperty();
}

void Node_ShowProperty::MakeRow_LocalizableProperty()
{
    if (!mLocalizable)
        return;
    for (const LocalizableRow& row : kLocalizableRows)
    {
        String value;
        if (row.attribute == -1)
            value = String(mLocalizable->get_LocaleName());
        else if (row.attribute == -2)
            value = mLocalizable->get_IOEncoding();
        else if (row.attribute == -3)
            value = mLocalizable->get_StorageEncoding();
        else
            value = ChooseAttributeStr(mLocalizable->get_CollationAttribute(static_cast<UColAttribute>(row.attribute)));
        MakeRow_Helper(String(row.name), value, true, row.readOnly, row.temporary);
    }
}

void Node_ShowProperty::MakeRow_EncryptableProperty()
{
    if (!mEncryptable)
        return;
    // The conditional yields an int, which picks the int32_t overload, so a flag is listed as the
    // text "1" or "0".
    MakeRow_Helper(String("Encrypted"), mEncryptable->get_IsEncrypted() ? 1 : 0, true, true, false);
    MakeRow_Helper(String("StructureEncrypted"), mEncryptable->get_IsStructureEncrypted() ? 1 : 0, true, true, false);
    MakeRow_Helper(String("RequiresEncryptionKey"), mEncryptable->RequiresEncryptionKey() ? 1 : 0, true, true, false);
}

void Node_ShowProperty::MakeRow_CustomProperty()
{
    // A null storable, or one that is not an I_SchemaStorable_Impl, gives a null owner. Then even
    // the PropertyCount row is left out, which differs from an owner with no properties, listed
    // with a count of 0.
    const I_SchemaStorable_Impl* owner = dynamic_cast<const I_SchemaStorable_Impl*>(mSchemaStorable.get());
    if (!owner)
        return;
    const smart_ptr<PropertyContainer> properties = owner->GetProperties();
    const uint32_t count = properties->get_Count();
    // The cast selects the int32_t overload; a bare uint32_t would convert equally well to int32_t
    // and uint64_t and make the call ambiguous.
    MakeRow_Helper(String("PropertyCount"), static_cast<int32_t>(count), true, true, false);
    // Property positions are 1-based, so the loop includes count itself.
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Property> property = properties->get_Property(i);
        MakeRow_Helper(property->get_Name(), property->get_String(), false, false, false);
    }
}

void Node_ShowProperty::MakeRow_Helper(const String& name, const String& value, bool isSystem, bool isReadOnly,
                                       bool isTemporary)
{
    // BlankRow has to come before the cell writes and AddRow after them: the same five value
    // objects serve every row.
    BlankRow();
    mName->put_String(name);
    mValue->put_String(value);
    mIsSystem->put_Boolean(isSystem);
    mIsReadOnly->put_Boolean(isReadOnly);
    mIsTemporary->put_Boolean(isTemporary);
    AddRow();
}

void Node_ShowProperty::MakeRow_Helper(const String& name, int32_t value, bool isSystem, bool isReadOnly,
                                       bool isTemporary)
{
    MakeRow_Helper(name, String().setInt(value), isSystem, isReadOnly, isTemporary);
}

void Node_ShowProperty::MakeRow_Helper(const String& name, uint64_t value, bool isSystem, bool isReadOnly,
                                       bool isTemporary)
{
    // Goes through std::to_string so that the full unsigned range keeps its digits, up to
    // 18446744073709551615.
    MakeRow_Helper(name, String(std::to_string(value).c_str()), isSystem, isReadOnly, isTemporary);
}

void Node_ShowProperty::MakeRow_Value(const char* name, const smart_ptr<ENode>& value, bool isReadOnly)
{
    // str_val hands over a new String, which the unique_ptr frees, also when adding the row
    // throws. A missing node and a null text both become an empty value, so the row still appears.
    const std::unique_ptr<String> text(value ? value->str_val(0, -1) : nullptr);
    MakeRow_Helper(String(name), text ? *text : String(), true, isReadOnly, false);
}

void Node_ShowProperty::SetTargets(I_Localizable* localizable, I_Encryptable* encryptable, I_SchemaStorable* storable)
{
    mLocalizable = localizable;
    mEncryptable = encryptable;
    mSchemaStorable = storable;
}

void Node_ShowProperty::SetTargetsOf(I_Unknown* target)
{
    // dynamic_cast turns a null target into null by itself, but the QueryInterface call needs the
    // explicit test. Its result is cast straight to I_SchemaStorable, so the id asked for must
    // name that same type.
    SetTargets(dynamic_cast<I_Localizable*>(target), dynamic_cast<I_Encryptable*>(target),
               target ? static_cast<I_SchemaStorable*>(target->QueryInterface(IID_I_SchemaStorable)) : nullptr);
}

} // namespace zsql
} // namespace qmx
