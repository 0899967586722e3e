/*
 * Keeps a field's precision and scale in agreement between its value, its properties and its
 * catalogue items. The value holds the live numbers and is reached through mApproximate, which
 * MakeValue and InitClonedValues set; without it the getters answer the defaults and the setters
 * do nothing. On the way in, CollectProperties turns stored items into the properties that
 * MakeValue reads. On the way out, WriteUnlessDefault stores the numbers. A missing item stands
 * for the class's default on both ways, and in the check of the schema too.
 */
#include "engine/schema/fields/FldApproximate_Imp.h"

#include "base/io/I_Property.h"
#include "base/io/NamedProperties.h"
#include "base/values/ExchangeText.h"
#include "base/values/I_ValueApproximate.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_Schema.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldWrongAttribute = 0x8050F; // ERR_FIELD_WRONG_ATTRIBUTE

// The number of the named property cut to 16 bits, else `fallback`.
uint16_t NumberOr(const smart_ptr<const I_PropertyContainer>& properties, const char* name, uint16_t fallback)
{
    // A missing container and a missing property both end in the fallback. The cut keeps the low
    // 16 bits: 65546 becomes 10.
    const smart_ptr<I_Property> property = properties ? properties->get_Property(String(name)) : nullptr;
    return property ? static_cast<uint16_t>(property->get_Long()) : fallback;
}

} // namespace

