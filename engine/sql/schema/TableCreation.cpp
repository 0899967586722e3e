/*
 * Gives CREATE TABLE its building blocks: mapping the statement's options to a kind and storage
 * type, testing for an existing table, and creating or dropping one through the base database
 * interface.
 */
#include "engine/sql/schema/TableCreation.h"

#include "base/object/I_Database.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/FindTableEx.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

// Every field of the new table in files of its own.
constexpr uint32_t kStorageFilePerField = 1;

// The environment must have a database that answers for I_Database, since the result is
// dereferenced at once.
I_Database& BaseDatabase(const SqlEnvironment& environment)
{
    return *static_cast<I_Database*>(environment.mDatabase->QueryInterface(IID_I_Database));
}

} // namespace

ETableKind CreatedTableKind(ETmpLocation location, bool system)
{
    // SYSTEM is tested first and wins: a system table with a temporary location gives 2, not 1.
    if (system)
        return static_cast<ETableKind>(2);
    return static_cast<ETableKind>(location != kTmpLocation_None ? 1 : 0);
}

EStorageType CreatedStorageType(bool ram)
{
    return ram ? kStorage_RAM : kStorage_Default;
}

bool CreatedTableExists(const SqlEnvironment& environment, const String& name)
{
    // Has to stay a named local, so that it lives until the lookup below is done.
    const WarningsOff quiet;
    return FindTableEx(environment.mDatabase->get_Tables(), name) != nullptr;
}

smart_ptr<I_Table> CreateStatementTable(SqlEnvironment& environment, const String& name, ETableKind kind,
                                        EStorageType storage)
{
    return BaseDatabase(environment).CreateTable(name, kind, storage, kStorageFilePerField);
}

void DropStatementTable(SqlEnvironment& environment, const smart_ptr<I_Table>& table)
{
    BaseDatabase(environment).DropTable(table);
}

} // namespace zsql
} // namespace qmx
