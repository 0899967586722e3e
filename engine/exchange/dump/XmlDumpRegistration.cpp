// The database's dump entry points, below this layer, reach the XML dumpers through
// these four functions, registered when the library loads.
#include "engine/database/DatabaseDumps.h"
#include "engine/exchange/dump/Dumpable_XML_Database.h"
#include "engine/exchange/dump/Dumpable_XML_Table.h"
#include "engine/exchange/dump/Dumper_XML_Database.h"
#include "engine/exchange/dump/Dumper_XML_Table.h"

namespace qmx
{

namespace
{

// Wraps the database in an element handler and writes it through a dumper made for this one call.
// Both are held by smart pointers here, so they are released even when the dump throws.
void DumpDatabase(const smart_ptr<I_DatabaseEx>& database, const smart_ptr<I_FileIterator>& file, EDumpData data,
                  bool formatted, OS_Type lineEnds, const char* encoding)
{
    const smart_ptr<Dumpable_XML_Database> handler(new Dumpable_XML_Database(database));
    const smart_ptr<Dumper_XML_Database> dumper(
        new Dumper_XML_Database(file, data, formatted, lineEnds, String(encoding)));
    dumper->DoDump(smart_ptr<I_Dumpable>(handler.get()));
}

// The handler is declared before the dumper and is therefore destroyed after it. A load can leave
// the handler on the dumper's stack, and this order keeps it alive until the dumper has gone.
void LoadDatabase(const smart_ptr<I_DatabaseEx>& database, const smart_ptr<I_FileIterator>& file, const char* encoding)
{
    const smart_ptr<Dumpable_XML_Database> handler(new Dumpable_XML_Database(database));
    const smart_ptr<Dumper_XML_Database> dumper(new Dumper_XML_Database(file, String(encoding)));
    dumper->LoadDump(smart_ptr<I_Dumpable>(handler.get()));
}

// The handler has to be a Dumpable_XML_Table, since the dumper's DoDump throws for another type.
// The encoding is passed on as a plain pointer because the table dumper itself turns null into the
// empty name.
void DumpTable(const smart_ptr<I_TableEx>& table, const smart_ptr<I_FileIterator>& file, EDumpData data, bool formatted,
               OS_Type lineEnds, const char* encoding)
{
    const smart_ptr<Dumpable_XML_Table> handler(new Dumpable_XML_Table(table));
    const smart_ptr<Dumper_XML_Table> dumper(new Dumper_XML_Table(file, data, formatted, lineEnds, encoding));
    dumper->DoDump(smart_ptr<I_Dumpable>(handler.get()));
}

// Follows the same declaration order as LoadDatabase, for the same reason.
void LoadTable(const smart_ptr<I_TableEx>& table, const smart_ptr<I_FileIterator>& file, const char* encoding)
{
    const smart_ptr<Dumpable_XML_Table> handler(new Dumpable_XML_Table(table));
    const smart_ptr<Dumper_XML_Table> dumper(new Dumper_XML_Table(file, encoding));
    dumper->LoadDump(smart_ptr<I_Dumpable>(handler.get()));
}

// The constructor does the whole work: it fills the table of four functions and registers it.
struct XmlDumpRegistration
{
    XmlDumpRegistration()
    {
        XmlDumpFunctions functions;
        functions.dumpDatabase = &DumpDatabase;
        functions.loadDatabase = &LoadDatabase;
        functions.dumpTable = &DumpTable;
        functions.loadTable = &LoadTable;
        RegisterXmlDumps(functions);
    }
};

// Constructing this object runs the registration, and nothing reads it later. The order of such
// initialisation across source files is not fixed, so the constructor of another global must not
// count on the functions being registered.
const XmlDumpRegistration gXmlDumpRegistration;

} // namespace

} // namespace qmx
