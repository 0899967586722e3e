// qmx::I_FldStorage: where a field keeps its files (column, null bits, index). Only
// what the index layer asks of it is declared so far.
#pragma once

#include <cstdint>

#include "base/io/I_Storage.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_FieldEx;
class I_Index;

class I_FldStorage : public I_Storage
{
public:
    static constexpr uint32_t kIID = IID_I_FldStorage;

    // The field that owns this storage.
    virtual smart_ptr<I_FieldEx> get_Field() const = 0;
    // The storage's number, which numbers the field's embedded files.
    virtual uint16_t get_Index() const = 0;
    // The field's index, or null. With `build` an indexed field whose table keeps its
    // indexes up to date gets its index made and built when it has none.
    virtual smart_ptr<I_Index> get_IndexFile(bool build) const = 0;
};

} // namespace qmx
