// The engine's table import and export: tables and SQL cursors hand their Import
// and Export calls here with themselves as the table. The format kind picks the
// importer or exporter from the registries (ExchangeRegistry.h); the work runs as
// a task on the caller's thread.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Location;
class I_PropertyContainer;
class I_Table;

// Writes every record of the table into a new file at the location and returns the
// table's record count. A file that exists at the location is refused untouched, as
// a dump refuses it, with xOSFileError EEXIST naming the file (CreateNewFile). A
// null table throws ERR_INTERNAL_INVALID_PARAMETER (0x99513); a kind without an
// exporter throws ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT (0xA501) with the kind in
// decimal, and leaves the new empty file. Errors of the file and of the exporter
// pass through, after the file is closed.
uint32_t Export(uint32_t kind, smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                smart_ptr<const I_PropertyContainer> properties);

// Reads records from the file at the location into the table, at most `limit`
// (0: no limit), and returns the number of records added. Values and records that
// cannot be imported are logged and skipped. A null table throws 0x99513; a kind
// without an importer 0xA501. Errors while the file is opened pass through; an
// error of the file later ends the import and the records added so far stay.
uint32_t Import(uint32_t kind, smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                smart_ptr<const I_PropertyContainer> properties, uint32_t limit);

// Counts the columns of the file's first line into *columnCount (when not null).
// A kind without an importer throws 0xA501.
void ImportAnalyse(uint32_t kind, smart_ptr<I_Location> location, smart_ptr<const I_PropertyContainer> properties,
                   uint32_t* columnCount);

} // namespace qmx
