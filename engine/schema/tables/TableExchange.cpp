/*
 * Passes table export and import on to two functions registered at run time, so the code here
 * needs no knowledge of who does the work. Registration has to come first: until then a call
 * throws instead of jumping through a null pointer. The two pointers are the only state, and one
 * pair serves every table.
 */
#include "engine/schema/tables/TableExchange.h"

#include <utility>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Table.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000; // ERR_INTERNAL_ERROR

// Constant-initialised, so that a registration while the library loads finds them ready.
TableExportFunction gExport = nullptr;
TableImportFunction gImport = nullptr;

} // namespace

void RegisterTableExchange(TableExportFunction exportTable, TableImportFunction importTable)
{
    // Both are overwritten together, so passing null for one makes the matching call throw again.
    gExport = exportTable;
    gImport = importTable;
}

uint32_t ExportTable(uint32_t kind, smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                     smart_ptr<const I_PropertyContainer> properties)
{
    if (!gExport)
        throw xInternalError(kErrInternalError, "ExportTable (the exchange layer registered no export)");
    return gExport(kind, std::move(table), std::move(location), std::move(properties));
}

uint32_t ImportTable(uint32_t kind, smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                     smart_ptr<const I_PropertyContainer> properties, uint32_t limit)
{
    if (!gImport)
        throw xInternalError(kErrInternalError, "ImportTable (the exchange layer registered no import)");
    return gImport(kind, std::move(table), std::move(location), std::move(properties), limit);
}

} // namespace qmx
