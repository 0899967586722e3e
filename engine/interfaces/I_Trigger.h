// qmx::I_Trigger: a trigger as the database that owns it, the table or view that
// fires it and the expression layer that prepares its body see it (NEW and OLD
// references resolve against it).
//
// Slot order after I_Unknown: get_ID, get_Enabled, put_Enabled,
// put_CurrentSession_Enabled, get_ForEachRow, put_ForEachRow, get_Name, put_Name,
// get_Text, put_Text, get_TriggerTime, put_TriggerTime, get_TriggerEvents,
// put_TriggerEvents, get_TriggeringObjectType, get_TriggeringTable,
// put_TriggeringTable, get_TriggeringView, put_TriggeringView, EraseTree,
// Preprocess, Execute, get_Statistics.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Table;
class I_TableEx;
class I_View;
class Statistics;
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

    virtual int32_t get_ID() const = 0;
    // The stored flag and the flag of the current session both set.
    virtual bool get_Enabled() const = 0;
    // Stored in the catalogue when it changes.
    virtual void put_Enabled(bool enabled) = 0;
    // Never stored.
    virtual void put_CurrentSession_Enabled(bool enabled) = 0;
    // True for FOR EACH ROW.
    virtual bool get_ForEachRow() const = 0;
    virtual void put_ForEachRow(bool forEachRow) = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;
    // The stored CREATE TRIGGER statement.
    virtual const String& get_Text() const = 0;
    // Drops the compiled body, which the next execution rebuilds from the new text.
    virtual void put_Text(const String& text) = 0;
    // 0 none, 1 BEFORE, 2 AFTER, 3 INSTEAD OF.
    virtual uint32_t get_TriggerTime() const = 0;
    virtual void put_TriggerTime(ETriggerActionTime time) = 0;
    // ETriggerEvent bits: 1 INSERT, 2 DELETE, 4 UPDATE.
    virtual uint32_t get_TriggerEvents() const = 0;
    virtual void put_TriggerEvents(uint16_t events) = 0;
    // 1 when it belongs to a table, else 2 when to a view, else 0.
    virtual uint32_t get_TriggeringObjectType() const = 0;
    // The table the trigger belongs to, or null.
    virtual smart_ptr<I_Table> get_TriggeringTable() const = 0;
    // Attaches to the table (which may refuse) or, with null, detaches.
    virtual void put_TriggeringTable(smart_ptr<I_TableEx> table) = 0;
    virtual smart_ptr<I_View> get_TriggeringView() const = 0;
    virtual void put_TriggeringView(smart_ptr<I_View> view) = 0;
    // Drops the compiled tree, which the next execution rebuilds, and tells the
    // trigger's own consumers.
    virtual void EraseTree() = 0;
    // Compiles the stored text.
    virtual void Preprocess() = 0;
    // Runs the trigger for record `recId` (0: no record, as for statement triggers);
    // its errors reach the caller.
    virtual void Execute(uint32_t recId) = 0;
    // Counter 0 counts the completed executions.
    virtual Statistics* get_Statistics() = 0;
};

} // namespace qmx
