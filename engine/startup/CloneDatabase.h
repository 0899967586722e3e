// Copies of a whole database: its schema into an empty database and, on request, its
// records with their links. Everything goes through the target's public operations
// (CreateTable, CreateFieldEx, CreateLink, CreateView, CreateStoredProcedure,
// CreateTrigger, AddRecord), so the target builds its own files, indexes and schema
// entries and its record ids are its own. Stored record ids (ObjectPtr values, pairs
// of binary links, values of links on an identity key) are carried over through the
// temporary key and pointer fields of TmpFields.h and translated after the records
// are in.
//
// The target's objects are found by name (tables, fields, links, views), never by
// position, so a schema whose lists are ordered differently in the target still gets
// each value into its own field and each pair into its own link.
//
// Failures: a field, value or link that cannot be copied stops the clone with its
// error (nothing is skipped silently). On every way out the temporary fields are
// dropped again and the databases the clone opened are closed; a database that a
// clone to a location made is thrown out again when the clone fails.
#pragma once

#include <cstdint>

#include "base/io/I_Location.h"
#include "base/object/Enumerations.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/TmpFields.h"

namespace qmx
{

// The maker of the database objects that clones are made of. It is defined beside
// the SQL database factory, which it starts out as, so that clones are SQL databases.
using DatabaseExFactory = smart_ptr<I_DatabaseEx> (*)(EStorageType storage);
extern DatabaseExFactory pCreateDatabaseExFactory;

// Nothing when either is null. Opens each one that is not open, runs the clone and
// closes again what it opened.
void CloneDB(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target, bool copyData);
// A new database at `location` (Create_ClonedDb_), cloned into and closed. Nothing
// when either is null.
void CloneDB(smart_ptr<I_DatabaseEx> source, smart_ptr<I_Location> location, bool copyData);
// The database at `source` opened (unless that database is open already under this
// object) and cloned into a new database at `target`; both are closed at the end.
void CloneDB(smart_ptr<I_Location> source, smart_ptr<I_Location> target, bool copyData);

// A new database at `location`, made through pCreateDatabaseExFactory with the
// source's segment size, mode and storage encoding (an encoding whose name ends in
// "BE" is not taken: the new database keeps its default), then created and put under
// the source's data and structure ciphers when the source is encrypted, so that the
// copy opens with the same keys and no record reaches its files in plain. Refused
// before anything is made or deleted, each with the path: a location that names no
// file (an empty path, or one ending in a folder delimiter) with xDBError
// ERR_DB_LOCATION (0x51501); one in a folder that does not exist with xOSFileError
// ERR_OS_FILE_NOT_FOUND (0x59502); one where a file of the new database (the
// description file, or a data, BLOB or index file of the source's mode) exists
// already with xDBError ERR_DATABASE_ALREADY_EXISTS (0x51506) from its Create.
smart_ptr<I_DatabaseEx> Create_ClonedDb_(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_Location>& location);

// The whole clone between two open databases. A target that has a table already is
// refused, unchanged: xDBError ERR_DATABASE_ALREADY_EXISTS (0x51506) with its name.
// The triggers come last, so that none fires while records are copied; they are
// copied also when copying the records failed, before that error is passed on.
// `sourceWasOpen` and `targetWasOpen` false close that database at the end.
void ClonedDb_(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target, bool copyData,
               bool sourceWasOpen, bool targetWasOpen);

// The steps of ClonedDb_, each from the source into the target.
// Schema version, date format, date and time separators, century bound, locale
// settings and custom properties of the database.
void CloneDbProperties(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target);
// Each index style by name (not temporary), with its properties and custom ones.
void CloneIndexStyles(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target);
// The permanent and system tables (storage type default, storage kind 1) with their
// locale settings and custom properties, then the fields and primary keys of each.
void CloneTables(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target);
// Name and text of each view, without column names or query tree.
void CloneViews(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target);
// Binary links and links on values (one or several field pairs) under their names;
// ObjectPtr fields came with their tables. With `copyData` the temporary fields that
// carry record ids are made. A link of any other kind: xLinkError
// ERR_INTERNAL_INVALID_PARAMETER (0x99513) from the target's CreateLink.
void Clone_Links(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target, bool copyData);
// Name and text of each stored procedure, without query tree.
void CloneStoredProcedures(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target);
// Every record of every permanent and system table, in record order, index upkeep off
// while a table fills.
void LoadData(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target);
// Each field of the target that has a temporary pointer field gets the record ids of
// the copy (Clone_PTR_).
void Clone_All_PTRs(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target);
// The pairs of each binary link into the target's link of the same name.
void LoadData_BinaryLink(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target);
// The temporary key and pointer fields out of every table of the target.
void Drop_TMPFields_(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target);
// Each trigger on the target table or view of the same name.
void CloneTriggers(const smart_ptr<I_DatabaseEx>& source, const smart_ptr<I_DatabaseEx>& target);

// The primary keys of the source table, each over the target field named like the
// key's first field, with the key's name, level and temporary flag.
void CloneConstraints(const smart_ptr<I_TableEx>& source, const smart_ptr<I_TableEx>& target);
// The source field's index style, when it has one, on the target field.
void CloneFieldIndexStyle_(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_FieldEx>& target);

} // namespace qmx
