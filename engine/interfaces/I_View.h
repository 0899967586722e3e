// qmx::I_View: a stored view of a database: its ID, name and defining statement, the
// query and column names the SQL layer compiles from that statement (in memory only),
// and its INSTEAD OF triggers, one per kind of change.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_Trigger.h"

namespace qmx
{

class ColumnName_List;
class I_Node;
class String;
class View_Statistics;

class I_View : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_View;

    virtual int32_t get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    // A change of letter case alone is no rename; another view of the name is
    // refused with xViewError ERR_VIEW_NAME_NOT_UNIQUE (0x88502).
    virtual void put_Name(const String& name) = 0;
    // The defining statement, CREATE VIEW included.
    virtual const String& get_Text() const = 0;
    // Also drops the compiled query and column names (telling no one).
    virtual void put_Text(const String& text) = 0;
    // Counts one use; the compiled query or null.
    virtual smart_ptr<I_Node> get_Query() const = 0;
    // Replaces the compiled query; a null query makes the view compile again on its
    // next use and tells the view's own consumers.
    virtual void put_Query(smart_ptr<I_Node> query) = 0;
    virtual smart_ptr<ColumnName_List> get_ColumnNameList() const = 0;
    virtual void put_ColumnNameList(smart_ptr<ColumnName_List> names) = 0;
    // The view's INSTEAD OF trigger for the event (insert, delete or update), or
    // null; any other event value gives null.
    virtual smart_ptr<I_Trigger> get_Trigger(ETriggerEvent event) const = 0;
    // Refuses a trigger that is not INSTEAD OF (xTriggerError ERR_TRIGGER_TIME,
    // 0x91504) or that wants an event another trigger serves (ERR_TRIGGER_EXISTS,
    // 0x91506).
    virtual void CheckTrigger(smart_ptr<I_Trigger> trigger) = 0;
    // Takes the trigger into, or empties, the places of its events.
    virtual void RegisterTrigger(smart_ptr<I_Trigger> trigger) = 0;
    virtual void UnRegisterTrigger(smart_ptr<I_Trigger> trigger) = 0;
    virtual View_Statistics* get_Statistics() = 0;
};

} // namespace qmx
