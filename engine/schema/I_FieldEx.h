// qmx::I_FieldEx: the engine's own side of a field, reached from its I_Field side
// through QueryInterface (id 651). It extends I_Field with the reads that the
// engine's callers make past the field's current value.
//
// Access mode 2 of I_Field's get_Value and put_IsNull hands the current value out
// for change: the field first keeps it as its previous value (once per change) and
// becomes dirty; LoadOldValue gives that previous value.
#pragma once

#include <cstdint>

#include "base/object/I_Field.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Value;

class I_FieldEx : public I_Field
{
public:
    static constexpr uint32_t kIID = IID_I_FieldEx;

    // Reads the record's stored value into the field's current value.
    virtual void ReadValue(uint32_t recId) = 0;
    // Reads the record's stored value into `value`, a value of the field's own class;
    // the field's current value is left alone.
    virtual void ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const = 0;
    // The record's value as it was before the change in progress.
    virtual smart_ptr<I_Value> LoadOldValue(uint32_t recId) = 0;
};

} // namespace qmx
