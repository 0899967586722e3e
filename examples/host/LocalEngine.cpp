/*
 * Starts and stops the engine in this process and hands out shop databases that run on it.
 * StartEngine has to succeed before a database is asked for. NewShopDatabase does the shared
 * set-up, to which CreateShopDatabase and OpenShopDatabase each add the call that makes the
 * database usable.
 */
#include "examples/host/LocalEngine.h"

#include <stdexcept>

#include "base/loader/Loader.h"
#include "base/object/I_Database.h"
#include "engine/sql/CreateSqlDatabase.h"
#include "engine/startup/ZelkovaInit.h"
#include "examples/host/HostSql.h"
#include "examples/host/Shop.h"

namespace zk_host
{
namespace
{

// The main page cache the engine starts with.
constexpr uint32_t kCacheBytes = 16u * 1024u * 1024u;

} // namespace

void StartEngine(const char* componentsFolder)
{
    // The folder is kept as a location, which needs the engine's strings: bind first.
    qmx::Init_ZelkovaDlls(false);
    qmx::Zelkova_SetZComponents(componentsFolder);
    // A return of 0 means failure; it becomes an exception so that no caller goes on without an
    // engine.
    if (qmx::ZelkovaInit(kCacheBytes) == 0)
        throw std::runtime_error("the engine did not start");
}

void StopEngine()
{
    qmx::ZelkovaShutDown();
}

qmx::smart_ptr<qmx::zsql::I_SqlDatabase> NewShopDatabase(qmx::EStorageType storage, const std::string& path)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = qmx::zsql::CreateSqlDatabase(storage);
    const qmx::smart_ptr<qmx::I_Database> base = database->get_BaseDatabase();
    // The location and date format are set here, ahead of Create or Open, which work on the files
    // the location names.
    base->put_Location(DiskLocation(path));
    PutShopDateFormat(*base);
    return database;
}

qmx::smart_ptr<qmx::zsql::I_SqlDatabase> CreateShopDatabase(qmx::EStorageType storage, const std::string& path)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = NewShopDatabase(storage, path);
    database->get_BaseDatabase()->Create();
    return database;
}

qmx::smart_ptr<qmx::zsql::I_SqlDatabase> OpenShopDatabase(const std::string& path)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = NewShopDatabase(qmx::kStorage_Disk, path);
    database->get_BaseDatabase()->Open();
    return database;
}

} // namespace zk_host
