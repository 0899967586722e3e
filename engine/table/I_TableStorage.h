// qmx::I_TableStorage: where a table keeps its records. Only what the storage layer
// asks of it is declared so far.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"

namespace qmx
{

class I_TableStorage : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_TableStorage;

    // Record slots, deleted ones included.
    virtual uint32_t get_PhysicalRecordCount() const = 0;
    virtual bool get_IsReadOnly() const = 0;
};

} // namespace qmx
