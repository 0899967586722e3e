/*
 * Holds a trigger's settings, its link to one table or view, and the compiled form of its text,
 * and runs that form when the trigger fires. Setters change the value in memory and, once the
 * trigger has a positive ID, write it to the schema, from which ReadProperties restores it.
 * Execute compiles through Preprocess when there is no body. put_Text and EraseTree drop the body,
 * so the next firing compiles again. The put_Triggering setters detach the old object before they
 * attach a new one.
 */
#include "engine/sql/routines/Trigger.h"

#include "base/values/I_Value.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_View.h"
#include "engine/schema/HashMap.h"
#include "engine/sql/frontend/I_SqlDatabaseEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/SqlParser.h"
#include "engine/sql/frontend/SqlParserPool.h"
#include "engine/sql/routines/Node_Block.h"
#include "engine/sql/routines/Node_Trigger.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrFeatureNotSupported = 0xA000; // ERR_FEATURE_NOT_SUPPORTED
constexpr uint32_t kErrTriggerAction = 0x91505;      // ERR_TRIGGER_ACTION

// Firings of one trigger inside its own run (its body changing its own table, or a
// chain of triggers coming back to it) deeper than this are refused, well before
// the stack runs out.
constexpr uint32_t kMaxNestedRuns = 32;

// Texts longer than this go to the item's long text column.
constexpr int32_t kShortTextLength = 503;

// Values of item 139.
constexpr int32_t kObjectNone = 0;
constexpr int32_t kObjectTable = 1;
constexpr int32_t kObjectView = 2;

// Runs in the constructor's initializer list, so a null database has to be accepted here. The
// result of QueryInterface is cast straight to the requested interface, so the ID and the cast
// type must name the same one.
I_SchemaStorable* SchemaParentOf(I_DatabaseEx* database)
{
    return database ? static_cast<I_SchemaStorable*>(database->QueryInterface(IID_I_SchemaStorable)) : nullptr;
}

// A null result is kept in mSqlDatabase and makes Preprocess refuse to compile.
I_SqlDatabaseEx* SqlDatabaseOf(I_DatabaseEx* database)
{
    return database ? static_cast<I_SqlDatabaseEx*>(database->QueryInterface(IID_I_SqlDatabaseEx)) : nullptr;
}

smart_ptr<I_TableEx> TableByID(I_DatabaseEx& database, int32_t id)
{
    I_Database* plain = static_cast<I_Database*>(database.QueryInterface(IID_I_Database));
    return plain ? smart_ptr<I_TableEx>(plain->GetTableByID(id)) : nullptr;
}

// Returns a bare pointer that holds no reference, so the field is usable only as long as its table
// keeps it. Detach clears the cached copies together with the table.
I_FieldEx* FieldOf(I_TableEx& table, const char* name)
{
    return table.get_FieldEx(String(name)).get();
}

} // namespace

// The database is kept as a bare pointer and must stay valid while the trigger uses it. No table
// or view is attached yet.
Trigger::Trigger(I_DatabaseEx* database, int32_t id, const String& name)
    : I_SchemaStorable_Impl(SchemaParentOf(database), kSysItem_Trigger), mDatabase(database),
      mSqlDatabase(SqlDatabaseOf(database)), mID(id), mName(name)
{
}

// Compiling makes the trigger a consumer of what its body uses; that tie must end before the
// object does.
Trigger::~Trigger()
{
    UnregisterFromAllGoods();
}

const INTERFACE_ITEM* Trigger::GetInterfaceTable() const
{
    // The table is built once, from the first object asked. The offsets depend on the class layout
    // and not on the instance, so later objects can share them. The pair of zeros ends the list.
    static const INTERFACE_ITEM table[] = {{IID_I_Consumer, OffsetOf<I_Consumer>(this)},
                                           {IID_I_Goods, OffsetOf<I_Goods>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {IID_I_Trigger, OffsetOf<I_Trigger>(this)},
                                           {0, 0}};
    return table;
}

smart_ptr<I_SchemaStorable> Trigger::Self()
{
    return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(static_cast<I_SchemaStorable_Impl*>(this)));
}

smart_ptr<I_Trigger> Trigger::SelfTrigger()
{
    return smart_ptr<I_Trigger>(static_cast<I_Trigger*>(this));
}

