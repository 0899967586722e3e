// qmx::SM_OnFieldFile: the sort map that reads the field's own stored values and
// turns each into its key (MapSet.h): the value as Unsigned Long for the unsigned
// types, else as Long plus kSignedKeyBias, so that the keys' unsigned order is the
// values' order. Every NULL record of a nullable field keys as the number 0 does: the
// keys span all 32 bits, so its null order (a map of the same kind that keys NULL
// records 0 and the others 1) sorts the NULL records apart and below every value.
//
// It has no storage of its own, is always current in content and needs no upkeep
// when records are added (self-maintained).
#pragma once

#include <cstdint>

#include "base/values/ValueConversion.h"
#include "engine/index/sorting/SM_Imp.h"

namespace qmx
{

class I_Value;

class SM_OnFieldFile : public SM_Imp
{
public:
    // With `nullOrder` the map keys the records by their null flags (get_NullOrder).
    explicit SM_OnFieldFile(I_FieldSortable* field, bool nullOrder = false);
    ~SM_OnFieldFile() override;

    // Those of the field's storage; false when it has none.
    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    uint64_t get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}

    bool get_HaveOwnStorage() const override { return false; }
    // Reads the record's value. RecID 0 (the missing side of an outer join) keys as a
    // NULL record. A RecID above the item count, or a value type without a conversion
    // to the key, throws xInternalError.
    uint32_t Get(uint32_t recID) override;
    // The keys are the values: nothing to store.
    void Set(uint32_t, uint32_t) override {}
    // For a nullable field, or any field with `missingRecords`, a new map of its null
    // flags, attached to no index.
    smart_ptr<I_SM> get_NullOrder(bool missingRecords) override;

private:
    smart_ptr<I_Value> mValue;
    TypeConverter mToULong;
    smart_ptr<I_Value> mULong;
    TypeConverter mToLong;
    smart_ptr<I_Value> mLong;
    bool mUnsigned;
    bool mNullOrder;
};

} // namespace qmx
