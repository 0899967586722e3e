// qmx::zsql::ZC_Cursor_imp, ZC_Cursor_Client and ZC_Cursor_Server: the client
// proxies of the result of a query, seen by the host through I_Cursor.
//
// One object joins the cursor stub (the operations I_Cursor adds) and the table
// part of the table proxies (field list, links, record buffer), both addressed to
// the cursor's remote id over one connection; put_RemoteID and put_Connection set
// both. The stub registry holds the stub part, whose structure refresh does
// nothing, so a cursor named again by a later answer is not fetched again.
//
// The base answers on the client: the record count and position are the record
// buffer's (get_RecID is the position in the result, not a RecID of a table, and
// that position is what a record request sends), the plain moves are the buffer's,
// and the ODBC moves keep a position of their own:
//   0          before the first record   get_BOF
//   1 .. n     on record p
//   above n    after the last record     get_EOF (also when n is 0)
// The plain moves change neither flag.
//
// Client-side cursor (location 1): the answer to the query carries the whole
// result after its cursor flag:
//   u16 field count, u32 record count,
//   field count descriptions in the table structure's form without remote id,
//   record count rows, each every field's value in field-list order.
// It has no server object (remote id 0, never registered), answers everything
// locally and refuses every change with xCursorError 0x56500 ERR_CURSOR_READONLY
// before anything is built. The requests that would address a server cursor
// (get_Table, put_Table, Prepare, Execute, put_OwnsTable, put_OwnsCursor) are
// answered locally too: no object of id 0 is ever asked.
//
// Server-side cursor (any other location): the structure comes by command 7 like a
// table's, the rows page through a DynamicBuffer of page size 1, changes and cursor
// operations go to the server, and put_Position asks the server before the buffer
// moves. Destruction sends the release (command 12) and drops any failure of it.
#pragma once

#include <cstdint>

#include "base/errors/ZsqlTypes.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Connection.h"
#include "base/object/I_Database.h"
#include "base/object/I_Packet.h"
#include "base/object/SortOrder.h"
#include "base/object/noncopyable.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "remote/objects/ForeignPlugin_imp_NOUnk.h"
#include "remote/proxies/ZC_Table.h"
#include "remote/stubs/ZC_Gen_Cursor.h"

namespace qmx
{
namespace zsql
{

class ZC_Cursor_imp : public ZC_Gen_Cursor, public ZC_Table_imp, public ForeignPlugin_imp_NOUnk, public noncopyable
{
public:
    // Leaves the SQL database's cursor list; the registry entry goes with the
    // connectable parts.
    ~ZC_Cursor_imp() override;

    // Answered locally.
    uint32_t get_Error() const override { return 0; }
    uint32_t get_MaxRecordCount() const override { return 0; }
    void put_MaxRecordCount(uint32_t) override {}
    bool get_IndexChanges() const override { return false; }
    void put_IndexChanges(bool) override {}
    smart_ptr<I_Database> get_Database() const override { return smart_ptr<I_Database>(mDatabase); }
    uint32_t get_RecordCount() const override;
    uint32_t get_PhysicalRecordCount() const override { return get_RecordCount(); }
    uint32_t get_RecID() const override;
    bool put_RecID(uint32_t position) override;
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;
    bool FirstRecord_ODBC() override;
    bool LastRecord_ODBC() override;
    bool NextRecord_ODBC() override;
    bool PrevRecord_ODBC() override;
    bool get_EOF() const override;
    bool get_BOF() const override;
    // Leaves the SQL database's list and forgets the database.
    void OnDatabaseDestroy() override;

