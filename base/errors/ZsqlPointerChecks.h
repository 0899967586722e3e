// Whether a field or cursor pointer that a host hands back still belongs to a
// database registered in the DatabaseManager: the SQL counterparts of the plain
// pointer checks of base/loader/PointerChecks.h.
//
// The databases are walked in list order and asked for each of their tables or
// open cursors in turn (on a remote database, one remote call each). A database is
// taken as an SQL database only when it really is one (a checked cast), never
// assumed. The checks never throw for a pointer that is not found; exceptions of
// the databases' own getters pass through. A null pointer is never valid.
#pragma once

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Database;
class I_Field;
class I_Table;

namespace zsql
{

class I_Cursor;
class I_SqlDatabase;

// True when one of the table's fields (1 to get_FieldCount) is that very pointer.
bool FieldExist(smart_ptr<I_Table> table, I_Field* field);

// True when the field belongs to one of the database's tables.
bool IsValidFieldPointer_QMX(I_Database* db, I_Field* field);

// True when the field belongs to one of the database's open cursors.
bool IsValidFieldPointer_ZSQL(I_SqlDatabase* db, I_Field* field);

// True when the field belongs to a table of a registered database or, for an SQL
// database, to one of its open cursors.
bool IsValidFieldPointer(I_Field* field);

// True when the cursor is open on a registered SQL database.
bool IsValidCursorPointer(I_Cursor* cursor);

} // namespace zsql
} // namespace qmx
