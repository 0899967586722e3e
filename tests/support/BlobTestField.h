// A BLOB field double (types 23, 24, 25) for the BLOB storage tests: a storage test
// field over a BLOBStorage that also answers I_FldBlob with its segment size. As the
// BLOB field does, it keeps an Unsigned Long value (the first-segment number), gets
// the master without null bits even when nullable, and reads a record's value as
// NULL exactly when its slot holds 0. Store and Load put whole values through the
// segment file and the column the way the field writes and reads them.
#pragma once

#include <cstdint>
#include <string>

#include "base/values/ValueFactory.h"
#include "engine/schema/fields/BLOBStorage.h"
#include "engine/storage/volumes/SegmentFile.h"
#include "tests/support/FldBlobStubs.h"
#include "tests/support/StorageTestField.h"

namespace qmx
{
namespace test
{

class BlobTestField : public StorageTestField_T<BLOBStorage>, public FldBlobStubs<I_FldBlob>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    BlobTestField(FieldTestTable& table, uint32_t type, uint16_t flags, uint32_t segmentSize, uint16_t id = 2)
        : StorageTestField_T<BLOBStorage>(table, smart_ptr<I_Value>(CreateValueULong(true)), flags, id),
          mSegmentSize(segmentSize)
    {
        put_TypeCode(type);
        MakeMaster();
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                               {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                               {IID_I_FldBlob, OffsetOf<I_FldBlob>(this)},
                                               {0, 0}};
        return table;
    }

    uint32_t get_SegmentSize() const override { return mSegmentSize; }
    void ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const override
    {
        Master()->ReadValue(recId, value);
        value->put_IsNull(value->get_ULong() == 0);
    }

    // The bytes become a new chain whose first segment the record's slot takes; the
    // first-segment number.
    uint32_t Store(uint32_t recId, const std::string& bytes)
    {
        const uint32_t first =
            Storage().get_SegmentFile()->WriteRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
        Slot(recId, first);
        return first;
    }
    // Writes `first` into the record's slot as it stands.
    void Slot(uint32_t recId, uint32_t first)
    {
        const smart_ptr<I_Value> value(CreateValueULong(true));
        value->put_ULong(first);
        Master()->WriteValue(recId, smart_ptr<const I_Value>(value.get()));
    }
    // The record's value; "<NULL>" for a 0 slot.
    std::string Load(uint32_t recId) const
    {
        const smart_ptr<I_Value> value(CreateValueULong(true));
        ReadValue(recId, value);
        if (value->get_IsNull())
            return "<NULL>";
        SegmentFile& segments = *Storage().get_SegmentFile();
        std::string bytes(segments.get_RecordSize(value->get_ULong()), '\0');
        segments.ReadRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), value->get_ULong());
        return bytes;
    }

private:
    uint32_t mSegmentSize;
};

} // namespace test
} // namespace qmx
