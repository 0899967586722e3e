#include "base/loader/PointerChecks.h"

#include <cstdint>

#include "base/loader/DatabaseManager.h"
#include "base/object/I_Database.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"

namespace qmx
{

namespace
{

// True when some registered database answers `object` at a position from 1 to its
// count. A null object is never matched: a database may answer null for a position
// it cannot give.
template <class T>
bool IsListedBySomeDatabase(const T* object, uint32_t (I_Database::*count)() const,
                            smart_ptr<T> (I_Database::*get)(uint32_t) const)
{
    if (!object)
        return false;
    const DatabaseManager* manager = DatabaseManager::get_DatabaseManager();
    for (uint32_t i = 1; i <= manager->get_DatabaseCount(); ++i)
    {
        const I_Database* db = manager->get_Database(i);
        const uint32_t n = (db->*count)();
        for (uint32_t j = 1; j <= n; ++j)
        {
            if ((db->*get)(j).get() == object)
                return true;
        }
    }
    return false;
}

} // namespace

bool IsValidDbPointer(I_Database* db)
{
    return DatabaseManager::get_DatabaseManager()->FindIndex(db) != 0;
}

bool IsValidTablePointer(I_Table* table)
{
    return IsListedBySomeDatabase<I_Table>(table, &I_Database::get_TableCount, &I_Database::get_Table);
}

bool IsValidLinkPointer(I_Link* link)
{
    return IsListedBySomeDatabase<I_Link>(link, &I_Database::get_LinkCount, &I_Database::get_Link);
}

bool IsValidIndexStylePointer(I_IndexStyle* style)
{
    return IsListedBySomeDatabase<I_IndexStyle>(style, &I_Database::get_IndexStyleCount,
                                                &I_Database::get_IndexStyle_ByIndex);
}

} // namespace qmx
