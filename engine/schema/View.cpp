/*
 * Keeps a view's ID, name and text in step between memory, the schema and the database's map of
 * views, and holds what lives in memory only: the compiled query, the column names and one trigger
 * place each for insert, update and delete. Name and text changes are written through at once when
 * there is a schema. Triggers take two steps, CheckTrigger to refuse and RegisterTrigger to enter,
 * and the second does not repeat the tests of the first.
 */
#include "engine/schema/View.h"

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/I_Node.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/schema/HashMap.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrTriggerTime = 0x91504;   // ERR_TRIGGER_TIME
constexpr uint32_t kErrTriggerExists = 0x91506; // ERR_TRIGGER_EXISTS

// Texts of this many characters or more go to the item's text column.
constexpr int32_t kLongTextLength = 504;

// A null database gives a null schema parent. The cast needs QueryInterface to return a pointer
// that already is an I_SchemaStorable, since it adjusts nothing.
I_SchemaStorable* SchemaParentOf(I_DatabaseEx* database)
{
    return database ? static_cast<I_SchemaStorable*>(database->QueryInterface(IID_I_SchemaStorable)) : nullptr;
}

[[noreturn]] void RefuseTriggerTime(const smart_ptr<I_Trigger>& trigger, const char* time)
{
    throw xTriggerError(kErrTriggerTime, trigger->get_Name().c_str(), String(time).c_str());
}

} // namespace

// Sets only the database and the name; ReadProperties later fills in the ID and text, and reads
// the name again.
View::View(I_DatabaseEx* database, const String& name)
    : I_SchemaStorable_Impl(SchemaParentOf(database), kSysItem_View), mDatabase(database), mName(name)
{
}

View::View(I_DatabaseEx* database, int32_t id, const String& name, const String& text,
           const smart_ptr<ColumnName_List>& columnNames, const smart_ptr<I_Node>& query)
    : I_SchemaStorable_Impl(SchemaParentOf(database), kSysItem_View), mDatabase(database), mID(id), mName(name),
      mText(text), mQuery(query), mColumnNames(columnNames)
{
}

View::~View()
{
    UnregisterFromAllGoods();
}

const INTERFACE_ITEM* View::GetInterfaceTable() const
{
    // The table is static and filled through the first object that asks, which works because the
    // offsets belong to the class, not to the object.
    static const INTERFACE_ITEM table[] = {{IID_I_Goods, OffsetOf<I_Goods>(this)},
                                           {IID_I_Consumer, OffsetOf<I_Consumer>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {IID_I_View, OffsetOf<I_View>(this)},
                                           {0, 0}};
    return table;
}

smart_ptr<I_SchemaStorable> View::Self()
{
    // The cast goes through I_SchemaStorable_Impl to name the base whose I_SchemaStorable part is
    // wanted.
    return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(static_cast<I_SchemaStorable_Impl*>(this)));
}

void View::put_Name(const String& name)
{
    // Case is ignored, so renaming "Orders" to "ORDERS" returns here and the old spelling stays.
    if (mName.caseCompare(name) == 0)
        return;
    // The test for a free name precedes the schema write, and that precedes the change in memory,
    // so an exception from either leaves mName and the map on the old name.
    if (mDatabase)
        CheckViewNameIsUnique(smart_ptr<I_DatabaseEx>(mDatabase), name);
    if (const smart_ptr<I_Schema> schema = get_Schema())
        schema->SetProperty(Self(), kSysItem_ViewName, name);
    const String oldName = mName;
    mName = name;
    // The map is told last, with both names, so that the view is found under the new one.
    if (HashMap* names = mDatabase ? mDatabase->get_HashOfViews() : nullptr)
        names->Change(oldName, mName, static_cast<I_View*>(this));
}

void View::put_Text(const String& text)
{
    mText = text;
    mQuery = nullptr;
    // The column names belong to the old definition and go with its query.
    mColumnNames = nullptr;
    WriteText();
}

smart_ptr<I_Node> View::get_Query() const
{
    // Counts requests, not successes: a call that returns null because the query was dropped is
    // counted as well.
    mStatistics.Increment(View_Statistics::kExecute);
    return mQuery;
}

void View::put_Query(smart_ptr<I_Node> query)
{
    mQuery = query;
    // Dropping the query tells the consumers, after mQuery is cleared, so none of them can still
    // fetch the old one. A new query is set silently.
    if (!mQuery)
        NotifyAllConsumers();
}

