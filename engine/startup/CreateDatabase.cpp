/*
 * Makes a database object in two steps, construction and then FinishConstruction, before handing
 * it out; CreateDatabase gives the same object under its base interface.
 */
#include "engine/startup/CreateDatabase.h"

#include "engine/database/Database_imp.h"

namespace qmx
{

smart_ptr<I_DatabaseEx> CreateDatabaseEx(EStorageType storage)
{
    const smart_ptr<Database> database(new Database(storage == kStorage_Default ? kStorage_Disk : storage));
    database->FinishConstruction();
    return smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(database.get()));
}

smart_ptr<I_Database> CreateDatabase(EStorageType storage)
{
    return smart_ptr<I_Database>(CreateDatabaseEx(storage));
}

} // namespace qmx
