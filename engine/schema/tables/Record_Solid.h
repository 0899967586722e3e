// qmx::Record_Solid: the current record of a fixed-row table (storage kind 2). Nothing
// in the system gives it a data file and its row size is 0, so such a table holds no
// records: reads and writes only pass the record id to the fields.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/schema/tables/Record_Imp.h"

namespace qmx
{

class Record_Solid : public Record_Imp
{
public:
    using Record_Imp::Record_Imp;

    // ReadValue of every field, the built-in ones included; the argument is ignored.
    void ReadRecord(const smart_ptr<FieldExArray>& fields) override;
    // WriteValue of every field.
    void WriteRecord() override;
    void UndoInsert() override {}
    void UndoUpdate() override {}
    void UndoDelete() override {}

    // The bytes of one row: 0, no field has a place in a row.
    uint32_t CalculateSizeOfRecord() const { return 0; }
    // A zero-filled row buffer of CalculateSizeOfRecord bytes.
    void MakeBuffer();

private:
    std::unique_ptr<uint8_t[]> mBuffer;
    uint32_t mRecordSize = 0;
};

} // namespace qmx
