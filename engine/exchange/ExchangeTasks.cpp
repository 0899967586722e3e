/*
 * Runs an export or an import as a loop over records on the calling thread. The export prepares
 * the file, then steps the table's current record and has the exporter write it each time, so task
 * and exporter share the table. The import leaves the stepping to the importer and watches the set
 * of added ids to see when its limit is reached. Exporter errors leave Run, while importer errors
 * become the task's error.
 */
#include "engine/exchange/ExchangeTasks.h"

#include "base/errors/xException.h"
#include "base/object/I_Database.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/exchange/I_Exporter.h"
#include "engine/exchange/I_Importer.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

// Warnings on for an import; the mode in force before is back on every exit.
class WarningsOn
{
public:
    WarningsOn() : mSaved(gWarningsMode) { gWarningsMode = 1; }
    ~WarningsOn() { gWarningsMode = mSaved; }
    WarningsOn(const WarningsOn&) = delete;
    WarningsOn& operator=(const WarningsOn&) = delete;

private:
    const int32_t mSaved;
};

} // namespace

Task_Exporter::Task_Exporter(smart_ptr<I_Exporter> exporter, smart_ptr<I_Table> table, const String& name)
    : Task(name), mExporter(std::move(exporter)), mTable(std::move(table))
{
    // The members are tested because the parameters may be empty after the moves above.
    if (!mExporter || !mTable)
        throw xInternalError(kErrInvalidParameter, "Task_Exporter");
}

void Task_Exporter::Run()
{
    mExporter->PrepareToExport();
    if (!mTable->FirstRecord())
        return;
    // An empty table has already returned, so there is no division by a count of 0; with 4 records
    // each one adds 0.25.
    const double step = 1.0 / static_cast<double>(mTable->get_RecordCount());
    do
    {
        mExporter->ExportSingleRecord();
        mCompletion += step;
    } while (mTable->NextRecord());
}

smart_ptr<Set> Task_Exporter::get_AffectedRecords() const
{
    return mTable->SelectAllRecords();
}

Task_Importer::Task_Importer(smart_ptr<I_Importer> importer, smart_ptr<I_Table> table, const String& name,
                             uint32_t limit)
    : Task(name), mImporter(std::move(importer)), mTable(std::move(table)), mLimit(limit)
{
}

void Task_Importer::Run()
{
    const WarningsOn warnings;
    try
    {
        Import_Safe();
        // The flush sits inside the try, so an error from it also becomes the task's error.
        if (const smart_ptr<I_Database> database = mTable->get_Database())
            database->Flush();
    }
    catch (const xException& error)
    {
        put_Error(static_cast<int32_t>(error.get_ErrorCode()));
    }
    catch (...)
    {
        put_Error(-1);
    }
}

void Task_Importer::Import_Safe()
{
    if (!mImporter->FirstRecord())
        return;
    const uint32_t limit = mLimit == 0 ? 0xFFFFFFFFu : mLimit;
    // Fetched once and counted again before each record, so the limit works only if the importer
    // keeps adding to this same set. With a null set no limit applies.
    const smart_ptr<ArraySet> added = mImporter->get_AffectedRecords();
    // An error escaping ImportOneRecord comes from the file or its encoding and
    // would come again at once: it ends the reading.
    while ((!added || added->get_Count() < limit) && mImporter->ImportOneRecord())
    {
    }
}

smart_ptr<Set> Task_Importer::get_AffectedRecords() const
{
    return mImporter->get_AffectedRecords();
}

} // namespace qmx
