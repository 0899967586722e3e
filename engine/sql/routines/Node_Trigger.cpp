/*
 * Creates, drops and alters triggers through the statement's database. For a creation, preparation
 * resolves the target to a view or a table and gathers the event codes into a mask; execution
 * passes these on with the statement's text, so preparation has to run first. The condition and
 * the body held by the node are not passed to the database and serve the dump and the accessors.
 * Drop and alter look the trigger up by name when they run. A statement that runs to its end sets
 * kSchemaChanged in the query flags.
 */
#include "engine/sql/routines/Node_Trigger.h"

#include <utility>

#include "base/io/I_Stream.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/FindTableEx.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_View.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/routines/Node_Block.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrTableNotFound = 0x70503;   // ERR_TABLE_NOT_FOUND
constexpr uint32_t kErrTriggerNotFound = 0x91501; // ERR_TRIGGER_NOT_FOUND
constexpr uint32_t kErrInternalError = 0x99000;   // ERR_INTERNAL_ERROR
constexpr uint16_t kSchemaChanged = 1;

// Throws an internal error when the statement has no database, so callers need no null test.
I_DatabaseEx& DatabaseOf(const SqlEnvironment& environment)
{
    if (!environment.mDatabase)
        throw xInternalError(kErrInternalError);
    return *environment.mDatabase;
}

// Whether there is a trigger of the name is a question, not a failure: no warning.
smart_ptr<I_Trigger> FindTrigger(const SqlEnvironment& environment, const String& name)
{
    WarningsOff quiet;
    return DatabaseOf(environment).get_Trigger(name);
}

} // namespace

// ---- Node_Trigger_Event

Node_Trigger_Event::Node_Trigger_Event(ETriggerEvent event) : mEvent(event) {}

Node_Trigger_Event::~Node_Trigger_Event() = default;

void Node_Trigger_Event::put_FieldsForUpdate(smart_ptr<ColumnName_List> columns)
{
    mColumns = std::move(columns);
}

void Node_Trigger_Event::Dump(I_OStream& stream)
{
    print(stream, "TriggerEvent");
    stream.IndentRight();
    print(stream, static_cast<int>(mEvent));
    if (mColumns)
        mColumns->Dump(stream);
    stream.IndentLeft();
}

// ---- Node_Trigger_Def

Node_Trigger_Def::Node_Trigger_Def(std::string name, bool orReplace, bool ifNotExists, ETriggerActionTime time,
                                   smart_ptr<TriggerEventArray> events, std::string tableName, bool forEachRow,
                                   smart_ptr<ENode_Pred> when, smart_ptr<Node_Block> body)
    : mName(std::move(name)), mOrReplace(orReplace), mIfNotExists(ifNotExists), mTime(time), mEvents(std::move(events)),
      mTableName(std::move(tableName)), mForEachRow(forEachRow), mWhen(std::move(when)), mBody(std::move(body))
{
}

// Defined here because the header only declares several of the types the members point to, and
// their full types are known in this file.
Node_Trigger_Def::~Node_Trigger_Def() = default;

void Node_Trigger_Def::PreprocessSql(SqlEnvironment& environment)
{
    const String tableName = toString(mTableName);
    I_DatabaseEx& database = DatabaseOf(environment);
    {
        // Not finding a view is normal when the name is a table's, so the lookups run with
        // warnings off. The inner block ends that before the table error below is thrown.
        WarningsOff quiet;
        // The view is tried first and wins if both lookups could succeed. Both members are
        // assigned on each preparation and at most one of them is non-null, which the choice in
        // ExecuteSql relies on.
        mView = database.get_View(tableName);
        mTable = mView ? nullptr : FindTableEx(database.get_Tables(), tableName);
    }
    if (!mView && !mTable)
        throw xTableError(kErrTableNotFound, tableName.c_str());
    I_Goods* goods =
        static_cast<I_Goods*>(mView ? mView->QueryInterface(IID_I_Goods) : mTable->QueryInterface(IID_I_Goods));
    // Positions start at 1, so index 0 means that the target is not in the list yet. The test
    // keeps it from being entered twice, and a target without I_Goods is not entered at all.
    if (goods && environment.mUsedObjects->FindIndex(goods) == 0)
        environment.mUsedObjects->AddItem(goods);
    // Starting from 0 keeps bits of an earlier preparation out of the mask. Codes are ORed, not
    // added: codes 1 and 4 would give 5, and naming the same event twice changes nothing.
    mEventMask = 0;
    // The null test in the condition comes before the count is read, so a statement without an
    // event list leaves the mask at 0.
    for (uint32_t i = 1; mEvents && i <= mEvents->get_Count(); ++i)
    {
        const smart_ptr<Node_Trigger_Event>& event = mEvents->get_ItemAt(i);
        event->PreprocessSql(environment);
        mEventMask = static_cast<uint16_t>(mEventMask | event->get_Event());
    }
}

