#include "engine/sql/CreateSqlDatabase.h"

#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/startup/CloneDatabase.h"

namespace qmx
{

// Clones are SQL databases: their triggers and procedures work as the source's do.
DatabaseExFactory pCreateDatabaseExFactory = &zsql::CreateSqlDatabaseEx;

namespace zsql
{

smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType storage)
{
    const smart_ptr<SqlDatabase> database(new SqlDatabase(storage));
    database->FinishConstruction();
    return smart_ptr<I_SqlDatabase>(static_cast<I_SqlDatabase*>(database.get()));
}

smart_ptr<I_DatabaseEx> CreateSqlDatabaseEx(EStorageType storage)
{
    const smart_ptr<SqlDatabase> database(new SqlDatabase(storage));
    database->FinishConstruction();
    return smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(database.get()));
}

void SetServer(I_Server* server)
{
    gpServer = server;
}

} // namespace zsql
} // namespace qmx
