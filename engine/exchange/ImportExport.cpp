/*
 * Connects a format kind, a table and a location to the task that does the work. Export creates
 * the file first, then an iterator on the file, an exporter on the iterator and a task on the
 * exporter; after the run the iterator is flushed before the file is closed. Import and
 * ImportAnalyse make their importers in the same way, one with a table to fill and one without. A
 * static object registers Export and Import while the program's globals are initialized.
 */
#include "engine/exchange/ImportExport.h"

#include <string>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_File.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Table.h"
#include "base/sets/Set.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/exchange/ExchangeRegistry.h"
#include "engine/exchange/ExchangeTasks.h"
#include "engine/exchange/I_Exporter.h"
#include "engine/exchange/I_Importer.h"
#include "engine/schema/tables/TableExchange.h"
#include "engine/storage/files/I_FileIterator.h"
#include "engine/storage/files/MakeNewFileIterator.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint32_t kErrUnsupportedFormat = 0xA501; // ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT

[[noreturn]] void ThrowUnsupported(uint32_t kind)
{
    throw xFeatureError(kErrUnsupportedFormat, std::to_string(kind).c_str());
}

uint32_t CountOf(const smart_ptr<Set>& set)
{
    // A null set counts as no records.
    return set ? set->get_Count() : 0;
}

// Closes the export file on every exit; a failure to close after an error already
// on its way is dropped so that the first error is the one reported.
class ClosingFile
{
public:
    explicit ClosingFile(smart_ptr<I_File> file) : mFile(std::move(file)) {}
    ~ClosingFile()
    {
        try
        {
            // After a successful Export the file is closed already, and this test avoids closing
            // it twice.
            if (mFile->get_IsOpen())
                mFile->Close();
        }
        catch (...)
        {
        }
    }
    ClosingFile(const ClosingFile&) = delete;
    ClosingFile& operator=(const ClosingFile&) = delete;

    void Close() { mFile->Close(); }

private:
    smart_ptr<I_File> mFile;
};

smart_ptr<I_Importer> MakeImporter(uint32_t kind, const smart_ptr<I_Location>& location,
                                   const smart_ptr<I_Table>& table,
                                   const smart_ptr<const I_PropertyContainer>& properties)
{
    smart_ptr<I_Importer> importer(CreateImporter(kind, location, table, properties));
    if (!importer)
        ThrowUnsupported(kind);
    return importer;
}

} // namespace

uint32_t Export(uint32_t kind, smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                smart_ptr<const I_PropertyContainer> properties)
{
    if (!table)
        throw xInternalError(kErrInvalidParameter, "Export");
    const smart_ptr<I_File> file = CreateNewFile(location);
    // Declared ahead of the iterator, the exporter and the task, so it is destroyed after them and
    // the file is not closed under them when an error unwinds the function.
    ClosingFile closing(file);
    const smart_ptr<I_FileIterator> iterator = MakeNewFileIterator(file, 1);
    if (!iterator)
        return 0;
    const smart_ptr<I_Exporter> exporter(CreateExporter(kind, table, iterator, properties));
    if (!exporter)
        ThrowUnsupported(kind);
    const smart_ptr<Task_Exporter> task(new Task_Exporter(exporter, table, String("Export")));
    task->Run();
    task->Destroy();
    // Anything the iterator still holds has to reach the file while it is open. The explicit Close
    // that follows lets a failure to close reach the caller, which the destructor would swallow.
    iterator->Flush();
    closing.Close();
    return CountOf(task->get_AffectedRecords());
}

uint32_t Import(uint32_t kind, smart_ptr<I_Table> table, smart_ptr<I_Location> location,
                smart_ptr<const I_PropertyContainer> properties, uint32_t limit)
{
    if (!table)
        throw xInternalError(kErrInvalidParameter, "inTable != NULL");
    const smart_ptr<I_Importer> importer = MakeImporter(kind, location, table, properties);
    const smart_ptr<Task_Importer> task(new Task_Importer(importer, table, String("Import"), limit));
    // Run records importer errors in the task instead of throwing them, so an import that stopped
    // early also returns its count below.
    task->Run();
    task->Destroy();
    return CountOf(task->get_AffectedRecords());
}

void ImportAnalyse(uint32_t kind, smart_ptr<I_Location> location, smart_ptr<const I_PropertyContainer> properties,
                   uint32_t* columnCount)
{
    // The null table asks for an importer that only analyses the file.
    const smart_ptr<I_Importer> importer = MakeImporter(kind, location, nullptr, properties);
    importer->MakeAnalyze();
    if (columnCount)
        *columnCount = importer->get_ColumnCount();
}

namespace
{

// Table::Import and Table::Export, below this layer, reach these two through it.
struct TableExchangeRegistration
{
    TableExchangeRegistration() { RegisterTableExchange(&Export, &Import); }
};

const TableExchangeRegistration gTableExchangeRegistration;

} // namespace

} // namespace qmx
