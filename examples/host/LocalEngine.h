// The host's side of the engine in its own process: starting and stopping it and
// the shop database on disk or in memory. Only a host that links the engine uses
// this; a host of a server goes through RemoteHost instead.
#pragma once

#include <string>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/Enumerations.h"
#include "base/object/smart_ptr.h"

namespace zk_host
{

// Points the engine at its components folder (message texts and ICU data) and
// starts it, which binds its string services. Throws std::runtime_error when it
// does not start.
void StartEngine(const char* componentsFolder);
// Closes what is still open and stops the engine.
void StopEngine();

// A new SQL database of the storage type over the path, with the shop's date
// format, neither created nor opened.
qmx::smart_ptr<qmx::zsql::I_SqlDatabase> NewShopDatabase(qmx::EStorageType storage, const std::string& path);
// A new SQL database of the storage type named by the path (a RAM database keeps
// no files), with the shop's date format, and created; or the disk database at
// the path, opened with that date format.
qmx::smart_ptr<qmx::zsql::I_SqlDatabase> CreateShopDatabase(qmx::EStorageType storage, const std::string& path);
qmx::smart_ptr<qmx::zsql::I_SqlDatabase> OpenShopDatabase(const std::string& path);

} // namespace zk_host
