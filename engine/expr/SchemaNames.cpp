/*
 * Tests names against the objects of a database or the fields of a table, picks free default
 * names, finds open databases and lists tables by storage kind. The check functions throw when the
 * name is taken; those for tables and views then go on to log a warning if an object of the other
 * kind carries the same name. Look-ups that are expected to miss run under a WarningsOff guard,
 * whose scope decides which calls are silenced. The choosers use the same table-or-link test as
 * the checks, so a chosen name passes the table and link checks as long as nothing is added in
 * between.
 */
#include "engine/expr/SchemaNames.h"

#include "base/loader/DatabaseManager.h"
#include "base/object/I_Field.h"
#include "base/object/I_Link.h"
#include "base/text/TextRoutines.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/interfaces/I_StoredProcedure.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/interfaces/I_View.h"
#include "engine/storage/volumes/DatabaseHeader.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrTableNameNotUnique = 0x70506; // ERR_TABLE_NAME_NOT_UNIQUE
constexpr uint32_t kErrFieldNameNotUnique = 0x80501; // ERR_FIELD_NAME_NOT_UNIQUE
constexpr uint32_t kErrLinkNameNotUnique = 0x81501;  // ERR_LINK_NAME_NOT_UNIQUE
constexpr uint32_t kErrViewNameNotUnique = 0x88502;  // ERR_VIEW_NAME_NOT_UNIQUE
constexpr uint32_t kErrTriggerNameNotUnique = 0x91502; // ERR_TRIGGER_NAME_NOT_UNIQUE
constexpr uint32_t kErrSPNameNotUnique = 0x92502;    // ERR_SP_NAME_NOT_UNIQUE
constexpr int32_t kMaxNameLength = 128;

// The result of QueryInterface is dereferenced at once, so the database must be non-null and
// answer IID_I_Database. The reference is good only while the caller keeps the database alive.
const I_Database& AsDatabase(const smart_ptr<I_DatabaseEx>& database)
{
    return *static_cast<const I_Database*>(database->QueryInterface(IID_I_Database));
}

// Tables and links share one name space.
bool IsTableOrLinkName(const I_Database& database, const String& name)
{
    // The guard lives until the return expression has been evaluated and so covers both look-ups;
    // links are asked only when no table matches.
    const WarningsOff silence;
    return database.get_Table(name) != nullptr || database.get_Link(name) != nullptr;
}

// Logs the warning `kind` with the name when, with warnings on, the other kind of
// object that may carry the same name does.
template <class Lookup> void WarnWhenShadowed(Lookup lookup, const char* kind, const String& name)
{
    // The mode has to be read before the guard below changes it.
    if (gWarningsMode != 1)
        return;
    bool found = false;
    {
        // The inner block ends the guard before LogWarning is called; otherwise the warning would
        // be logged while the mode is still 0.
        const WarningsOff silence;
        found = lookup();
    }
    if (found)
        LogWarning(kind, name.c_str(), false);
}

template <class Lookup> bool FoundSilently(Lookup lookup)
{
    // The guard ends when this function returns, so a caller that throws on the result does so
    // with the former mode back in force.
    const WarningsOff silence;
    return lookup();
}

String ChooseUniqueName(const smart_ptr<I_DatabaseEx>& database, const char* prefix, int32_t number)
{
    String name(prefix);
    const I_Database& db = AsDatabase(database);
    // The number is appended before the first test, so the bare prefix is never tried. Each round
    // lengthens the same string instead of raising the number: with 12, table_12 is followed by
    // table_1212. Nothing reserves the name that is returned.
    do
        name.addInt(number);
    while (IsTableOrLinkName(db, name));
    return name;
}

smart_ptr<TableExArray> TablesOfKinds(const smart_ptr<I_DatabaseEx>& database, bool withSystem)
{
    smart_ptr<TableExArray> tables(new TableExArray(10, true));
    const uint32_t count = AsDatabase(database).get_TableCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_TableEx> table = database->get_TableEx(i);
        // A position that yields no table is treated like a table without storage and skipped.
        const smart_ptr<I_TableStorage> storage = table ? table->get_Storage() : nullptr;
        if (!storage)
            continue;
        // Kind 0 is the ordinary permanent table, 2 a system table.
        const ETableKind kind = storage->get_TableKind();
        if (kind == kTblDefault || (withSystem && kind == kTblSystem))
            tables->AddItem(table);
    }
    return tables;
}

} // namespace

