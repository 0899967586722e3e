/*
 * Lists the open databases of the process and the users of the host server's table. The first node
 * has nothing to resolve and asks the database manager while it fills the result. The second finds
 * its table and two fields in PreprocessSql and keeps them as members, which CreateResult then
 * uses without further checks, so preparation has to come first. Both write rows by putting values
 * into the columns and calling AddRow.
 */
#include "engine/sql/admin/Node_Show_Databases.h"

#include "base/loader/DatabaseManager.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrTableNotFound = 0x70503; // ERR_TABLE_NOT_FOUND
constexpr uint32_t kErrFieldNotFound = 0x8050B; // ERR_FIELD_NOT_FOUND

} // namespace

// ---- Node_Show_Databases

void Node_Show_Databases::Dump(I_OStream& stream)
{
    print(stream, "Show databases");
}

// Nothing is fixed at preparation, so the list shows the databases that are open when the
// statement executes.
void Node_Show_Databases::PreprocessSql(SqlEnvironment&) {}

void Node_Show_Databases::CreateResult(SqlEnvironment&)
{
    const smart_ptr<I_Value> name = AddVarCharColumn("name");
    const smart_ptr<I_Value> locale = AddStringColumn("locale");
    const smart_ptr<I_Value> encoding = AddStringColumn("encoding");
    const smart_ptr<I_Value> tableCount = AddColumn("table_count", kTypeULong);
    const smart_ptr<I_Value> linkCount = AddColumn("link_count", kTypeULong);
    DatabaseManager* manager = DatabaseManager::get_DatabaseManager();
    for (uint32_t i = 1; i <= manager->get_DatabaseCount(); ++i)
    {
        I_Database* database = manager->get_Database(i);
        // A position that yields no database is skipped and gives no row.
        if (database == nullptr)
            continue;
        BlankRow();
        name->put_String(database->get_Name());
        I_DatabaseEx* engine = static_cast<I_DatabaseEx*>(database->QueryInterface(IID_I_DatabaseEx));
        const I_Localizable* settings = static_cast<I_Localizable*>(database->QueryInterface(IID_I_Localizable));
        // Both interfaces are required. If either is missing, the locale, the encoding and both
        // counts stay blank, which tells such a row from a database whose counts are really 0.
        if (engine != nullptr && settings != nullptr)
        {
            const smart_ptr<TableExArray> tables = GetPermanentTablesEx(smart_ptr<I_DatabaseEx>(engine));
            locale->put_String(String(settings->get_LocaleName()));
            encoding->put_String(settings->get_StorageEncoding());
            // A null table list counts as no tables.
            tableCount->put_ULong(tables ? tables->get_Count() : 0);
            linkCount->put_ULong(database->get_LinkCount());
        }
        AddRow();
    }
}

// ---- Node_Show_Users

void Node_Show_Users::Dump(I_OStream& stream)
{
    print(stream, "Show Users");
}

void Node_Show_Users::PreprocessSql(SqlEnvironment& environment)
{
    Database_imp& database = Engine(smart_ptr<I_DatabaseEx>(environment.mDatabase));
    // Held until the method returns, so it covers the table lookup and both field lookups; a
    // missing object is reported by the exceptions below.
    const WarningsOff quiet;
    mUsers = database.get_TableEx(String("sysuser"));
    if (!mUsers)
        throw xTableError(kErrTableNotFound, "sysuser");
    mName = mUsers->get_Field(String("name"));
    if (!mName)
        throw xFieldError(kErrFieldNotFound, "name");
    mIsAdmin = mUsers->get_Field(String("is_admin"));
    if (!mIsAdmin)
        throw xFieldError(kErrFieldNotFound, "is_admin");
}

void Node_Show_Users::CreateResult(SqlEnvironment&)
{
    const smart_ptr<I_Value> name = AddVarCharColumn("Name");
    const smart_ptr<I_Value> isAdmin = AddColumn("IsAdmin", kTypeLLong);
    // Moving through mUsers changes the record that mName and mIsAdmin read from, so their values
    // are fetched again for each row. An empty table gives no rows.
    for (bool more = mUsers->FirstRecord(); more; more = mUsers->NextRecord())
    {
        const smart_ptr<I_Value> userName = mName->get_Value();
        const smart_ptr<I_Value> admin = mIsAdmin->get_Value();
        // A missing value becomes an empty name here and 0 in the next column, so a user is listed
        // even with incomplete data.
        name->put_String(userName ? userName->get_String(-1) : String());
        isAdmin->put_LLong(admin ? static_cast<int64_t>(admin->get_Long()) : 0);
        AddRow();
    }
}

} // namespace zsql
} // namespace qmx
