// The message texts of the two error tables, read from XML resource files under the
// components folder at start-up and freed at shut-down. Without the files the
// tables keep null messages.
//
// Resource format: XML that declares its own encoding; element names are compared
// exactly:
//
//   ELEMENT   ROLE
//   GROUP     grouping only
//   SQLCLASS  grouping only
//   SQLSTATE  selects the row: its first attribute's value, whatever its name, read
//             as hexadecimal (a 0x prefix allowed); an unknown code selects none
//   MESSAGE   its character data becomes the message of the selected row; text after
//             a child element is not collected
//   other     ignored; it stops the collection of message text
//
// A row stays selected until the next SQLSTATE; a later MESSAGE for a row replaces
// the earlier one.
#pragma once

#include <cstdint>

#include "base/text/UChar.h"

namespace qmx
{

struct ErrorEntry;
class String;

// Finds the row of a code in one table, or null.
using ErrorEntryFinder = ErrorEntry* (*)(uint32_t code);

// Loads "kernel_errors.xml" into the main table, then "sql_errors.xml" into the SQL
// table, both from `folder` (relative to the components folder, ending in '/'; null
// or empty: "zresources/english/"). Never throws: a failure ends the loading, so a
// failed engine file also leaves the SQL file unread, and the messages stored
// before the failure stay.
void LoadErrorResource(const UChar* folder);

// Reads one file at `path` relative to the components folder into the rows that
// `finder` gives; nothing without a components folder. Throws what opening the
// file throws, xOSFileError ERR_OS_FILE_NOT_FOUND (0x59502) when the folder has no
// child location for the path, xInsufficientError ERR_INSUFFICIENT_MEMORY (0x53502)
// when no parser can be made, and xExternalError with the parser's error number
// and "<text>, line: L, position C" for a document it refuses.
void LoadErrorResourceFile(const String& path, ErrorEntryFinder finder);

// Frees every message of both tables and sets it to null.
void FreeErrorResource();

} // namespace qmx
