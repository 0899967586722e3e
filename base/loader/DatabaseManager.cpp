#include "base/loader/DatabaseManager.h"

#include "base/object/I_Database.h"
#include "base/text/String.h"

namespace qmx
{

DatabaseManager::DatabaseManager() : mDatabases(new ArrayOfPtrs<I_Database*>(0, false)) {}

DatabaseManager* DatabaseManager::get_DatabaseManager()
{
    // The first call makes it, once, whichever thread comes first.
    static DatabaseManager* const instance = new DatabaseManager();
    return instance;
}

uint32_t DatabaseManager::RegisterDatabase(I_Database* db)
{
    const std::lock_guard<std::recursive_mutex> guard(mLock);
    if (!db)
        return 0;
    if (const uint32_t position = mDatabases->FindIndex(db))
        return position;
    mDatabases->AddItem(db);
    return mDatabases->get_Count();
}

void DatabaseManager::UnRegisterDatabase(I_Database* db)
{
    const std::lock_guard<std::recursive_mutex> guard(mLock);
    mDatabases->RemoveItemAt(FindIndex(db));
}

uint32_t DatabaseManager::FindIndex(I_Database* db) const
{
    const std::lock_guard<std::recursive_mutex> guard(mLock);
    return db ? mDatabases->FindIndex(db) : 0;
}

uint32_t DatabaseManager::get_DatabaseCount() const
{
    const std::lock_guard<std::recursive_mutex> guard(mLock);
    return mDatabases->get_Count();
}

I_Database* DatabaseManager::get_Database(uint32_t position) const
{
    const std::lock_guard<std::recursive_mutex> guard(mLock);
    if (position == 0 || position > mDatabases->get_Count())
        return nullptr;
    return mDatabases->get_ItemAt(position);
}

I_Database* DatabaseManager::get_Database(const UChar* name) const
{
    const std::lock_guard<std::recursive_mutex> guard(mLock);
    if (!name)
        return nullptr;
    for (uint32_t i = 1; i <= mDatabases->get_Count(); ++i)
    {
        I_Database* db = mDatabases->get_ItemAt(i);
        String base(db->get_Name());
        const int32_t point = base.find(u'.');
        if (point >= 0)
            base.truncate(point);
        if (base.caseCompare(name, -1, 0) == 0)
            return db;
    }
    return nullptr;
}

I_Database* DatabaseManager::get_MasterDb() const
{
    const std::lock_guard<std::recursive_mutex> guard(mLock);
    for (uint32_t i = 1; i <= mDatabases->get_Count(); ++i)
    {
        I_Database* db = mDatabases->get_ItemAt(i);
        if (db->get_Name() == "master.zdb")
            return db;
    }
    return nullptr;
}

void DatabaseManager::Destroy_Databases(bool remote) noexcept
{
    // Closing a database unregisters it, so the walk goes over a copy of the list
    // as it is now, not over positions in the shrinking list. The lock is not held
    // across a Close: a remote one waits for its server, which may be this
    // process's own engine making and dropping databases of its own.
    std::unique_lock<std::recursive_mutex> guard(mLock);
    const ArrayOfPtrs<I_Database*> snapshot(*mDatabases);
    guard.unlock();
    for (uint32_t i = 1; i <= snapshot.get_Count(); ++i)
    {
        I_Database* db = snapshot.get_ItemAt(i);
        if (FindIndex(db) == 0)
            continue;
        try
        {
            if (db->get_IsRemote() == remote && db->get_IsOpen())
                db->Close();
        }
        catch (...)
        {
            // Shut-down goes on with the next database; a failed close leaves
            // nothing that a caller could repair.
        }
        UnRegisterDatabase(db);
    }
}

} // namespace qmx
