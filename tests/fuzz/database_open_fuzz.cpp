// A whole database as it is opened from disk: the header, the volume and its
// segment map, the catalogue's system tables read into the schema (tables, fields,
// indexes, links, views, procedures, triggers, stored properties), the field
// storages and bit files, then every record read. Refusing the file is the normal
// outcome; opening it must end without a crash, a sanitizer report or a huge
// allocation, and a database that opened closes again.
//
// Input layout: the one file of a database whose parts all share the description
// file (mode 1).
#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/text/DbFileNames.h"
#include "tests/fuzz/FuzzDatabases.h"
#include "tests/fuzz/FuzzStorage.h"

namespace
{

void OpenDatabase(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    qmx::SetDefaultExtentions();
    const qmx::fuzz::CacheScope caches;
    const qmx::fuzz::ScratchFolder folder;
    const std::string path = folder.PathOf("fuzz.zdb");
    qmx::fuzz::WriteFile(path, data, size);
    const qmx::smart_ptr<qmx::zsql::SqlDatabase> database = qmx::fuzz::NewSqlDatabase(qmx::kStorage_Disk);
    try
    {
        database->put_Location(qmx::smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation(path.c_str())));
        database->Open();
        qmx::fuzz::ReadEveryRecord(*database);
    }
    catch (const qmx::xException&)
    {
    }
    qmx::fuzz::CloseQuietly(database.get());
}

std::vector<qmx::fuzz::Bytes> Seeds()
{
    qmx::fuzz::InitializeEngine();
    return {qmx::fuzz::SampleDatabaseImage(false), qmx::fuzz::SampleDatabaseImage(true)};
}

} // namespace

ZK_FUZZ_HARNESS(database_open, OpenDatabase, Seeds)
