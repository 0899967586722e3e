// A table double that keeps what CreateField was given alive, so that a test can
// read the property list a field helper built after the call has returned; fields
// added with AddField stand for a table's existing ones. Everything else is
// FakeTable's.
#pragma once

#include <vector>

#include "base/io/I_Property.h"
#include "base/values/I_Value.h"
#include "tests/support/FakeField.h"
#include "tests/support/FakeTable.h"

namespace qmx
{
namespace test
{

class RecordingTable : public FakeTable
{
public:
    explicit RecordingTable(const UChar* name = u"T") : FakeTable(name) {}

    // The property list of each CreateField call, in order (null where none was passed).
    const std::vector<smart_ptr<const I_PropertyContainer>>& get_CreatedWith() const { return mCreatedWith; }

    // Fields answered by get_FieldCount and get_Field(position) once any was added.
    void AddField(smart_ptr<I_Field> field) { mFields.push_back(field); }

    uint16_t get_FieldCount() const override;
    smart_ptr<I_Field> get_Field(uint16_t position) const override;
    using FakeTable::get_Field;
    smart_ptr<I_Field> CreateField(const String& name, uint32_t type, uint16_t flags,
                                   smart_ptr<const I_PropertyContainer> properties) override;

private:
    std::vector<smart_ptr<const I_PropertyContainer>> mCreatedWith;
    std::vector<smart_ptr<I_Field>> mFields;
};

// A field double whose current value is a given one.
class ValueField : public FakeField
{
public:
    ValueField(const String& name, uint32_t type, smart_ptr<I_Value> value) : FakeField(name, type), mValue(value) {}

    smart_ptr<I_Value> get_Value() const override { return mValue; }
    using FakeField::get_Value;

private:
    smart_ptr<I_Value> mValue;
};

} // namespace test
} // namespace qmx