    // Table requests on the cursor's id.
    int32_t get_ID() const override { return ZC_Gen_Table::get_ID(); }
    const String& get_Name() const override { return ZC_Gen_Table::get_Name(); }
    void put_Name(const String& name) override { ZC_Gen_Table::put_Name(name); }
    bool get_IsSystem() const override { return ZC_Gen_Table::get_IsSystem(); }
    bool get_IsTemporary() const override { return ZC_Gen_Table::get_IsTemporary(); }
    bool get_ForceRead() const override { return ZC_Gen_Table::get_ForceRead(); }
    void put_ForceRead(bool force) override { ZC_Gen_Table::put_ForceRead(force); }
    bool get_RecordExists(uint32_t recID) override { return ZC_Gen_Table::get_RecordExists(recID); }
    uint64_t get_Size() const override { return ZC_Gen_Table::get_Size(); }
    int64_t get_OID() const override { return ZC_Gen_Table::get_OID(); }
    bool put_OID(int64_t oid) override { return ZC_Gen_Table::put_OID(oid); }
    void Flush() override { ZC_Gen_Table::Flush(); }
    // Informs the server only: the buffer's page size stays.
    void put_RecordBufferSize(uint32_t size) override { ZC_Gen_Table::put_RecordBufferSize(size); }
    uint32_t get_RecordBufferSize() const override { return ZC_Gen_Table::get_RecordBufferSize(); }
    smart_ptr<BitSet> SelectAllRecords() const override { return ZC_Gen_Table::SelectAllRecords(); }
    smart_ptr<BitSet> SelectNoneRecords() const override { return ZC_Gen_Table::SelectNoneRecords(); }
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet> selection) const override
    {
        return ZC_Gen_Table::InvertSelection(selection);
    }
    smart_ptr<ArraySet> Sort(smart_ptr<Set> records, smart_ptr<I_Field> field, bool ascending) override
    {
        return ZC_Gen_Table::Sort(records, field, ascending);
    }
    smart_ptr<ArraySet> Sort(smart_ptr<Set> records, smart_ptr<SortOrder> order) override
    {
        return ZC_Gen_Table::Sort(records, order);
    }
    uint16_t get_LinkCount() const override { return ZC_Gen_Table::get_LinkCount(); }
    void Defragment() override { ZC_Gen_Table::Defragment(); }
    void Compact() override { ZC_Gen_Table::Compact(); }
    void Reindex() override { ZC_Gen_Table::Reindex(); }
    void Repair() override { ZC_Gen_Table::Repair(); }