void Node_Trigger_Def::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    I_DatabaseEx& database = DatabaseOf(environment);
    const String name = toString(mName);
    // With neither option no lookup is made, and a name already in use is left to CreateTrigger to
    // deal with.
    if (mOrReplace || mIfNotExists)
    {
        if (const smart_ptr<I_Trigger> existing = FindTrigger(environment, name))
        {
            // OR REPLACE wins when both options are set. With IF NOT EXISTS alone the statement
            // ends here, leaving the existing trigger and the query flags as they were.
            if (!mOrReplace)
                return;
            // The old trigger has to go before CreateTrigger uses the name again.
            database.DropTrigger(existing);
        }
    }
    // A statement that the runner did not cut from a batch has only the batch text.
    const String& text =
        environment.StatementText().length() > 0 ? environment.StatementText() : environment.QueryText();
    // The kind of target picks the overload; mTable is non-null in the else branch because
    // preparation throws when neither was found. The literal true creates the trigger enabled.
    if (mView)
        database.CreateTrigger(name, mView, mForEachRow, text, true, mTime, mEventMask);
    else
        database.CreateTrigger(name, mTable, mForEachRow, text, true, mTime, mEventMask);
    // Reached only when the creation did not throw. ORing keeps the bits that are already set:
    // flags of 4 become 5.
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_Trigger_Def::Dump(I_OStream& stream)
{
    print(stream, "TriggerCreate");
    stream.IndentRight();
    print(stream, toString(mName));
    print(stream, mOrReplace ? 1 : 0);
    print(stream, mIfNotExists ? 1 : 0);
    print(stream, static_cast<int>(mTime));
    for (uint32_t i = 1; mEvents && i <= mEvents->get_Count(); ++i)
        mEvents->get_ItemAt(i)->Dump(stream);
    print(stream, toString(mTableName));
    print(stream, mForEachRow ? 1 : 0);
    // The condition is dumped through its I_Node side; the cast gives null when there is no
    // condition, and nothing is printed for it.
    if (I_Node* condition = dynamic_cast<I_Node*>(mWhen.get()))
        condition->Dump(stream);
    if (mBody)
        mBody->Dump(stream);
    stream.IndentLeft();
}

// ---- Node_TriggerDropDef

Node_TriggerDropDef::Node_TriggerDropDef(std::string name, bool ifExists) : mName(std::move(name)), mIfExists(ifExists)
{
}

Node_TriggerDropDef::~Node_TriggerDropDef() = default;

void Node_TriggerDropDef::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    const String name = toString(mName);
    // The database is asked for the drop only when the lookup found a trigger; IF EXISTS turns a
    // missing one into a quiet end.
    if (const smart_ptr<I_Trigger> trigger = FindTrigger(environment, name))
        DatabaseOf(environment).DropTrigger(trigger);
    else if (!mIfExists)
        throw xTriggerError(kErrTriggerNotFound, name.c_str());
    // Also set when IF EXISTS found nothing to drop; only an exception skips it.
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_TriggerDropDef::Dump(I_OStream& stream)
{
    print(stream, "TriggerDrop");
    stream.IndentRight();
    print(stream, toString(mName));
    if (mIfExists)
        print(stream, 1, "IfExists");
    stream.IndentLeft();
}

// ---- Node_TriggerAlterDef

Node_TriggerAlterDef::Node_TriggerAlterDef(std::string name, bool enable) : mName(std::move(name)), mEnable(enable) {}

Node_TriggerAlterDef::~Node_TriggerAlterDef() = default;

void Node_TriggerAlterDef::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    const String name = toString(mName);
    const smart_ptr<I_Trigger> trigger = FindTrigger(environment, name);
    // A missing trigger is an error for enabling and disabling alike, and the throw leaves the
    // query flags untouched.
    if (!trigger)
        throw xTriggerError(kErrTriggerNotFound, name.c_str());
    trigger->put_Enabled(mEnable);
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_TriggerAlterDef::Dump(I_OStream& stream)
{
    print(stream, "TriggerAlter");
    stream.IndentRight();
    print(stream, toString(mName));
    // The line is printed for ENABLE only, so a dump that ends after the name stands for DISABLE.
    if (mEnable)
        print(stream, 1, "IfEnabled");
    stream.IndentLeft();
}

// ---- Factories

smart_ptr<Node_Trigger_Def> make_trigger_create(const std::string& name, bool orReplace, bool ifNotExists,
                                                ETriggerActionTime time, const smart_ptr<TriggerEventArray>& events,
                                                const std::string& tableName, bool forEachRow,
                                                const smart_ptr<ENode_Pred>& when, const smart_ptr<Node_Block>& body)
{
    // The constructor takes its strings and pointers by value and moves them into the members, so
    // the node gets its own copies and the caller's arguments stay unchanged.
    return smart_ptr<Node_Trigger_Def>(
        new Node_Trigger_Def(name, orReplace, ifNotExists, time, events, tableName, forEachRow, when, body));
}

smart_ptr<Node_TriggerDropDef> make_trigger_drop(const std::string& name, bool ifExists)
{
    return smart_ptr<Node_TriggerDropDef>(new Node_TriggerDropDef(name, ifExists));
}

smart_ptr<Node_TriggerAlterDef> make_trigger_alter(const std::string& name, bool enable)
{
    return smart_ptr<Node_TriggerAlterDef>(new Node_TriggerAlterDef(name, enable));
}

} // namespace zsql
} // namespace qmx
