// qmx::I_Importer: reads records of one format from a file into a table, or only
// analyses the file when it has no table.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class ArraySet;
class I_Table;

class I_Importer : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Importer;

    virtual smart_ptr<I_Table> get_TargetTable() const = 0;
    virtual bool MakeAnalyze() = 0;
    virtual uint16_t get_ColumnCount() const = 0;
    virtual bool FirstRecord() = 0;
    virtual bool NextRecord() = 0;
    virtual bool PrevRecord() = 0;
    // False when there is nothing more to import.
    virtual bool ImportOneRecord() = 0;
    // The ids of the records added.
    virtual smart_ptr<ArraySet> get_AffectedRecords() const = 0;
    // The numbers of the lines not imported, or null.
    virtual smart_ptr<ArraySet> get_SkippedRows() const = 0;
};

} // namespace qmx
