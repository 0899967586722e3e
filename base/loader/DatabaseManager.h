// The process-wide list of open databases of both libraries, local and remote.
//
// The list holds plain pointers and takes no reference: a database registers itself
// when it is created or opened and must unregister itself when it is closed and,
// in any case, in its destructor, or the list keeps a dangling pointer. Positions
// are 1-based. Used from one thread at a time; no lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_Database;

class DatabaseManager
{
public:
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    // Made on first use, never destroyed.
    static DatabaseManager* get_DatabaseManager();

    // The database's position; a database already listed keeps its place. A null
    // pointer is not listed and answers 0.
    uint32_t RegisterDatabase(I_Database* db);
    // Later databases move down one place; an unlisted database changes nothing.
    void UnRegisterDatabase(I_Database* db);
    // 0 when not listed.
    uint32_t FindIndex(I_Database* db) const;
    uint32_t get_DatabaseCount() const;

    // The answers carry no reference. Null for position 0 or beyond the count.
    I_Database* get_Database(uint32_t position) const;
    // The first database whose name, cut before its first '.', equals `name` ignoring
    // case ("SHOP" finds "shop.zdb"); null when none does or `name` is null.
    I_Database* get_Database(const UChar* name) const;
    // The first database named exactly "master.zdb".
    I_Database* get_MasterDb() const;

    // Visits each database listed when the call begins, once, in list order: closes
    // it when get_IsRemote equals `remote` and it is open, then unregisters it,
    // closed or not. A database that an earlier Close took off the list is passed
    // over, as its pointer may no longer be valid. Exceptions of the databases are
    // swallowed: this runs at shut-down, where nothing could handle them.
    void Destroy_Databases(bool remote) noexcept;

private:
    DatabaseManager();

    // Recursive: the Close that Destroy_Databases calls unregisters the database.
    mutable std::recursive_mutex mLock;
    smart_ptr<ArrayOfPtrs<I_Database*>> mDatabases;
};

} // namespace qmx
