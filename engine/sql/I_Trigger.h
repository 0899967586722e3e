// qmx::I_Trigger: a trigger as the expression layer sees it while it prepares the
// trigger's body (NEW and OLD references resolve against it).
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Table;
class String;

class I_Trigger : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Trigger;

    virtual const String& get_Name() const = 0;
    // True for FOR EACH ROW.
    virtual bool get_ForEachRow() const = 0;
    // 0 none, 1 BEFORE, 2 AFTER, 3 INSTEAD OF.
    virtual uint32_t get_TriggerTime() const = 0;
    // Bit set: 1 INSERT, 2 DELETE.
    virtual uint32_t get_TriggerEvents() const = 0;
    // The table the trigger belongs to, or null.
    virtual smart_ptr<I_Table> get_TriggeringTable() const = 0;
    // Drops the compiled tree, which the next execution rebuilds, and tells the
    // trigger's own consumers.
    virtual void EraseTree() = 0;
};

} // namespace qmx