// Without a positive ID a changed value stays in memory only; WriteProperties can write the whole
// set later.
void Trigger::Store(SysItemKind kind, int32_t value)
{
    if (mID <= 0)
        return;
    if (const smart_ptr<I_Schema> schema = get_Schema())
        schema->SetProperty(Self(), kind, value);
}

// A text of 503 characters is stored as a plain property, one of 504 as long text. The ID is not
// tested here, so callers do that first.
void Trigger::StoreText()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    if (mText.length() <= kShortTextLength)
        schema->SetProperty(Self(), kSysItem_TriggerText, mText);
    else
        schema->SetPropertyText(Self(), kSysItem_TriggerText, mText);
}

// ---- Values

void Trigger::put_Enabled(bool enabled)
{
    // An unchanged value returns early and saves a schema write; the next three setters do the
    // same.
    if (mEnabled == enabled)
        return;
    mEnabled = enabled;
    Store(kSysItem_TriggerIsEnable, enabled ? 1 : 0);
}

void Trigger::put_ForEachRow(bool forEachRow)
{
    if (mForEachRow == forEachRow)
        return;
    mForEachRow = forEachRow;
    Store(kSysItem_TriggerIsForEachRow, forEachRow ? 1 : 0);
}

void Trigger::put_TriggerTime(ETriggerActionTime time)
{
    if (mTime == time)
        return;
    mTime = time;
    Store(kSysItem_TriggeredTime, static_cast<int32_t>(time));
}

void Trigger::put_TriggerEvents(uint16_t events)
{
    if (mEvents == events)
        return;
    mEvents = events;
    Store(kSysItem_TriggeredEvents, events);
}

void Trigger::put_Name(const String& name)
{
    // Names are compared without regard to case, so renaming Audit to AUDIT changes nothing and
    // keeps the old spelling.
    if (mName.caseCompare(name) == 0)
        return;
    // The check comes before any change, so a name refused by an exception leaves the member, the
    // schema and the hash as they were.
    if (mDatabase)
        CheckTriggerNameIsUnique(smart_ptr<I_DatabaseEx>(mDatabase), name);
    const String oldName = mName;
    mName = name;
    if (mID > 0)
        if (const smart_ptr<I_Schema> schema = get_Schema())
            schema->SetProperty(Self(), kSysItem_TriggerName, mName);
    // The database finds triggers by name through this hash, so the entry has to move from the old
    // name to the new one.
    if (Database_imp* database = dynamic_cast<Database_imp*>(mDatabase))
        database->get_HashOfTriggers()->Change(oldName, mName, static_cast<I_Trigger*>(this));
}

void Trigger::put_Text(const String& text)
{
    mText = text;
    // The old WHEN condition may stay for now: Execute finds no body and calls Preprocess, which
    // replaces both before the condition is tested.
    mBody = nullptr;
    if (mID > 0)
        StoreText();
}

// ---- Triggering object

uint32_t Trigger::get_TriggeringObjectType() const
{
    if (mTable)
        return kObjectTable;
    return mView ? kObjectView : kObjectNone;
}

smart_ptr<I_Table> Trigger::get_TriggeringTable() const
{
    return smart_ptr<I_Table>(static_cast<I_Table*>(mTable));
}

smart_ptr<I_View> Trigger::get_TriggeringView() const
{
    return smart_ptr<I_View>(mView);
}

// `store` is false when another object is about to be attached, because its ID and type then
// overwrite the same two schema items. It is true when the trigger is left with no object, and
// both items become 0.
void Trigger::Detach(bool store)
{
    if (mTable)
    {
        mTable->UnRegisterTrigger(SelfTrigger());
        mTable = nullptr;
        mRecIDField = nullptr;
        mOIDField = nullptr;
    }
    else if (mView)
    {
        mView->UnRegisterTrigger(SelfTrigger());
        mView = nullptr;
    }
    else
        return;
    if (store)
    {
        Store(kSysItem_TriggeringObject, 0);
        Store(kSysItem_TriggeringObjectType, kObjectNone);
    }
}

// Writes nothing to the schema, so ReadProperties can use it as well. The two fields are looked up
// once here to spare Execute a search by name at each firing.
void Trigger::AttachTable(I_TableEx* table)
{
    table->RegisterTrigger(SelfTrigger());
    mTable = table;
    mRecIDField = FieldOf(*table, "RecID");
    mOIDField = FieldOf(*table, "OID");
}

