/*
 * Builds a constraint object of the requested kind and appends it to its table when the table
 * keeps constraints. CreateConstraint reads what the constraint covers from a property container,
 * while CreateFieldConstraint takes the field directly; both hand a builder to MakeAppended. That
 * function blocks the table's constraint array while the builder runs and appends the result after
 * the block ends. Wrong or absent properties end in exceptions thrown while building, before the
 * constraint is appended. A kind that the called function does not build gives an empty pointer.
 */
#include "engine/schema/constraints/CreateConstraint.h"

#include "base/io/NamedProperties.h"
#include "base/object/Array.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/I_ENode.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_DatabaseObjects.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/constraints/Constraint_Check.h"
#include "engine/schema/constraints/Constraint_ForeignKey.h"
#include "engine/schema/constraints/Constraint_Index.h"
#include "engine/schema/constraints/Constraint_Keys.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000;            // ERR_INTERNAL_ERROR
constexpr uint32_t kErrPrimaryKeyViolation = 0x23508;      // ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION
constexpr uint32_t kErrFeatureNotSupported = 0xA000;       // ERR_FEATURE_NOT_SUPPORTED
constexpr uint32_t kErrMethodWrongParamValue = 0x9050B;    // ERR_METHOD_WRONG_PARAM_VALUE
constexpr uint32_t kErrExpectedRequiredProperty = 0x23507; // ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY
constexpr uint32_t kErrWrongPropertyType = 0x2350D;        // ERR_CONSTRAINT_WRONG_PROPERTY_TYPE

// Gives null both for a null object and for one that does not answer to the field interface, so a
// caller can go on to try another type.
I_FieldEx* AsFieldEx(const I_Unknown* object)
{
    return object ? static_cast<I_FieldEx*>(object->QueryInterface(IID_I_FieldEx)) : nullptr;
}

bool IsOneFieldKind(EConstraintKind kind)
{
    return kind == kConstraint_PrimaryKey || kind == kConstraint_Unique || kind == kConstraint_Index;
}

// The property that names the field of a one-field kind.
const char* FieldPropertyOf(EConstraintKind kind)
{
    // Any other kind falls through to "Index", so the caller has to make sure of a one-field kind
    // first.
    return kind == kConstraint_PrimaryKey ? "PrimaryKey" : kind == kConstraint_Unique ? "Unique" : "Index";
}

// What a property that names no field throws.
[[noreturn]] void ThrowNotAField(const char* key)
{
    throw xConstraintError(kErrWrongPropertyType, key, "I_FieldEx_Ptr or ArrayOfFields_Ptr");
}

// The one field that the property of the one-field kind names, as a field or an
// array of one field.
I_FieldEx* FieldOf(const smart_ptr<const I_PropertyContainer>& properties, EConstraintKind kind)
{
    const char* key = FieldPropertyOf(kind);
    const char* builder = kind == kConstraint_PrimaryKey ? "CreateConstraint_PrimaryKey"
                          : kind == kConstraint_Unique   ? "CreateConstraint_Unique"
                                                         : "CreateConstraint_Index";
    const smart_ptr<I_Property> property = properties ? properties->get_Property(String(key)) : nullptr;
    if (!property)
        throw xConstraintError(kErrExpectedRequiredProperty, key);
    const smart_ptr<I_Unknown> object = property->get_I_Unknown();
    // A single field is tried first, then an array holding exactly one. An empty array is a wrong
    // parameter value, two or more fields are an unsupported feature, and an object of another
    // type is a wrong property type, so one property can fail in three distinct ways.
    if (I_FieldEx* field = AsFieldEx(object.get()))
        return field;
    if (const FieldArray* fields = dynamic_cast<const FieldArray*>(object.get()))
    {
        if (fields->get_Count() == 0)
            throw xMethodError(kErrMethodWrongParamValue, builder, "inProperties");
        if (fields->get_Count() > 1)
            throw xFeatureError(kErrFeatureNotSupported, "Multiple field based constraint");
        return AsFieldEx(fields->get_ItemAt(1).get());
    }
    ThrowNotAField(key);
}

// The constraint of the one-field kind over `field`.
smart_ptr<I_Constraint> MakeOneFieldConstraint(const String& name, EConstraintKind kind, EConstraintLevel level,
                                               I_FieldEx* field, bool temporary)
{
    if (kind == kConstraint_PrimaryKey)
        return smart_ptr<I_Constraint>(new Constraint_PrimaryKey_1(name, level, field, temporary));
    if (kind == kConstraint_Unique)
        return smart_ptr<I_Constraint>(new Constraint_Unique(name, level, field, temporary));
    return smart_ptr<I_Constraint>(new Constraint_Index(name, level, field, temporary));
}

