// qmx::I_SchemaStorable_Impl: the part of a schema object that remembers its place in
// the catalogue: its schema, its parent object (whose schema and opening flag it
// shares), its kind, the record id of its item and its custom properties. The
// concrete class supplies the reference counting and its children
// (CreateElementInstance).
#pragma once

#include <cstdint>

#include "engine/interfaces/I_Schema.h"
#include "engine/interfaces/I_SchemaStorable.h"

namespace qmx
{

class PropertyContainer;

class I_SchemaStorable_Impl : public I_SchemaStorable
{
public:
    // With a parent the object takes the parent's schema.
    I_SchemaStorable_Impl(I_SchemaStorable* parent, SysItemKind kind);
    ~I_SchemaStorable_Impl() override;

    I_SchemaStorable_Impl* get_StorablePart() final { return this; }
    // The engine's schema object `object` is, or null (also for null).
    static I_SchemaStorable_Impl* PartOf(I_SchemaStorable* object)
    {
        return object ? object->get_StorablePart() : nullptr;
    }

    SysItemKind get_Object_Kind() const { return mKind; }
    uint32_t get_SchemaObjectID() const override { return mSchemaObjectID; }
    void put_SchemaObjectID(uint32_t id) { mSchemaObjectID = id; }
    I_SchemaStorable* get_ParentObject() const { return mParent; }
    // A non-null parent also gives its schema; a null one leaves the schema alone.
    void put_ParentObject(I_SchemaStorable* parent);
    smart_ptr<I_Schema> get_Schema() const override { return mSchema; }
    void put_Schema(const smart_ptr<I_Schema>& schema) { mSchema = schema; }
    bool get_SkipMe() const { return mSkipMe; }
    void put_SkipMe(bool skip) { mSkipMe = skip; }
    // The parent's flag when there is a parent.
    bool get_DbOpening() const override { return mParent ? mParent->get_DbOpening() : mDbOpening; }
    // Sets the parent's flag when there is a parent, else the object's own.
    void put_DbOpening(bool opening);
    bool get_IsStatic() const override { return mIsStatic; }
    void put_IsStatic(bool isStatic) { mIsStatic = isStatic; }

    // The object's custom properties: its stored properties and whatever else was
    // added; only the stored ones are written.
    smart_ptr<PropertyContainer> GetProperties() const;

    // The child object of a catalogue item.
    virtual smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind kind, uint32_t itemId) = 0;
    // Hooks of writing and reading. The base writes and reads the custom properties
    // as the object's elements; the other hooks do nothing.
    virtual void WriteProperties() {}
    virtual void ReadProperties() {}
    virtual void WriteElements();
    virtual void ReadElements();
    virtual void FinishReadFromSchema() {}

    // Nothing without a schema or for a skipped object. An object without an item
    // gets one under its parent's; then WriteProperties and WriteElements, and the
    // schema's Flush when `flush`.
    void WriteToSchema(bool flush);
    // With a schema and not skipped: ReadProperties, ReadElements and
    // FinishReadFromSchema with the opening flag set, cleared again on every exit.
    void ReadFromSchema();
    // Makes and reads the object's child items of `kind`: each child made by
    // CreateElementInstance gets this object as parent and its item id, and reads
    // itself. An xException while one child is made or read is logged ("Exception
    // catched during read of system tables.") and the next item is taken, except the
    // refusal of a damaged file (IsDamagedFile), which passes. Answers the number of
    // items found.
    uint32_t Create_ChildElements_Instances(SysItemKind kind);
    // A new stored property without a name, added to the custom properties.
    smart_ptr<I_SchemaStorable> CreateElementInstance_CustomProperties(uint32_t itemId);
    // Empties the custom properties and makes them again from the property items
    // under the object's; answers the number of items found.
    uint32_t ReadElements_CustomProperties();
    // Writes every stored property of the container under the object's item (a
    // property without a parent takes this object as its parent).
    void WriteElements_CustomProperties();

    // A text of any length as the object's property `kind`: in the item's value when
    // it has at most 503 characters, else in the item's text column with the value
    // emptied (a short text left there would be read in place of the long one).
    // Nothing without a schema.
    // I_Schema::GetLongProperty reads it back.
    void WriteLongProperty(SysItemKind kind, const String& text);

private:
    smart_ptr<I_Schema> mSchema;
    I_SchemaStorable* mParent;
    bool mIsStatic = false;
    bool mSkipMe = false;
    SysItemKind mKind;
    bool mDbOpening = false;
    uint32_t mSchemaObjectID = 0;
    // Made by the first GetProperties: most objects (every column of a values table
    // made at each statement) never have one.
    mutable smart_ptr<PropertyContainer> mCustomProperties;
};

} // namespace qmx
