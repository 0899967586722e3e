#include "engine/schema/I_SchemaStorable_Impl.h"

#include "base/errors/xException.h"
#include "engine/database/WarningLog.h"

namespace qmx
{

I_SchemaStorable_Impl::I_SchemaStorable_Impl(I_SchemaStorable* parent, SysItemKind kind) : mParent(nullptr), mKind(kind)
{
    put_ParentObject(parent);
}

void I_SchemaStorable_Impl::put_ParentObject(I_SchemaStorable* parent)
{
    mParent = parent;
    if (parent)
        mSchema = parent->get_Schema();
}

void I_SchemaStorable_Impl::put_DbOpening(bool opening)
{
    if (I_SchemaStorable_Impl* parent = dynamic_cast<I_SchemaStorable_Impl*>(mParent))
        parent->put_DbOpening(opening);
    else
        mDbOpening = opening;
}

void I_SchemaStorable_Impl::WriteToSchema(bool flush)
{
    if (!mSchema || mSkipMe)
        return;
    if (mSchemaObjectID == 0)
    {
        const I_SchemaStorable_Impl* parent = dynamic_cast<const I_SchemaStorable_Impl*>(mParent);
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
            const smart_ptr<I_SchemaStorable> child = CreateElementInstance(kind, items->get_ItemAt(i));
            I_SchemaStorable_Impl* part = dynamic_cast<I_SchemaStorable_Impl*>(child.get());
            if (!part)
                continue;
            part->put_ParentObject(this);
            part->put_SchemaObjectID(items->get_ItemAt(i));
            part->ReadFromSchema();
        }
        catch (const xException& e)
        {
            LogWarning("Exception catched during read of system tables.\n", e.get_ErrorString().c_str(), true);
        }
    }
    return count;
}

} // namespace qmx
