/*
 * Decides whether a field or cursor pointer is still known by looking for the same address among
 * what the registered databases hold now. The pointer under test is compared but not dereferenced,
 * so a stale one can be passed in. Field checks end in FieldExist, which walks a cursor like a
 * table. A hit ends the search, while a miss costs the full walk.
 */
#include "base/errors/ZsqlPointerChecks.h"

#include <cstdint>

#include "base/errors/ZsqlInterfaces.h"
#include "base/loader/DatabaseManager.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"

namespace qmx
{
namespace zsql
{

namespace
{

// The registered database as an SQL database, or null when it is a plain one. The
// SQL side is another base of the object than I_Database, so only a checked cast
// can find it.
I_SqlDatabase* AsSqlDatabase(I_Database* db)
{
    return dynamic_cast<I_SqlDatabase*>(db);
}

} // namespace

bool FieldExist(smart_ptr<I_Table> table, I_Field* field)
{
    // A null table counts as one without the field, so the walks below pass on what get_Table or
    // get_Cursor gives without testing it.
    if (!table || !field)
        return false;
    const uint16_t count = table->get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        if (table->get_Field(i).get() == field)
            return true;
    }
    return false;
}

bool IsValidFieldPointer_QMX(I_Database* db, I_Field* field)
{
    if (!db || !field)
        return false;
    const uint32_t count = db->get_TableCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        if (FieldExist(db->get_Table(i), field))
            return true;
    }
    return false;
}

bool IsValidFieldPointer_ZSQL(I_SqlDatabase* db, I_Field* field)
{
    if (!db || !field)
        return false;
    const uint32_t count = db->get_CursorCount();
    for (uint32_t i = 1; i <= count; ++i)
    {
        if (FieldExist(smart_ptr<I_Table>(db->get_Cursor(i)), field))
            return true;
    }
    return false;
}

bool IsValidFieldPointer(I_Field* field)
{
    if (!field)
        return false;
    const DatabaseManager* manager = DatabaseManager::get_DatabaseManager();
    for (uint32_t i = 1; i <= manager->get_DatabaseCount(); ++i)
    {
        I_Database* db = manager->get_Database(i);
        if (IsValidFieldPointer_QMX(db, field))
            return true;
        // For a plain database the cast gives null, which the called check answers with false, so
        // the loop moves on to the next database.
        if (IsValidFieldPointer_ZSQL(AsSqlDatabase(db), field))
            return true;
    }
    return false;
}

bool IsValidCursorPointer(I_Cursor* cursor)
{
    if (!cursor)
        return false;
    const DatabaseManager* manager = DatabaseManager::get_DatabaseManager();
    for (uint32_t i = 1; i <= manager->get_DatabaseCount(); ++i)
    {
        const I_SqlDatabase* db = AsSqlDatabase(manager->get_Database(i));
        // Here the loop calls the database itself, so the null that stands for a plain one must be
        // skipped first.
        if (!db)
            continue;
        const uint32_t count = db->get_CursorCount();
        for (uint32_t j = 1; j <= count; ++j)
        {
            if (db->get_Cursor(j) == cursor)
                return true;
        }
    }
    return false;
}

} // namespace zsql
} // namespace qmx