smart_ptr<I_Trigger> View::get_Trigger(ETriggerEvent event) const
{
    // Expects a single event, not a mask such as the one get_TriggerEvents returns; a value that
    // matches no case gives null.
    switch (event)
    {
    case kTriggerEvent_Insert:
        return smart_ptr<I_Trigger>(mInsertTrigger);
    case kTriggerEvent_Delete:
        return smart_ptr<I_Trigger>(mDeleteTrigger);
    case kTriggerEvent_Update:
        return smart_ptr<I_Trigger>(mUpdateTrigger);
    }
    return nullptr;
}

// Throws when the view cannot take the trigger and changes nothing itself. It has to run before
// RegisterTrigger, which overwrites a filled place without looking.
void View::CheckTrigger(smart_ptr<I_Trigger> trigger)
{
    const uint32_t events = trigger->get_TriggerEvents();
    switch (trigger->get_TriggerTime())
    {
    case kTriggerTime_InsteadOf:
    {
        const char* taken = nullptr;
        // One trigger may serve several events, so each place it asks for is tested. The first one
        // taken, in the order insert, update, delete, is named: a trigger for update and delete on
        // a view that has both reports "UpdateInsteadOf".
        if ((events & kTriggerEvent_Insert) && mInsertTrigger)
            taken = "InsertInsteadOf";
        else if ((events & kTriggerEvent_Update) && mUpdateTrigger)
            taken = "UpdateInsteadOf";
        else if ((events & kTriggerEvent_Delete) && mDeleteTrigger)
            taken = "DeleteInsteadOf";
        if (taken)
            throw xTriggerError(kErrTriggerExists, trigger->get_Name().c_str(), String(taken).c_str(), mName.c_str());
        return;
    }
    // RefuseTriggerTime never returns, so these cases need no break and cannot run into one
    // another.
    case kTriggerTime_Before:
        RefuseTriggerTime(trigger, "Before");
    case kTriggerTime_After:
        RefuseTriggerTime(trigger, "After");
    case kTriggerTime_None:
        RefuseTriggerTime(trigger, "Unknown");
    default:
        return;
    }
}

void View::FillTriggerPlaces(const smart_ptr<I_Trigger>& trigger, I_Trigger* value)
{
    // Sets the place of each event in the trigger's mask and leaves the others alone: a trigger
    // for insert and delete does not touch mUpdateTrigger. With a null value the same walk clears
    // them.
    const uint32_t events = trigger->get_TriggerEvents();
    if (events & kTriggerEvent_Insert)
        mInsertTrigger = value;
    if (events & kTriggerEvent_Update)
        mUpdateTrigger = value;
    if (events & kTriggerEvent_Delete)
        mDeleteTrigger = value;
}

void View::RegisterTrigger(smart_ptr<I_Trigger> trigger)
{
    FillTriggerPlaces(trigger, trigger.get());
}

void View::UnRegisterTrigger(smart_ptr<I_Trigger> trigger)
{
    // The places are found from the trigger's events, so these must be the same as when it was
    // registered, or a place would stay filled.
    FillTriggerPlaces(trigger, nullptr);
}

String View::DescribeSelf() const
{
    String description("view '");
    description += mName;
    description += "'";
    return description;
}

smart_ptr<I_SchemaStorable> View::CreateElementInstance(SysItemKind, uint32_t)
{
    // A view creates no child schema objects, whatever the kind asked for.
    return nullptr;
}

void View::WriteProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    schema->SetProperty(Self(), kSysItem_ViewID, mID);
    schema->SetProperty(Self(), kSysItem_ViewName, mName);
    WriteText();
}

void View::WriteText()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    // 503 characters still go to the plain property, 504 to the text column.
    if (mText.length() < kLongTextLength)
        schema->SetProperty(Self(), kSysItem_ViewText, mText);
    else
        schema->SetPropertyText(Self(), kSysItem_ViewText, mText);
}

void View::ReadProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    mID = schema->GetPropertyAsLong(Self(), kSysItem_ViewID, nullptr);
    mName = schema->GetProperty(Self(), kSysItem_ViewName, nullptr);
    mText = schema->GetProperty(Self(), kSysItem_ViewText, nullptr);
    // The plain property is tried first; when it is empty the text is either a long one, held in
    // the text column, or really empty. This order has to stay in step with WriteText.
    if (mText.length() == 0)
        mText = schema->GetPropertyText(Self(), kSysItem_ViewText, nullptr);
}

} // namespace qmx
