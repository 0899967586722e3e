// qmx::I_IndexStyle: a named set of index options of a database, owned by the
// database. Slot order fixed after the five operations of I_Unknown.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceTypes.h"

namespace qmx
{

class I_IndexStyle : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_IndexStyle;

    // 0 for a temporary style.
    virtual uint32_t get_ID() const = 0;
    // A remote style answers a string shared by every index-style proxy: copy it
    // before the next call.
    virtual const String& get_Name() const = 0;
    virtual bool get_IsTemporary() const = 0;
    virtual void put_Name(const String& name) = 0;
};

} // namespace qmx
