// The name rules of schema objects: whether a name is well formed, whether a name is
// still free among a table's fields or a database's tables, links, views, triggers
// and stored procedures (letter case ignored; tables and links share one name
// space), the choice of a free default name, the lookups of open databases and the
// lists of a database's permanent tables.
//
// Every check and chooser runs its look-ups with the warnings mode 0, so that the
// misses it expects log nothing, and restores the mode whatever happens.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/I_Database.h"
#include "base/object/I_Table.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "base/text/UChar.h"
#include "engine/interfaces/I_DatabaseEx.h"

namespace qmx
{

// True for 1 to 128 UTF-16 units whose first is a letter or '_'; the later units are
// not looked at (stored schemas hold such names: writers of text formats escape
// them). A null name is not well formed.
bool isWellFormedName(const UChar* name);

// The format version this engine writes: 608.
uint16_t GetCurrentVersion();

// The first open database whose name, cut before its first '.', equals `name`
// ignoring case; null when none does.
smart_ptr<I_Database> get_Database(const UChar* name);
// The database at the 1-based position among the open ones; null for 0 and beyond.
smart_ptr<I_Database> get_Database(uint32_t position);

// Throws xTableError ERR_TABLE_NAME_NOT_UNIQUE (0x70506) with the name when a table
// or a link of the database has that name. While the warnings mode is 1, a view of
// that name is reported as hiding the table ("Table name is unique but it will be
// hide by the view with name <name>"); that does not fail.
void CheckTableNameIsUnique(const smart_ptr<I_DatabaseEx>& database, const String& name);

// Throws xFieldError ERR_FIELD_NAME_NOT_UNIQUE (0x80501) with the name when the table
// has a field of that name.
void CheckFieldNameIsUnique(const smart_ptr<I_Table>& table, const String& name);

// Throws xLinkError ERR_LINK_NAME_NOT_UNIQUE (0x81501) with the name when a table
// or a link of the database has it.
void CheckLinkNameIsUnique(const smart_ptr<I_Database>& database, const String& name);

// Throws xViewError ERR_VIEW_NAME_NOT_UNIQUE (0x88502) with the name when a view has
// it. While the warnings mode is 1, a table of that name is reported as hidden by
// the view ("View name is unique but it hides the table with name <name>").
void CheckViewNameIsUnique(const smart_ptr<I_DatabaseEx>& database, const String& name);

// xTriggerError ERR_TRIGGER_NAME_NOT_UNIQUE (0x91502) and xStoredProcedureError
// ERR_SP_NAME_NOT_UNIQUE (0x92502), with the name, when a trigger (a stored
// procedure) of the database has it.
void CheckTriggerNameIsUnique(const smart_ptr<I_DatabaseEx>& database, const String& name);
void CheckStoredProcedureNameIsUnique(const smart_ptr<I_DatabaseEx>& database, const String& name);

// A name that no table or link of the database has: the prefix ("table_",
// "tmp_table_", "Link_", "_LNK_") followed by the decimal number, appended again
// until the name is free (5: table_5, table_55, table_555, ...).
String ChooseUniqueTableName(const smart_ptr<I_DatabaseEx>& database, int32_t number);
String ChooseUniqueTmpTableName(const smart_ptr<I_DatabaseEx>& database, int32_t number);
String ChooseUniqueLinkName(const smart_ptr<I_DatabaseEx>& database, int32_t number);
String ChooseUniqueTmpLinkName(const smart_ptr<I_DatabaseEx>& database, int32_t number);

// New arrays of the database's user tables (positions 1 to get_TableCount) whose
// storage reports kTblPermanent, and kTblPermanent or kTblSystem, in position order.
// Tables without a storage are not taken.
smart_ptr<TableExArray> GetPermanentTablesEx(const smart_ptr<I_DatabaseEx>& database);
smart_ptr<TableExArray> GetPermanentAndSystemTablesEx(const smart_ptr<I_DatabaseEx>& database);

} // namespace qmx