void Trigger::put_TriggeringTable(smart_ptr<I_TableEx> table)
{
    if (!table)
    {
        // A null table ends only a link to a table; a trigger attached to a view keeps it.
        // put_TriggeringView mirrors this.
        if (mTable)
            Detach(true);
        return;
    }
    if (table.get() == mTable)
        return;
    // The table may refuse the trigger by throwing, so it is asked while the old link is still
    // whole.
    table->CheckTrigger(SelfTrigger());
    Detach(false);
    AttachTable(table.get());
    Store(kSysItem_TriggeringObject, table->get_ID());
    Store(kSysItem_TriggeringObjectType, kObjectTable);
}

void Trigger::put_TriggeringView(smart_ptr<I_View> view)
{
    if (!view)
    {
        if (mView)
            Detach(true);
        return;
    }
    if (view.get() == mView)
        return;
    view->CheckTrigger(SelfTrigger());
    Detach(false);
    view->RegisterTrigger(SelfTrigger());
    // RecID and OID fields are not set for a view; Detach has cleared those of an earlier table,
    // so Execute reads no row.
    mView = view.get();
    Store(kSysItem_TriggeringObject, view->get_ID());
    Store(kSysItem_TriggeringObjectType, kObjectView);
}

// ---- Compiling and running

void Trigger::EraseTree()
{
    // A run in progress keeps its own reference to the body and can finish.
    mBody = nullptr;
    NotifyAllConsumers();
}

void Trigger::Preprocess()
{
    // Cleared first, so that a failed compilation leaves no body and the next Execute tries again.
    mBody = nullptr;
    mWhen = nullptr;
    if (!mSqlDatabase)
        throw xFeatureError(kErrFeatureNotSupported, u"CREATE TRIGGER inside batch statements");
    SqlParser& parser = SqlParserPool::GetSqlParserPool()->get_Parser();
    const smart_ptr<I_SqlNode> statement = parser.ParseSingleCommand(*mSqlDatabase, mText);
    // This bare pointer is valid only while `statement` holds the tree; the body and the condition
    // get references of their own below.
    const Node_Trigger_Def* definition = dynamic_cast<const Node_Trigger_Def*>(statement.get());
    if (!definition)
        throw xFeatureError(kErrFeatureNotSupported, u"CREATE TRIGGER inside batch statements");
    const smart_ptr<I_SqlNode> body(definition->get_Body());
    smart_ptr<I_ENode> when(definition->get_When());

    // The environment of an earlier compilation may still be named by that body's
    // nodes: it goes only after them.
    std::unique_ptr<SqlEnvironment> environment(
        new SqlEnvironment(smart_ptr<I_SqlDatabaseEx>(mSqlDatabase), String(), nullptr));
    environment->mTrigger = this;
    if (body)
        body->PreprocessSql(*environment);
    // Preparing may return a node that takes the place of the condition; null means the present
    // node stays.
    if (when)
        if (const smart_ptr<I_ENode> prepared = when->Preprocess(environment.get()))
            when = prepared;
    SetDependency(*environment, smart_ptr<I_Consumer>(static_cast<I_Consumer*>(this)));
    // The members are set only after parsing, preparing and recording the dependencies have all
    // succeeded.
    mBody = body;
    mWhen = when;
    mEnvironment = std::move(environment);
}

void Trigger::Execute(uint32_t recId)
{
    // Compilation comes before the enabled test, so errors in the text surface even for a disabled
    // trigger.
    if (!mBody)
        Preprocess();
    if (!mEnabled || !mSessionEnabled)
        return;
    // A trigger without WHEN runs at each firing; with one, a value of 0 skips the run.
    if (mWhen && mWhen->llong_val(0) == 0)
        return;
    // Loads the row's RecID and OID into the table's fields before the body runs. A recId of 0
    // means there is no row to read.
    if (mRecIDField && recId != 0)
    {
        mRecIDField->ReadValue(recId);
        if (mOIDField)
            mOIDField->ReadValue(recId);
    }
    // With 32 runs under way the next is refused. The test comes before the increment, so a
    // refused call leaves the counter alone.
    if (mRunning >= kMaxNestedRuns)
        throw xTriggerError(kErrTriggerAction, mName.c_str());
    struct Nesting
    {
        uint32_t& depth;
        // The destructor also lowers the counter when the body throws; otherwise failed runs would
        // add up until the trigger was refused for good.
        ~Nesting() { --depth; }
    } nesting{++mRunning};
    // Held for the run: the body may drop the trigger's compiled tree.
    const smart_ptr<I_SqlNode> body = mBody;
    if (body)
        body->ExecuteSql(*mEnvironment, nullptr);
    // Reached only when the body ends without an exception, so failed runs are not counted.
    mStatistics.Increment(Trigger_Statistics::kExecute);
}

