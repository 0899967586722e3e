// The dump entry points of the database: the dump file is opened here, the XML is
// written and read by the exchange layer through DatabaseDumps.h.
#include <string>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/File_Posix.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "engine/database/DatabaseDumps.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/storage/files/MakeNewFileIterator.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrDumpFormat = 0xA502;          // ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT
constexpr uint32_t kErrInvalidParameter = 0x99513;   // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint8_t kXmlDumpKind = 2;
constexpr uint32_t kIteratorKind = 1;

// A plain database writes and reads XML only: kind 1 (SQL) reaches it only from a
// database that cannot run SQL, so it is refused like every other kind.
void CheckXmlKind(uint8_t kind)
{
    if (kind != kXmlDumpKind)
        throw xFeatureError(kErrDumpFormat, std::to_string(kind).c_str());
}

const char* NonNull(const char* encoding)
{
    return encoding ? encoding : "";
}

// The dump file, open; with `create` made new, refusing a file that exists (File's
// own Create would remove it first).
smart_ptr<I_File> OpenDumpFile(const smart_ptr<I_Location>& location, bool create)
{
    if (create)
        return CreateNewFile(location);
    const smart_ptr<I_File> file(new File_Posix);
    file->put_Location(location);
    file->Open();
    return file;
}

// Runs `work` over an iterator of the open file and closes the file on every way out;
// the iterator is flushed only when the work succeeded.
template <class Work> void WithFile(const smart_ptr<I_File>& file, Work work)
{
    try
    {
        const smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(file, kIteratorKind);
        work(iterator);
        iterator->Flush();
    }
    catch (...)
    {
        try
        {
            file->Close();
        }
        catch (...)
        {
            // The first failure is the one reported.
        }
        throw;
    }
    file->Close();
}

} // namespace

void Database_imp::RefuseNullArgument(const I_Unknown* argument, const char* what)
{
    if (!argument)
        throw xInternalError(kErrInvalidParameter, what);
}

void Database_imp::Dump(smart_ptr<I_Location> target, uint8_t kind, EDumpData data, bool formatted, OS_Type lineEnds,
                        const char* encoding)
{
    CheckXmlKind(kind);
    RefuseNullArgument(target.get(), "Dump: location");
    RefuseUnlessOpen();
    const XmlDumpFunctions& dumps = RegisteredXmlDumps();
    const smart_ptr<I_DatabaseEx> self = AsDatabaseEx();
    WithFile(OpenDumpFile(target, true), [&](const smart_ptr<I_FileIterator>& file)
             { dumps.dumpDatabase(self, file, data, formatted, lineEnds, NonNull(encoding)); });
}

void Database_imp::LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> database, uint8_t kind,
                            const char* encoding)
{
    CheckXmlKind(kind);
    RefuseNullArgument(dump.get(), "LoadDump: dump location");
    const XmlDumpFunctions& dumps = RegisteredXmlDumps();
    if (!get_Location())
        put_Location(database);
    const smart_ptr<I_DatabaseEx> self = AsDatabaseEx();
    WithFile(OpenDumpFile(dump, false),
             [&](const smart_ptr<I_FileIterator>& file) { dumps.loadDatabase(self, file, NonNull(encoding)); });
    if (get_IsOpen())
        Flush();
}

void Database_imp::DumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> target, uint8_t kind, EDumpData data,
                             bool formatted, OS_Type lineEnds, const char* encoding)
{
    CheckXmlKind(kind);
    RefuseNullArgument(table.get(), "DumpTable: table");
    RefuseNullArgument(target.get(), "DumpTable: location");
    RefuseUnlessOpen();
    const XmlDumpFunctions& dumps = RegisteredXmlDumps();
    WithFile(OpenDumpFile(target, true), [&](const smart_ptr<I_FileIterator>& file)
             { dumps.dumpTable(table, file, data, formatted, lineEnds, NonNull(encoding)); });
}

void Database_imp::LoadDumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> dump, uint8_t kind,
                                 const char* encoding)
{
    CheckXmlKind(kind);
    RefuseNullArgument(table.get(), "LoadDumpTable: table");
    RefuseNullArgument(dump.get(), "LoadDumpTable: dump location");
    const XmlDumpFunctions& dumps = RegisteredXmlDumps();
    WithFile(OpenDumpFile(dump, false),
             [&](const smart_ptr<I_FileIterator>& file) { dumps.loadTable(table, file, NonNull(encoding)); });
}

void Database_imp::DumpEmbeddedFiles(smart_ptr<I_OStream> stream)
{
    if (const smart_ptr<I_DatabaseStorage> storage = get_Storage())
        storage->DumpEmbeddedFiles(stream);
}

} // namespace qmx
