// A field double: a name, a type code and the table it belongs to; every other
// operation is an unexpected call.
#pragma once

#include <cstdint>

#include "base/object/I_Field.h"
#include "base/text/String.h"
#include "tests/support/FieldStubs.h"

namespace qmx
{
namespace test
{

class FakeField : public FieldStubs<I_Field>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // `table` is not held: a table owns its fields, not the other way round.
    FakeField(const String& name, uint32_t type, I_Table* table = nullptr) : mName(name), mType(type), mTable(table) {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

    bool get_IsMethod() const override { return false; }
    bool get_IsTemporary() const override { return false; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    smart_ptr<I_Table> get_Table() const override;
    uint32_t get_Type() const override { return mType; }

private:
    String mName;
    uint32_t mType;
    I_Table* mTable;
};

} // namespace test
} // namespace qmx
