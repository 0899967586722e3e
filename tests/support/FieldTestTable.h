// The fixture of the field tests: an engine table over RAM files with its current
// record, its table storage and a catalogue, in a database double that is open.
//
// - FieldTestStorage makes each field file as a RAM file, once per (kind, number),
//   and keeps them for the test to look at; its record count is what the test sets,
//   and its table is the FieldTestTable that made it.
//   Given volumes, it makes the files as a disk table does instead: a new embedded
//   file per request, named table ID (its 32-bit pattern) | kind << 32 | number << 48,
//   in the volume the disk table picks: the temporary volume for a lock file, a
//   temporary table or a forced temporary file; the data volume for kinds below 5
//   and above 7; the index volume for index files (the temporary one for a new index
//   of a read-only database); the BLOB volume for kind 7. Every request is recorded.
// - FieldTestSchema keeps the catalogue items written, by object and kind, as text in
//   a value and a text column, and counts the writes; MoveItems hands an object's
//   items to the new object of a reopened database.
// - FieldTestTable owns the record (a Record_Separate) and the storage, gives field IDs
//   from 1, finds fields by name through the record, and answers I_Table,
//   I_TableEx, I_SchemaStorable and I_Constrainable: its constraints are kept in kind
//   order and told OnAddToOwner / OnDropFromOwner as they join and leave (one whose
//   OnAddToOwner throws is taken out again). Every other table operation is an
//   unexpected call.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "base/io/I_File.h"
#include "base/object/Array.h"
#include "base/text/String.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/tables/Record_Separate.h"
#include "engine/storage/volumes/I_Volume.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/SchemaStubs.h"
#include "tests/support/TableStorageStubs.h"

namespace qmx
{
namespace test
{

class FieldTestStorage : public TableStorageStubs<I_TableStorage>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    struct Request
    {
        int16_t kind;
        uint16_t number;
        bool inTemporaryVolume;
        bool forceTemporary;
    };

    const INTERFACE_ITEM* GetInterfaceTable() const;

    bool get_Exists() const override { return mExists; }
    uint32_t get_PhysicalRecordCount() const override { return mRecordCount; }
    bool get_IsReadOnly() const override { return mReadOnly; }
    EStorageType get_StorageType() const override { return mData ? kStorage_Disk : kStorage_RAM; }
    smart_ptr<I_File> MakeNewFile(EEmbeddedFileKind kind, uint16_t number, EStorageType storage, bool inTemporaryVolume,
                                  bool forceTemporary) override;
    // The table that owns the storage, without a reference.
    smart_ptr<I_TableEx> get_Table() const override { return smart_ptr<I_TableEx>(mTable); }

    void put_PhysicalRecordCount(uint32_t count) { mRecordCount = count; }
    void put_Exists(bool exists) { mExists = exists; }
    void put_ReadOnly(bool readOnly) { mReadOnly = readOnly; }
    void put_Table(I_TableEx* table) { mTable = table; }
    // Requests for that kind get no file from now on, as without a volume for it.
    void put_RefusedKind(int16_t kind) { mRefusedKind = kind; }
    int32_t get_TableID() const { return mTableID; }
    void put_TableID(int32_t id) { mTableID = id; }
    // From now on files are embedded files of these volumes; a null BLOB volume
    // means the data volume.
    void UseVolumes(const smart_ptr<I_Volume>& data, const smart_ptr<I_Volume>& index,
                    const smart_ptr<I_Volume>& temporary, const smart_ptr<I_Volume>& blob = nullptr);
    // The file last made for that kind (3 column, 5 index, 10 null bits) and field
    // ID, or null.
    smart_ptr<I_File> get_FileOf(int16_t kind, uint16_t number) const;
    // The RAM file that requests for that kind and number get from now on.
    void put_File(int16_t kind, uint16_t number, const smart_ptr<I_File>& file) { mFiles[{kind, number}] = file; }
    uint32_t get_FileCount() const { return static_cast<uint32_t>(mFiles.size()); }
    const std::vector<Request>& get_Requests() const { return mRequests; }

private:
    smart_ptr<I_Volume> ChooseVolume(int16_t kind, bool inTemporaryVolume, bool forceTemporary) const;

    std::map<std::pair<int16_t, uint16_t>, smart_ptr<I_File>> mFiles;
    std::vector<Request> mRequests;
    smart_ptr<I_Volume> mData;
    smart_ptr<I_Volume> mIndex;
    smart_ptr<I_Volume> mTemporary;
    smart_ptr<I_Volume> mBlob;
    I_TableEx* mTable = nullptr;
    int16_t mRefusedKind = 0;
    uint32_t mRecordCount = 0;
    int32_t mTableID = 1;
    bool mExists = true;
    bool mReadOnly = false;
};

class FieldTestSchema : public SchemaStubs<I_Schema>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const;

    int32_t GetPropertyAsLong(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) override;
    String GetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) override;
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, int32_t value) override;
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const UChar* text) override;
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text) override;

    String GetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) override;
    void SetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text) override;

    uint32_t get_ItemCount() const { return static_cast<uint32_t>(mItems.size()); }
    // Value and text-column writes so far.
    uint32_t get_WriteCount() const { return mWrites; }
    // The items of `from` become those of `to`.
    void MoveItems(const I_SchemaStorable* from, const I_SchemaStorable* to);

