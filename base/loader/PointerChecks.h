// Whether a pointer that a host hands back still names a live object of a database
// registered in the DatabaseManager, local or remote.
//
// The table, link and index-style checks ask every registered database for each of
// its objects in turn (on a remote database, one remote call each) and compare the
// interface pointers. They never throw for a pointer that is not found; exceptions
// of the databases' own getters pass through. A null pointer is never valid.
#pragma once

namespace qmx
{

class I_Database;
class I_IndexStyle;
class I_Link;
class I_Table;

bool IsValidDbPointer(I_Database* db);
bool IsValidTablePointer(I_Table* table);
bool IsValidLinkPointer(I_Link* link);
bool IsValidIndexStylePointer(I_IndexStyle* style);

} // namespace qmx
