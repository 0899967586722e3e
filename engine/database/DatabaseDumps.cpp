#include "engine/database/DatabaseDumps.h"

#include "base/errors/xException.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000; // ERR_INTERNAL_ERROR

// Constant-initialised, so that a registration while the library loads finds it ready.
XmlDumpFunctions gXmlDumps;

} // namespace

void RegisterXmlDumps(const XmlDumpFunctions& functions)
{
    gXmlDumps = functions;
}

const XmlDumpFunctions& RegisteredXmlDumps()
{
    if (!gXmlDumps.dumpDatabase || !gXmlDumps.loadDatabase || !gXmlDumps.dumpTable || !gXmlDumps.loadTable)
        throw xInternalError(kErrInternalError, "XML dump (the exchange layer registered none)");
    return gXmlDumps;
}

} // namespace qmx
