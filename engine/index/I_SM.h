// qmx::I_SM: the sort map of one field: one unsigned 32-bit key per record id whose
// order is the order of the records' values. An index keeps the map of its field
// (its Index2), opens and throws it out with itself and tells it of every pair it
// stores.
#pragma once

#include <cstdint>

#include "base/io/I_Storage.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class ArraySet;

class I_SM : public I_Storage
{
public:
    static constexpr uint32_t kIID = IID_I_SM;

    virtual uint32_t get_ItemCount() const = 0;
    virtual bool get_IsOrphan() const = 0;
    // Bytes per stored key: 1, 2 or 4.
    virtual uint32_t get_ItemSize() const = 0;
    virtual bool get_HaveOwnStorage() const = 0;
    virtual uint32_t Get(uint32_t recID) = 0;
    virtual void Set(uint32_t recID, uint32_t key) = 0;
    // Entry k - 1 is the record whose key is k.
    virtual smart_ptr<ArraySet> GetReverse() = 0;
    // After a pair of `recID` was stored: false when the map no longer holds and must
    // be thrown out.
    virtual bool OnRecordAdd(uint32_t recID, bool newValue, uint32_t previousRecID) = 0;
};

} // namespace qmx
