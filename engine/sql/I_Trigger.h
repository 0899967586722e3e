// qmx::I_Trigger: a trigger as the expression layer sees it while it prepares the
// trigger's body (NEW and OLD references resolve against it), and as the table that
// fires it sees it.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Table;
class String;

// The bits of a trigger's event mask.
enum ETriggerEvent : uint32_t
{
    kTriggerEvent_Insert = 1,
    kTriggerEvent_Delete = 2,
    kTriggerEvent_Update = 4
};

enum ETriggerActionTime : uint32_t
{
    kTriggerTime_None = 0,
    kTriggerTime_Before = 1,
    kTriggerTime_After = 2,
    kTriggerTime_InsteadOf = 3
};

class I_Trigger : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Trigger;

    virtual const String& get_Name() const = 0;
    // True for FOR EACH ROW.
    virtual bool get_ForEachRow() const = 0;
    // 0 none, 1 BEFORE, 2 AFTER, 3 INSTEAD OF.
    virtual uint32_t get_TriggerTime() const = 0;
    // ETriggerEvent bits: 1 INSERT, 2 DELETE, 4 UPDATE.
    virtual uint32_t get_TriggerEvents() const = 0;
    // The table the trigger belongs to, or null.
    virtual smart_ptr<I_Table> get_TriggeringTable() const = 0;
    // Drops the compiled tree, which the next execution rebuilds, and tells the
    // trigger's own consumers.
    virtual void EraseTree() = 0;
    // Runs the trigger for record `recId` (0: no record, as for statement triggers);
    // its errors reach the caller.
    virtual void Execute(uint32_t recId) = 0;
};

} // namespace qmx
