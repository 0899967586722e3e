/*
 * Builds the results of SHOW PROCEDURES and SHOW TRIGGERS from the lists that ReadStoredProcedures
 * and ReadTriggers return for one database. PreprocessSql must run before CreateResult: it stores
 * the resolved database, and for triggers the optional view or table, and CreateResult
 * dereferences that database unchecked. CreateResult adds the columns first and keeps one value
 * object for each, then fills those same objects again for every row and ends the row with AddRow.
 * For triggers, the stored object acts as a filter on the list, and the owner's name is looked up
 * from the ID in the trigger.
 */
#include "engine/sql/admin/Node_Show_Procedures.h"

#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_View.h"
#include "engine/sql/admin/Node_Show_Catalogue.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrDbIdentifierNotFound = 0x51500; // ERR_DB_IDENTIFIER_NOT_FOUND
constexpr uint32_t kShortText = 10;
constexpr uint32_t kObjectTable = 1;
constexpr uint32_t kObjectView = 2;

const char* TimeText(uint32_t time)
{
    // Codes outside 1 to 3, 0 included, give "Unknown" instead of an error, so an odd trigger
    // still gets its row.
    switch (time)
    {
    case 1:
        return "Before";
    case 2:
        return "After";
    case 3:
        return "InsteadOf";
    default:
        return "Unknown";
    }
}

String EventsText(uint32_t events)
{
    // The bits are tested one by one, so any mix works: 5 (1 + 4) gives "Insert Update", 3 gives
    // "Insert Delete " with its trailing space, and 0 gives an empty string.
    String text;
    if (events & 1)
        text += "Insert ";
    if (events & 2)
        text += "Delete ";
    if (events & 4)
        text += "Update";
    return text;
}

smart_ptr<I_View> FindViewByID(Database_imp& database, int32_t id)
{
    // Views are found here by walking the positions, which start at 1, and an empty position is
    // passed over. A miss returns null, which CreateResult turns into an empty owner name.
    for (uint32_t i = 1; i <= database.get_ViewCount(); ++i)
    {
        smart_ptr<I_View> view = database.get_View(i);
        if (view && view->get_ID() == id)
            return view;
    }
    return nullptr;
}

} // namespace

// ---- Node_Show_Procedures

Node_Show_Procedures::Node_Show_Procedures(const String& databaseName) : mDatabaseName(databaseName) {}

void Node_Show_Procedures::Dump(I_OStream& stream)
{
    print(stream, "Show Procedures");
}

void Node_Show_Procedures::PreprocessSql(SqlEnvironment& environment)
{
    mDatabase = ResolveDatabase(environment, mDatabaseName);
}

void Node_Show_Procedures::CreateResult(SqlEnvironment&)
{
    const smart_ptr<I_Value> name = AddVarCharColumn("Procedure");
    const smart_ptr<I_Value> text = AddTextColumn("Create Procedure");
    for (const StoredProcedureItem& procedure : ReadStoredProcedures(*mDatabase))
    {
        BlankRow();
        name->put_String(procedure.name);
        text->put_String(procedure.text);
        AddRow();
    }
}

// ---- Node_Show_Triggers

Node_Show_Triggers::Node_Show_Triggers(const String& objectName, const String& databaseName)
    : mDatabaseName(databaseName), mObjectName(objectName)
{
}

void Node_Show_Triggers::Dump(I_OStream& stream)
{
    print(stream, "Triggers Show");
}

void Node_Show_Triggers::PreprocessSql(SqlEnvironment& environment)
{
    mDatabase = ResolveDatabase(environment, mDatabaseName);
    // Both are cleared so that a repeated call cannot keep an object found by an earlier one. If
    // no name was written they stay null, neither filter in CreateResult applies, and all triggers
    // are listed.
    mTable = nullptr;
    mView = nullptr;
    if (mObjectName.isEmpty())
        return;
    Database_imp& database = Engine(mDatabase);
    // Stays in force until the function returns, so a miss among the views, normal when the name
    // is a table's, goes unreported before the table lookup.
    const WarningsOff quiet;
    mView = database.get_View(mObjectName);
    if (!mView)
        mTable = database.get_TableEx(mObjectName);
    if (!mView && !mTable)
        throw xDBError(kErrDbIdentifierNotFound, mObjectName.c_str());
}

void Node_Show_Triggers::CreateResult(SqlEnvironment&)
{
    const smart_ptr<I_Value> name = AddVarCharColumn("Trigger");
    const smart_ptr<I_Value> text = AddTextColumn("Text");
    const smart_ptr<I_Value> enabled = AddColumn("Enabled", kTypeBoolean);
    const smart_ptr<I_Value> forEachRow = AddColumn("ForEachRow", kTypeBoolean);
    const smart_ptr<I_Value> time = AddStringColumn("Time", kShortText);
    const smart_ptr<I_Value> events = AddStringColumn("Events", kShortText);
    const smart_ptr<I_Value> objectType = AddStringColumn("ObjectType", kShortText);
    const smart_ptr<I_Value> objectName = AddVarCharColumn("ObjectName");
    Database_imp& database = Engine(mDatabase);
    for (const TriggerItem& trigger : ReadTriggers(*mDatabase))
    {
        const bool onTable = trigger.objectType == kObjectTable;
        const bool onView = trigger.objectType == kObjectView;
        // The object type is tested along with the ID, so a trigger on a view whose ID equals the
        // table's is not taken for one of the table's.
        if (mTable && !(onTable && trigger.objectId == mTable->get_ID()))
            continue;
        if (mView && !(onView && trigger.objectId == mView->get_ID()))
            continue;
        // "Unknown" survives only for an object type other than 1 or 2. A table or view whose ID
        // finds nothing gives an empty name instead.
        String owner("Unknown");
        if (onTable)
        {
            const smart_ptr<I_Table> table = database.GetTableByID(trigger.objectId);
            owner = table ? table->get_Name() : String();
        }
        else if (onView)
        {
            const smart_ptr<I_View> view = FindViewByID(database, trigger.objectId);
            owner = view ? view->get_Name() : String();
        }
        BlankRow();
        name->put_String(trigger.name);
        text->put_String(trigger.text);
        enabled->put_Boolean(trigger.enabled);
        forEachRow->put_Boolean(trigger.forEachRow);
        time->put_String(String(TimeText(trigger.time)));
        events->put_String(EventsText(trigger.events));
        objectType->put_String(String(onTable ? "Table" : onView ? "View" : "Unknown"));
        objectName->put_String(owner);
        AddRow();
    }
}

} // namespace zsql
} // namespace qmx
