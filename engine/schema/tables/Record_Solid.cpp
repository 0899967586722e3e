/*
 * Passes the record id to the fields in column order, built-in ones included; unlike
 * Record_Separate, it sets no dirty marks of its own.
 */
#include "engine/schema/tables/Record_Solid.h"

namespace qmx
{

void Record_Solid::ReadRecord(const smart_ptr<FieldExArray>&)
{
    for (uint16_t i = 1; i <= get_FieldCount(); ++i)
        get_Field(i)->ReadValue(get_RecID());
}

void Record_Solid::WriteRecord()
{
    for (uint16_t i = 1; i <= get_FieldCount(); ++i)
        get_Field(i)->WriteValue(get_RecID());
}

void Record_Solid::MakeBuffer()
{
    mRecordSize = CalculateSizeOfRecord();
    mBuffer.reset(new uint8_t[mRecordSize]());
}

} // namespace qmx