const INTERFACE_ITEM* FldApproximate_Imp::GetInterfaceTable() const
{
    // Filled once, from the first object that asks, and shared by all later ones.
    static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                           {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                           {IID_I_FldApproximate, OffsetOf<I_FldApproximate>(this)},
                                           {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
                                           {IID_I_EncryptableEx, OffsetOf<I_EncryptableEx>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {0, 0}};
    return table;
}

I_ValueApproximate* FldApproximate_Imp::ApproximateOf(const smart_ptr<I_Value>& value) const
{
    // The result is a bare pointer that is good only while the field holds this value, so it must
    // be taken again whenever the value is replaced.
    return value ? static_cast<I_ValueApproximate*>(value->QueryInterface(IID_I_ValueApproximate)) : nullptr;
}

void FldApproximate_Imp::MakeValue(uint32_t, uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties)
{
    const uint16_t precision = NumberOr(properties, "Precision", get_DefaultPrecision());
    const uint16_t scale = NumberOr(properties, "Scale", get_DefaultScale());
    const smart_ptr<I_Value> value(internal::CreateValue(get_TypeCode(), flags, &precision, &scale));
    // The field takes hold of the value before the bare pointer to it is kept, as the local
    // reference ends with this method.
    put_OwnValue(value);
    mApproximate = ApproximateOf(value);
}

uint16_t FldApproximate_Imp::get_Precision() const
{
    return mApproximate ? mApproximate->get_Precision() : get_DefaultPrecision();
}

uint16_t FldApproximate_Imp::get_Scale() const
{
    return mApproximate ? mApproximate->get_Scale() : get_DefaultScale();
}

void FldApproximate_Imp::put_Precision(uint16_t precision)
{
    // Without a value the number is dropped, and the catalogue is not touched either.
    if (!mApproximate || mApproximate->get_Precision() == precision)
        return;
    mApproximate->put_Precision(precision);
    // Must follow the change of the value: the previous value is cloned from it and would
    // otherwise keep the old precision.
    ResetPrevValue();
    WriteUnlessDefault(kSysItem_Precision, precision, get_DefaultPrecision());
}

void FldApproximate_Imp::put_Scale(uint16_t scale)
{
    if (!mApproximate || mApproximate->get_Scale() == scale)
        return;
    mApproximate->put_Scale(scale);
    ResetPrevValue();
    WriteUnlessDefault(kSysItem_Scale, scale, get_DefaultScale());
}

smart_ptr<I_PropertyContainer> FldApproximate_Imp::get_Properties() const
{
    const smart_ptr<I_PropertyContainer> properties = ZField_Numeric_imp::get_Properties();
    properties->Add(smart_ptr<I_Property>(new Prop_Precision(get_Precision())));
    properties->Add(smart_ptr<I_Property>(new Prop_Scale(get_Scale())));
    return properties;
}

bool FldApproximate_Imp::ReadStoredItem(SysItemKind kind, int32_t& number) const
{
    bool found = false;
    // `found` tells a stored 0 from a missing item; the number alone could not.
    number = get_Schema()->GetPropertyAsLong(AsStorable(), kind, &found);
    return found;
}

// A number equal to the default is left out of a catalogue that holds no item for it,
// so that a field made with the defaults stores none. An item stored earlier is
// always overwritten: left with its old number it would make the reopened field take
// that number, or fail its check on open.
void FldApproximate_Imp::WriteUnlessDefault(SysItemKind kind, uint16_t number, uint16_t defaultNumber)
{
    if (!CanWriteItems())
        return;
    int32_t stored = 0;
    // With a default of 10, putting 12 writes 12; putting 10 back finds that item and overwrites
    // it; putting 10 where no item exists writes nothing.
    if (number != defaultNumber || ReadStoredItem(kind, stored))
        WriteItem(kind, number);
}

void FldApproximate_Imp::WriteDefaultValueProperty()
{
    const smart_ptr<I_Value> fallback = get_DefaultValue();
    // A missing or NULL default is written as an empty text, not skipped, so no earlier default
    // stays in the item.
    WriteItem(kSysItem_DefaultValue, fallback && !fallback->get_IsNull() ? ExchangeText(*fallback) : String());
}

void FldApproximate_Imp::WriteProperties_Flags()
{
    // Asked before the base class writes its flags; WriteUnlessDefault asks again because the
    // setters call it directly.
    if (!CanWriteItems())
        return;
    ZField_Numeric_imp::WriteProperties_Flags();
    WriteUnlessDefault(kSysItem_Precision, get_Precision(), get_DefaultPrecision());
    WriteUnlessDefault(kSysItem_Scale, get_Scale(), get_DefaultScale());
}

void FldApproximate_Imp::CollectProperties(uint16_t& flags, smart_ptr<I_PropertyContainer>& properties)
{
    ZField_Numeric_imp::CollectProperties(flags, properties);
    int32_t number = 0;
    // A missing item adds no property, which leaves MakeValue to take the default.
    if (ReadStoredItem(kSysItem_Precision, number))
        AddCollected(properties, smart_ptr<I_Property>(new Prop_Precision(static_cast<uint16_t>(number))));
    if (ReadStoredItem(kSysItem_Scale, number))
        AddCollected(properties, smart_ptr<I_Property>(new Prop_Scale(static_cast<uint16_t>(number))));
}

void FldApproximate_Imp::CheckStoredItem(SysItemKind kind, uint16_t number, uint16_t defaultNumber,
                                         const char16_t* name) const
{
    int32_t stored = 0;
    const int32_t expected = ReadStoredItem(kind, stored) ? stored : defaultNumber;
    // The stored number is compared whole, not cut to 16 bits: a stored 65546 does not match 10.
    if (expected != number)
        throw xFieldError(kErrFieldWrongAttribute, get_Name().c_str(), name);
}

void FldApproximate_Imp::Check_AllFlags_Presented_In_Schema()
{
    ZField_Numeric_imp::Check_AllFlags_Presented_In_Schema();
    CheckStoredItem(kSysItem_Precision, get_Precision(), get_DefaultPrecision(), u"Precision");
    CheckStoredItem(kSysItem_Scale, get_Scale(), get_DefaultScale(), u"Scale");
}

void FldApproximate_Imp::InitClonedValues(const Field_Imp& source)
{
    // The base class goes first, since get_Value() must already give the clone's own value.
    ZField_Numeric_imp::InitClonedValues(source);
    mApproximate = ApproximateOf(get_Value());
}

} // namespace qmx