bool isWellFormedName(const UChar* name)
{
    if (!name || name[0] == 0)
        return false;
    int32_t length = 0;
    // Counting stops at 129, one past the limit. That is enough to tell 128 units, which pass,
    // from any longer text, without walking to its end.
    while (name[length] != 0 && length <= kMaxNameLength)
        ++length;
    if (length > kMaxNameLength)
        return false;
    return name[0] == u'_' || pzu_isalpha(name[0]);
}

uint16_t GetCurrentVersion()
{
    return DatabaseHeader::kCurrentVersion;
}

smart_ptr<I_Database> get_Database(const UChar* name)
{
    return smart_ptr<I_Database>(DatabaseManager::get_DatabaseManager()->get_Database(name));
}

smart_ptr<I_Database> get_Database(uint32_t position)
{
    return smart_ptr<I_Database>(DatabaseManager::get_DatabaseManager()->get_Database(position));
}

void CheckTableNameIsUnique(const smart_ptr<I_DatabaseEx>& database, const String& name)
{
    // A clash leaves by the exception here, so the view is looked up only for a name that is
    // otherwise free.
    if (IsTableOrLinkName(AsDatabase(database), name))
        throw xTableError(kErrTableNameNotUnique, name.c_str());
    WarnWhenShadowed([&] { return database->get_View(name) != nullptr; },
                     "Table name is unique but it will be hide by the view with name ", name);
}

void CheckFieldNameIsUnique(const smart_ptr<I_Table>& table, const String& name)
{
    if (FoundSilently([&] { return table->get_Field(name) != nullptr; }))
        throw xFieldError(kErrFieldNameNotUnique, name.c_str());
}

void CheckLinkNameIsUnique(const smart_ptr<I_Database>& database, const String& name)
{
    // A table blocks a link's name just as another link does.
    if (IsTableOrLinkName(*database, name))
        throw xLinkError(kErrLinkNameNotUnique, name.c_str());
}

void CheckViewNameIsUnique(const smart_ptr<I_DatabaseEx>& database, const String& name)
{
    if (FoundSilently([&] { return database->get_View(name) != nullptr; }))
        throw xViewError(kErrViewNameNotUnique, name.c_str());
    // This look-up asks get_Table alone and not get_Link, unlike the shared table-or-link test.
    WarnWhenShadowed([&] { return AsDatabase(database).get_Table(name) != nullptr; },
                     "View name is unique but it hides the table with name ", name);
}

void CheckTriggerNameIsUnique(const smart_ptr<I_DatabaseEx>& database, const String& name)
{
    if (FoundSilently([&] { return database->get_Trigger(name) != nullptr; }))
        throw xTriggerError(kErrTriggerNameNotUnique, name.c_str());
}

void CheckStoredProcedureNameIsUnique(const smart_ptr<I_DatabaseEx>& database, const String& name)
{
    if (FoundSilently([&] { return database->get_StoredProcedure(name) != nullptr; }))
        throw xStoredProcedureError(kErrSPNameNotUnique, name.c_str());
}

String ChooseUniqueTableName(const smart_ptr<I_DatabaseEx>& database, int32_t number)
{
    return ChooseUniqueName(database, "table_", number);
}

String ChooseUniqueTmpTableName(const smart_ptr<I_DatabaseEx>& database, int32_t number)
{
    return ChooseUniqueName(database, "tmp_table_", number);
}

String ChooseUniqueLinkName(const smart_ptr<I_DatabaseEx>& database, int32_t number)
{
    return ChooseUniqueName(database, "Link_", number);
}

String ChooseUniqueTmpLinkName(const smart_ptr<I_DatabaseEx>& database, int32_t number)
{
    // The prefixes differ, but all four choosers test against tables and links together, so a name
    // chosen for a link cannot match an existing table.
    return ChooseUniqueName(database, "_LNK_", number);
}

smart_ptr<TableExArray> GetPermanentTablesEx(const smart_ptr<I_DatabaseEx>& database)
{
    return TablesOfKinds(database, false);
}

smart_ptr<TableExArray> GetPermanentAndSystemTablesEx(const smart_ptr<I_DatabaseEx>& database)
{
    return TablesOfKinds(database, true);
}

} // namespace qmx
