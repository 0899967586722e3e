// An index-style double: a name and an id, nothing else.
#pragma once

#include <cstdint>

#include "base/object/I_IndexStyle.h"
#include "base/text/String.h"

namespace qmx
{
namespace test
{

class FakeIndexStyle : public I_IndexStyle
{
    QMX_IMPLEMENT_UNKNOWN

public:
    FakeIndexStyle(const UChar* name, uint32_t id) : mName(name), mID(id) {}

    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint32_t get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    bool get_IsTemporary() const override { return mID == 0; }
    void put_Name(const String& name) override { mName = name; }

private:
    String mName;
    uint32_t mID;
};

} // namespace test
} // namespace qmx
