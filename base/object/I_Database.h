// qmx::I_Database: a database, local (the engine's) or remote (the client's proxy).
// Both libraries and the host call it only through this interface, so the slot
// order after the five operations of I_Unknown is fixed: an implementation puts
// its operations in exactly this order.
//
// Every database registers itself in the DatabaseManager (base/loader) when it is
// created or opened and unregisters itself when it is closed or destroyed.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/object/I_Unknown.h"
#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_IndexStyle;
class I_Link;
class I_Table;

class I_Database : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Database;

    // The name with its file extension ("shop.zdb"). A remote database answers a
    // string shared by every database proxy: copy it before the next call.
    virtual const String& get_Name() const = 0;
    // System tables are not counted.
    virtual uint32_t get_TableCount() const = 0;
    virtual uint32_t get_LinkCount() const = 0;
    virtual uint32_t get_Error() const = 0;
    virtual uint16_t get_SchemaVersion() const = 0;
    virtual void put_SchemaVersion(uint16_t version) = 0;
    virtual uint64_t get_Size() const = 0;
    virtual uint32_t get_IndexCount() const = 0;

    // Date and time format; the separators are single UTF-16 units.
    virtual EDateFormat get_DateFormat() const = 0;
    virtual void put_DateFormat(EDateFormat format) = 0;
    virtual uint16_t get_DateSep() const = 0;
    virtual void put_DateSep(uint16_t separator) = 0;
    virtual uint16_t get_TimeSep() const = 0;
    virtual void put_TimeSep(uint16_t separator) = 0;
    virtual uint16_t get_CenturyBound() const = 0;
    virtual void put_CenturyBound(uint16_t bound) = 0;
    virtual uint32_t get_Century1() const = 0;
    virtual void put_Century1(uint32_t century) = 0;
    virtual uint32_t get_Century2() const = 0;
    virtual void put_Century2(uint32_t century) = 0;
    // Owned by the database; null where the database keeps none (remote proxies).
    virtual const DTFormat* get_DTFormat() const = 0;

    virtual bool get_BigEndian() const = 0;
    virtual void put_BigEndian(bool bigEndian) = 0;
    virtual bool get_Exists() const = 0;
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    // False for the engine's databases, true for the client's proxies.
    virtual bool get_IsRemote() const = 0;
    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(smart_ptr<I_Location> location) = 0;
    virtual DbMode get_Mode() const = 0;
    virtual void put_Mode(DbMode mode) = 0;
    virtual uint32_t get_SegmentSize() const = 0;
    virtual void put_SegmentSize(uint32_t size) = 0;

    virtual void Create() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Flush() = 0;
    // Deletes the database's files.
    virtual void ThrowOut() = 0;
    // `withData`: copy the records as well as the schema objects.
    virtual void CloneDB(smart_ptr<I_Database> target, bool withData) = 0;
    virtual void CloneDB(smart_ptr<I_Location> target, bool withData) = 0;

    // Tables, links and index styles by 1-based index (null beyond the count), by
    // name or by id.
    virtual smart_ptr<I_Table> get_Table(uint32_t index) const = 0;
    virtual smart_ptr<I_Table> get_Table(const String& name) const = 0;
    virtual smart_ptr<I_Table> GetTableByID(int32_t id) const = 0;
    virtual smart_ptr<I_Link> get_Link(uint32_t index) const = 0;
    virtual smart_ptr<I_Link> get_Link(const String& name) const = 0;
    virtual smart_ptr<I_Link> GetLinkByID(int32_t id) const = 0;
    virtual smart_ptr<I_Value> CreateValue(uint32_t typeCode, uint16_t flags, void* parameter) = 0;
    virtual smart_ptr<I_Table> CreateTable(const String& name, ETableKind kind, EStorageType storage,
                                           uint32_t storageKind) = 0;
    virtual void DropTable(smart_ptr<I_Table> table) = 0;
    // `temporary`: not written into the schema; `addToTables`: a link on key values
    // is registered with both of its tables.
    virtual smart_ptr<I_Link> CreateLink(const String& name, ELinkKind kind,
                                         smart_ptr<const I_PropertyContainer> properties, bool temporary,
                                         bool addToTables) = 0;
    virtual void DropLink(smart_ptr<I_Link> link) = 0;
    // The next id of a permanent index style (and uses it up); 0 for a temporary one.
    virtual uint32_t GetNextIndStyleID(bool temporary) = 0;
    virtual smart_ptr<I_IndexStyle> get_IndexStyle_ByIndex(uint32_t index) const = 0;
    virtual smart_ptr<I_IndexStyle> get_IndexStyle(uint32_t id) const = 0;
    virtual smart_ptr<I_IndexStyle> get_IndexStyle(const String& name) const = 0;
    virtual uint32_t get_IndexStyleCount() const = 0;
    virtual smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) = 0;
    virtual void DropIndexStyle(smart_ptr<I_IndexStyle> style) = 0;

    virtual void Compact() = 0;
    virtual void Defragment() = 0;
    // True when the report was written.
    virtual bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) = 0;
    virtual bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) = 0;
    virtual void Reindex() = 0;
    virtual void Repair() = 0;
    // File type codes, passed on unchanged.
    virtual void SetMacTypes(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth) = 0;
    virtual void Dump(smart_ptr<I_Location> target, uint8_t kind, EDumpData data, bool formatted, OS_Type lineEnds,
                      const char* encoding) = 0;
    virtual void LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> database, uint8_t kind,
                          const char* encoding) = 0;
    virtual uint32_t get_LastInserted_RecID() const = 0;
};

} // namespace qmx
