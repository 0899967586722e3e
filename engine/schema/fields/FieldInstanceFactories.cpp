/*
 * Turns plain arguments into a new field by one of two roads. NeedsProperties decides: a method or
 * the identity flag sends the arguments through a property container and Make, otherwise the typed
 * maker builds the object and CreateFieldInstance only connects it. Numeric fields have no shape
 * to set, so they use Make either way.
 */
#include "engine/schema/fields/FieldInstanceFactories.h"

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Table.h"
#include "base/text/String.h"
#include "engine/schema/fields/CreateFieldInstance.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/fields/ZObjectPtr.h"

namespace qmx
{

namespace
{

constexpr uint32_t kTypeVarChar = 20;
constexpr uint32_t kTypeText = 24;
constexpr uint32_t kTypeObjectPtr = 30;
constexpr uint16_t kFlagIdentity = 0x0040;

// Takes over the new property and returns the container, so calls can be nested to collect
// several; a null container is made on the first one.
smart_ptr<PropertyContainer> With(smart_ptr<PropertyContainer> properties, I_Property* property)
{
    if (!properties)
        properties = new PropertyContainer();
    properties->Add(smart_ptr<I_Property>(property));
    return properties;
}

// The method's property added to `properties` (made when null) for a non-empty text.
smart_ptr<PropertyContainer> WithMethod(smart_ptr<PropertyContainer> properties, const UChar* method)
{
    // Null and empty text both mean no method; the container then goes back as it came, possibly
    // null.
    return method && *method ? With(std::move(properties), new Prop_MethodSql(method)) : properties;
}

smart_ptr<I_Field> Make(const smart_ptr<I_Table>& table, const String& name, uint32_t type, uint16_t flags,
                        const smart_ptr<PropertyContainer>& properties)
{
    return CreateFieldInstance(table, name, type, flags, smart_ptr<const I_PropertyContainer>(properties.get()));
}

// A method and the identity rule are creation properties; a field with neither is
// made with its shape set by its class, no container filled and parsed back.
bool NeedsProperties(uint16_t flags, const UChar* method)
{
    return (method && *method) || (flags & kFlagIdentity);
}

} // namespace

smart_ptr<I_Field> CreateNumericFieldInstance(smart_ptr<I_Table> table, const String& name, uint32_t type,
                                              uint16_t flags, const UChar* method)
{
    // Without a method the container stays null, and an identity field is recognised by its flag
    // alone.
    return Make(table, name, type, flags, WithMethod(nullptr, method));
}

smart_ptr<I_Field> CreateVarCharFieldInstance(smart_ptr<I_Table> table, const String& name, uint32_t maxLength,
                                              uint16_t flags, const UChar* method)
{
    if (!NeedsProperties(flags, method))
        return CreateFieldInstance(table, MakeNewVarChar(name, maxLength), kTypeVarChar, flags);
    return Make(table, name, kTypeVarChar, flags, WithMethod(With(nullptr, new Prop_MaxLen(maxLength)), method));
}

smart_ptr<I_Field> CreateTextFieldInstance(smart_ptr<I_Table> table, const String& name, uint32_t segmentSize,
                                           uint16_t flags, const UChar* method)
{
    if (!NeedsProperties(flags, method))
        return CreateFieldInstance(table, MakeNewText(name, segmentSize), kTypeText, flags);
    return Make(table, name, kTypeText, flags, WithMethod(With(nullptr, new Prop_SegmentSize(segmentSize)), method));
}

smart_ptr<I_Field> CreateObjectPtrInstance(smart_ptr<I_Table> table, const String& name, smart_ptr<I_Table> target,
                                           EOnDeletion onDeletion, uint16_t flags)
{
    // Only the identity flag can lead here, as no method is given; type 30 is then refused by
    // CreateFieldInstance's identity rule, which wants type 9.
    if (NeedsProperties(flags, nullptr))
        return Make(table, name, kTypeObjectPtr, flags,
                    With(With(nullptr, new Prop_Target(std::move(target))), new Prop_OnDeletion(onDeletion)));
    // The cast relies on MakeNewField making a ZObjectPtr for type 30.
    ZObjectPtr* pointer = static_cast<ZObjectPtr*>(MakeNewField(name, kTypeObjectPtr));
    const smart_ptr<I_Field> field = CreateFieldInstance(table, pointer, kTypeObjectPtr, flags);
    // The target is handed over only after the field is connected to its table. The raw pointer is
    // still good here because field holds the object.
    pointer->TakeTarget(std::move(target), onDeletion);
    return field;
}

} // namespace qmx