String Trigger::DescribeSelf() const
{
    String description("trigger '");
    description += mName;
    description += "'";
    return description;
}

// ---- Schema

smart_ptr<I_SchemaStorable> Trigger::CreateElementInstance(SysItemKind, uint32_t)
{
    // A trigger has no schema elements below it.
    return nullptr;
}

void Trigger::WriteProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || mID < 0)
        return;
    schema->SetProperty(Self(), kSysItem_TriggerID, mID);
    schema->SetProperty(Self(), kSysItem_TriggerIsEnable, mEnabled ? 1 : 0);
    schema->SetProperty(Self(), kSysItem_TriggerIsForEachRow, mForEachRow ? 1 : 0);
    schema->SetProperty(Self(), kSysItem_TriggerName, mName);
    schema->SetProperty(Self(), kSysItem_TriggeredTime, static_cast<int32_t>(mTime));
    schema->SetProperty(Self(), kSysItem_TriggeredEvents, static_cast<int32_t>(mEvents));
    // With neither a table nor a view, the two object items are not written at all.
    if (mTable)
    {
        schema->SetProperty(Self(), kSysItem_TriggeringObject, mTable->get_ID());
        schema->SetProperty(Self(), kSysItem_TriggeringObjectType, kObjectTable);
    }
    else if (mView)
    {
        schema->SetProperty(Self(), kSysItem_TriggeringObject, mView->get_ID());
        schema->SetProperty(Self(), kSysItem_TriggeringObjectType, kObjectView);
    }
    StoreText();
}

void Trigger::ReadProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    // The members are set directly and not through the setters, which would write the values just
    // read back to the schema.
    mEnabled = schema->GetPropertyAsLong(Self(), kSysItem_TriggerIsEnable, nullptr) != 0;
    mForEachRow = schema->GetPropertyAsLong(Self(), kSysItem_TriggerIsForEachRow, nullptr) != 0;
    mTime = static_cast<uint32_t>(schema->GetPropertyAsLong(Self(), kSysItem_TriggeredTime, nullptr));
    mEvents = static_cast<uint16_t>(schema->GetPropertyAsLong(Self(), kSysItem_TriggeredEvents, nullptr));
    const int32_t objectType = schema->GetPropertyAsLong(Self(), kSysItem_TriggeringObjectType, nullptr);
    if (objectType == kObjectTable || objectType == kObjectView)
    {
        // Only the low 16 bits are the ID: a stored 0x10005 gives 5. An ID of 0, or one the
        // database does not find, leaves the trigger unattached.
        const int32_t objectId = schema->GetPropertyAsLong(Self(), kSysItem_TriggeringObject, nullptr) & 0xFFFF;
        if (objectId != 0 && mDatabase && objectType == kObjectTable)
        {
            if (const smart_ptr<I_TableEx> table = TableByID(*mDatabase, objectId))
                AttachTable(table.get());
        }
        else if (objectId != 0 && mDatabase)
        {
            if (const smart_ptr<I_View> view = mDatabase->GetViewByID(objectId))
            {
                view->RegisterTrigger(SelfTrigger());
                mView = view.get();
            }
        }
    }
    mText = schema->GetProperty(Self(), kSysItem_TriggerText, nullptr);
    // Matches StoreText: the long text is asked for only when the short property is empty.
    if (mText.length() == 0)
        mText = schema->GetPropertyText(Self(), kSysItem_TriggerText, nullptr);
}

} // namespace zsql

// Only creates the object; giving it its text, settings and triggering object is left to the
// caller.
smart_ptr<I_Trigger> CreateTrigger(smart_ptr<I_DatabaseEx> database, int32_t id, const String& name)
{
    return smart_ptr<I_Trigger>(static_cast<I_Trigger*>(new zsql::Trigger(database.get(), id, name)));
}

} // namespace qmx
