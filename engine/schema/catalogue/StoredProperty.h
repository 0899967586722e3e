// qmx::StoredProperty: a custom property of a schema object, a named text value kept
// in the catalogue as an item of kind "Property" under the object's item, with the
// property items "Name", "Type" (always 19, String) and "Value" (a text of 504
// characters or more in the long-text column). Its typed accessors read and write
// the text; none of them writes to the catalogue: the owner writes the property with
// its own elements.
#pragma once

#include <cstdint>

#include "base/io/I_Property.h"
#include "base/object/noncopyable.h"
#include "base/text/String.h"
#include "engine/schema/I_SchemaStorable_Impl.h"

namespace qmx
{

class StoredProperty : public I_Property, public I_SchemaStorable_Impl, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Without a name: one re-created from its item, which reads the name.
    StoredProperty();
    explicit StoredProperty(const String& name);

    // 1601 I_Property, 1952 I_SchemaStorable.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // ---- I_Property ----
    // A stored property cannot be cloned through the interface: null.
    smart_ptr<I_Property> Clone() const override { return nullptr; }
    PROPERTY_TYPE get_Type() const override { return kPropertyString; }
    const String& get_Name() const override { return mName; }
    // True when the text read as a decimal number is not 0.
    bool get_Boolean() const override { return mValue.parseInt() != 0; }
    void put_Boolean(bool value) override { mValue.setInt(value ? 1 : 0); }
    int32_t get_Long() const override { return mValue.parseInt(); }
    void put_Long(int32_t value) override { mValue.setInt(value); }
    const String& get_String() const override { return mValue; }
    void put_String(const UChar* value) override { mValue = String(value); }
    void put_String(const String& value) override { mValue = value; }
    smart_ptr<I_Unknown> get_I_Unknown() const override { return nullptr; }
    void put_I_Unknown(smart_ptr<I_Unknown>) override {}
    smart_ptr<I_PropertyContainer> get_Collection() const override { return nullptr; }
    void put_Collection(smart_ptr<I_PropertyContainer>) override {}

    // ---- Catalogue items ----
    // A property has no children and no custom properties of its own.
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind, uint32_t) override { return nullptr; }
    void WriteElements() override {}
    void ReadElements() override {}
    // Name, Type 19, and the value in the column its length calls for.
    void WriteProperties() override;
    // Name and value (the long-text column when the value column is empty).
    void ReadProperties() override;

private:
    ~StoredProperty() override;

    String mName;
    String mValue;
};

// Sets the custom property `name` of `owner` to `text`: the property of that name in
// the owner's container (letter case ignored, so it keeps the spelling it was made
// with), or a new stored property added to it; a stored property is then given the
// owner as its parent and written under the owner's item. Without a schema, or on a
// closed or read-only catalogue, the change stays in memory.
void PutCustomProperty(I_SchemaStorable_Impl& owner, const String& name, const String& text);

// Removes the custom property `name` (letter case ignored) from the container of its
// parent, and its item with its three property items when the parent has a schema.
// Nothing when the owner has no such property.
void DropCustomProperty(I_SchemaStorable_Impl& owner, const String& name);

} // namespace qmx
