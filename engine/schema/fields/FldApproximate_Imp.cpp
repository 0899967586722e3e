#include "engine/schema/fields/FldApproximate_Imp.h"

#include "base/io/I_Property.h"
#include "base/io/NamedProperties.h"
#include "base/values/I_ValueApproximate.h"
#include "base/values/ValueFactory.h"
#include "engine/schema/I_Schema.h"

namespace qmx
{

namespace
{

// The number of the named property cut to 16 bits, else `fallback`.
uint16_t NumberOr(const smart_ptr<const I_PropertyContainer>& properties, const char* name, uint16_t fallback)
{
    const smart_ptr<I_Property> property = properties ? properties->get_Property(String(name)) : nullptr;
    return property ? static_cast<uint16_t>(property->get_Long()) : fallback;
}

} // namespace

const INTERFACE_ITEM* FldApproximate_Imp::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                           {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                           {IID_I_FldApproximate, OffsetOf<I_FldApproximate>(this)},
                                           {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {0, 0}};
    return table;
}

I_ValueApproximate* FldApproximate_Imp::ApproximateOf(const smart_ptr<I_Value>& value) const
{
    return value ? static_cast<I_ValueApproximate*>(value->QueryInterface(IID_I_ValueApproximate)) : nullptr;
}

void FldApproximate_Imp::MakeValue(uint32_t, uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties)
{
    const uint16_t precision = NumberOr(properties, "Precision", get_DefaultPrecision());
    const uint16_t scale = NumberOr(properties, "Scale", get_DefaultScale());
    const smart_ptr<I_Value> value(internal::CreateValue(get_TypeCode(), flags, &precision, &scale));
    put_Values(value, value->Clone(false));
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
    if (!mApproximate)
        return;
    mApproximate->put_Precision(precision);
    put_PrevValue(get_Value()->Clone(false));
    WriteItem(kSysItem_Precision, precision);
}

void FldApproximate_Imp::put_Scale(uint16_t scale)
{
    if (!mApproximate)
        return;
    mApproximate->put_Scale(scale);
    put_PrevValue(get_Value()->Clone(false));
    WriteItem(kSysItem_Scale, scale);
}

smart_ptr<I_PropertyContainer> FldApproximate_Imp::get_Properties() const
{
    const smart_ptr<I_PropertyContainer> properties = ZField_Numeric_imp::get_Properties();
    properties->Add(smart_ptr<I_Property>(new Prop_Precision(get_Precision())));
    properties->Add(smart_ptr<I_Property>(new Prop_Scale(get_Scale())));
    return properties;
}

void FldApproximate_Imp::WriteProperties()
{
    if (!CanWriteItems())
        return;
    ZField_Numeric_imp::WriteProperties();
    WriteItem(kSysItem_Precision, get_Precision());
    WriteItem(kSysItem_Scale, get_Scale());
}

void FldApproximate_Imp::ReadProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    ZField_Numeric_imp::ReadProperties();
    if (!mApproximate)
        return;
    const smart_ptr<I_SchemaStorable> self = AsStorable();
    bool found = false;
    const int32_t precision = schema->GetPropertyAsLong(self, kSysItem_Precision, &found);
    if (found)
        mApproximate->put_Precision(static_cast<uint16_t>(precision));
    const int32_t scale = schema->GetPropertyAsLong(self, kSysItem_Scale, &found);
    if (found)
        mApproximate->put_Scale(static_cast<uint16_t>(scale));
    put_PrevValue(get_Value()->Clone(false));
}

} // namespace qmx
