// The triggers of a database: creation (through the SQL layer's factory hook),
// dropping and the switch of the current session.
#include "engine/database/Database_imp.h"

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/SchemaNames.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrTriggerBadName = 0x91503;     // ERR_TRIGGER_BAD_NAME
constexpr uint32_t kErrFeatureNotSupported = 0xA000; // ERR_FEATURE_NOT_SUPPORTED

// Values of get_TriggeringObjectType.
constexpr uint32_t kTriggeringTable = 1;
constexpr uint32_t kTriggeringView = 2;

I_SchemaStorable_Impl* TriggerSchemaPart(const smart_ptr<I_Trigger>& trigger)
{
    return dynamic_cast<I_SchemaStorable_Impl*>(trigger.get());
}

} // namespace

// The two public overloads differ only in the target they pass on: one of table and view is always
// null in CreateTrigger_.
smart_ptr<I_Trigger> Database_imp::CreateTrigger(const String& name, smart_ptr<I_TableEx> table, bool forEachRow,
                                                 const String& text, bool enabled, uint32_t time, uint16_t events)
{
    return CreateTrigger_(name, table, nullptr, forEachRow, text, enabled, time, events);
}

smart_ptr<I_Trigger> Database_imp::CreateTrigger(const String& name, smart_ptr<I_View> view, bool forEachRow,
                                                 const String& text, bool enabled, uint32_t time, uint16_t events)
{
    return CreateTrigger_(name, nullptr, view, forEachRow, text, enabled, time, events);
}

// Shared body of both overloads. The table decides: the view is used only when the table is null.
smart_ptr<I_Trigger> Database_imp::CreateTrigger_(const String& name, const smart_ptr<I_TableEx>& table,
                                                  const smart_ptr<I_View>& view, bool forEachRow, const String& text,
                                                  bool enabled, uint32_t time, uint16_t events)
{
    if (!isWellFormedName(name.c_str()))
        throw xTriggerError(kErrTriggerBadName, name.c_str());
    CheckTriggerNameIsUnique(AsDatabaseEx(), name);
    // Only an SQL database makes trigger objects; a plain database built after the
    // last SQL database has taken the hook away.
    if (!pCreateTriggerFactory)
        throw xFeatureError(kErrFeatureNotSupported, u"CREATE TRIGGER");
    const smart_ptr<I_Trigger> trigger = pCreateTriggerFactory(AsDatabaseEx(), GetNextTriggerID(), name);
    // Everything is set before AddTrigger and WriteToSchema, so the trigger is listed and written
    // with its text, timing, events and target in place.
    trigger->put_ForEachRow(forEachRow);
    trigger->put_Text(text);
    trigger->put_Enabled(enabled);
    trigger->put_TriggerTime(static_cast<ETriggerActionTime>(time));
    trigger->put_TriggerEvents(events);
    if (table)
        trigger->put_TriggeringTable(table);
    else
        trigger->put_TriggeringView(view);
    // The block also covers Preprocess, which runs whether or not the database is open. If it
    // fails after the trigger was listed and written, both steps have to be undone.
    try
    {
        if (get_IsOpen())
        {
            AddTrigger(trigger);
            if (I_SchemaStorable_Impl* part = TriggerSchemaPart(trigger))
                part->WriteToSchema(true);
            mStatistics.Increment(Db_Statistics::kCreateTrigger);
        }
        trigger->Preprocess();
    }
    catch (...)
    {
        // DropTrigger serves as the rollback because it copes with a half-made trigger: it
        // detaches the target, unlists the trigger if it is listed and drops the catalogue element
        // only if one exists.
        DropTrigger(trigger);
        throw;
    }
    return trigger;
}

// Also called by DropView for the triggers of a view. The by-value parameter keeps the trigger
// alive after its target and the list have let go of it.
void Database_imp::DropTrigger(smart_ptr<I_Trigger> trigger)
{
    if (!trigger)
        return;
    // The type is read once, before either setter clears the target, and selects which one to
    // clear; with any other value nothing is detached.
    const uint32_t objectType = trigger->get_TriggeringObjectType();
    if (objectType == kTriggeringTable)
        trigger->put_TriggeringTable(nullptr);
    else if (objectType == kTriggeringView)
        trigger->put_TriggeringView(nullptr);
    mTriggerNames.Remove(trigger->get_Name(), trigger.get());
    // A trigger in third place gives 3 and is removed there; one that was never added gives 0 and
    // the list stays as it is.
    if (const uint32_t place = mTriggers->FindIndex(trigger))
        mTriggers->RemoveItemAt(place);
    const smart_ptr<I_Schema> schema = get_Schema();
    if (I_SchemaStorable_Impl* part = TriggerSchemaPart(trigger); part && schema && part->get_SchemaObjectID() != 0)
        schema->DropElement(smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(part)));
    mStatistics.Increment(Db_Statistics::kDropTrigger);
}

// Reaches only the triggers listed at the time of the call; one created later is not touched by
// it. The loop runs from 1 to the count inclusive because the array is 1-based.
void Database_imp::put_CurrentSession_TriggersEnabled(bool enabled)
{
    for (uint32_t i = 1; i <= mTriggers->get_Count(); ++i)
        mTriggers->get_ItemAt(i)->put_CurrentSession_Enabled(enabled);
}

} // namespace qmx