    // The table part's, which keeps the record buffer in step.
    uint16_t get_FieldCount() const override { return ZC_Table_imp::get_FieldCount(); }
    smart_ptr<I_Field> get_Field(uint16_t position) const override { return ZC_Table_imp::get_Field(position); }
    smart_ptr<I_Field> get_Field(const String& name) const override { return ZC_Table_imp::get_Field(name); }
    smart_ptr<I_Link> get_Link(uint16_t position) const override { return ZC_Table_imp::get_Link(position); }
    smart_ptr<I_Link> get_Link(const String& name) const override { return ZC_Table_imp::get_Link(name); }
    smart_ptr<I_Field> CreateField(const String& name, uint32_t type, uint16_t flags,
                                   smart_ptr<const I_PropertyContainer> properties) override
    {
        return ZC_Table_imp::CreateField(name, type, flags, properties);
    }
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, uint32_t type, uint16_t flags,
                                    smart_ptr<const I_PropertyContainer> properties) override
    {
        return ZC_Table_imp::ConvertField(field, type, flags, properties);
    }
    void DropField(smart_ptr<I_Field> field) override { ZC_Table_imp::DropField(field); }
    void SetBlank(EValueAccess access) override { ZC_Table_imp::SetBlank(access); }
    uint32_t AddRecord() override { return ZC_Table_imp::AddRecord(); }
    void UpdateRecord(uint32_t position) override { ZC_Table_imp::UpdateRecord(position); }
    void DeleteRecord(uint32_t position) override { ZC_Table_imp::DeleteRecord(position); }
    void UpdateAllRecords(smart_ptr<Set> records) override { ZC_Table_imp::UpdateAllRecords(records); }
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override
    {
        return ZC_Table_imp::Diagnose(report, level);
    }
    bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) override
    {
        return ZC_Table_imp::Diagnose(report, level);
    }
    void Dump(smart_ptr<I_Location> target, uint8_t kind, EDumpData data, bool formatted, OS_Type lineEnds,
              const char* encoding) override
    {
        ZC_Table_imp::Dump(target, kind, data, formatted, lineEnds, encoding);
    }
    void LoadDump(smart_ptr<I_Location> dump, uint8_t kind, const char* encoding) override
    {
        ZC_Table_imp::LoadDump(dump, kind, encoding);
    }
    uint32_t Export(uint32_t kind, smart_ptr<I_Location> target,
                    smart_ptr<const I_PropertyContainer> properties) override
    {
        return ZC_Table_imp::Export(kind, target, properties);
    }
    uint32_t Import(uint32_t kind, smart_ptr<I_Location> source, smart_ptr<const I_PropertyContainer> properties,
                    uint32_t limit) override
    {
        return ZC_Table_imp::Import(kind, source, properties, limit);
    }

    // The buffer books the deletion, then the cursor stub's request goes.
    void DropRecord() override;
    // The table request; then the buffer's count is the server's (0 for a null
    // set) and its page is no longer valid.
    void DeleteAllRecords(smart_ptr<Set> records) override;

    // Both connectable parts.
    void put_RemoteID(uint32_t id) override;
    void put_Connection(smart_ptr<I_Connection> connection) override;
    uint32_t get_RemoteID() const override { return ZC_Gen_Cursor::get_RemoteID(); }
    smart_ptr<I_Connection> get_Connection() const override { return ZC_Gen_Cursor::get_Connection(); }

    // Zero-terminated names; 8-bit ones are read in the default encoding.
    virtual void put_Name(const UChar* name);
    virtual void put_Name(const char* name);
    virtual smart_ptr<I_Field> get_Field(const char* name) const;
    virtual smart_ptr<I_Field> get_Field(const UChar* name) const;
    virtual smart_ptr<I_Field> CreateField(const UChar* name, uint32_t type, uint16_t flags,
                                           smart_ptr<const I_PropertyContainer> properties);
    virtual smart_ptr<I_Field> CreateField(const char* name, uint32_t type, uint16_t flags,
                                           smart_ptr<const I_PropertyContainer> properties);
    smart_ptr<I_Link> get_Link(const UChar* name) const override { return ZC_Table_imp::get_Link(name); }
    smart_ptr<I_Link> get_Link(const char* name) const override { return ZC_Table_imp::get_Link(name); }

    // The stub part, under which the cursor is registered.
    I_Connectable* get_Connectable() { return static_cast<ZC_Gen_Cursor*>(this); }

protected:
    // Remote id and connection on both parts; registered unless the id is 0.
    ZC_Cursor_imp(uint32_t id, smart_ptr<I_Connection> connection, I_Database* database);

    I_Database* mDatabase;
    I_SqlDatabase* mSqlDatabase;
    uint32_t mODBCPosition = 0;
};

