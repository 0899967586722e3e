/*
 * Moves a named text value between memory and the schema catalogue. WriteProperties and
 * ReadProperties mirror each other: the text's length picks the column on writing, and reading
 * tries the value column before the long-text one. PutCustomProperty and DropCustomProperty change
 * the container in memory first and the catalogue second, reaching a property's catalogue side
 * through StoredPart.
 */
#include "engine/schema/catalogue/StoredProperty.h"

#include "base/io/PropertyContainer.h"

namespace qmx
{

namespace
{

constexpr SysItemKind kItemName = static_cast<SysItemKind>(142);
constexpr SysItemKind kItemType = static_cast<SysItemKind>(143);
constexpr SysItemKind kItemValue = static_cast<SysItemKind>(144);
constexpr int32_t kTypeString = 19;
// A text of this many characters or more goes into the long-text column.
constexpr int32_t kLongText = 504;

} // namespace

StoredProperty::StoredProperty() : I_SchemaStorable_Impl(nullptr, kSysItem_Property) {}

StoredProperty::StoredProperty(const String& name) : I_SchemaStorable_Impl(nullptr, kSysItem_Property), mName(name) {}

StoredProperty::~StoredProperty() = default;

const INTERFACE_ITEM* StoredProperty::GetInterfaceTable() const
{
    // Built once, from the first object that asks; the offsets depend on the class layout alone,
    // so they hold for later objects too.
    static const INTERFACE_ITEM table[] = {
        {IID_I_Property, OffsetOf<I_Property>(this)}, {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)}, {0, 0}};
    return table;
}

void StoredProperty::WriteProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    const smart_ptr<I_SchemaStorable> self(static_cast<I_SchemaStorable*>(this));
    schema->SetProperty(self, kItemName, mName);
    // Stays 19 even after put_Long or put_Boolean, which keep their number as text; ReadProperties
    // does not read it back.
    schema->SetProperty(self, kItemType, kTypeString);
    // 503 characters still go to the value column, 504 to the long-text column.
    if (mValue.length() < kLongText)
        schema->SetProperty(self, kItemValue, mValue);
    else
        schema->SetPropertyText(self, kItemValue, mValue);
}

void StoredProperty::ReadProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    const smart_ptr<I_SchemaStorable> self(static_cast<I_SchemaStorable*>(this));
    mName = schema->GetProperty(self, kItemName, nullptr);
    mValue = schema->GetProperty(self, kItemValue, nullptr);
    // A property whose text really is empty comes here too, at the cost of a second read.
    if (mValue.isEmpty())
        mValue = schema->GetPropertyText(self, kItemValue, nullptr);
}

namespace
{

// Null marks a property without a catalogue side; both callers then change only the container.
I_SchemaStorable_Impl* StoredPart(const smart_ptr<I_Property>& property)
{
    return I_SchemaStorable_Impl::PartOf(
        static_cast<I_SchemaStorable*>(property->QueryInterface(IID_I_SchemaStorable)));
}

} // namespace

void PutCustomProperty(I_SchemaStorable_Impl& owner, const String& name, const String& text)
{
    const smart_ptr<PropertyContainer> properties = owner.GetProperties();
    smart_ptr<I_Property> property = properties->get_Property(name);
    if (!property)
    {
        property = smart_ptr<I_Property>(new StoredProperty(name));
        properties->Add(property);
    }
    property->put_String(text);
    if (I_SchemaStorable_Impl* stored = StoredPart(property))
    {
        // The parent is set before the write, because the item goes under the owner's item.
        stored->put_ParentObject(&owner);
        stored->WriteToSchema(false);
    }
}

void DropCustomProperty(I_SchemaStorable_Impl& owner, const String& name)
{
    const smart_ptr<I_Property> property = owner.GetProperties()->get_Property(name);
    if (!property)
        return;
    I_SchemaStorable_Impl* stored = StoredPart(property);
    // Falls back to the owner when the property has no catalogue side or no parent yet.
    I_SchemaStorable_Impl* parent = stored ? I_SchemaStorable_Impl::PartOf(stored->get_ParentObject()) : nullptr;
    if (!parent)
        parent = &owner;
    // The local smart pointer keeps the property alive after its removal, so `stored` can still be
    // used below.
    parent->GetProperties()->Remove(property);
    if (stored)
        if (const smart_ptr<I_Schema> schema = parent->get_Schema())
            schema->DropElement(smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(stored)));
}

} // namespace qmx
