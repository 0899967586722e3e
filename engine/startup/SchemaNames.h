// The name rules of schema objects: whether a name is well formed, whether a table
// already has a field of that name, and whether a database already has a table or a
// link of a name (tables and links share one name space).
#pragma once

#include "base/object/I_Database.h"
#include "base/object/I_Table.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_DatabaseEx;

// True for 1 to 128 UTF-16 units whose first is a letter or '_'; the later units are
// not looked at. A null name is not well formed.
bool isWellFormedName(const UChar* name);

// Throws xTableError ERR_TABLE_NAME_NOT_UNIQUE (0x70506) with the name when a table
// or a link of the database has that name (letter case ignored). The look-ups run
// with the warnings mode 0, and the mode is restored whatever happens.
void CheckTableNameIsUnique(const smart_ptr<I_DatabaseEx>& database, const String& name);

// Throws xFieldError ERR_FIELD_NAME_NOT_UNIQUE (0x80501) with the name when the table
// has a field of that name (letter case ignored). The look-up runs with the warnings
// mode 0, and the mode is restored whatever happens.
void CheckFieldNameIsUnique(const smart_ptr<I_Table>& table, const String& name);

// Throws xLinkError ERR_LINK_NAME_NOT_UNIQUE (0x81501) with the name when a table
// or a link of the database has it (letter case ignored). The look-ups run with the
// warnings mode 0, and the mode is restored whatever happens.
void CheckLinkNameIsUnique(const smart_ptr<I_Database>& database, const String& name);

} // namespace qmx
