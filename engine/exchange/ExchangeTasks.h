// The tasks that run an export or an import on the caller's thread.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/schema/fields/UseFormula.h"

namespace qmx
{

class I_Exporter;
class I_Importer;
class I_Table;

// Writes every record of the table, moving its current record from the first to
// the last. Errors of the exporter (a write error) pass to the caller.
class Task_Exporter : public Task
{
public:
    // Both are needed: without either throws ERR_INTERNAL_INVALID_PARAMETER (0x99513).
    Task_Exporter(smart_ptr<I_Exporter> exporter, smart_ptr<I_Table> table, const String& name);

    void Run() override;
    double get_Completion() const override { return mCompletion; }
    // Every record of the table.
    smart_ptr<Set> get_AffectedRecords() const override;

private:
    smart_ptr<I_Exporter> mExporter;
    smart_ptr<I_Table> mTable;
    double mCompletion = 0;
};

// Reads records into the table until the importer has nothing more or `limit`
// records were added (0: no limit). Warnings are written to the log meanwhile.
// An error that stops the reading is not raised: the records added stay, and the
// task's error is the error's code.
class Task_Importer : public Task
{
public:
    Task_Importer(smart_ptr<I_Importer> importer, smart_ptr<I_Table> table, const String& name, uint32_t limit);

    void Run() override;
    double get_Completion() const override { return 0; }
    // The ids of the records added.
    smart_ptr<Set> get_AffectedRecords() const override;

    // The reading itself; errors of the importer reach the caller.
    void Import_Safe();

private:
    smart_ptr<I_Importer> mImporter;
    smart_ptr<I_Table> mTable;
    uint32_t mLimit;
};

} // namespace qmx
