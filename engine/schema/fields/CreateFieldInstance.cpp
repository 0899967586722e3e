/*
 * Makes a field for a table, either from a type code or around an object the caller has already
 * made, and both ways end in FinishNewField. Arguments are checked before a field is made from a
 * type code, and a smart pointer takes hold of the object before any later step can throw, so a
 * failure releases it.
 */
#include "engine/schema/fields/CreateFieldInstance.h"

#include <string>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Table.h"
#include "base/text/String.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/schema/fields/MakeNewField.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldWrongType = 0x8050A;    // ERR_FIELD_WRONG_TYPE
constexpr uint32_t kErrFieldCantBeMethod = 0x8050D; // ERR_FIELD_CANT_BE_METHOD
constexpr uint16_t kFlagIdentity = 0x0040;

// What a refused identity field's error says of its type: the type's SQL name (its
// number when it has none) and the type an identity takes.
String IdentityTypeRefused(uint32_t type)
{
    // The name may be null, so the number is used in its place; a std::string cannot be built from
    // a null pointer.
    const char* name = GetInternalTypeCodeString(type);
    const std::string text = (name ? std::string(name) : std::to_string(type)) + " (AUTO_INCREMENT takes " +
                             GetInternalTypeCodeString(kTypeULong) + " only)";
    return String(text.c_str());
}

// The field, held by the caller, takes the table's ciphers and is built.
smart_ptr<I_Field> FinishNewField(const smart_ptr<I_Table>& table, Field_Imp& field, uint32_t type, uint16_t flags,
                                  const smart_ptr<const I_PropertyContainer>& properties)
{
    // The ciphers go in before FinishCreate, so the field already has them while it is being
    // built. A null table, or one without I_TableEx, skips just this step.
    if (I_TableEx* tableEx = table ? static_cast<I_TableEx*>(table->QueryInterface(IID_I_TableEx)) : nullptr)
        tableEx->CopyEncryptorsTo(field);
    field.FinishCreate(table, type, flags, properties);
    return smart_ptr<I_Field>(static_cast<I_FieldEx*>(&field));
}

} // namespace

smart_ptr<I_Field> CreateFieldInstance(const smart_ptr<I_Table>& table, const String& name, uint32_t type,
                                       uint16_t flags, smart_ptr<const I_PropertyContainer> properties,
                                       FieldNameRule rule)
{
    // Under any other rule the name is not tested here, and a duplicate is then the caller's
    // concern.
    if (rule == FieldNameRule::kUnique)
        CheckFieldNameIsUnique(table, name);
    if (flags & kFlagIdentity)
    {
        if (type != kTypeULong)
            throw xFieldError(kErrFieldWrongType, name.c_str(), IdentityTypeRefused(type).c_str());
        // An identity field gets its own formula below, so it cannot carry other properties. An
        // empty container passes and is replaced.
        if (properties && properties->get_Count() != 0)
            throw xFieldError(kErrFieldCantBeMethod, name.c_str());
        const smart_ptr<PropertyContainer> identity(new PropertyContainer());
        // An identity is built as a calculated field whose expression is RecID, so record 5 reads
        // as 5. The parameter is a copy of the pointer, so the caller's container is untouched.
        identity->Add(smart_ptr<I_Property>(new Prop_MethodSql(String(u"RecID"))));
        properties = identity;
    }
    Field_Imp* field = MakeNewField(name, type);
    const smart_ptr<I_FieldEx> holder(field);
    return FinishNewField(table, *field, type, flags, properties);
}

smart_ptr<I_Field> CreateFieldInstance(const smart_ptr<I_Table>& table, Field_Imp* made, uint32_t type, uint16_t flags)
{
    // Held before the name check, so a duplicate name releases the object as it throws. The object
    // must not be null, as its name is read next. The identity flag gets no special treatment on
    // this path.
    const smart_ptr<I_FieldEx> holder(made);
    CheckFieldNameIsUnique(table, made->get_Name());
    return FinishNewField(table, *made, type, flags, nullptr);
}

} // namespace qmx
