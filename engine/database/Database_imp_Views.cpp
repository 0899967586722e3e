// The views of a database: creation, registration and dropping, and the views the
// file holds.
#include "engine/database/Database_imp.h"

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/SchemaNames.h"
#include "engine/schema/View.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrViewBadName = 0x88503; // ERR_VIEW_BAD_NAME

I_SchemaStorable_Impl* ViewSchemaPart(const smart_ptr<I_View>& view)
{
    return dynamic_cast<I_SchemaStorable_Impl*>(view.get());
}

} // namespace

smart_ptr<I_View> Database_imp::CreateView(const String& name, const String& text,
                                           smart_ptr<ColumnName_List> columnNames, smart_ptr<I_Node> query)
{
    if (!isWellFormedName(name.c_str()))
        throw xViewError(kErrViewBadName, name.c_str());
    CheckViewNameIsUnique(AsDatabaseEx(), name);
    const smart_ptr<I_View> view(new View(this, GetNextViewID(), name, text, columnNames, query));
    if (get_IsOpen())
    {
        AddView(view);
        // A view the catalogue refuses (a text beyond what it holds) would be gone at
        // the next opening: it is taken out again and the refusal passes on.
        try
        {
            if (I_SchemaStorable_Impl* part = ViewSchemaPart(view))
                part->WriteToSchema(false);
        }
        catch (...)
        {
            ForgetView(view);
            throw;
        }
    }
    mStatistics.Increment(Db_Statistics::kCreateView);
    return view;
}

void Database_imp::AddView(smart_ptr<I_View> view)
{
    if (!view || mViews->FindIndex(view) != 0)
        return;
    mViews->AddItem(view);
    mViewNames.Add(view->get_Name(), view.get());
}

void Database_imp::DropView(smart_ptr<I_View> view)
{
    if (!view)
        return;
    // Its INSTEAD OF triggers go with it: they name the view without holding it.
    for (const ETriggerEvent event : {kTriggerEvent_Insert, kTriggerEvent_Update, kTriggerEvent_Delete})
        if (const smart_ptr<I_Trigger> trigger = view->get_Trigger(event))
            DropTrigger(trigger);
    ForgetView(view);
    mStatistics.Increment(Db_Statistics::kDropView);
}

void Database_imp::ForgetView(const smart_ptr<I_View>& view)
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (I_SchemaStorable_Impl* part = ViewSchemaPart(view); part && schema)
        schema->DropElement(smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(part)));
    mViewNames.Remove(view->get_Name(), view.get());
    if (const uint32_t place = mViews->FindIndex(view))
        mViews->RemoveItemAt(place);
}

smart_ptr<I_SchemaStorable> Database_imp::CreateViewInstance_FromSchema(uint32_t itemId)
{
    const String name = get_Schema()->GetProperty(itemId, kSysItem_ViewName, nullptr);
    const smart_ptr<View> view(new View(this, name));
    AddView(smart_ptr<I_View>(view.get()));
    return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(static_cast<I_SchemaStorable_Impl*>(view.get())));
}

smart_ptr<I_View> Database_imp::GetViewByID(int32_t id) const
{
    for (uint32_t i = 1; i <= mViews->get_Count(); ++i)
        if (mViews->get_ItemAt(i)->get_ID() == id)
            return mViews->get_ItemAt(i);
    return nullptr;
}

} // namespace qmx
