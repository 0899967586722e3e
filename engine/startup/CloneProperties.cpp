/*
 * Carries an object's own settings over to its copy in two independent steps: locale settings
 * through I_Localizable, and custom properties through the containers behind I_SchemaStorable.
 * Either step returns quietly when a side is missing, so a caller can hand over the results of
 * interface queries untested. The custom properties are written to the target's schema one by one
 * as they are made.
 */
#include "engine/startup/CloneProperties.h"

#include "base/io/I_Property.h"
#include "base/io/PropertyContainer.h"
#include "base/text/I_Localizable.h"
#include "base/text/String.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/catalogue/StoredProperty.h"

namespace qmx
{

void CloneLocalizableProperties(const smart_ptr<I_Localizable>& source, const smart_ptr<I_Localizable>& target)
{
    if (!source || !target || !source->get_HasOwnSettings())
        return;
    if (source->get_HasOwnLocale())
        target->put_LocaleName(source->get_LocaleName());
    if (source->get_HasOwnCollationAttributes())
        for (int32_t i = 0; i < kColAttr_Count; ++i)
        {
            const UColAttribute attribute = static_cast<UColAttribute>(i);
            target->put_CollationAttribute(attribute, source->get_CollationAttribute(attribute));
        }
    target->put_IOEncoding(source->get_IOEncoding());
}

void CloneCustomProperties(I_SchemaStorable* source, I_SchemaStorable* target)
{
    // A dynamic_cast of null gives null, so the one test below covers both a null side and an
    // object of another class.
    const I_SchemaStorable_Impl* from = dynamic_cast<const I_SchemaStorable_Impl*>(source);
    I_SchemaStorable_Impl* to = dynamic_cast<I_SchemaStorable_Impl*>(target);
    if (!from || !to)
        return;
    const smart_ptr<PropertyContainer> properties = from->GetProperties();
    const smart_ptr<PropertyContainer> targetProperties = to->GetProperties();
    if (!properties || !targetProperties)
        return;
    const uint32_t count = properties->get_Count();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Property> property = properties->get_Property(i);
        // Only the stored ones: the rest never reach the catalogue.
        if (!property || !dynamic_cast<StoredProperty*>(property.get()))
            continue;
        // The text goes in before WriteToSchema, which is the last step: nothing here would write
        // a later change.
        const smart_ptr<StoredProperty> copy(new StoredProperty(property->get_Name()));
        copy->put_String(property->get_String());
        targetProperties->Add(smart_ptr<I_Property>(copy.get()));
        copy->put_ParentObject(to);
        copy->WriteToSchema(false);
    }
}

} // namespace qmx
