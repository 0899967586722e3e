// The fixture of the field tests: an engine table over RAM files with its current
// record, its table storage and a catalogue, in a database double that is open.
//
// - FieldTestStorage makes each field file as a RAM file, once per (kind, number),
//   and keeps them for the test to look at; its record count is what the test sets.
// - FieldTestSchema keeps the catalogue items written, by object and kind, as text.
// - FieldTestTable owns the record (a Record_Imp) and the storage, gives field IDs
//   from 1, and answers I_Table, I_TableEx and I_SchemaStorable. Every other table
//   operation is an unexpected call.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "base/io/I_File.h"
#include "base/text/String.h"
#include "engine/schema/I_Schema.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/I_TableStorage.h"
#include "engine/schema/tables/Record_Imp.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/FakeTableEx.h"

namespace qmx
{
namespace test
{

class FieldTestStorage : public I_TableStorage
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint32_t get_PhysicalRecordCount() const override { return mRecordCount; }
    bool get_IsReadOnly() const override { return false; }
    EStorageType get_StorageType() const override { return kStorage_RAM; }
    smart_ptr<I_File> MakeNewFile(EEmbeddedFileKind kind, uint16_t number, EStorageType storage,
                                  bool inTemporaryVolume, bool forceTemporary) override;

    void put_PhysicalRecordCount(uint32_t count) { mRecordCount = count; }
    // The file of that kind (3 column, 5 index, 10 null bits) and field ID, or null.
    smart_ptr<I_File> get_FileOf(int16_t kind, uint16_t number) const;
    uint32_t get_FileCount() const { return static_cast<uint32_t>(mFiles.size()); }

private:
    std::map<std::pair<int16_t, uint16_t>, smart_ptr<I_File>> mFiles;
    uint32_t mRecordCount = 0;
};

class FieldTestSchema : public I_Schema
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const;

    int32_t GetPropertyAsLong(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) override;
    String GetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) override;
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, int32_t value) override;
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const UChar* text) override;
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text) override;

    uint32_t get_ItemCount() const { return static_cast<uint32_t>(mItems.size()); }

private:
    std::map<std::pair<const I_SchemaStorable*, int32_t>, String> mItems;
};

class FieldTestTable : public FakeTableEx, public I_SchemaStorable_Impl
{
public:
    // A table of ID 1 without fields or records in an open FakeDatabaseEx.
    FieldTestTable();
    ~FieldTestTable() override;

    int32_t AddRef() const override { return FakeTableEx::AddRef(); }
    int32_t Release() const override { return FakeTableEx::Release(); }
    void* QueryInterface(uint32_t id) const override;

    FakeDatabaseEx& get_TestDatabase() const { return *mDatabase; }
    FieldTestStorage& get_TestStorage() const { return *mStorage; }
    FieldTestSchema& get_TestSchema() const { return *mSchema; }
    // Gives the storage `count` record slots and every field's files their length.
    void put_RecordCount(uint32_t count);

    int32_t get_ID() const override { return 1; }
    smart_ptr<I_Database> get_Database() const override;
    bool get_IsTemporary() const override { return false; }
    uint16_t get_FieldCount() const override { return mRecord->get_FieldCount(); }
    bool get_RecordExists(uint32_t recId) override { return recId != 0 && recId <= mStorage->get_PhysicalRecordCount(); }
    uint32_t get_RecordCount() const override { return mStorage->get_PhysicalRecordCount(); }
    uint32_t get_PhysicalRecordCount() const override { return mStorage->get_PhysicalRecordCount(); }
    smart_ptr<I_TableStorage> get_Storage() const override { return mStorage; }
    I_Record* get_Record() const override { return mRecord.get(); }
    uint16_t GetNextFieldID() override { return mNextFieldID == 0xFFFF ? 0 : mNextFieldID++; }
    bool get_IsStatic() const override { return I_SchemaStorable_Impl::get_IsStatic(); }
    smart_ptr<I_DatabaseEx> get_DatabaseEx() const override;

    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind, uint32_t) override
    {
        UnexpectedCall("FieldTestTable::CreateElementInstance");
    }

private:
    smart_ptr<FakeDatabaseEx> mDatabase;
    smart_ptr<FieldTestStorage> mStorage;
    smart_ptr<FieldTestSchema> mSchema;
    smart_ptr<Record_Imp> mRecord;
    uint16_t mNextFieldID = 1;
};

} // namespace test
} // namespace qmx
