// The database factories: a new plain database for a storage type, made and
// finished (its catalogue in place), without a location, neither created nor open.
// Both answer the same object, holding the caller's reference.
#pragma once

#include "base/object/Enumerations.h"
#include "base/object/I_Database.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_DatabaseEx.h"

namespace qmx
{

// kStorage_Default makes a disk database; every other value is passed on.
smart_ptr<I_DatabaseEx> CreateDatabaseEx(EStorageType storage);
smart_ptr<I_Database> CreateDatabase(EStorageType storage);

} // namespace qmx
