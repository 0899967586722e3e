// The XML dumps of a database and of one table, which the exchange layer above writes
// and reads: it registers its four functions when the library loads
// (exchange/dump/XmlDumpRegistration.cpp), and the database's Dump, LoadDump,
// DumpTable and LoadDumpTable call through them once they have opened the dump file.
// Each function works on the open file through the iterator it is given and leaves
// the file to its caller. The encoding is never null ("" for the default).
#pragma once

#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/storage/files/I_FileIterator.h"

namespace qmx
{

struct XmlDumpFunctions
{
    void (*dumpDatabase)(const smart_ptr<I_DatabaseEx>& database, const smart_ptr<I_FileIterator>& file, EDumpData data,
                         bool formatted, OS_Type lineEnds, const char* encoding) = nullptr;
    void (*loadDatabase)(const smart_ptr<I_DatabaseEx>& database, const smart_ptr<I_FileIterator>& file,
                         const char* encoding) = nullptr;
    void (*dumpTable)(const smart_ptr<I_TableEx>& table, const smart_ptr<I_FileIterator>& file, EDumpData data,
                      bool formatted, OS_Type lineEnds, const char* encoding) = nullptr;
    void (*loadTable)(const smart_ptr<I_TableEx>& table, const smart_ptr<I_FileIterator>& file,
                      const char* encoding) = nullptr;
};

// Kept from now on; a later registration replaces them.
void RegisterXmlDumps(const XmlDumpFunctions& functions);

// The registered functions; xInternalError ERR_INTERNAL_ERROR (0x99000) when none
// are registered.
const XmlDumpFunctions& RegisteredXmlDumps();

} // namespace qmx
