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
    // The key of a record. RecID 0 (the missing side of an outer join) gives the key
    // of a NULL record: 0, as a record the index does not hold, for a rank map; a RecID
    // above the item count, or a map whose storage is missing, throws an xException.
    virtual uint32_t Get(uint32_t recID) = 0;
    // RecID 0 is ignored; the same failures as Get.
    virtual void Set(uint32_t recID, uint32_t key) = 0;
    // A map to order the records by before this one's keys, where these do not set the
    // NULL records apart (they span every 32-bit key): it keys a NULL record and RecID
    // 0 as 0, every other record as 1. Null where this map's keys suffice. With
    // `missingRecords` the records read may be RecID 0 (the rows of an outer join),
    // which a field that holds no NULL needs its null order for as well.
    virtual smart_ptr<I_SM> get_NullOrder(bool /*missingRecords*/) { return smart_ptr<I_SM>(); }
    // For a rank map: item count entries, entry k - 1 the record whose key is k (the
    // highest such RecID), 0 where no record has that rank. Keys above the item count
    // are left out.
    virtual smart_ptr<ArraySet> GetReverse() = 0;
    // After a pair of `recID` was stored: false when the map no longer holds and must
    // be thrown out.
    virtual bool OnRecordAdd(uint32_t recID, bool newValue, uint32_t previousRecID) = 0;
};

} // namespace qmx