// A check over the fields its condition reads: none or one makes a one-field check,
// more a several-field one.
smart_ptr<I_Constraint> MakeCheck(const smart_ptr<I_Table>& table, const String& name, EConstraintLevel level,
                                  bool temporary, const smart_ptr<const I_PropertyContainer>& properties)
{
    const smart_ptr<I_Property> property = properties ? properties->get_Property(String("Check")) : nullptr;
    if (!property)
        throw xConstraintError(kErrExpectedRequiredProperty, "Check");
    const smart_ptr<I_Unknown> object = property->get_I_Unknown();
    const smart_ptr<I_ENode> condition(object ? static_cast<I_ENode*>(object->QueryInterface(IID_I_ENode)) : nullptr);
    if (!condition)
        throw xConstraintError(kErrWrongPropertyType, "Check", "I_ENode_Ptr");
    const smart_ptr<I_Property> textProperty = properties->get_Property(String("ConstrExpression"));
    const String text = textProperty ? textProperty->get_String() : String();
    // The condition itself decides the class: a < b reads two fields and makes Constraint_Check_N,
    // a > 0 reads one, and 1 = 1 reads none, which gives Constraint_Check a null field.
    const smart_ptr<FieldArray> fields = GetDependentFields(table, condition);
    if (fields->get_Count() > 1)
        return smart_ptr<I_Constraint>(new Constraint_Check_N(name, level, fields, condition, temporary, text));
    I_FieldEx* field = fields->get_Count() == 1 ? AsFieldEx(fields->get_ItemAt(1).get()) : nullptr;
    return smart_ptr<I_Constraint>(new Constraint_Check(name, level, field, condition, temporary, text));
}

// The key field or pointer field of a foreign key.
I_FieldEx* ForeignKeyField(const smart_ptr<I_Property>& property, const char* key)
{
    const smart_ptr<I_Unknown> object = property->get_I_Unknown();
    if (I_FieldEx* field = AsFieldEx(object.get()))
        return field;
    throw xConstraintError(kErrWrongPropertyType, key, "I_Field or I_FieldEx");
}

// The first primary or unique key over one field of the table; which field it
// covers is not compared.
I_Constraint* ReferencedKey(const I_TableEx& table)
{
    // A table that keeps no constraints counts as having none, so the search ends in null and the
    // foreign key is refused.
    const I_Constrainable* constraints = static_cast<const I_Constrainable*>(table.QueryInterface(IID_I_Constrainable));
    const uint16_t count = constraints ? constraints->get_ConstraintCount() : 0;
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Constraint> constraint = constraints->get_Constraint(i);
        const EConstraintKind kind = constraint->get_Kind();
        // Keys over several fields are passed over because the foreign key made here joins one
        // field to one field.
        if ((kind == kConstraint_PrimaryKey || kind == kConstraint_Unique) && constraint->get_FieldCount() == 1)
            return constraint.get();
    }
    return nullptr;
}

// A foreign key over one field and the link on values it stands on, made through
// the key table's database.
smart_ptr<I_Constraint> MakeForeignKey(const String& name, EConstraintLevel level, bool temporary,
                                       const smart_ptr<const I_PropertyContainer>& properties)
{
    // Null properties are treated like absent ones. Both fields must be named, and a missing one
    // is reported as an unsupported feature, not as a missing property as in the other builders.
    const smart_ptr<I_Property> keyProperty = properties ? properties->get_Property(String("Key")) : nullptr;
    const smart_ptr<I_Property> ptrProperty = properties ? properties->get_Property(String("Ptr")) : nullptr;
    if (!keyProperty || !ptrProperty)
        throw xFeatureError(kErrFeatureNotSupported, "Multiple field based constraint");
    I_FieldEx* key = ForeignKeyField(keyProperty, "Key");
    I_FieldEx* ptr = ForeignKeyField(ptrProperty, "Ptr");
    ptr->put_Indexed(true);
    const smart_ptr<I_TableEx> keyTable = key->get_TableEx();
    // A foreign key needs a one-field key to refer to. Its absence is reported with the primary
    // key violation code and this constraint's name; if the field has no table, the table text is
    // empty.
    I_Constraint* referenced = keyTable ? ReferencedKey(*keyTable) : nullptr;
    if (!referenced)
        throw xConstraintError(kErrPrimaryKeyViolation, keyTable ? keyTable->get_Name().c_str() : u"", name.c_str());
    I_DatabaseObjects* database = dynamic_cast<I_DatabaseObjects*>(keyTable->get_DatabaseEx().get());
    if (!database)
        throw xInternalError(kErrInternalError, "CreateConstraint (a foreign key outside an engine database)");
    // The link gets the constraint's name even when that is empty; CreateConstraint fills it in
    // once the table has named the constraint.
    const smart_ptr<I_Link> link = database->CreateLinkInstance(name, kLinkKind_OnValues, properties, true, temporary);
    return smart_ptr<I_Constraint>(new Constraint_ForeignKey(name, level, ptr, link, referenced, temporary));
}

