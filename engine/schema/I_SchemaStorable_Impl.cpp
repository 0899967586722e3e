/*
 * Moves a schema object and its children between memory and the catalogue. WriteToSchema makes
 * sure the object has an item, then runs the property and element hooks; ReadFromSchema runs the
 * matching read hooks, where Create_ChildElements_Instances makes the children and has them read
 * themselves the same way, so a tree loads by recursion. Both do nothing without a schema. The
 * item id ties the levels together, since children are filed and looked up under it.
 */
#include "engine/schema/I_SchemaStorable_Impl.h"

#include "base/errors/xException.h"
#include "base/io/PropertyContainer.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/schema/catalogue/CatalogueItem.h"
#include "engine/schema/catalogue/StoredProperty.h"

namespace qmx
{

namespace
{

// The longest text that a catalogue item keeps in its value.
constexpr int32_t kMaxTextInItemValue = 503;

} // namespace

// mParent starts as null and put_ParentObject then sets it together with the schema; an object
// without a parent is static and has no schema until one is put.
I_SchemaStorable_Impl::I_SchemaStorable_Impl(I_SchemaStorable* parent, SysItemKind kind)
    : mParent(nullptr), mIsStatic(parent ? parent->get_IsStatic() : true), mKind(kind)
{
    put_ParentObject(parent);
}

I_SchemaStorable_Impl::~I_SchemaStorable_Impl() = default;

smart_ptr<PropertyContainer> I_SchemaStorable_Impl::GetProperties() const
{
    if (!mCustomProperties)
        mCustomProperties = new PropertyContainer();
    return mCustomProperties;
}

void I_SchemaStorable_Impl::WriteElements()
{
    if (mSchema)
        WriteElements_CustomProperties();
}

void I_SchemaStorable_Impl::ReadElements()
{
    if (mSchema)
        ReadElements_CustomProperties();
}

smart_ptr<I_SchemaStorable> I_SchemaStorable_Impl::CreateElementInstance_CustomProperties(uint32_t)
{
    const smart_ptr<StoredProperty> property(new StoredProperty());
    GetProperties()->Add(smart_ptr<I_Property>(property.get()));
    return smart_ptr<I_SchemaStorable>(property.get());
}

uint32_t I_SchemaStorable_Impl::ReadElements_CustomProperties()
{
    // Emptied first, since each property item found adds a new property and a second read would
    // otherwise double them.
    if (mCustomProperties)
        mCustomProperties->Clear();
    return Create_ChildElements_Instances(kSysItem_Property);
}

void I_SchemaStorable_Impl::WriteElements_CustomProperties()
{
    const uint32_t count = mCustomProperties ? mCustomProperties->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Property> property = mCustomProperties->get_Property(i);
        I_SchemaStorable_Impl* stored =
            PartOf(static_cast<I_SchemaStorable*>(property->QueryInterface(IID_I_SchemaStorable)));
        // Properties that are not schema objects of the engine may share the container and are
        // passed over.
        if (!stored)
            continue;
        if (!stored->get_ParentObject())
            stored->put_ParentObject(this);
        stored->put_Schema(mSchema);
        stored->WriteToSchema(false);
    }
}

void I_SchemaStorable_Impl::put_ParentObject(I_SchemaStorable* parent)
{
    mParent = parent;
    if (parent)
        mSchema = parent->get_Schema();
}

// Climbs through the parents, so that the flag lands on the topmost object, where get_DbOpening of
// its descendants looks for it.
void I_SchemaStorable_Impl::put_DbOpening(bool opening)
{
    if (I_SchemaStorable_Impl* parent = PartOf(mParent))
        parent->put_DbOpening(opening);
    else
        mDbOpening = opening;
}

void I_SchemaStorable_Impl::WriteToSchema(bool flush)
{
    if (!mSchema || mSkipMe)
        return;
    // The item comes first because child items are created under its id; a later write finds the
    // id set and reuses the item.
    if (mSchemaObjectID == 0)
    {
        const I_SchemaStorable_Impl* parent = PartOf(mParent);
        mSchemaObjectID =
            mSchema->CreateElement(smart_ptr<I_SchemaStorable>(this), parent ? parent->mSchemaObjectID : 0, mKind);
    }
    WriteProperties();
    WriteElements();
    if (flush)
        mSchema->Flush();
}

void I_SchemaStorable_Impl::ReadFromSchema()
{
    if (!mSchema || mSkipMe)
        return;
    // Puts the saved flag back even when a read throws, so a nested read of the same object leaves
    // the outer one's flag set. Only the object's own flag is touched; get_DbOpening of an object
    // with a parent asks the parent instead.
    struct Opening
    {
        explicit Opening(I_SchemaStorable_Impl& object) : mObject(object), mSaved(object.mDbOpening)
        {
            object.mDbOpening = true;
        }
        ~Opening() { mObject.mDbOpening = mSaved; }
        I_SchemaStorable_Impl& mObject;
        const bool mSaved;
    } opening(*this);
    ReadProperties();
    ReadElements();
    FinishReadFromSchema();
}

uint32_t I_SchemaStorable_Impl::Create_ChildElements_Instances(SysItemKind kind)
{
    if (!mSchema)
        return 0;
    const smart_ptr<ItemIdArray> items = mSchema->FindSubItems(mSchemaObjectID, kind);
    const uint32_t count = items ? items->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
    {
        try
        {
            const smart_ptr<I_SchemaStorable> child = kind == kSysItem_Property
                                                          ? CreateElementInstance_CustomProperties(items->get_ItemAt(i))
                                                          : CreateElementInstance(kind, items->get_ItemAt(i));
            I_SchemaStorable_Impl* part = PartOf(child.get());
            if (!part)
                continue;
            // The parent gives the child its schema, without which ReadFromSchema would do
            // nothing, and the id must be in place before the child looks for its own sub-items.
            part->put_ParentObject(this);
            part->put_SchemaObjectID(items->get_ItemAt(i));
            part->ReadFromSchema();
        }
        catch (const xException& e)
        {
            // A damaged file is refused as a whole: an object left out of it would
            // leave the others pointing at nothing.
            if (IsDamagedFile(e))
                throw;
            LogWarning("Exception catched during read of system tables.\n", e.get_ErrorString().c_str(), true);
        }
    }
    return count;
}

void I_SchemaStorable_Impl::WriteLongProperty(SysItemKind kind, const String& text)
{
    if (!mSchema)
        return;
    const smart_ptr<I_SchemaStorable> self(this);
    // A text of 503 characters still goes into the value; one of 504 takes the text column.
    if (text.length() <= kMaxTextInItemValue)
    {
        mSchema->SetProperty(self, kind, text);
        return;
    }
    mSchema->SetProperty(self, kind, String());
    mSchema->SetPropertyText(self, kind, text);
}

} // namespace qmx
