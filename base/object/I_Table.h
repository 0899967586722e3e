// qmx::I_Table: a table, or the result table of a cursor (which derives from it),
// of the engine or of the client. Slot order fixed after the five operations of
// I_Unknown: CreateField, for instance, is the 26th of them (the 31st slot of the
// virtual table, counting the two destructors), on every implementation.
//
// Field and link positions are 1-based; record ids are 32-bit.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Database;
class I_Field;
class I_Link;

class I_Table : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Table;

    virtual int32_t get_ID() const = 0;
    // A remote table answers a string shared by every table and cursor proxy: copy
    // it before the next call.
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;
    virtual smart_ptr<I_Database> get_Database() const = 0;
    virtual bool get_IsSystem() const = 0;
    virtual bool get_IsTemporary() const = 0;
    virtual bool get_RecordExists(uint32_t recID) = 0;
    virtual uint64_t get_Size() const = 0;
    virtual uint16_t get_FieldCount() const = 0;
    virtual smart_ptr<I_Field> get_Field(uint16_t position) const = 0;
    virtual smart_ptr<I_Field> get_Field(const String& name) const = 0;
    virtual uint32_t get_RecordCount() const = 0;
    virtual uint32_t get_PhysicalRecordCount() const = 0;
    virtual bool get_EOF() const = 0;
    virtual bool get_BOF() const = 0;
    // The current record.
    virtual uint32_t get_RecID() const = 0;
    virtual bool put_RecID(uint32_t recID) = 0;
    virtual int64_t get_OID() const = 0;
    virtual bool put_OID(int64_t oid) = 0;
    virtual bool get_ForceRead() const = 0;
    virtual void put_ForceRead(bool force) = 0;
    virtual uint32_t get_MaxRecordCount() const = 0;
    virtual void put_MaxRecordCount(uint32_t count) = 0;
    virtual bool get_IndexChanges() const = 0;
    virtual void put_IndexChanges(bool index) = 0;

    // A new field of that type code, configured by the named properties of the
    // container (which may be null). Failures are thrown.
    virtual smart_ptr<I_Field> CreateField(const String& name, uint32_t type, uint16_t flags,
                                           smart_ptr<const I_PropertyContainer> properties) = 0;
    virtual void DropField(smart_ptr<I_Field> field) = 0;
    virtual smart_ptr<I_Field> ConvertField(smart_ptr<I_Field> field, uint32_t type, uint16_t flags,
                                            smart_ptr<const I_PropertyContainer> properties) = 0;

    virtual void SetBlank(EValueAccess access) = 0;
    // The id of the new record.
    virtual uint32_t AddRecord() = 0;
    virtual void DeleteRecord(uint32_t recID) = 0;
    virtual void UpdateRecord(uint32_t recID) = 0;
    virtual void DeleteAllRecords(smart_ptr<Set> records) = 0;
    virtual void UpdateAllRecords(smart_ptr<Set> records) = 0;
    virtual void Flush() = 0;
    // Each answers whether there was a record to move to.
    virtual bool FirstRecord() = 0;
    virtual bool LastRecord() = 0;
    virtual bool NextRecord() = 0;
    virtual bool PrevRecord() = 0;
    virtual void put_RecordBufferSize(uint32_t size) = 0;
    virtual uint32_t get_RecordBufferSize() const = 0;
    virtual smart_ptr<BitSet> SelectAllRecords() const = 0;
    virtual smart_ptr<BitSet> SelectNoneRecords() const = 0;
    virtual smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet> selection) const = 0;
    virtual smart_ptr<ArraySet> Sort(smart_ptr<Set> records, smart_ptr<I_Field> field, bool ascending) = 0;
    virtual smart_ptr<ArraySet> Sort(smart_ptr<Set> records, smart_ptr<SortOrder> order) = 0;

    virtual uint16_t get_LinkCount() const = 0;
    virtual smart_ptr<I_Link> get_Link(uint16_t position) const = 0;
    virtual smart_ptr<I_Link> get_Link(const String& name) const = 0;

    virtual void Defragment() = 0;
    // True when the report was written.
    virtual bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) = 0;
    virtual bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) = 0;
    virtual void Compact() = 0;
    virtual void Reindex() = 0;
    virtual void Repair() = 0;
    // Called while the table's database is being destroyed.
    virtual void OnDatabaseDestroy() = 0;
    virtual void Dump(smart_ptr<I_Location> target, uint8_t kind, EDumpData data, bool formatted, OS_Type lineEnds,
                      const char* encoding) = 0;
    virtual void LoadDump(smart_ptr<I_Location> dump, uint8_t kind, const char* encoding) = 0;
    // `kind` names an exporter or importer; `limit` is the most records to import,
    // 0 for all. Both answer the number of records moved.
    virtual uint32_t Export(uint32_t kind, smart_ptr<I_Location> target,
                            smart_ptr<const I_PropertyContainer> properties) = 0;
    virtual uint32_t Import(uint32_t kind, smart_ptr<I_Location> source,
                            smart_ptr<const I_PropertyContainer> properties, uint32_t limit) = 0;
};

} // namespace qmx
