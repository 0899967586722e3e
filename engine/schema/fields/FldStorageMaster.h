// qmx::I_FldStorageMaster: moves one value between a value object and a field's
// files at a record id (from 1), laid out as the field's type and flags say:
//   column slot of record r   bytes (r - 1) x w .. r x w - 1 of the column file, w the
//                             value's storage size, in the volume's byte order
//   null bit of record r      bit (r - 1) mod 8 of byte (r - 1) div 8 of the null-bit
//                             file; set = NULL; a record past its end is not NULL
// A calculated field's master computes on read and writes nothing.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class BitSet;
class FldStorage;
class I_Value;

class I_FldStorageMaster : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_FldStorageMaster;

    // The bytes the value occupies.
    virtual uint32_t ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) = 0;
    // The value's storage size.
    virtual uint32_t WriteValue(uint32_t recId, const smart_ptr<const I_Value>& value) = 0;
    // The records whose value is NULL, or null when the master keeps no null bits.
    virtual smart_ptr<BitSet> FindNulls() const = 0;
};

// A new master (count 0) for a field of that type code: the method master for a
// calculated field, else the master with null bits for a nullable one, else the plain
// one; null for a type code without a master of that kind. The storage is not counted.
I_FldStorageMaster* CreateStorageMaster(uint32_t type, bool nullable, bool method, const smart_ptr<FldStorage>& storage);

} // namespace qmx