// The constraint of the kind, not yet appended to any table.
smart_ptr<I_Constraint> MakeConstraint(const smart_ptr<I_Table>& table, const String& name, EConstraintKind kind,
                                       EConstraintLevel level, bool temporary,
                                       const smart_ptr<const I_PropertyContainer>& properties)
{
    // A value outside these five cases leaves the switch and gives an empty pointer, which
    // MakeAppended returns without appending.
    switch (kind)
    {
    case kConstraint_PrimaryKey:
    case kConstraint_Unique:
    case kConstraint_Index:
        return MakeOneFieldConstraint(name, kind, level, FieldOf(properties, kind), temporary);
    case kConstraint_Check:
        return MakeCheck(table, name, level, temporary, properties);
    case kConstraint_ForeignKey:
        return MakeForeignKey(name, level, temporary, properties);
    }
    return smart_ptr<I_Constraint>();
}

// The constraint that `make` builds, appended to the table when the table keeps
// constraints; the table's array takes nothing while the instance is built.
template <class Make> smart_ptr<I_Constraint> MakeAppended(const smart_ptr<I_Table>& table, const Make& make)
{
    I_Constrainable* constraints =
        table ? static_cast<I_Constrainable*>(table->QueryInterface(IID_I_Constrainable)) : nullptr;
    // Without a table, or with one that keeps no constraints, the built constraint is handed back
    // unattached.
    if (!constraints)
        return make();
    // Unblocking sits in the destructor so that an exception from make, such as one for a missing
    // property, still leaves the table's array open to later constraints.
    struct Block
    {
        explicit Block(I_Constrainable& c) : mConstraints(c) { mConstraints.Block_ConstraintsArray(true); }
        ~Block() { mConstraints.Block_ConstraintsArray(false); }
        I_Constrainable& mConstraints;
    };
    smart_ptr<I_Constraint> constraint;
    {
        // This inner scope has to close before AppendConstraint, since the array takes nothing
        // while the block stands.
        const Block block(*constraints);
        constraint = make();
    }
    if (constraint)
        constraints->AppendConstraint(constraint);
    return constraint;
}

} // namespace

// Works in two steps: build and append, then name the link. Appending is what gives an unnamed
// foreign key its name, so copying the name to the link any earlier would copy an empty string.
smart_ptr<I_Constraint> CreateConstraint(const smart_ptr<I_Table>& table, const String& name, EConstraintKind kind,
                                         EConstraintLevel level, bool temporary,
                                         const smart_ptr<const I_PropertyContainer>& properties)
{
    const smart_ptr<I_Constraint> constraint =
        MakeAppended(table, [&] { return MakeConstraint(table, name, kind, level, temporary, properties); });
    if (!constraint)
        return constraint;
    // An unnamed foreign key takes the table's chosen name when it is appended; its
    // link, made before, takes the same name so that both are found (and stored) by it.
    if (const smart_ptr<I_Link> link = kind == kConstraint_ForeignKey ? constraint->get_Link() : nullptr)
        if (link->get_LinkName().isEmpty())
            link->put_LinkName(constraint->get_Name());
    return constraint;
}

smart_ptr<I_Constraint> CreateFieldConstraint(const smart_ptr<I_Table>& table, const String& name,
                                              EConstraintKind kind, EConstraintLevel level, bool temporary,
                                              I_FieldEx* field)
{
    return MakeAppended(table, [&] {
        // A check or foreign key needs more than a field, so it gives an empty pointer here. The
        // kind is tested before the field, so such a kind with a null field does not throw.
        if (!IsOneFieldKind(kind))
            return smart_ptr<I_Constraint>();
        // Reported under the property name that CreateConstraint would have read, such as
        // "Unique", though no property container is involved.
        if (!field)
            ThrowNotAField(FieldPropertyOf(kind));
        return MakeOneFieldConstraint(name, kind, level, field, temporary);
    });
}

// Asks the condition about the table's fields in turn, so the result follows the table's order and
// holds a field once however often the condition reads it. With fields a, b, c and the condition c
// > a it gives a, c. A null table gives an empty array, not a null pointer, which lets MakeCheck
// read the count directly.
smart_ptr<FieldArray> GetDependentFields(const smart_ptr<const I_Table>& table, const smart_ptr<I_ENode>& condition)
{
    const smart_ptr<FieldArray> fields(new FieldArray(10, true));
    const uint16_t count = table ? table->get_FieldCount() : 0;
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Field> field = table->get_Field(i);
        if (field && condition->DependOn(smart_ptr<const I_Field>(field.get())))
            fields->AddItem(field);
    }
    return fields;
}

} // namespace qmx
