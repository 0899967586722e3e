// qmx::I_DatabaseEx: the engine's own side of a database, reached from its
// I_Database side through QueryInterface, as its I_Localizable side (locale and
// collator) is. It adds only what the engine's callers need.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class FuncMap;
class I_FldStorage;
class I_Index;
class HashMap;
class I_DatabaseStorage;
class I_Location;
class I_OStream;
class I_StoredProcedure;
class I_TableEx;
class I_Trigger;
class ColumnName_List;
class I_Node;
class I_View;
class String;

using TableExArray = ArrayOfSmartPtrs<smart_ptr<I_TableEx>>;

class I_DatabaseEx : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_DatabaseEx;

    // The database's user-defined functions by lower-case name (CREATE FUNCTION).
    virtual FuncMap* get_FuncFactory() = 0;
    // The database's tables, or null when it has none.
    virtual smart_ptr<TableExArray> get_Tables() const = 0;
    // The registry of every index of the database's fields: an index joins it when
    // made and leaves it (found by identity; nothing when absent) when thrown out.
    virtual void OnCreateIndex(const smart_ptr<I_Index>& index) = 0;
    virtual void OnDropIndex(const smart_ptr<I_Index>& index) = 0;
    // A field storage that makes its index at the index's first use takes the index's
    // place in the registry at once (OnListIndex, appended as OnCreateIndex would),
    // then fills it with the made index (OnMakeListedIndex) or gives it up unmade
    // (OnDropListedIndex; nothing when the storage holds no place). A look-up that
    // reaches an unfilled place has the storage make the index first
    // (I_FldStorage::MakeListedIndex).
    virtual void OnListIndex(const smart_ptr<I_FldStorage>& storage) = 0;
    virtual void OnMakeListedIndex(const I_FldStorage* storage, const smart_ptr<I_Index>& index) = 0;
    virtual void OnDropListedIndex(const I_FldStorage* storage) = 0;
    // Releases what the open database built from its file (schema objects, compiled
    // trees); its storage calls it while closing, before the volumes close.
    virtual void DestroyApplicationDomain() = 0;
    // The database's files; null for a database that has none yet.
    virtual smart_ptr<I_DatabaseStorage> get_Storage() const = 0;
    // The database's tables by name; the database owns the map.
    virtual HashMap* get_HashOfTables() = 0;
    // The RecID of the record added last, which get_LastInserted_RecID answers.
    virtual void put_LastInserted_RecID(uint32_t recId) = 0;
    // One table written to, or read from, a dump at the location (kind 2 XML).
    virtual void DumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> target, uint8_t kind, EDumpData data,
                           bool formatted, OS_Type lineEnds, const char* encoding) = 0;
    virtual void LoadDumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> dump, uint8_t kind,
                               const char* encoding) = 0;
    // The list of the embedded files of every volume, written into the stream.
    virtual void DumpEmbeddedFiles(smart_ptr<I_OStream> stream) = 0;
    // The user table at the 1-based `index` (the schema's system tables come before
    // the first one and are not reached), counted; null for 0 and beyond the count.
    virtual smart_ptr<I_TableEx> get_TableEx(uint32_t index) const = 0;
    // Views, triggers and stored procedures by name, letter case ignored; null when
    // the database has none of that name.
    virtual smart_ptr<I_View> get_View(const String& name) const = 0;
    virtual smart_ptr<I_Trigger> get_Trigger(const String& name) const = 0;
    virtual smart_ptr<I_StoredProcedure> get_StoredProcedure(const String& name) const = 0;

    // ---- Views ----
    // A new view with the next view ID; registered and written into the catalogue
    // only while the database is open. xViewError ERR_VIEW_BAD_NAME (0x88503) for an
    // ill-formed name, ERR_VIEW_NAME_NOT_UNIQUE (0x88502) for a taken one.
    virtual smart_ptr<I_View> CreateView(const String& name, const String& text,
                                         smart_ptr<ColumnName_List> columnNames, smart_ptr<I_Node> query) = 0;
    // Appended to the view list and name map unless it is listed already.
    virtual void AddView(smart_ptr<I_View> view) = 0;
    // Its INSTEAD OF triggers are dropped, then its catalogue items, its name map
    // entry and its list place go; null does nothing. Views that read it are not
    // looked at.
    virtual void DropView(smart_ptr<I_View> view) = 0;
    // The view name map, used in place (a renamed view moves its entry).
    virtual HashMap* get_HashOfViews() = 0;

    // ---- Triggers ----
    // A new trigger on the table or on the view, made through pCreateTriggerFactory
    // with the next trigger ID: the values set, attached (which the table or view may
    // refuse), registered and written into the catalogue while the database is
    // open, then compiled; a failed compilation drops it again and passes on.
    // xTriggerError ERR_TRIGGER_BAD_NAME (0x91503) for an ill-formed name,
    // ERR_TRIGGER_NAME_NOT_UNIQUE (0x91502) for a taken one.
    virtual smart_ptr<I_Trigger> CreateTrigger(const String& name, smart_ptr<I_TableEx> table, bool forEachRow,
                                               const String& text, bool enabled, uint32_t time,
                                               uint16_t events) = 0;
    virtual smart_ptr<I_Trigger> CreateTrigger(const String& name, smart_ptr<I_View> view, bool forEachRow,
                                               const String& text, bool enabled, uint32_t time,
                                               uint16_t events) = 0;
    // Detached from its table or view, out of the list and name map, its catalogue
    // item gone.
    virtual void DropTrigger(smart_ptr<I_Trigger> trigger) = 0;
    // The session flag of every trigger; nothing is stored.
    virtual void put_CurrentSession_TriggersEnabled(bool enabled) = 0;
    // The view with that ID, or null.
    virtual smart_ptr<I_View> GetViewByID(int32_t id) const = 0;
    // ---- Stored procedures and SQL functions ----
    // A new procedure with the next procedure ID and the compiled body; registered
    // and written into the catalogue only while the database is open.
    // xStoredProcedureError ERR_SP_BAD_NAME (0x92503) for an ill-formed name,
    // ERR_SP_NAME_NOT_UNIQUE (0x92502) for a taken one.
    virtual smart_ptr<I_StoredProcedure> CreateStoredProcedure(const String& name, const String& text,
                                                               smart_ptr<I_Node> query) = 0;
    // Its catalogue items, its name map entry and its list place go; null does
    // nothing.
    virtual void DropStoredProcedure(smart_ptr<I_StoredProcedure> procedure) = 0;
    // The procedure name map, used in place (a renamed procedure moves its entry).
    virtual HashMap* get_HashOfStoredProcedures() = 0;
};

} // namespace qmx
