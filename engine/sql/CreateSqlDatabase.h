// The engine's SQL entry points for a host: the factories of SQL databases, which
// run ZSQL text, and the registration of the host's server object.
#pragma once

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/Enumerations.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_DatabaseEx.h"

namespace qmx
{
namespace zsql
{

// A new SQL database of the storage type, finished (its catalogue in place), with
// the caller's reference; on its I_SqlDatabase or its I_DatabaseEx side. It has no
// location and is neither created nor open.
smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType storage);
smart_ptr<I_DatabaseEx> CreateSqlDatabaseEx(EStorageType storage);

// The server that the server-property statements address; not counted, so it must
// outlive its registration (register null before it goes).
void SetServer(I_Server* server);

} // namespace zsql
} // namespace qmx
