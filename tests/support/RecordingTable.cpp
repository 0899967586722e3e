/*
 * Answers field queries from the added fields once there is one, and from FakeTable until then.
 * Fields made through CreateField are not put in that list.
 */
#include "tests/support/RecordingTable.h"

namespace qmx
{
namespace test
{

uint16_t RecordingTable::get_FieldCount() const
{
    return mFields.empty() ? FakeTable::get_FieldCount() : static_cast<uint16_t>(mFields.size());
}

smart_ptr<I_Field> RecordingTable::get_Field(uint16_t position) const
{
    if (mFields.empty())
        return FakeTable::get_Field(position);
    // Positions count from 1: with two fields, 1 and 2 are valid, 0 and 3 give null.
    if (position == 0 || position > mFields.size())
        return nullptr;
    return mFields[position - 1];
}

smart_ptr<I_Field> RecordingTable::CreateField(const String& name, uint32_t type, uint16_t flags,
                                               smart_ptr<const I_PropertyContainer> properties)
{
    mCreatedWith.push_back(properties);
    return FakeTable::CreateField(name, type, flags, properties);
}

} // namespace test
} // namespace qmx
