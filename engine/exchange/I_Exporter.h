// qmx::I_Exporter: writes the records of a table to a file in one format, one
// record at a time, the table's current record each time.
#pragma once

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"

namespace qmx
{

class I_Exporter : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Exporter;

    // Writes what precedes the records (signature, column header).
    virtual void PrepareToExport() = 0;
    virtual void ExportSingleRecord() = 0;
};

} // namespace qmx
