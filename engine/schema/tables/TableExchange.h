// The import and export of a table's records, which the exchange layer above does:
// it registers its two functions when the library loads (exchange/ImportExport.cpp),
// and Table::Import and Table::Export call through them.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Location;
class I_PropertyContainer;
class I_Table;

using TableExportFunction = uint32_t (*)(uint32_t kind, smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                                         smart_ptr<const I_PropertyContainer> properties);
using TableImportFunction = uint32_t (*)(uint32_t kind, smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                                         smart_ptr<const I_PropertyContainer> properties, uint32_t limit);

// Kept from now on; a later registration replaces them.
void RegisterTableExchange(TableExportFunction exportTable, TableImportFunction importTable);

// The registered functions' answers; xInternalError ERR_INTERNAL_ERROR (0x99000) when
// none is registered.
uint32_t ExportTable(uint32_t kind, smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                     smart_ptr<const I_PropertyContainer> properties);
uint32_t ImportTable(uint32_t kind, smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                     smart_ptr<const I_PropertyContainer> properties, uint32_t limit);

} // namespace qmx