private:
    using Items = std::map<std::pair<const I_SchemaStorable*, int32_t>, String>;
    static String Find(const Items& items, const I_SchemaStorable* object, int32_t kind, bool* found);
    static void Move(Items& items, const I_SchemaStorable* from, const I_SchemaStorable* to);

    Items mItems;
    Items mTexts;
    uint32_t mWrites = 0;
};

class FieldTestTable : public FakeTableEx, public I_SchemaStorable_Impl, public I_Constrainable
{
public:
    // A table of ID 1 (the storage's table ID) without fields or records in an open
    // FakeDatabaseEx, with a catalogue of its own or the given one (a reopened
    // database); its index changes are on.
    FieldTestTable();
    explicit FieldTestTable(const smart_ptr<FieldTestSchema>& schema);
    ~FieldTestTable() override;

    int32_t AddRef() const override { return FakeTableEx::AddRef(); }
    int32_t Release() const override { return FakeTableEx::Release(); }
    void* QueryInterface(uint32_t id) const override;

    FakeDatabaseEx& get_TestDatabase() const { return *mDatabase; }
    FieldTestStorage& get_TestStorage() const { return *mStorage; }
    FieldTestSchema& get_TestSchema() const { return *mSchema; }
    // Gives the storage `count` record slots and every field's files their length.
    void put_RecordCount(uint32_t count);
    // Records 1 .. count exist, unless a test says fewer do (the others are holes).
    void put_ExistingRecordCount(uint32_t count) { mExistingCount = count; }
    void put_IndexChanges(bool on) { mIndexChanges = on; }
    // The ID the next new field gets.
    void put_NextFieldID(uint16_t id) { mNextFieldID = id; }

    int32_t get_ID() const override { return mStorage->get_TableID(); }
    smart_ptr<I_Database> get_Database() const override;
    bool get_IsTemporary() const override { return mTemporary; }
    void put_IsTemporary(bool temporary) { mTemporary = temporary; }
    smart_ptr<I_FieldEx> get_FieldEx(const String& name) const override { return mRecord->get_Field(name); }
    uint16_t get_FieldCount() const override { return mRecord->get_FieldCount(); }
    bool get_RecordExists(uint32_t recId) override
    {
        return recId != 0 && recId <= mStorage->get_PhysicalRecordCount();
    }
    uint32_t get_RecordCount() const override;
    bool get_IndexChanges() const override { return mIndexChanges; }
    // Every RecID from 1 to the record count.
    smart_ptr<BitSet> SelectAllRecords() const override;
    uint32_t get_PhysicalRecordCount() const override { return mStorage->get_PhysicalRecordCount(); }
    smart_ptr<I_TableStorage> get_Storage() const override { return mStorage; }
    I_Record* get_Record() const override { return mRecord.get(); }
    uint16_t GetNextFieldID() override { return mNextFieldID == 0xFFFF ? 0 : mNextFieldID++; }
    bool get_IsStatic() const override { return I_SchemaStorable_Impl::get_IsStatic(); }
    smart_ptr<I_DatabaseEx> get_DatabaseEx() const override;
    // The fixture's table has no built-in fields.
    uint16_t get_InternalFieldCount() const override { return 0; }
    // The fields' files are written through at once: nothing is held back.
    void Flush() override {}

    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind, uint32_t) override
    {
        UnexpectedCall("FieldTestTable::CreateElementInstance");
    }

    // I_Constrainable.
    uint16_t get_ConstraintCount() const override { return static_cast<uint16_t>(mConstraints.get_Count()); }
    smart_ptr<I_Constraint> get_Constraint(uint16_t index) const override;
    smart_ptr<I_Constraint> get_Constraint(const String& name) const override;
    void Block_ConstraintsArray(bool block) override { mConstraintsBlocked = block; }
    // The appended constraint takes effect; one that cannot leaves the array again.
    void AddConstraint(smart_ptr<I_Constraint> constraint) override;
    // Appends in kind order without telling the constraint (nothing while blocked).
    void AppendConstraint(smart_ptr<I_Constraint> constraint) override;
    void DropConstraint(const String& name) override { DropConstraint(get_Constraint(name)); }
    void DropConstraint(smart_ptr<I_Constraint> constraint) override;
    void Refresh() override {}

private:
    smart_ptr<FakeDatabaseEx> mDatabase;
    smart_ptr<FieldTestStorage> mStorage;
    smart_ptr<FieldTestSchema> mSchema;
    smart_ptr<Record_Separate> mRecord;
    uint16_t mNextFieldID = 1;
    bool mConstraintsBlocked = false;
    uint32_t mExistingCount = 0xFFFFFFFF;
    bool mIndexChanges = true;
    bool mTemporary = false;
    ArrayOfSmartPtrs<smart_ptr<I_Constraint>> mConstraints{16, true};
};

} // namespace test
} // namespace qmx
