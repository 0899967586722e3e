/*
 * Wraps the dump writer and the dump loader as named tasks.
 */
#include "engine/sql/dump/Task_SqlDump.h"

#include "engine/sql/dump/Dumper_SQL.h"
#include "engine/sql/dump/Loader_SQL.h"

namespace qmx
{
namespace zsql
{

Task_SqlDumper::Task_SqlDumper(const smart_ptr<Dumper_SQL>& dumper) : Task(String("SQL Dumper")), mDumper(dumper) {}

Task_SqlDumper::~Task_SqlDumper() = default;

void Task_SqlDumper::Run()
{
    mDumper->Dump();
}

Task_SqlLoader::Task_SqlLoader(const smart_ptr<Loader_SQL>& loader) : Task(String("SQL Loader")), mLoader(loader) {}

Task_SqlLoader::~Task_SqlLoader() = default;

void Task_SqlLoader::Run()
{
    // The returned count is dropped; the loader's own counters keep it, and failed commands show
    // only there and in the log.
    mLoader->Load();
}

} // namespace zsql
} // namespace qmx