class ZC_Cursor_Client : public ZC_Cursor_imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    ZC_Cursor_Client(uint32_t id, smart_ptr<I_Connection> connection, I_Database* database);

    // 301 I_Connectable (the stub part), 2001 I_Table, 303 I_Cursor.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    bool get_IsReadOnly() const override { return true; }
    bool CanInsert() const override { return false; }
    bool CanUpdate() const override { return false; }
    bool CanDelete() const override { return false; }
    smart_ptr<I_Table> get_Table() const override { return nullptr; }
    void put_Table(smart_ptr<I_Table>) override {}
    int32_t Prepare(const String&) override { return 0; }
    int32_t Execute() override { return 0; }
    void put_OwnsTable(smart_ptr<I_Table>) override {}
    void put_OwnsCursor(smart_ptr<I_Cursor>) override {}
    uint32_t get_Position() const override;
    bool put_Position(uint32_t position) override;
    void ReduceSelection(uint32_t, uint32_t) override {}
    smart_ptr<ArraySet> ToArraySet() override { return nullptr; }

    // xCursorError 0x56500, nothing sent.
    uint32_t AddRecord() override;
    void DeleteRecord(uint32_t position) override;
    void UpdateRecord(uint32_t position) override;
    void DeleteAllRecords(smart_ptr<Set> records) override;
    void UpdateAllRecords(smart_ptr<Set> records) override;
    void DropRecord() override;

    int32_t get_ID() const override { return 0; }
    const String& get_Name() const override;
    void put_Name(const String&) override {}
    bool get_IsSystem() const override { return false; }
    bool get_IsTemporary() const override { return true; }
    bool get_ForceRead() const override { return false; }
    void put_ForceRead(bool) override {}
    bool get_RecordExists(uint32_t) override { return false; }
    uint64_t get_Size() const override { return 0; }
    int64_t get_OID() const override { return 0; }
    bool put_OID(int64_t) override { return false; }
    void Flush() override {}
    void put_RecordBufferSize(uint32_t) override {}
    uint32_t get_RecordBufferSize() const override { return 0; }
    // Every record of the result; null for an empty one.
    smart_ptr<BitSet> SelectAllRecords() const override;
    smart_ptr<BitSet> SelectNoneRecords() const override;
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet>) const override { return nullptr; }
    smart_ptr<ArraySet> Sort(smart_ptr<Set>, smart_ptr<I_Field>, bool) override { return nullptr; }
    smart_ptr<ArraySet> Sort(smart_ptr<Set>, smart_ptr<SortOrder>) override { return nullptr; }
    uint16_t get_LinkCount() const override { return 0; }
    smart_ptr<I_Link> get_Link(uint16_t) const override { return nullptr; }
    smart_ptr<I_Link> get_Link(const String&) const override { return nullptr; }
    smart_ptr<I_Link> get_Link(const UChar*) const override { return nullptr; }
    smart_ptr<I_Link> get_Link(const char*) const override { return nullptr; }
    void Defragment() override {}
    void Compact() override {}
    void Reindex() override {}
    void Repair() override {}
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override { return true; }
    bool Diagnose(smart_ptr<I_Location>, EVerboseLevel) override { return true; }
    void Dump(smart_ptr<I_Location>, uint8_t, EDumpData, bool, OS_Type, const char*) override {}
    void LoadDump(smart_ptr<I_Location>, uint8_t, const char*) override {}
    uint32_t Export(uint32_t, smart_ptr<I_Location>, smart_ptr<const I_PropertyContainer>) override { return 0; }
    uint32_t Import(uint32_t, smart_ptr<I_Location>, smart_ptr<const I_PropertyContainer>, uint32_t) override
    {
        return 0;
    }
    smart_ptr<I_Field> CreateField(const String&, uint32_t, uint16_t, smart_ptr<const I_PropertyContainer>) override
    {
        return nullptr;
    }
    smart_ptr<I_Field> ConvertField(smart_ptr<I_Field>, uint32_t, uint16_t,
                                    smart_ptr<const I_PropertyContainer>) override
    {
        return nullptr;
    }
    void DropField(smart_ptr<I_Field>) override {}

    virtual const char* get_LocaleName() const { return ""; }
    virtual int32_t get_CollationAttribute(int32_t) const { return -1; }
    // One empty string shared by every client-side cursor.
    virtual const String& get_StorageEncoding() const;
    // Reads the result that follows in `packet` and moves to its first record.
    // The peer's counts are checked against the bytes the packet still holds
    // before anything is sized by them: xConnectionError 0x82515.
    virtual void HandleResultSet(I_PacketRcv* packet);
    using ZC_Cursor_imp::HandleResultSet;
};

class ZC_Cursor_Server : public ZC_Cursor_imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    ZC_Cursor_Server(uint32_t id, smart_ptr<I_Connection> connection, I_Database* database);
    // Takes its fields out of the registry, then releases the server's cursor;
    // failures of the release are dropped.
    ~ZC_Cursor_Server() override;

    // 301 I_Connectable (the stub part), 303 I_Cursor.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The server moves first; a refusal leaves the buffer where it is.
    bool put_Position(uint32_t position) override;
};

// Location 1: a client-side cursor over the result in `packet` (remote id 0, never
// registered); any other location: a server-side cursor of `id` with its structure
// received (one command 7). A failure releases the half-made cursor and passes on.
smart_ptr<I_Cursor> Cursor_CreateInstance(uint32_t id, smart_ptr<I_Connection> connection, I_Database* database,
                                          ECursorLocation location, I_PacketRcv* packet);

} // namespace zsql
} // namespace qmx
